#include "cli/ParameterCommands.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "cli/CliLinkHost.h"
#include "cli/CliStrings.h"
#include "cli/ExitCodes.h"
#include "cli/Json.h"
#include "platform/Files.h"
#include "terminal/files/ParameterText.h"
#include "terminal/link/SerialLink.h"
#include "terminal/parameters/ParameterTransfer.h"

namespace wendrix::cli {
namespace {

using kolvasko::GainSet;
using kolvasko::ParameterImage;

// The fifteen keys and values of `gains` as the parameter file writes them.
std::vector<std::pair<std::string, std::string>> KeyValues(const GainSet& gains) {
  std::vector<std::pair<std::string, std::string>> values;
  const std::string text = kolvasko::FormatParameterText(gains);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    const std::size_t equals = line.find('=');
    values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    start = end + 2;
  }
  return values;
}

// The values as one JSON object; the file's numbers are JSON numbers as they stand.
std::string ValuesJson(const GainSet& gains) {
  JsonObject values;
  for (const auto& [key, value] : KeyValues(gains)) values.AddRaw(key, value);
  return values.Text();
}

std::string ChangesJson(const std::vector<KeyChange>& changes, const char* beforeName,
                        const char* afterName) {
  std::string json = "[";
  for (const KeyChange& change : changes) {
    if (json.size() > 1) json += ",";
    json += JsonObject()
                .Add("key", change.key)
                .AddRaw(beforeName, change.before)
                .AddRaw(afterName, change.after)
                .Text();
  }
  return json + "]";
}

// The robot on `port` for one command: connected with the handshake, closed at the end.
class RobotSession {
 public:
  RobotSession(const std::string& port, CliEnvironment& env)
      : port_(port), env_(env), host_(port, env.err), link_(host_, env.opener, env.clock) {}

  // Connects; false (after the link's message) when the port or the board fails.
  bool Connect() {
    link_.TogglePort();
    return link_.Port() != nullptr;
  }
  // The robot's parameter block; nothing (after a message) when it gives none.
  std::optional<ParameterImage> Read() {
    std::optional<ParameterImage> image = kolvasko::ReadParameterImage(link_);
    if (!image) Complain(env_.err, Format(kCliReadNoReply, {port_}));
    return image;
  }
  // Writes `image`; false (after a message) when a step fails.
  bool Write(const ParameterImage& image) {
    using Step = kolvasko::ImageWriteFailure::Step;
    const auto failure = kolvasko::SendParameterImage(link_, image, [](int) {});
    if (!failure) return true;
    switch (failure->step) {
      case Step::WakeUp:
        Complain(env_.err, Format(kCliWriteWakeUp, {port_}));
        break;
      case Step::EmptyLine:
        Complain(env_.err, Format(kCliWriteEmptyLine, {port_, failure->error}));
        break;
      case Step::Block:
        Complain(env_.err,
                 Format(kCliWriteBlock, {port_, std::to_string(failure->block), failure->error}));
        break;
      case Step::Closing:
        Complain(env_.err, Format(kCliWriteClosing, {port_, failure->error}));
        break;
    }
    return false;
  }

 private:
  std::string port_;
  CliEnvironment& env_;
  CliLinkHost host_;
  kolvasko::SerialLink link_;
};

// The robot's parameter block, read over a connection of its own.
std::optional<ParameterImage> ReadRobot(const std::string& port, CliEnvironment& env) {
  RobotSession robot(port, env);
  if (!robot.Connect()) return std::nullopt;
  return robot.Read();
}

std::optional<std::string> ReadParameterFile(const std::string& file, CliEnvironment& env) {
  std::optional<std::string> content = ReadWholeFile(file, ReadLock::None);
  if (!content) Complain(env.err, Format(kCliFileCannotRead, {file}));
  return content;
}

// The file applied over the robot's values (keys the file lacks keep the robot's), encoded;
// nothing (after one message per key) when a value is out of range.
std::optional<ParameterImage> FileOverRobot(const std::string& file, const std::string& content,
                                            const GainSet& robot, CliEnvironment& env) {
  const GainSet gains = kolvasko::ParseParameterText(content, robot);
  std::optional<ParameterImage> image = kolvasko::EncodeParameterImage(gains);
  if (!image) {
    for (const std::string& key : OutOfRangeKeys(gains))
      Complain(env.err, Format(kCliValueOutOfRange, {file, key}));
  }
  return image;
}

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

}  // namespace

std::vector<KeyChange> ChangedKeys(const GainSet& before, const GainSet& after) {
  std::vector<KeyChange> changes;
  const auto old = KeyValues(before);
  const auto now = KeyValues(after);
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (old[i].second != now[i].second)
      changes.push_back({old[i].first, old[i].second, now[i].second});
  }
  return changes;
}

std::vector<std::string> OutOfRangeKeys(const GainSet& gains) {
  // Each key's value alone among values that are all in range.
  std::vector<std::string> keys;
  for (const auto& [key, value] : KeyValues(gains)) {
    GainSet single;
    kolvasko::ApplyParameterLine(key + "=" + value, single);
    if (!kolvasko::EncodeParameterImage(single)) keys.push_back(key);
  }
  return keys;
}

int ReadCommand(const std::string& port, const std::string& output, const CommonOptions& options,
                CliEnvironment& env) {
  const std::optional<ParameterImage> image = ReadRobot(port, env);
  if (!image) return kExitLink;
  const GainSet gains = kolvasko::DecodeParameterImage(*image);
  const std::string text = kolvasko::FormatParameterText(gains);
  if (!output.empty()) {
    if (!ReplaceFileContent(output, text)) {
      Complain(env.err, Format(kCliFileCannotWrite, {output}));
      return kExitFile;
    }
    if (!options.quiet && !options.json) env.err << Format(kCliSaved, {output}) << '\n';
  }
  if (options.json) {
    JsonObject json;
    json.Add("port", port).AddRaw("values", ValuesJson(gains));
    if (!output.empty()) json.Add("file", output);
    env.out << json.Text() << '\n';
  } else if (output.empty()) {
    env.out << text;
  }
  return kExitDone;
}

int DiffCommand(const std::string& port, const std::string& file, const CommonOptions& options,
                CliEnvironment& env) {
  const std::optional<std::string> content = ReadParameterFile(file, env);
  if (!content) return kExitFile;
  const std::optional<ParameterImage> robotImage = ReadRobot(port, env);
  if (!robotImage) return kExitLink;
  const GainSet robot = kolvasko::DecodeParameterImage(*robotImage);
  const std::optional<ParameterImage> fileImage = FileOverRobot(file, *content, robot, env);
  if (!fileImage) return kExitFile;
  // What the robot would hold once the file is written, so values it cannot hold more finely
  // than it does are no difference.
  const std::vector<KeyChange> changes =
      ChangedKeys(robot, kolvasko::DecodeParameterImage(*fileImage));
  if (options.json) {
    env.out << JsonObject()
                   .Add("port", port)
                   .Add("file", file)
                   .Add("equal", changes.empty())
                   .AddRaw("differences", ChangesJson(changes, "robot", "file"))
                   .Text()
            << '\n';
  } else {
    for (const KeyChange& change : changes)
      env.out << Format(kCliDiffers, {change.key, change.before, change.after}) << '\n';
  }
  return changes.empty() ? kExitDone : kExitDifferences;
}

int WriteCommand(const std::string& port, const std::string& file, bool dryRun,
                 const CommonOptions& options, CliEnvironment& env) {
  const std::optional<std::string> content = ReadParameterFile(file, env);
  if (!content) return kExitFile;
  RobotSession robot(port, env);
  if (!robot.Connect()) return kExitLink;
  const std::optional<ParameterImage> before = robot.Read();
  if (!before) return kExitLink;
  const GainSet robotGains = kolvasko::DecodeParameterImage(*before);
  const std::optional<ParameterImage> image = FileOverRobot(file, *content, robotGains, env);
  if (!image) return kExitFile;
  const std::vector<KeyChange> changes =
      ChangedKeys(robotGains, kolvasko::DecodeParameterImage(*image));

  JsonObject json;
  json.Add("port", port).Add("file", file).AddRaw("changes", ChangesJson(changes, "old", "new"));
  if (!options.json) {
    for (const KeyChange& change : changes)
      env.out << Format(kCliChanged, {change.key, change.before, change.after}) << '\n';
  }
  const auto finish = [&](const char* result, int code) {
    if (options.json) env.out << json.Add("result", result).Text() << '\n';
    return code;
  };
  if (dryRun) {
    if (!options.quiet && !options.json) env.err << CliText(kCliDryRun) << '\n';
    return finish("dry-run", kExitDone);
  }
  // A block that already holds the whole image is not written again.
  if (*before == *image) {
    if (!options.quiet && !options.json) env.err << CliText(kCliNoChanges) << '\n';
    return finish("unchanged", kExitDone);
  }
  if (!robot.Write(*image)) return finish("write-failed", kExitLink);
  const std::optional<ParameterImage> after = robot.Read();
  if (!after) return finish("read-back-failed", kExitLink);
  for (std::size_t i = 0; i < image->size(); ++i) {
    if ((*after)[i] != (*image)[i]) {
      Complain(env.err, Format(kCliVerifyFailed, {port, HexByte(static_cast<unsigned>(i)),
                                                  HexByte((*after)[i]), HexByte((*image)[i])}));
      return finish("verify-failed", kExitVerify);
    }
  }
  if (!options.quiet && !options.json) env.err << CliText(kCliWritten) << '\n';
  return finish("written", kExitDone);
}

}  // namespace wendrix::cli
