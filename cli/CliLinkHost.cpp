#include "cli/CliLinkHost.h"

#include "cli/CliStrings.h"

namespace wendrix::cli {

void Complain(std::ostream& err, const std::string& text) { err << "wendrix: " << text << '\n'; }

std::string LinkFailureMessage(const kolvasko::LinkFailure& failure) {
  using Kind = kolvasko::LinkFailure::Kind;
  if (failure.kind == Kind::BoardSilent) return Format(kCliBoardSilent, {failure.port});
  switch (failure.openError) {
    case OpenError::NotFound:
      return Format(kCliPortNotFound, {failure.port});
    case OpenError::Busy:
      return Format(kCliPortBusy, {failure.port});
    case OpenError::PermissionDenied:
      return Format(kCliPortPermission, {failure.port, failure.owningGroup});
    case OpenError::PathTooLong:
      return Format(kCliPortPathTooLong, {failure.port});
    case OpenError::Settings:
      return Format(kCliPortSettings, {failure.port});
    case OpenError::None:
    case OpenError::Other:
      break;
  }
  return Format(kCliPortCannotOpen, {failure.port});
}

}  // namespace wendrix::cli
