// The scan script of an efficient progressive file: a few scripts that
// differ in where the luma's spectral selection splits and in whether
// successive approximation sends the values in two bit planes are each
// tried on a sample of the picture's block rows, and the picture is coded
// with the script that gave the fewest bytes. Every script is a standard
// progressive one (DC first, single-component AC scans).
#include <algorithm>
#include <cstdint>

#include "engine/codec/coefficient_writer_internal.h"

namespace qvx {
namespace {

// One iMCU row in this many goes into the sample.
constexpr int kSampleEvery = 8;

jpeg_scan_info Scan(std::initializer_list<int> components, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = static_cast<int>(components.size());
  int i = 0;
  for (int c : components) scan.component_index[i++] = c;
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

// DC of every component in one scan, the luma's AC in two bands split after
// `split`, each chroma component's AC in one band; with successive
// approximation every value's lowest bit follows in refinement scans.
std::vector<jpeg_scan_info> Script(int components, int split, bool approximate) {
  const int al = approximate ? 1 : 0;
  std::vector<jpeg_scan_info> s;
  s.push_back(components == 1 ? Scan({0}, 0, 0, 0, al) : Scan({0, 1, 2}, 0, 0, 0, al));
  s.push_back(Scan({0}, 1, split, 0, al));
  s.push_back(Scan({0}, split + 1, 63, 0, al));
  for (int c = 1; c < components; ++c) s.push_back(Scan({c}, 1, 63, 0, al));
  if (approximate) {
    s.push_back(components == 1 ? Scan({0}, 0, 0, 1, 0) : Scan({0, 1, 2}, 0, 0, 1, 0));
    for (int c = 0; c < components; ++c) s.push_back(Scan({c}, 1, 63, 1, 0));
  }
  return s;
}

// The candidates; the empty script stands for jpeg_simple_progression's.
std::vector<std::vector<jpeg_scan_info>> CandidateScripts(int components) {
  std::vector<std::vector<jpeg_scan_info>> scripts{{}};
  for (bool approximate : {false, true})
    for (int split : {2, 5, 9}) scripts.push_back(Script(components, split, approximate));
  return scripts;
}

int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

void CopyBlockRows(const std::vector<JBLOCKARRAY>& from, const std::vector<JBLOCKARRAY>& to,
                   const std::vector<TComponentGeometry>& components,
                   const std::vector<int>& imcu_rows) {
  for (size_t c = 0; c < components.size(); ++c) {
    const TComponentGeometry& g = components[c];
    const size_t row_blocks = static_cast<size_t>(RoundUp(g.width_in_blocks, g.h));
    for (size_t i = 0; i < imcu_rows.size(); ++i)
      for (int r = 0; r < g.v; ++r) {
        const int source_row = imcu_rows[i] * g.v + r;
        const int target_row = static_cast<int>(i) * g.v + r;
        std::copy_n(from[c][source_row][0], row_blocks * DCTSIZE2, to[c][target_row][0]);
      }
  }
}

}  // namespace

std::vector<uint8_t> TCoefficientWriter::FinishWithSmallestScript() {
  const std::vector<JBLOCKARRAY> blocks = AccessBlocks();
  int max_v = 1;
  for (const TComponentGeometry& g : components_) max_v = std::max(max_v, g.v);
  const int imcu_count = RoundUp(components_[0].height_in_blocks, components_[0].v) / components_[0].v;
  // Rows of whole iMCUs only: each sampled row is as the picture codes it.
  std::vector<int> sample;
  for (int row = kSampleEvery / 2; row < imcu_count; row += kSampleEvery) sample.push_back(row);
  if (sample.empty()) sample.push_back(0);
  TCompressParams sample_params = params_;
  sample_params.image_height = std::min(params_.image_height,
                                        static_cast<int>(sample.size()) * 8 * max_v);
  std::vector<TComponentGeometry> sample_components = ComponentGeometry(sample_params);

  const auto scripts = CandidateScripts(static_cast<int>(components_.size()));
  size_t best = 0, fewest = SIZE_MAX;
  for (size_t i = 0; i < scripts.size(); ++i) {
    TCoefficientWriter trial(sample_params, sample_components, {});
    trial.SetScript(scripts[i]);
    trial.Start();
    CopyBlockRows(blocks, trial.AccessBlocks(), components_, sample);
    const size_t bytes = trial.Finish().size();
    if (bytes < fewest) {
      fewest = bytes;
      best = i;
    }
  }
  if (scripts[best].empty()) return Finish();

  // The whole picture again with the chosen script and the same markers.
  TCoefficientWriter final_writer(params_, components_, progress_);
  final_writer.SetScript(scripts[best]);
  final_writer.Start();
  for (const auto& [marker, data] : markers_) final_writer.WriteMarker(marker, data);
  std::vector<int> all(static_cast<size_t>(imcu_count));
  for (int row = 0; row < imcu_count; ++row) all[static_cast<size_t>(row)] = row;
  CopyBlockRows(blocks, final_writer.AccessBlocks(), components_, all);
  std::vector<uint8_t> file = final_writer.Finish();
  errors_.messages.insert(errors_.messages.end(), final_writer.Messages().begin(),
                          final_writer.Messages().end());
  return file;
}

}  // namespace qvx
