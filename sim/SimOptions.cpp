/*
 * Turns command-line arguments into simulator options and builds the usage text. Name tables map
 * fault names to enum values, and a range table drives the checks on numeric options.
 * ParseSimOptions walks the arguments once, takes a value along with its option, and stops at the
 * first one it can't accept, with the reason in error. SimUsage lists the fault names from the
 * same tables, so a new entry there is both accepted and shown.
 */
#include "sim/SimOptions.h"

#include <map>

namespace wendrix::sim {
namespace {

// Built on first use and kept until the program ends, so iterators into it stay valid. The other
// tables work the same way.
const std::map<std::string, FirmwareFault>& FirmwareFaults() {
  static const std::map<std::string, FirmwareFault> table = {
      {"silent", FirmwareFault::Silent},
      {"echo-without-prompt", FirmwareFault::EchoWithoutPrompt},
      {"prompt-before-echo", FirmwareFault::PromptBeforeEcho},
      {"nul-first", FirmwareFault::NulFirst},
      {"endless-output", FirmwareFault::EndlessOutput},
      {"error-to-everything", FirmwareFault::ErrorToEverything},
      {"refuse-writes", FirmwareFault::RefuseWrites},
      {"garbage", FirmwareFault::Garbage},
  };
  return table;
}

// These names have a table and an option of their own, as "garbage" is also a firmware fault.
const std::map<std::string, LineFault>& LineFaultNames() {
  static const std::map<std::string, LineFault> table = {
      {"silence", LineFault::Silence},
      {"echo", LineFault::Echo},
      {"garbage", LineFault::Garbage},
      {"nul-flood", LineFault::NulFlood},
  };
  return table;
}

const std::map<std::string, BootFault>& BootFaults() {
  static const std::map<std::string, BootFault> table = {
      {"boot-no-answer", BootFault::NoAnswer},          {"boot-wrong-sync", BootFault::WrongSync},
      {"boot-wrong-echo", BootFault::WrongEcho},        {"ack-ff", BootFault::AckFF},
      {"flip-read-back", BootFault::FlipReadBack},      {"drop-read-back", BootFault::DropReadBack},
      {"firmware-running", BootFault::FirmwareRunning}, {"no-restart", BootFault::NoRestart},
  };
  return table;
}

// stol throws on text without a number and on overflow, and both end as false. It also stops
// quietly at the first foreign character, so "12x" converts to 12 with 2 characters used out of 3
// and is refused by the length check.
bool ParseLong(const std::string& text, long& out) {
  try {
    std::size_t used = 0;
    out = std::stol(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// The numeric options and the values each takes.
struct NumberRange {
  long low;
  long high;
};
const std::map<std::string, NumberRange>& NumberOptions() {
  // The largest 32-bit int.
  constexpr long kInt = 2147483647;
  static const std::map<std::string, NumberRange> table = {
      {"--latency", {0, 60000}},      {"--chunk", {0, 65536}},   {"--chunk-gap", {0, 60000}},
      {"--hang-up-after", {0, kInt}}, {"--fault-at", {0, kInt}}, {"--line-fault-baud", {0, 115200}},
      {"--corrupt", {0, 1000000}},    {"--seed", {0, kInt}},
  };
  return table;
}

// The line rates the board listens at, and 0 for every rate.
bool IsLineRate(long baud) {
  for (const long rate : {0L, 9600L, 19200L, 38400L, 57600L, 115200L}) {
    if (baud == rate) return true;
  }
  return false;
}

}  // namespace

std::string SimUsage() {
  std::string usage =
      "usage: wendrix-sim [--line-rate] [--latency MS] [--chunk BYTES [--chunk-gap MS]]\n"
      "                   [--hang-up-after BYTES] [--line-fault NAME] [--line-fault-baud RATE]\n"
      "                   [--corrupt PER-MILLION] [--seed N]\n"
      "                   [--fault NAME] [--fault-at N] [--demo-files FOLDER] [--end-with-input]\n"
      "                   [--replay LOG]\n"
      "       wendrix-sim --write-transfer-program FILE   (the transfer program it starts)\n"
      "       wendrix-sim --version | --help\n"
      "faults:";
  // A map iterates in key order, so each table's names appear alphabetically.
  for (const auto& [name, fault] : FirmwareFaults()) usage += " " + name;
  for (const auto& [name, fault] : BootFaults()) usage += " " + name;
  usage += "\nline faults:";
  for (const auto& [name, fault] : LineFaultNames()) usage += " " + name;
  return usage + "\n";
}

// Options set before an error remain in the result, so callers must look at error before using
// them. When an option is repeated, the last value wins.
ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that lacks its value matches no branch that needs one and ends in the last else as
    // incomplete. The value itself isn't inspected here: "--demo-files --seed" takes "--seed" as
    // the folder.
    const bool hasValue = i + 1 < args.size();
    long number = 0;
    if (a == "--line-rate") {
      o.lineRate = true;
    } else if (a == "--end-with-input") {
      parsed.endWithInput = true;
    } else if (a == "--demo-files" && hasValue) {
      parsed.demoFolder = args[++i];
    } else if (a == "--replay" && hasValue) {
      parsed.replayPath = args[++i];
    } else if (a == "--help" || a == "-h") {
      // The range lookup comes before the value is consumed, so one branch serves the whole
      // numeric table. A new numeric option needs a table entry and also an assignment below,
      // otherwise it is accepted without effect.
      parsed.help = true;
    } else if (const auto range = NumberOptions().find(a);
               range != NumberOptions().end() && hasValue) {
      const std::string& text = args[++i];
      const auto [low, high] = range->second;
      // The range alone is not enough for a rate: 19201 lies between 0 and 115200 but is no line
      // rate.
      if (!ParseLong(text, number) || number < low || number > high ||
          (a == "--line-fault-baud" && !IsLineRate(number))) {
        parsed.error =
            a + ": " + text + " is out of range (" +
            (a == "--line-fault-baud" ? std::string("9600, 19200, 38400, 57600 or 115200")
                                      : std::to_string(low) + " to " + std::to_string(high)) +
            ")";
        return parsed;
      }
      if (a == "--latency") o.replyLatencyMs = static_cast<int>(number);
      if (a == "--chunk") o.chunkBytes = static_cast<int>(number);
      if (a == "--chunk-gap") o.chunkGapMs = static_cast<int>(number);
      if (a == "--hang-up-after") o.hangUpAfterBytes = number;
      if (a == "--fault-at") o.faultAt = number;
      if (a == "--line-fault-baud") o.lineFaultBaud = static_cast<int>(number);
      if (a == "--corrupt") o.corruptPerMillion = number;
      if (a == "--seed") o.seed = static_cast<std::uint64_t>(number);
    } else if (a == "--line-fault" && hasValue) {
      const auto f = LineFaultNames().find(args[++i]);
      if (f == LineFaultNames().end()) {
        parsed.error = "unknown line fault: " + args[i];
        return parsed;
      }
      o.lineFault = f->second;
    } else if (a == "--fault" && hasValue) {
      const std::string& name = args[++i];
      // Both tables share one option, with firmware names looked up first, so a name must not
      // occur in both. Giving the option twice can set one fault of each kind.
      if (auto f = FirmwareFaults().find(name); f != FirmwareFaults().end()) {
        o.firmwareFault = f->second;
      } else if (auto b = BootFaults().find(name); b != BootFaults().end()) {
        o.bootFault = b->second;
      } else {
        parsed.error = "unknown fault: " + name;
        return parsed;
      }
    } else {
      parsed.error = "unknown or incomplete option: " + a;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace wendrix::sim
