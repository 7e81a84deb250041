// The subcommands of qvx. Each returns the process exit status:
// 0 success, 1 a file failed; usage errors (2) are CLI11's.
#pragma once

#include <string>

namespace qvx::cli {

struct CommonOptions {
  bool quiet = false;
};

struct CompressOptions;

int RunCompress(const std::string& input, const std::string& output,
                const CompressOptions& options, const CommonOptions& common);
int RunInfo(const std::string& file, const CommonOptions& common);
int RunDecode(const std::string& input, const std::string& output, const CommonOptions& common);

}  // namespace qvx::cli
