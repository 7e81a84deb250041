// The two vocabularies of progress reports. A pass of the engine or a
// picture load reports each of its steps as starting, running and ending; a
// worker thread tells its owner which kind of work a percentage belongs to.
#pragma once

namespace qvx {

// Where a reported step stands.
enum class TProgressStage { kStarting, kRunning, kEnding };

// What a worker is doing. The numbers are the ones the progress displays
// interpret: a document's operation kind uses 0..2, a batch file all five.
enum class TWorkStage : int {
  kCompressing = 0,
  kDecompressing = 1,
  kResampling = 2,
  kLoading = 3,
  kSaving = 4,
};

}  // namespace qvx
