/*
 * Turns an argument list into a single command's run and its exit code. RunWendrix binds the
 * options to local variables, rejects an unknown command word, lets CLI11 parse, and calls the
 * function of the chosen command. That function leaves its results in env.record, which is cleared
 * at the start of a run. FinishRun then turns the record into the JSON object when asked, flushes
 * the output, and may replace the exit code if the output failed. Usage errors, help and version
 * text end in FinishRun too.
 */
#include "cli/Wendrix.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "cli/AnalyzeCommand.h"
#include "cli/CliLinkHost.h"
#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "cli/FlashCommand.h"
#include "cli/LogCommand.h"
#include "cli/ParameterCommands.h"
#include "terminal/parameters/ParameterFields.h"
#include "version/Version.h"

namespace wendrix::cli {
namespace {

// These names must match the add_subcommand calls in RunWendrix. A subcommand missing here would
// be rejected by UnknownCommand before CLI11 saw it.
constexpr const char* kCommands[] = {"ports",  "read",  "write",  "diff",
                                     "log",    "flash", "backup", "restore",
#ifdef WENDRIX_ANALYSIS
                                     "analyze"
#endif
};
// 365 days, which is 31,536,000 seconds; CheckSeconds applies it to --seconds and --robot-wait
// alike.
constexpr double kMaxLogSeconds = 365.0 * 24 * 3600;

// Finding no port is not a failure: a note is given, the JSON list stays empty and the exit code
// is still kExitDone.
int PortsCommand(CliEnvironment& env, const CommonOptions& options) {
  const std::vector<kolvasko::SerialPortDetails> ports = env.listPorts();
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const kolvasko::SerialPortDetails& port : ports) {
    list.push_back(
        {{"path", port.path}, {"description", port.description}, {"usb_id", port.usbId}});
    // With --json the tab-separated lines are left out, so that stdout holds nothing but
    // FinishRun's object.
    if (!options.json)
      env.out << port.path << '\t' << port.description << '\t' << port.usbId << '\n';
  }
  env.record.fields["ports"] = list;
  if (ports.empty()) Note(env, options, CliText(kCliNoPorts));
  return kExitDone;
}

// Binds `port` by reference, so the variable must outlive the parse. A value from the environment
// satisfies required() as well. The validator follows CLI11's convention: an empty result accepts
// the value, other text is the error message.
CLI::Option* AddPort(CLI::App& command, std::string& port) {
  return command
      .add_option("--port,-p", port,
                  "Serial device, for example /dev/ttyUSB0 (default: $WENDRIX_PORT)")
      ->envname("WENDRIX_PORT")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& value) { return value.empty() ? CliText(kCliPortEmpty) : ""; },
          "DEVICE"));
}

// --seconds (CLI11 puts the option's name before the message): a finite number of seconds above 0,
// at most a year.
std::string CheckSeconds(const std::string& value) {
  // strtod stops at the first character it cannot use, so a number counts only if `end` reached
  // the end of the text: "10s" stops at the s and is refused. "inf" and "nan" do convert, and
  // 1e400 overflows to infinity; isfinite turns these away.
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  const bool number = !value.empty() && end == value.c_str() + value.size();
  return number && std::isfinite(seconds) && seconds > 0 && seconds <= kMaxLogSeconds
             ? ""
             : CliText(kCliSecondsInvalid);
}

// The first argument that is no option is the command; one wendrix does not know is named.
std::string UnknownCommand(const std::vector<std::string>& args) {
  // The options accepted ahead of a command are flags without a value, so the first word without a
  // dash cannot belong to an option. For `--json prots` the result is "prots"; with no such word
  // it is empty, and CLI11 reports the missing command.
  for (const std::string& arg : args) {
    if (arg.rfind('-', 0) == 0) continue;
    const bool known =
        std::find(std::begin(kCommands), std::end(kCommands), arg) != std::end(kCommands);
    return known ? "" : arg;
  }
  return "";
}

// Ends a run: the JSON object with --json, then whether the output reached its reader.
int FinishRun(CliEnvironment& env, const CommonOptions& options, const std::string& command,
              int code) {
  if (options.json && code != kExitOutputClosed) {
    nlohmann::ordered_json json = {{"command", command}, {"exit_status", code}};
    std::string message;
    // Messages are joined by line ends without a trailing one: "a" and "b" become "a\nb", and no
    // messages give an empty string.
    for (const std::string& line : env.record.messages)
      message.append(message.empty() ? "" : "\n").append(line);
    json["message"] = message;
    // A field called command, exit_status or message would replace the value set above.
    json.update(env.record.fields);
    // Text that is no UTF-8 (a file name in another encoding) is replaced, never passed on.
    env.out << json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
  // A failed write may show only when the buffer is emptied, so the flush has to come before the
  // test of the stream.
  env.out.flush();
  if (!env.out.fail()) return code;
  const int error = env.outError();
  // A reader that went away wants nothing more, and is told nothing.
  if (error == EPIPE || code == kExitOutputClosed) return kExitOutputClosed;
  env.err << "wendrix: "
          << Format(kCliOutputFailed, {error != 0 ? std::strerror(error) : "write failed"}) << '\n';
  // Lost output turns a successful result, including "differences found", into kExitFile; a
  // command that had already failed keeps its own code.
  return code == kExitDone || code == kExitDifferences ? kExitFile : code;
}

}  // namespace

int RunWendrix(const std::vector<std::string>& args, CliEnvironment& env) {
  env.record = {};
  CLI::App app(
      "wendrix: the Wendrix robot's parameters, telemetry and firmware from the "
      "command line",
      "wendrix");
  // Subcommands copy the footer when they are created, so it is set before the first
  // add_subcommand.
  app.footer(CliText(kCliHelpFooter));
  app.set_version_flag("--version", VersionLine("wendrix"));
  app.require_subcommand(1);
  CommonOptions common;
  app.add_flag("--json", common.json, "Print one JSON object on stdout for every outcome");
  app.add_flag("--quiet,-q", common.quiet, "No progress or notes on stderr; failures still shown");
  // Lets --json and --quiet stand after the command, as in `read --json`. Subcommands inherit this
  // at creation, so it too must precede them.
  app.fallthrough();

  // CLI11 writes into these through references. Several commands can share port, file and output
  // because exactly one command is accepted per run.
  std::string port;
  std::string file;
  std::string output;
  bool dryRun = false;
  LogRequest log;
  FlashRequest flash;
  bool keepGains = false;
  bool yes = false;
  double robotWaitSeconds = 120;

  CLI::App* ports = app.add_subcommand("ports", CliText(kCliHelpPorts));
  CLI::App* read = app.add_subcommand(
      "read", Format(kCliHelpRead, {std::to_string(kolvasko::kParameterFieldCount)}));
  AddPort(*read, port);
  read->add_option("-o,--output", output,
                   "Save into this parameter file instead of printing (- prints)");
  CLI::App* write = app.add_subcommand("write", CliText(kCliHelpWrite));
  AddPort(*write, port);
  write->add_option("FILE", file, "Parameter file")->required();
  write->add_flag("--dry-run", dryRun, "Show the changes, write nothing");
  CLI::App* diff = app.add_subcommand("diff", CliText(kCliHelpDiff));
  AddPort(*diff, port);
  diff->add_option("FILE", file, "Parameter file")->required();
  CLI::App* logCommand = app.add_subcommand("log", CliText(kCliHelpLog));
  // A footer of its own replaces the inherited one, so the common text is appended again.
  logCommand->footer(CliText(kCliHelpLogEnd) + "\n\n" + CliText(kCliHelpFooter));
  AddPort(*logCommand, log.port);
  logCommand->add_option("-o,--output", log.output, "CSV file to write, - for stdout")->required();
  logCommand
      ->add_option("--seconds", log.seconds,
                   "Stop after this many seconds (above 0, at most a year); else at Ctrl-C")
      ->check(CLI::Validator(CheckSeconds, "SECONDS"));
  logCommand->add_option("--channels", log.channels, "all, or channels joined by ','")
      ->capture_default_str();
  logCommand->add_option("--route", log.route, "How the robot sends telemetry")
      ->check(CLI::IsMember({"usb", "ir"}))
      ->capture_default_str();
  CLI::App* flashCommand = app.add_subcommand("flash", CliText(kCliHelpFlash));
  flashCommand->footer(CliText(kCliHelpBootMode) + "\n\n" + CliText(kCliHelpFooter));
  AddPort(*flashCommand, flash.port);
  flashCommand->add_option("FIRMWARE", flash.firmware, "Motorola S-record firmware (.mot)")
      ->required();
  flashCommand->add_option("--transfer-program", flash.transferProgram,
                           "Transfer program to load instead of write.mot beside wendrix");
  flashCommand->add_flag("--keep-gains", keepGains, CliText(kCliHelpKeepGains));
  // This and --robot-wait are passed on only to KeepGainsFlashCommand; a plain flash does not
  // receive them.
  flashCommand->add_flag("--yes,-y", yes,
                         "With --keep-gains: ask nothing; after the write wait for the robot's "
                         "prompt");
  flashCommand
      ->add_option("--robot-wait", robotWaitSeconds,
                   "With --keep-gains --yes: seconds to wait for the robot after the write")
      ->check(CLI::Validator(CheckSeconds, "SECONDS"))
      ->capture_default_str();
  CLI::App* backup = app.add_subcommand("backup", CliText(kCliHelpBackup));
  AddPort(*backup, port);
  backup->add_option("-o,--output", output, "Save into this file instead of the backup folder");
  CLI::App* restore = app.add_subcommand("restore", CliText(kCliHelpRestore));
  AddPort(*restore, port);
  restore->add_option("FILE", file, "Parameter file with every key, such as a backup")->required();

#ifdef WENDRIX_ANALYSIS
  AnalyzeRequest analyze;
  CLI::App* analyzeCommand = app.add_subcommand("analyze", CliText(kCliHelpAnalyze));
  analyzeCommand->add_option("LOG", analyze.log, "CSV log of a run")->required();
  analyzeCommand->add_option("--gains", analyze.gains,
                             "Its gains file; else the .gains.csv beside the log, if there is one");
#endif

  // --json is known before the rest is understood, so a usage error is JSON too.
  common.json = std::find(args.begin(), args.end(), "--json") != args.end();
  // Found from the raw arguments, because a failed parse still needs a command name for the JSON
  // object: `read --bad` reports "read".
  std::string command;
  for (const std::string& arg : args) {
    if (std::find(std::begin(kCommands), std::end(kCommands), arg) != std::end(kCommands)) {
      command = arg;
      break;
    }
  }
  // Checked ahead of the parse, so a misspelled command gets a message naming it, even when --help
  // follows it.
  if (const std::string unknown = UnknownCommand(args); !unknown.empty()) {
    Complain(env, Format(kCliUnknownCommand, {unknown}));
    return FinishRun(env, common, unknown, kExitUsage);
  }
  // CLI11's text is caught here and passed on through env, rather than going to the process's own
  // streams.
  std::ostringstream helpOut;
  std::ostringstream errorOut;
  try {
    // CLI11 takes the arguments last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, helpOut, errorOut);
    if (code == 0) {  // --help, --version: the text asked for
      env.out << helpOut.str();
      // Default options stand in for `common`, so `--help --json` prints the help text with no
      // JSON object after it.
      return FinishRun(env, {}, command, kExitDone);
    }
    std::string text = errorOut.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // CLI11 adds a second line pointing at --help; the message is its first.
    Complain(env, text.substr(0, text.find('\n')));
    // CLI11's various error codes are all reported as kExitUsage.
    return FinishRun(env, common, command, kExitUsage);
  }

  // An App converts to true once its subcommand was parsed. The chain ends in flash without
  // testing for it, so a new command needs its branch ahead of the keepGains test, or it would
  // start a flash.
  int code = kExitDone;
  if (*ports) {
    code = PortsCommand(env, common);
  } else if (*read) {
    code = ReadCommand(port, output, common, env);
  } else if (*write) {
    code = WriteCommand(port, file, dryRun, common, env);
  } else if (*diff) {
    code = DiffCommand(port, file, common, env);
  } else if (*logCommand) {
    code = LogCommand(log, common, env);
  } else if (*backup) {
    code = BackupCommand(port, output, common, env);
  } else if (*restore) {
    code = RestoreCommand(port, file, common, env);
#ifdef WENDRIX_ANALYSIS
  } else if (*analyzeCommand) {
    code = AnalyzeCommand(analyze, common, env);
#endif
  } else if (keepGains) {
    // Only the flash subcommand defines --keep-gains, so a set flag already implies that flash was
    // chosen.
    code = KeepGainsFlashCommand(flash, yes, robotWaitSeconds, common, env);
  } else {
    code = FlashCommand(flash, common, env);
  }
  return FinishRun(env, common, command, code);
}

}  // namespace wendrix::cli
