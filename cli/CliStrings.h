#pragma once

#include <initializer_list>
#include <string>

namespace wendrix::cli {

// The string table of `wendrix`: every text it prints, by id. "%1", "%2" … stand for the
// arguments Format fills in.
enum CliStringId : int {
  kCliHelpFooter = 1,
  kCliHelpPorts,
  kCliHelpRead,
  kCliHelpWrite,
  kCliHelpDiff,
  kCliHelpLog,
  kCliHelpFlash,
  kCliHelpBootMode,
  kCliNoPorts,
  kCliPortCannotOpen,
  kCliPortNotFound,
  kCliPortBusy,
  kCliPortPermission,
  kCliPortPathTooLong,
  kCliPortSettings,
  kCliBoardSilent,
  kCliReadNoReply,
  kCliWriteWakeUp,
  kCliWriteEmptyLine,
  kCliWriteBlock,
  kCliWriteClosing,
  kCliFileCannotRead,
  kCliFileCannotWrite,
  kCliValueOutOfRange,
  kCliChanged,
  kCliNoChanges,
  kCliDryRun,
  kCliWritten,
  kCliVerifyFailed,
  kCliDiffers,
  kCliSaved,
  kCliLogChannelsUnknown,
  kCliLogInfraredOneChannel,
  kCliLogCannotCreate,
  kCliLogWriteFailed,
  kCliLogPortLost,
  kCliLogRowLimit,
  kCliLogProgress,
  kCliLogDone,
  kCliMotCannotOpen,
  kCliMotNotARecord,
  kCliMotMalformed,
  kCliMotShortLine,
  kCliMotBadCount,
  kCliMotBadChecksum,
  kCliMotBeyondImage,
  kCliMotNoData,
  kCliNoTransferProgram,
  kCliBootPreparing,
  kCliBootHandshakeDone,
  kCliBootSendingProgram,
  kCliBootProgramRunning,
  kCliBootWriting,
  kCliBootBurstFailed,
  kCliBootNoAnswer,
  kCliBootWrongAnswer,
  kCliBootProgramFailed,
  kCliStepSend,
  kCliStepReceive,
  kCliStepVerify,
  kCliStepFailed,
  kCliVerifyBytes,
  kCliFlashProgress,
  kCliFlashDone,
  kCliFlashInterrupted,
  kCliFlashInterruptedInBoot,
  kCliMotCountMismatch,
  kCliNoTransferProgramShipped,
  kCliBootNotInBootMode,
  kCliBoardHoldsPart,
};

// The text of `id`, empty when the table has none.
const std::string& CliText(int id);
// The text of `id` with "%1", "%2" … replaced by `args` in order.
std::string Format(int id, std::initializer_list<std::string> args);

}  // namespace wendrix::cli
