/*
 * Turns a failed connect or reopen into one message that names the port and the reason.
 * LinkFailureMessage picks the text by kind and open error, and hands a denied permission to
 * PermissionMessage, which looks up the device's owner and mode if no group can help.
 */
#include "cli/CliLinkHost.h"

#include <cstdio>

#include "cli/CliStrings.h"
#include "terminal/link/SerialLink.h"

namespace wendrix::cli {
namespace {

// Permission denied: the group to join when the device's mode lets its group open it, else who
// may open it at all.
std::string PermissionMessage(const kolvasko::LinkFailure& failure) {
  if (!failure.owningGroup.empty())
    return Format(kCliPortPermission, {failure.port, failure.owningGroup});
  const kolvasko::DeviceAccess access = kolvasko::DeviceAccessOf(failure.port);
  char mode[8];
  // Octal with at least four digits, as chmod takes it: 384 becomes "0600".
  std::snprintf(mode, sizeof mode, "%04o", access.mode);
  return Format(kCliPortPermissionNoGroup, {failure.port, access.owner, mode});
}

}  // namespace

std::string LinkFailureMessage(const kolvasko::LinkFailure& failure) {
  using Kind = kolvasko::LinkFailure::Kind;
  // Decided before the open error, which does not matter for a silent board.
  if (failure.kind == Kind::BoardSilent) return Format(kCliBoardSilent, {failure.port});
  switch (failure.openError) {
    case OpenError::NotFound:
      return Format(kCliPortNotFound, {failure.port});
    case OpenError::Busy:
      return Format(kCliPortBusy, {failure.port});
    case OpenError::PermissionDenied:
      return PermissionMessage(failure);
    case OpenError::PathTooLong:
      return Format(kCliPortPathTooLong, {failure.port});
    case OpenError::NotASerialDevice:
      return Format(kCliPortNotSerial, {failure.port});
    case OpenError::Settings:
      return Format(kCliPortSettings, {failure.port});
    // Neither names a cause, so both leave the switch for the general message.
    case OpenError::None:
    case OpenError::Other:
      break;
  }
  return Format(kCliPortCannotOpen, {failure.port});
}

}  // namespace wendrix::cli
