// qvx: the command-line face of the Quorvex engine.
#include <CLI/CLI.hpp>

#include <string>

#include "batch/batch_process.h"
#include "cli/batch_command.h"
#include "cli/commands.h"
#include "cli/compress_options.h"
#include "imaging/files.h"
#include "imaging/resampler.h"
#include "program_version.h"

int main(int argc, char** argv) {
  // Ctrl+C or kill while a file is written leaves no temporary file.
  qvx::RemoveTemporaryFilesOnStopSignals();
  // Named here, so help texts say "qvx" and not the path it was started by.
  CLI::App app{"qvx: compress pictures into small JPEG files with the Quorvex engine", "qvx"};
  app.set_version_flag("--version", std::string("qvx ") + qvx::kProgramVersion);
  app.require_subcommand(1);

  qvx::cli::CommonOptions common;
  // decode, resize and prefilter: a result may replace its source, a
  // read-only file or a file that is not what the command writes.
  bool pixel_overwrite = false;
  auto add_pixel_overwrite = [&pixel_overwrite](CLI::App& command) {
    command.add_flag("--overwrite", pixel_overwrite,
                     "Let the result replace its own source, a read-only file or a file that "
                     "is not the PNG or BMP its name says");
  };
  // Every command takes -q, before or after its name.
  auto add_quiet = [&common](CLI::App& command) {
    command.add_flag("-q,--quiet", common.quiet, "Print nothing but errors");
  };
  add_quiet(app);
  // The commands that decode a picture take --strict.
  auto add_strict = [&common](CLI::App& command) {
    command.add_flag("--strict", common.strict,
                     "Exit with status 3 when the input is damaged (cut short, corrupt data) "
                     "and was read only in part; the result is still written");
  };

  std::string info_file;
  CLI::App* info = app.add_subcommand("info", "Show the facts of a picture file");
  info->add_option("FILE", info_file, "Picture file")->required();
  bool info_json = false;
  info->add_flag("--json", info_json, "Write the facts as one JSON object to standard output");
  add_quiet(*info);

  std::string compress_in, compress_out;
  qvx::cli::CompressOptions compress_options;
  qvx::cli::RunOptions compress_run;
  CLI::App* compress = app.add_subcommand("compress", "Compress a picture into a JPEG file");
  compress->add_option("INPUT", compress_in, "Picture file")->required();
  compress->add_option("-o,--output", compress_out, "JPEG file to write")->required();
  add_quiet(*compress);
  add_strict(*compress);
  qvx::cli::AddCompressOptions(*compress, compress_options);
  qvx::cli::AddRunOptions(*compress, compress_run);
  qvx::cli::AddCompressOnlyOptions(*compress, compress_run);

  std::string profile_out;
  qvx::cli::CompressOptions profile_options;
  CLI::App* profile = app.add_subcommand("profile", "Write compression profiles");
  CLI::App* profile_save =
      profile->add_subcommand("save", "Write a profile (.jcp) from the compression options");
  profile->require_subcommand(1);
  profile_save->add_option("FILE", profile_out, "Profile file to write")->required();
  add_quiet(*profile_save);
  qvx::cli::AddCompressOptions(*profile_save, profile_options);

  std::string decode_in, decode_out;
  CLI::App* decode = app.add_subcommand("decode", "Load a picture and write it as a 24-bit BMP");
  decode->add_option("FILE", decode_in, "Picture file")->required();
  decode->add_option("OUTPUT", decode_out, "BMP file to write")->required();
  add_quiet(*decode);
  add_pixel_overwrite(*decode);
  add_strict(*decode);

  std::string resize_in, resize_out, resize_size, thumbnail_size, method_name = "bicubic-hq";
  int fidelity = qvx::kFullFidelity;
  CLI::App* resize = app.add_subcommand("resize", "Resize a picture and write it as a 24-bit BMP");
  resize->add_option("INPUT", resize_in, "Picture file")->required();
  resize->add_option("OUTPUT", resize_out, "BMP file to write")->required();
  CLI::Option_group* size = resize->add_option_group("size", "The new size (one of)");
  size->add_option("--resize", resize_size,
                   "New size: WxH in pixels (0 or empty keeps the aspect), or P%")
      ->check([](const std::string& s) {
        return qvx::cli::ParseResizeSize(s) ? std::string() : "expected WxH or P%, not " + s;
      });
  size->add_option("--thumbnail", thumbnail_size, "Fit inside WxH pixels, never enlarging")
      ->check([](const std::string& s) {
        return qvx::cli::ParseThumbnailSize(s) ? std::string() : "expected WxH, not " + s;
      });
  size->require_option(1);
  resize->add_option("--method", method_name, "Resampling method")
      ->check(CLI::IsMember({"bicubic-hq", "b-spline", "bell", "mitchell"}));
  resize->add_option("--fidelity", fidelity, "Fidelity level 0..256 (256: the computed samples)")
      ->check(CLI::Range(0, qvx::kFullFidelity));
  add_quiet(*resize);
  add_pixel_overwrite(*resize);
  add_strict(*resize);

  // qvx prefilter INPUT OUTPUT --filter KIND:LEVEL[:RADIUS]
  std::string prefilter_in, prefilter_out, prefilter_text;
  CLI::App* prefilter =
      app.add_subcommand("prefilter", "Run a prefilter over a picture and write a 24-bit BMP");
  prefilter->add_option("INPUT", prefilter_in, "Picture file")->required();
  prefilter->add_option("OUTPUT", prefilter_out, "BMP file to write")->required();
  prefilter
      ->add_option("--filter", prefilter_text,
                   "KIND:LEVEL[:RADIUS]; KIND smoothing, unsharp, noise, luma or range, "
                   "LEVEL 0..100, RADIUS 1..9 (default 5)")
      ->required()
      ->check([](const std::string& s) {
        return qvx::cli::ParsePrefilterOption(s) ? std::string()
                                                 : "expected KIND:LEVEL[:RADIUS], not " + s;
      });
  add_quiet(*prefilter);
  add_pixel_overwrite(*prefilter);
  add_strict(*prefilter);
  qvx::cli::BatchCommandOptions batch_options;
  CLI::App* batch =
      app.add_subcommand("batch", "Compress lists and folders of pictures with a profile");
  qvx::cli::AddBatchOptions(*batch, batch_options);
  qvx::cli::AddRunOptions(*batch, batch_options.run);
  add_quiet(*batch);
  add_strict(*batch);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 returns 0 for --help/--version; every usage error leaves with
    // status 2 and one line naming the option.
    if (e.get_exit_code() == 0) return app.exit(e);
    return qvx::cli::UsageError(e.what());
  }
  if (*compress)
    if (std::string problem = qvx::cli::CompressOptionsProblem(compress_options); !problem.empty())
      return qvx::cli::UsageError(problem);
  if (*profile_save) {
    if (std::string problem = qvx::cli::CompressOptionsProblem(profile_options); !problem.empty())
      return qvx::cli::UsageError(problem);
    if (!profile_options.selections.empty())
      return qvx::cli::UsageError("--select: needs a picture; give it to compress");
    // The ratio search's limits are the program's, not the profile's.
    if (profile_options.tolerance)
      return qvx::cli::UsageError(
          "--tolerance: a program setting, not a profile field; give it to compress or batch");
    if (profile_options.max_attempts)
      return qvx::cli::UsageError(
          "--max-attempts: a program setting, not a profile field; give it to compress or batch");
  }

  if (*compress)
    return qvx::cli::RunCompress(compress_in, compress_out, compress_options, compress_run, common);
  if (*profile_save) return qvx::cli::RunProfileSave(profile_out, profile_options, common);
  if (*batch) {
    qvx::KeepPictureBuffersAcrossFiles();
    return qvx::cli::RunBatch(batch_options, common);
  }
  if (*info) return qvx::cli::RunInfo(info_file, info_json, common);
  if (*decode) return qvx::cli::RunDecode(decode_in, decode_out, pixel_overwrite, common);
  if (*resize) {
    qvx::ResampleSettings params = resize_size.empty()
                                       ? *qvx::cli::ParseThumbnailSize(thumbnail_size)
                                       : *qvx::cli::ParseResizeSize(resize_size);
    params.Method = *qvx::cli::ParseResampleMethod(method_name);
    params.Fidelity = fidelity;
    return qvx::cli::RunResize(resize_in, resize_out, params, pixel_overwrite, common);
  }
  if (*prefilter)
    return qvx::cli::RunPrefilter(prefilter_in, prefilter_out,
                                  *qvx::cli::ParsePrefilterOption(prefilter_text), pixel_overwrite,
                                  common);
  return 2;
}
