#include "cli/Wendrix.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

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

int PortsCommand(CliEnvironment& env) {
  const std::vector<kolvasko::SerialPortDetails> ports = env.listPorts();
  if (ports.empty()) env.err << CliText(kCliNoPorts) << '\n';
  for (const kolvasko::SerialPortDetails& port : ports)
    env.out << port.path << '\t' << port.description << '\t' << port.usbId << '\n';
  return kExitDone;
}

CLI::Option* AddPort(CLI::App& command, std::string& port) {
  return command.add_option("--port,-p", port, "Serial device, for example /dev/ttyUSB0")
      ->required();
}

}  // namespace

int RunWendrix(const std::vector<std::string>& args, CliEnvironment& env) {
  CLI::App app(
      "wendrix: the Wendrix robot's parameters, telemetry and firmware from the "
      "command line",
      "wendrix");
  app.footer(CliText(kCliHelpFooter));
  app.set_version_flag("--version", VersionLine("wendrix"));
  app.require_subcommand(1);
  CommonOptions common;
  app.add_flag("--json", common.json, "Print one JSON object on stdout (read, write, diff, flash)");
  app.add_flag("--quiet,-q", common.quiet, "No progress or notes on stderr; failures still shown");
  app.fallthrough();

  std::string port;
  std::string file;
  std::string output;
  bool dryRun = false;
  LogRequest log;
  FlashRequest flash;

  CLI::App* ports = app.add_subcommand("ports", CliText(kCliHelpPorts));
  CLI::App* read = app.add_subcommand(
      "read", Format(kCliHelpRead, {std::to_string(kolvasko::kParameterFieldCount)}));
  AddPort(*read, port);
  read->add_option("-o,--output", output, "Save into this parameter file instead of printing");
  CLI::App* write = app.add_subcommand("write", CliText(kCliHelpWrite));
  AddPort(*write, port);
  write->add_option("FILE", file, "Parameter file")->required();
  write->add_flag("--dry-run", dryRun, "Show the changes, write nothing");
  CLI::App* diff = app.add_subcommand("diff", CliText(kCliHelpDiff));
  AddPort(*diff, port);
  diff->add_option("FILE", file, "Parameter file")->required();
  CLI::App* logCommand = app.add_subcommand("log", CliText(kCliHelpLog));
  AddPort(*logCommand, log.port);
  logCommand->add_option("-o,--output", log.output, "CSV file to write")->required();
  logCommand->add_option("--seconds", log.seconds, "Stop after this many seconds")
      ->check(CLI::PositiveNumber);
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

  std::ostringstream helpOut;
  std::ostringstream errorOut;
  try {
    // CLI11 takes the arguments last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, helpOut, errorOut);
    env.out << helpOut.str();
    if (!errorOut.str().empty()) env.err << "wendrix: " << errorOut.str();
    return code == 0 ? kExitDone : kExitUsage;
  }

  if (*ports) return PortsCommand(env);
  if (*read) return ReadCommand(port, output, common, env);
  if (*write) return WriteCommand(port, file, dryRun, common, env);
  if (*diff) return DiffCommand(port, file, common, env);
  if (*logCommand) return LogCommand(log, common, env);
  return FlashCommand(flash, common, env);
}

}  // namespace wendrix::cli
