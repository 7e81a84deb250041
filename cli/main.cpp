// qvx: the command-line face of the Quorvex engine.
#include <CLI/CLI.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_process.h"
#include "cli/batch_command.h"
#include "cli/bundled_profiles.h"
#include "cli/commands.h"
#include "cli/compare_command.h"
#include "cli/compress_options.h"
#include "cli/many_files.h"
#include "cli/optimize_command.h"
#include "imaging/files.h"
#include "imaging/resampler.h"
#include "program_version.h"

namespace {

// An option value or argument that names a file to write cannot be empty.
CLI::Validator FileName(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) {
        return text.empty() ? "takes " + what + ", not an empty text" : std::string();
      },
      "");
}

// The names of a command's subcommands, in the order they were declared.
std::vector<std::string> CommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The first word of `args` that is no option names a subcommand of `app`;
// a word that names none, or none at all, is a usage problem that lists the
// commands there are. The words given to `app` itself are options without
// values (-q, --help, --version), so any other word is the command.
std::string CommandProblem(CLI::App& app, const std::string& prefix,
                           const std::vector<std::string>& args) {
  const std::vector<std::string> names = CommandNames(app);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "-h" || word == "--help" || word == "--version") return {};
    if (!word.empty() && word[0] == '-') continue;
    CLI::App* command = nullptr;
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
      if (c->get_name() == word) command = c;
    if (!command)
      return "unknown command '" + prefix + word + "'; the commands are " + Joined(names);
    if (command->get_require_subcommand_min() == 0) return {};
    return CommandProblem(
        *command, prefix + word + " ",
        std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
  }
  return (prefix.empty() ? std::string("a command is required") : prefix + "needs a command") +
         "; the commands are " + Joined(names);
}

// The command the words name (the first word that is no option), or "" when
// they name none: only that command's long option lists are built, since
// building every command's options costs each start more than the work of
// `qvx --version` itself.
std::string NamedCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') return argv[i];
  return {};
}

// The profile option's value as ChooseProfile reads it: the file to use.
bool ChooseProfileOption(std::string& profile, bool given) {
  if (!given) return true;
  const qvx::cli::ProfileChoice choice =
      qvx::cli::ChooseProfile(profile, qvx::cli::BundledProfileFolder());
  if (!choice.problem.empty()) {
    qvx::cli::UsageError(choice.problem);
    return false;
  }
  profile = choice.file;
  return true;
}

// The command the words of a parse reached: "profile save", "compress"...
std::string ParsedCommand(CLI::App& app) {
  std::vector<CLI::App*> chosen = app.get_subcommands();
  if (chosen.empty()) return "qvx";
  const std::string name = chosen.front()->get_name();
  const std::string inner = ParsedCommand(*chosen.front());
  return inner == "qvx" ? name : name + " " + inner;
}

// CLI11's usage messages in the tool's own form, "--OPTION: ..." or
// "ARGUMENT: ...", naming what the user typed first.
std::string UsageText(const CLI::ParseError& e, CLI::App& app) {
  const std::string text = e.what();
  std::smatch m;
  static const std::regex kUnexpected("The following arguments? (?:was|were) not expected: (.*)");
  static const std::regex kRequired("(\\S+) is required");
  static const std::regex kExcludes("(-\\S+) excludes (.+)");
  static const std::regex kNeeds("(-\\S+) requires (-.+)");
  static const std::regex kOneOf("Exactly 1 option from \\[(.*)\\] is required");
  static const std::regex kAtMostOne("Requires at most 1 options be given from \\[(.*)\\]");
  auto listed = [](std::string names) {
    for (size_t pos; (pos = names.find(',')) != std::string::npos;) names.replace(pos, 1, " or ");
    return names;
  };
  if (std::regex_match(text, m, kUnexpected)) {
    // An unknown option says more than the value that followed it.
    std::istringstream words(m[1]);
    std::string word, first;
    while (words >> word && word[0] != '-')
      if (first.empty()) first = word;
    if (word.empty() || word[0] != '-') word = first;
    return word + ": " + (word[0] == '-' ? "not an option of " : "one argument too many for ") +
           ParsedCommand(app);
  }
  if (std::regex_match(text, m, kRequired)) return std::string(m[1]) + ": is required";
  if (std::regex_match(text, m, kExcludes))
    return std::string(m[1]) + ": cannot go with " + std::string(m[2]);
  if (std::regex_match(text, m, kNeeds)) return std::string(m[1]) + ": needs " + std::string(m[2]);
  if (std::regex_match(text, m, kOneOf)) return listed(m[1]) + ": one of them is required";
  if (std::regex_match(text, m, kAtMostOne)) return listed(m[1]) + ": give only one of them";
  return text;
}

// A profile field that profile save cannot hold: hidden from its help, and
// refused with the reason when given.
void HideFromProfileSave(CLI::App& profile_save, const std::string& option) {
  profile_save.get_option(option)->group("");
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C or kill while a file is written leaves no temporary file.
  qvx::RemoveTemporaryFilesOnStopSignals();
  // Named here, so help texts say "qvx" and not the path it was started by.
  CLI::App app{"qvx: compress pictures into small JPEG files with the Quorvex engine", "qvx"};
  app.set_version_flag("--version", std::string("qvx ") + qvx::kProgramVersion);
  app.require_subcommand(1);
  const std::string named = NamedCommand(argc, argv);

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

  std::string compress_out;
  std::vector<std::string> compress_inputs;  // one with -o; any number with --dest or --in-place
  qvx::cli::CompressOptions compress_options;
  qvx::cli::RunOptions compress_run;
  qvx::cli::ManyFilesOptions compress_many;
  CLI::App* compress = app.add_subcommand("compress", "Compress a picture into a JPEG file");
  compress->add_option("INPUT", compress_inputs, "Picture file (several with --dest or --in-place)")
      ->required();
  compress->add_option("-o,--output", compress_out, "JPEG file to write (- for standard output)")
      ->check(FileName("a file name (- for standard output)"));
  add_quiet(*compress);
  add_strict(*compress);
  if (named == "compress") {
    qvx::cli::AddCompressOptions(*compress, compress_options);
    qvx::cli::AddRunOptions(*compress, compress_run);
    qvx::cli::AddCompressOnlyOptions(*compress, compress_run);
    qvx::cli::AddManyFilesOptions(*compress, compress_many, compress_run);
  }

  std::string profile_out;
  qvx::cli::CompressOptions profile_options;
  CLI::App* profile =
      app.add_subcommand("profile", "Write compression profiles, list the bundled ones");
  CLI::App* profile_save =
      profile->add_subcommand("save", "Write a profile (.jcp) from the compression options");
  profile->require_subcommand(1);
  profile_save->add_option("FILE", profile_out, "Profile file to write")
      ->required()
      ->check(FileName("a file name"));
  add_quiet(*profile_save);
  if (named == "profile") {
    qvx::cli::AddCompressOptions(*profile_save, profile_options);
    // What a profile has no field for: the ratio search's limits and the
    // Huffman tables are the program's settings, selections need a picture.
    for (const char* option :
         {"--tolerance", "--max-attempts", "--no-max-optimization", "--select"})
      HideFromProfileSave(*profile_save, option);
  }
  CLI::App* profile_list = profile->add_subcommand(
      "list", "List the bundled profiles (--profile takes their names): name and description");

  std::string decode_in, decode_out;
  const std::string pixel_output =
      "PNG (.png) or BMP (.bmp) file to write; the extension tells which";
  CLI::App* decode =
      app.add_subcommand("decode", "Load a picture and write it as a 24-bit PNG or BMP");
  decode->add_option("FILE", decode_in, "Picture file")->required();
  decode->add_option("OUTPUT", decode_out, pixel_output + " (- writes a PNG to standard output)")
      ->required()
      ->check(FileName("a file name ending in .png or .bmp"));
  add_quiet(*decode);
  add_pixel_overwrite(*decode);
  add_strict(*decode);

  std::string resize_in, resize_out, resize_size, thumbnail_size, method_name = "bicubic-hq";
  int fidelity = qvx::kFullFidelity;
  CLI::App* resize =
      app.add_subcommand("resize", "Resize a picture and write it as a 24-bit PNG or BMP");
  resize->add_option("INPUT", resize_in, "Picture file")->required();
  resize->add_option("OUTPUT", resize_out, pixel_output)
      ->required()
      ->check(FileName("a file name ending in .png or .bmp"));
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
  qvx::cli::AddDecimalOption(*resize, "--fidelity", fidelity,
                             "Fidelity level 0..256 (256: the computed samples)", 0,
                             qvx::kFullFidelity);
  add_quiet(*resize);
  add_pixel_overwrite(*resize);
  add_strict(*resize);

  // qvx prefilter INPUT OUTPUT --filter KIND:LEVEL[:RADIUS]
  std::string prefilter_in, prefilter_out, prefilter_text;
  CLI::App* prefilter = app.add_subcommand(
      "prefilter", "Run a prefilter over a picture and write a 24-bit PNG or BMP");
  prefilter->add_option("INPUT", prefilter_in, "Picture file")->required();
  prefilter->add_option("OUTPUT", prefilter_out, pixel_output)
      ->required()
      ->check(FileName("a file name ending in .png or .bmp"));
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
  if (named == "batch") {
    qvx::cli::AddBatchOptions(*batch, batch_options);
    qvx::cli::AddRunOptions(*batch, batch_options.run);
  }
  add_quiet(*batch);
  add_strict(*batch);

  qvx::cli::OptimizeCommandOptions optimize_options;
  CLI::App* optimize = qvx::cli::AddOptimizeCommand(app, optimize_options);
  add_quiet(*optimize);
  qvx::cli::CompareCommandOptions compare_options;
  CLI::App* compare = qvx::cli::AddCompareCommand(app, compare_options);
  add_quiet(*compare);

  if (std::string problem =
          CommandProblem(app, "", std::vector<std::string>(argv + 1, argv + argc));
      !problem.empty())
    return qvx::cli::UsageError(problem);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 returns 0 for --help/--version; every usage error leaves with
    // status 2 and one line naming the option.
    if (e.get_exit_code() == 0) return app.exit(e);
    return qvx::cli::UsageError(UsageText(e, app));
  }
  if (*compress) {
    if (std::string problem = qvx::cli::ResultPlaceProblem(
            compress_inputs, compress->count("--output") > 0, compress_many, compress_run);
        !problem.empty())
      return qvx::cli::UsageError(problem);
    if (std::string problem = qvx::cli::CompressOptionsProblem(compress_options); !problem.empty())
      return qvx::cli::UsageError(problem);
    if (!ChooseProfileOption(compress_options.profile, compress->count("--profile") > 0)) return 2;
  }
  if (*profile_save) {
    if (std::string problem = qvx::cli::CompressOptionsProblem(profile_options); !problem.empty())
      return qvx::cli::UsageError(problem);
    if (std::string problem = qvx::cli::ProfileSaveProblem(profile_options); !problem.empty())
      return qvx::cli::UsageError(problem);
    if (!ChooseProfileOption(profile_options.profile, profile_save->count("--profile") > 0))
      return 2;
  }
  if (*batch) {
    if (std::string problem = qvx::cli::CompressOptionsProblem(batch_options.compress);
        !problem.empty())
      return qvx::cli::UsageError(problem);
    if (!ChooseProfileOption(batch_options.compress.profile, batch->count("--profile") > 0))
      return 2;
  }

  if (*compress && qvx::cli::WritesManyFiles(compress_many)) {
    qvx::KeepPictureBuffersAcrossFiles();
    return qvx::cli::RunCompressMany(compress_inputs, compress_options, compress_run,
                                     compress_many, common);
  }
  if (*compress)
    return qvx::cli::RunCompress(compress_inputs.front(), compress_out, compress_options,
                                 compress_run, common);
  if (*profile_save) return qvx::cli::RunProfileSave(profile_out, profile_options, common);
  if (*profile_list) return qvx::cli::RunProfileList(common);
  if (*batch) {
    qvx::KeepPictureBuffersAcrossFiles();
    return qvx::cli::RunBatch(batch_options, common);
  }
  if (*optimize) return qvx::cli::RunOptimize(optimize_options, common);
  if (*compare) return qvx::cli::RunCompare(compare_options, common);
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
