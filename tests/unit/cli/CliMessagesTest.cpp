// What wendrix tells its users and scripts: failure lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/CliLinkHost.h"
#include "cli/ParameterCommands.h"
#include "terminal/link/SerialLink.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wendrix::cli {
namespace {

using kolvasko::LinkFailure;

// The defaulted group and port let a case state just the kind and the error; a test that needs a
// real file passes its own path as the last argument.
LinkFailure Failure(LinkFailure::Kind kind, OpenError error, std::string group = {},
                    std::string port = "/dev/ttyUSB0") {
  LinkFailure failure;
  failure.kind = kind;
  failure.port = std::move(port);
  failure.openError = error;
  failure.owningGroup = std::move(group);
  return failure;
}

// Each line is compared whole, so changing a word of it breaks scripts and this test alike.
// CannotOpen has a different text for each OpenError, and NotASerialDevice drops the "cannot open
// the port" part altogether.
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
      {Failure(LinkFailure::Kind::CannotOpen, OpenError::NotASerialDevice),
       "/dev/ttyUSB0: not a serial device; name the robot's port, for example /dev/ttyUSB0 "
       "('wendrix ports' lists them)"},
      {Failure(LinkFailure::Kind::BoardSilent, OpenError::None),
       "/dev/ttyUSB0: the CPU board does not answer"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkFailureMessage(c.failure), c.line);
}

#ifndef _WIN32
// A device only its owner may open: joining its group would not help, so no group is named.
// (Windows devices have no owner and mode to name.)
TEST(CliMessages, PermissionDeniedOnADeviceNoGroupMayOpenNamesItsOwnerAndMode) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("wendrix-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string device = (dir / "ttyUSB3").string();
  // A regular file stands in for the device, since this message needs just an owner and a mode.
  std::ofstream(device).put('\0');
  // chmod sets exactly 0600 whatever the umask, so the group can neither read nor write, and the
  // mode in the expected line is fixed.
  ASSERT_EQ(chmod(device.c_str(), 0600), 0);
  // A new file belongs to the effective user, so that is the name the message must give.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  LinkFailure failure = Failure(LinkFailure::Kind::CannotOpen, OpenError::PermissionDenied,
                                kolvasko::OwningGroupName(device), device);
  EXPECT_EQ(LinkFailureMessage(failure),
            device + ": cannot open the port: permission denied; only its owner " + me->pw_name +
                " may open it (mode 0600): ask the administrator to let a group read and write "
                "it (a udev rule, group dialout)");
  std::filesystem::remove_all(dir);
}
#endif

// One value is far too large and one is negative. The keys come back by name, Gain_GY_P before
// Line_Speed, and the default gains give an empty list.
TEST(CliMessages, OutOfRangeKeysNameEachValueTheRobotCannotHold) {
  kolvasko::GainSet gains;
  gains.Gain_GY_P = 1e9;
  gains.Line_Speed = -5;
  EXPECT_EQ(OutOfRangeKeys(gains), (std::vector<std::string>{"Gain_GY_P", "Line_Speed"}));
  EXPECT_TRUE(OutOfRangeKeys(kolvasko::GainSet{}).empty());
}

}  // namespace
}  // namespace wendrix::cli
