#pragma once

#include <string>

#include "platform/Translation.h"

namespace romburn {

// The writer's string table: every text it shows, by id.
enum StringId : int {
  kStrCaption = 2,
  kStrWriteAborted = 29,
  kStrPortOpenFailed = 40,
  kStrFirmwareLoadFailed = 51,
  kStrStatusPreparing = 187,
  kStrStatusSendingProgram = 188,
  kStrStatusBurstFailed = 189,
  kStrStatusNoAnswer = 190,
  kStrStatusWrongAnswer = 191,
  kStrStatusHandshakeDone = 192,
  kStrStatusProgramRunning = 193,
  kStrStatusProgramFailed = 194,
  kStrOpenFileTitle = 198,
  kStrTransferProgramLoadFailed = 199,
  kStrEnterBootMode = 200,
  kStrWriteFinished = 226,
  kStrDialogTitle = 227,
  kStrStatusWriting = 228,
  kStrTransferFailed = 229,
  kStrStepErrorFormat = 230,
  kStrKindReceive = 231,
  kStrKindSend = 232,
  kStrKindVerify = 233,
  // Hints shown below a failure's message (its detail), telling the next step.
  kStrHintNoTransferProgram = 240,
  kStrHintRewriteInBootMode = 241,
  kStrHintNotInBootMode = 242,
  kStrHintRecordCount = 243,
};

// The text of `id`, empty when the table has none. The texts live as long as the program.
const std::string& LoadResString(int id);

// Texts of the progress dialog's template and of the start-up, which have no id of their own.
inline constexpr const char* kNoPortText =
    WENDRIX_TEXT("romburn", "COMポート番号を選択してください。");
inline constexpr const char* kInitialStatusText =
    WENDRIX_TEXT("romburn", "CPUボードにプログラムデータの書き込み中...");
inline constexpr const char* kAbortButtonText = WENDRIX_TEXT("romburn", "中断");

// A Japanese text of the writer in the language shown (see wendrix::Translated).
const std::string& Text(const char* japanese);

// The box shown when a read from the port fails in the boot phase; it names the port.
std::string ReadFailedText(const std::string& portName);

struct WriteFailure;

// The next step for the user after `failure`, shown below its message; empty when the message
// says all there is.
std::string FailureHint(const WriteFailure& failure);

// Message 230 for a failed step of a block: the kind's text, the address, the step and, for a
// verify error, the expected and the received byte.
std::string StepErrorText(int kindId, unsigned address, int step, int expected, int received);

}  // namespace romburn
