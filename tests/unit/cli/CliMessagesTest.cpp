// What wendrix tells its users and scripts: failure lines and JSON text.
#include <gtest/gtest.h>

#include "cli/CliLinkHost.h"
#include "cli/Json.h"
#include "cli/ParameterCommands.h"

namespace wendrix::cli {
namespace {

using kolvasko::LinkFailure;

LinkFailure Failure(LinkFailure::Kind kind, OpenError error, std::string group = {}) {
  LinkFailure failure;
  failure.kind = kind;
  failure.port = "/dev/ttyUSB0";
  failure.openError = error;
  failure.owningGroup = std::move(group);
  return failure;
}

TEST(CliMessages, ALinkFailureNamesTheDeviceAndTheReason) {
  struct Case {
    LinkFailure failure;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Failure(LinkFailure::Kind::CannotOpen, OpenError::NotFound),
       "/dev/ttyUSB0: cannot open the port: no such device"},
      {Failure(LinkFailure::Kind::CannotOpen, OpenError::Busy),
       "/dev/ttyUSB0: cannot open the port: in use by another program"},
      {Failure(LinkFailure::Kind::CannotOpen, OpenError::PermissionDenied, "uucp"),
       "/dev/ttyUSB0: cannot open the port: permission denied; add this user to the group uucp "
       "and log in again"},
      {Failure(LinkFailure::Kind::BoardSilent, OpenError::None),
       "/dev/ttyUSB0: the CPU board does not answer"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkFailureMessage(c.failure), c.line);
}

TEST(CliMessages, JsonStringsEscapeWhatWouldBreakTheObject) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(JsonObject().Add("path", "/tmp/\"x\"").Add("ok", true).Add("n", 3).Text(),
            "{\"path\":\"/tmp/\\\"x\\\"\",\"ok\":true,\"n\":3}");
}

TEST(CliMessages, OutOfRangeKeysNameEachValueTheRobotCannotHold) {
  kolvasko::GainSet gains;
  gains.Gain_GY_P = 1e9;
  gains.Line_Speed = -5;
  EXPECT_EQ(OutOfRangeKeys(gains), (std::vector<std::string>{"Gain_GY_P", "Line_Speed"}));
  EXPECT_TRUE(OutOfRangeKeys(kolvasko::GainSet{}).empty());
}

}  // namespace
}  // namespace wendrix::cli
