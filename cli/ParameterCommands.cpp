#include "cli/ParameterCommands.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "cli/CliLinkHost.h"
#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "cli/FlashCommand.h"
#include "platform/Files.h"
#include "terminal/files/GainBackup.h"
#include "terminal/files/ParameterText.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/ParameterFields.h"
#include "terminal/parameters/ParameterTransfer.h"

namespace wendrix::cli {
namespace {

using kolvasko::GainSet;
using kolvasko::ParameterImage;

// A value as the parameter file writes it, as a JSON number.
nlohmann::ordered_json JsonNumber(const std::string& value) {
  return nlohmann::ordered_json::parse(value);
}

// The values as one JSON object.
nlohmann::ordered_json ValuesJson(const GainSet& gains) {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  const auto keys = kolvasko::ParameterKeys();
  const auto texts = kolvasko::FormatParameterValues(gains);
  for (std::size_t i = 0; i < keys.size(); ++i) values[std::string(keys[i])] = JsonNumber(texts[i]);
  return values;
}

nlohmann::ordered_json ChangesJson(const std::vector<KeyChange>& changes, const char* beforeName,
                                   const char* afterName) {
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const KeyChange& change : changes) {
    json.push_back({{"key", change.key},
                    {beforeName, JsonNumber(change.before)},
                    {afterName, JsonNumber(change.after)}});
  }
  return json;
}

// The parameter file's text with its lines ended by LF, as lines on stdout end.
std::string WithLineFeeds(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c != '\r') lines += c;
  }
  return lines;
}

// The robot on `port` for one command: connected with the handshake, closed at the end. An
// interruption ends the exchange in progress at once.
class RobotSession {
 public:
  RobotSession(const std::string& port, CliEnvironment& env)
      : port_(port),
        env_(env),
        host_(port, env),
        link_(host_, env.opener, env.clock),
        cancel_(env.interruption.OnRequest([this] { link_.CancelReads(); })) {}

  // Failures of Connect tell nothing while set.
  void SetQuiet(bool quiet) { host_.SetQuiet(quiet); }
  kolvasko::SerialLink& Link() { return link_; }

  // Connects; false (after the link's message) when the port or the board fails.
  bool Connect() {
    link_.TogglePort();
    return link_.Port() != nullptr;
  }
  // The robot's parameter block; nothing (after a message) when it gives none.
  std::optional<ParameterImage> Read() {
    std::optional<ParameterImage> image = kolvasko::ReadParameterImage(link_);
    if (!image && !env_.interruption.Requested()) Complain(env_, Format(kCliReadNoReply, {port_}));
    return image;
  }
  // Writes `image`; false (after a message) when a step fails.
  bool Write(const ParameterImage& image) {
    const auto failure = kolvasko::SendParameterImage(link_, image, [](int) {});
    if (!failure) return true;
    if (!env_.interruption.Requested()) TellWriteFailure(*failure);
    return false;
  }
  // The message for a write that stopped at `failure`.
  void TellWriteFailure(const kolvasko::ImageWriteFailure& failure) {
    using Step = kolvasko::ImageWriteFailure::Step;
    switch (failure.step) {
      case Step::WakeUp:
        Complain(env_, Format(kCliWriteWakeUp, {port_}));
        break;
      case Step::EmptyLine:
        Complain(env_, Format(kCliWriteEmptyLine, {port_, failure.error}));
        break;
      case Step::Block:
        Complain(env_,
                 Format(kCliWriteBlock, {port_, std::to_string(failure.block), failure.error}));
        break;
      case Step::Closing:
        Complain(env_, Format(kCliWriteClosing, {port_, failure.error}));
        break;
    }
  }

 private:
  std::string port_;
  CliEnvironment& env_;
  CliLinkHost host_;
  kolvasko::SerialLink link_;
  Interruption::Registration cancel_;
};

// The exit status of a step that failed: the interruption's when one came (after saying so),
// else `code`.
int Failed(CliEnvironment& env, int code, int interruptedMessage = kCliInterrupted) {
  if (!env.interruption.Requested()) return code;
  Complain(env, CliText(interruptedMessage));
  return env.interruption.ExitStatus();
}

// The robot's parameter block, read over a connection of its own.
std::optional<ParameterImage> ReadRobot(const std::string& port, CliEnvironment& env) {
  RobotSession robot(port, env);
  if (!robot.Connect()) return std::nullopt;
  return robot.Read();
}

// What a value of `field` must be, as a message says it.
std::string Expected(const kolvasko::ParameterField& field) {
  using kolvasko::FieldKind;
  if (field.kind == FieldKind::Real) return CliText(kCliExpectDecimal);
  if (!field.ranged && field.written.bits != 0) {
    // Every combination of the bits, smallest first.
    std::string values;
    for (int v = field.written.low; v <= field.written.high; ++v) {
      if ((v & ~field.written.bits) != 0) continue;
      values += (values.empty() ? "" : ", ") + std::to_string(v);
    }
    return Format(kCliExpectOneOf, {values});
  }
  if (!field.ranged) {
    return Format(kCliExpectWholeFromTo,
                  {std::to_string(field.written.low), std::to_string(field.written.high)});
  }
  if (field.kind == FieldKind::Byte) return Format(kCliExpectWholeFromTo, {"0", "255"});
  return CliText(kCliExpectWhole);
}

std::string ProblemMessage(const std::string& file, const kolvasko::StrictFileProblem& p) {
  using kolvasko::StrictProblem;
  const std::string line = std::to_string(p.line);
  switch (p.problem) {
    case StrictProblem::NotText:
      return Format(kCliFileNotText, {file, line});
    case StrictProblem::NoEquals:
      return Format(kCliFileNoEquals, {file, line, p.key});
    case StrictProblem::UnknownKey:
      if (p.field != nullptr)
        return Format(kCliFileUnknownKeyResembles, {file, line, p.key, std::string(p.field->key)});
      return Format(kCliFileUnknownKey, {file, line, p.key});
    case StrictProblem::RepeatedKey:
      return Format(kCliFileRepeatedKey, {file, line, p.key, std::to_string(p.firstLine)});
    case StrictProblem::NotAValue:
      return Format(kCliFileNotAValue, {file, line, p.key, p.value, Expected(*p.field)});
    case StrictProblem::NoKnownKey: {
      std::string keys;
      for (const std::string_view key : kolvasko::ParameterKeys())
        keys.append(keys.empty() ? "" : ", ").append(key);
      return Format(kCliFileNoKnownKey, {file, keys});
    }
  }
  return {};
}

// The file read strictly, as the robot is to get it; nothing (after one message per problem,
// naming the file, the line and the key) when it is no parameter file the terminal would write,
// or when a value it gives is out of range.
std::optional<kolvasko::StrictParameterText> ReadParameterFile(const std::string& file,
                                                               CliEnvironment& env) {
  const std::optional<std::string> content = ReadWholeFile(file, ReadLock::None);
  if (!content) {
    Complain(env, Format(kCliFileCannotRead, {file}));
    return std::nullopt;
  }
  kolvasko::StrictParameterText text = kolvasko::ReadParameterTextStrictly(*content);
  for (const kolvasko::StrictFileProblem& problem : text.problems)
    Complain(env, ProblemMessage(file, problem));
  if (!text.problems.empty()) return std::nullopt;
  // The file's own values over values that are all in range.
  const std::vector<std::string> outOfRange = OutOfRangeKeys(text.Over(GainSet{}));
  for (const std::string& key : outOfRange) Complain(env, Format(kCliValueOutOfRange, {file, key}));
  if (!outOfRange.empty()) return std::nullopt;
  return text;
}

// The file's values over the robot's: the keys the file lacks keep the robot's values, and those
// of them the robot holds out of range are listed apart.
struct FileOverRobot {
  GainSet gains;
  std::vector<std::string> robotOutOfRange;
};

FileOverRobot ApplyFile(const kolvasko::StrictParameterText& file, const GainSet& robot) {
  const GainSet gains = file.Over(robot);
  return {gains, OutOfRangeKeys(gains)};
}

std::string RobotValue(const GainSet& robot, const std::string& key) {
  return kolvasko::FormatFieldValue(*kolvasko::FindField(key), robot);
}

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

// How long between two attempts to reach the robot after a firmware write.
constexpr std::int64_t kWaitAttemptEveryMs = 500;

// Saves `gains` into `output`, or into the backup folder when it is empty; the path, or nothing
// after a message.
std::optional<std::string> SaveGains(const GainSet& gains, const std::string& output,
                                     CliEnvironment& env) {
  if (!output.empty()) {
    if (ReplaceFileContent(output, kolvasko::FormatParameterText(gains))) return output;
    Complain(env, Format(kCliFileCannotWrite, {output}));
    return std::nullopt;
  }
  const std::string folder = kolvasko::GainBackupFolder();
  if (folder.empty()) {
    Complain(env, CliText(kCliBackupFolderUnknown));
    return std::nullopt;
  }
  std::optional<std::string> path = kolvasko::SaveGainBackup(gains, folder, std::time(nullptr));
  if (!path) Complain(env, Format(kCliFileCannotWrite, {folder}));
  return path;
}

// Writes `gains` through a connected session, reads them back and compares; the exit status,
// after the messages and the JSON fields "result" and "differences".
int RestoreThrough(RobotSession& robot, const std::string& port, const GainSet& gains,
                   const CommonOptions& options, CliEnvironment& env) {
  using Result = kolvasko::RestoreOutcome::Result;
  const std::optional<ParameterImage> image = kolvasko::EncodeParameterImage(gains);
  const kolvasko::RestoreOutcome outcome = kolvasko::RestoreParameterImage(robot.Link(), *image);
  env.record.fields["differences"] = ChangesJson(outcome.differences, "written", "read");
  if (env.interruption.Requested()) {
    env.record.fields["result"] = "interrupted";
    return Failed(env, kExitLink, kCliWriteInterrupted);
  }
  switch (outcome.result) {
    case Result::WriteFailed:
      robot.TellWriteFailure(*outcome.writeFailure);
      env.record.fields["result"] = "write-failed";
      return kExitLink;
    case Result::ReadBackFailed:
      Complain(env, Format(kCliRestoreReadBack, {port}));
      env.record.fields["result"] = "read-back-failed";
      return kExitLink;
    case Result::Differs:
      for (const KeyChange& change : outcome.differences)
        Complain(env, Format(kCliRestoreDiffers, {port, change.key, change.after, change.before}));
      env.record.fields["result"] = "differs";
      return kExitVerify;
    case Result::Restored:
      break;
  }
  env.record.fields["result"] = "restored";
  Note(env, options, CliText(kCliRestored));
  return kExitDone;
}

}  // namespace

std::vector<std::string> OutOfRangeKeys(const GainSet& gains) {
  std::vector<std::string> keys;
  for (const kolvasko::ParameterField& field : kolvasko::kParameterFields) {
    if (!kolvasko::FieldInRange(field, gains)) keys.emplace_back(field.key);
  }
  return keys;
}

int ReadCommand(const std::string& port, const std::string& output, const CommonOptions& options,
                CliEnvironment& env) {
  const bool toFile = !output.empty() && output != "-";
  const std::optional<ParameterImage> image = ReadRobot(port, env);
  if (!image) return Failed(env, kExitLink);
  const GainSet gains = kolvasko::DecodeParameterImage(*image);
  const std::string text = kolvasko::FormatParameterText(gains);
  env.record.fields["port"] = port;
  env.record.fields["values"] = ValuesJson(gains);
  if (toFile) {
    env.record.fields["file"] = output;
    if (!ReplaceFileContent(output, text)) {
      Complain(env, Format(kCliFileCannotWrite, {output}));
      return kExitFile;
    }
    Note(env, options, Format(kCliSaved, {output}));
  } else if (!options.json) {
    env.out << WithLineFeeds(text);
  }
  return kExitDone;
}

int DiffCommand(const std::string& port, const std::string& file, const CommonOptions& options,
                CliEnvironment& env) {
  env.record.fields["port"] = port;
  env.record.fields["file"] = file;
  const std::optional<kolvasko::StrictParameterText> content = ReadParameterFile(file, env);
  if (!content) return kExitFile;
  const std::optional<ParameterImage> robotImage = ReadRobot(port, env);
  if (!robotImage) return Failed(env, kExitLink);
  const GainSet robot = kolvasko::DecodeParameterImage(*robotImage);
  const FileOverRobot merged = ApplyFile(*content, robot);
  // What the robot would hold once the file is written, so values it cannot hold more finely
  // than it does are no difference. The robot's values out of range are compared apart: they
  // stand as they are, a default in their place lets the others encode.
  GainSet encodable = merged.gains;
  for (const std::string& key : merged.robotOutOfRange) {
    const kolvasko::ParameterField& field = *kolvasko::FindField(key);
    kolvasko::SetFieldValue(field, encodable, kolvasko::FieldValue(field, GainSet{}));
  }
  GainSet held = kolvasko::DecodeParameterImage(*kolvasko::EncodeParameterImage(encodable));
  for (const std::string& key : merged.robotOutOfRange) {
    const kolvasko::ParameterField& field = *kolvasko::FindField(key);
    kolvasko::SetFieldValue(field, held, kolvasko::FieldValue(field, robot));
  }
  std::vector<KeyChange> changes = ChangedKeys(robot, held);
  for (const std::string& key : merged.robotOutOfRange)
    changes.push_back({key, RobotValue(robot, key), "null"});
  env.record.fields["equal"] = changes.empty();
  env.record.fields["differences"] = ChangesJson(changes, "robot", "file");
  if (!options.json) {
    for (const KeyChange& change : changes) {
      if (change.after == "null") {
        env.out << Format(kCliDiffRobotOutOfRange, {change.key, change.before}) << '\n';
      } else {
        env.out << Format(kCliDiffers, {change.key, change.before, change.after}) << '\n';
      }
    }
  }
  return changes.empty() ? kExitDone : kExitDifferences;
}

int WriteCommand(const std::string& port, const std::string& file, bool dryRun,
                 const CommonOptions& options, CliEnvironment& env) {
  env.record.fields["port"] = port;
  env.record.fields["file"] = file;
  const std::optional<kolvasko::StrictParameterText> content = ReadParameterFile(file, env);
  if (!content) return kExitFile;
  RobotSession robot(port, env);
  if (!robot.Connect()) return Failed(env, kExitLink);
  const std::optional<ParameterImage> before = robot.Read();
  if (!before) return Failed(env, kExitLink);
  const GainSet robotGains = kolvasko::DecodeParameterImage(*before);
  const FileOverRobot merged = ApplyFile(*content, robotGains);
  for (const std::string& key : merged.robotOutOfRange)
    Complain(env, Format(kCliRobotOutOfRange, {port, key, RobotValue(robotGains, key), key}));
  if (!merged.robotOutOfRange.empty()) return kExitFile;
  // Every value is in range now: the file's were checked on reading, the robot's just above.
  const std::optional<ParameterImage> image = kolvasko::EncodeParameterImage(merged.gains);
  const std::vector<KeyChange> changes =
      ChangedKeys(robotGains, kolvasko::DecodeParameterImage(*image));

  env.record.fields["changes"] = ChangesJson(changes, "old", "new");
  if (!options.json) {
    for (const KeyChange& change : changes)
      env.out << Format(kCliChanged, {change.key, change.before, change.after}) << '\n';
  }
  const auto finish = [&](const char* result, int code) {
    env.record.fields["result"] = result;
    return code;
  };
  if (dryRun) {
    Note(env, options, CliText(kCliDryRun));
    return finish("dry-run", kExitDone);
  }
  // A block that already holds the whole image is not written again.
  if (*before == *image) {
    Note(env, options, CliText(kCliNoChanges));
    return finish("unchanged", kExitDone);
  }
  if (env.interruption.Requested()) return finish("interrupted", Failed(env, kExitLink));
  if (!robot.Write(*image)) {
    return finish(env.interruption.Requested() ? "interrupted" : "write-failed",
                  Failed(env, kExitLink, kCliWriteInterrupted));
  }
  const std::optional<ParameterImage> after = robot.Read();
  if (!after) {
    return finish(env.interruption.Requested() ? "interrupted" : "read-back-failed",
                  Failed(env, kExitLink, kCliWriteInterrupted));
  }
  for (std::size_t i = 0; i < image->size(); ++i) {
    if ((*after)[i] != (*image)[i]) {
      Complain(env, Format(kCliVerifyFailed, {port, HexByte(static_cast<unsigned>(i)),
                                              HexByte((*after)[i]), HexByte((*image)[i])}));
      return finish("verify-failed", kExitVerify);
    }
  }
  Note(env, options, CliText(kCliWritten));
  return finish("written", kExitDone);
}

int BackupCommand(const std::string& port, const std::string& output, const CommonOptions& options,
                  CliEnvironment& env) {
  env.record.fields["port"] = port;
  const std::optional<ParameterImage> image = ReadRobot(port, env);
  if (!image) return Failed(env, kExitLink);
  const GainSet gains = kolvasko::DecodeParameterImage(*image);
  env.record.fields["values"] = ValuesJson(gains);
  const std::optional<std::string> path = SaveGains(gains, output, env);
  if (!path) return kExitFile;
  env.record.fields["file"] = *path;
  if (!options.json) env.out << *path << '\n';
  return kExitDone;
}

int RestoreCommand(const std::string& port, const std::string& file, const CommonOptions& options,
                   CliEnvironment& env) {
  env.record.fields["port"] = port;
  env.record.fields["file"] = file;
  const std::optional<kolvasko::StrictParameterText> content = ReadParameterFile(file, env);
  if (!content) return kExitFile;
  // A restore puts back a whole set: a key left out would keep whatever the robot holds.
  std::string missing;
  const auto keys = kolvasko::ParameterKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!content->values[i]) missing.append(missing.empty() ? "" : ", ").append(keys[i]);
  }
  if (!missing.empty()) {
    Complain(env, Format(kCliFileLacksKeys, {file, missing}));
    return kExitFile;
  }
  RobotSession robot(port, env);
  if (!robot.Connect()) return Failed(env, kExitLink);
  return RestoreThrough(robot, port, content->Over(GainSet{}), options, env);
}

int KeepGainsFlashCommand(const FlashRequest& request, bool yes, double robotWaitSeconds,
                          const CommonOptions& options, CliEnvironment& env) {
  if (!env.inIsTerminal && !yes) {
    Complain(env, CliText(kCliKeepGainsNeedsYes));
    return kExitUsage;
  }
  const bool ask = env.inIsTerminal && !yes;
  env.record.fields["port"] = request.port;
  // 1. The gains as the robot holds them; without them nothing else happens.
  const std::optional<ParameterImage> image = ReadRobot(request.port, env);
  if (!image) {
    if (!env.interruption.Requested())
      Complain(env, Format(kCliKeepGainsReadFailed, {request.port}));
    return Failed(env, kExitLink);
  }
  const GainSet gains = kolvasko::DecodeParameterImage(*image);
  env.record.fields["values"] = ValuesJson(gains);
  // 2. Saved in the backup folder.
  const std::optional<std::string> backup = SaveGains(gains, "", env);
  if (!backup) return kExitFile;
  env.record.fields["backup"] = *backup;
  Note(env, options, Format(kCliBackupSaved, {*backup}));
  // 3. The firmware, once the board is in boot mode.
  if (ask) {
    env.err << CliText(kCliPromptBootMode) << std::endl;
    if (!env.waitForEnter()) {
      Complain(env, Format(kCliGainsNotRestored, {*backup}));
      return Failed(env, kExitUsage);
    }
  }
  const int flashed = FlashCommand(request, options, env);
  if (flashed != kExitDone) {
    Complain(env, Format(kCliGainsNotRestored, {*backup}));
    return flashed;
  }
  // 4. Back into the robot once it runs its new firmware: after the user said so, or as soon
  // as it answers.
  RobotSession robot(request.port, env);
  bool connected = false;
  if (ask) {
    env.err << CliText(kCliPromptRestart) << std::endl;
    connected = env.waitForEnter() && robot.Connect();
  } else {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", robotWaitSeconds);
    Note(env, options, Format(kCliWaitingForRobot, {request.port, seconds}));
    robot.SetQuiet(true);
    const std::int64_t until =
        env.clock.NowMs() + static_cast<std::int64_t>(robotWaitSeconds * 1000.0);
    while (!env.interruption.Requested() && !(connected = robot.Connect()) &&
           env.clock.NowMs() < until) {
      env.clock.SleepMs(kWaitAttemptEveryMs);
    }
    robot.SetQuiet(false);
  }
  if (!connected) {
    if (!env.interruption.Requested()) Complain(env, Format(kCliRobotNotBack, {request.port}));
    Complain(env, Format(kCliGainsNotRestored, {*backup}));
    env.record.fields["result"] = "robot-silent";
    return Failed(env, kExitLink);
  }
  const int restored = RestoreThrough(robot, request.port, gains, options, env);
  if (restored != kExitDone) Complain(env, Format(kCliBackupKept, {*backup}));
  return restored;
}

}  // namespace wendrix::cli
