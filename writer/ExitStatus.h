#pragma once

#include "writer/WriteWorker.h"

namespace romburn {

// What romburn ends with, so that a program that starts it learns the outcome: 0 only when the
// firmware was written (message 226). Its man page lists the same table.
enum WriterExitStatus : int {
  kWriterWritten = 0,
  kWriterFailed = 1,   // a failure message was shown: file, port, boot phase or a block
  kWriterUsage = 2,    // no "-com" on the command line, or an unknown language
  kWriterAborted = 3,  // the user cancelled the file choice or closed the dialog, or a signal
};

constexpr int ExitStatusOf(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::Finished:
      return kWriterWritten;
    case WriteOutcome::Failed:
      return kWriterFailed;
    case WriteOutcome::Aborted:
    case WriteOutcome::CutOff:
      break;
  }
  return kWriterAborted;
}

}  // namespace romburn
