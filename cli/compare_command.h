// qvx compare: how far two pictures of the same size are apart, by the
// figures --metrics gives (PSNR and SSIM of the luma) and PSNR over the RGB
// samples with the largest difference of one sample.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qvx::cli {

struct CommonOptions;

struct CompareCommandOptions {
  std::string first, second;  // "-" reads one of them from standard input
  bool json = false;
};

// Declares the "compare" subcommand and its options (not -q) on `app`.
CLI::App* AddCompareCommand(CLI::App& app, CompareCommandOptions& options);

// Prints the figures on standard output; status 1 when a picture cannot be
// loaded, 2 when the pictures' sizes differ or both are standard input.
int RunCompare(const CompareCommandOptions& options, const CommonOptions& common);

}  // namespace qvx::cli
