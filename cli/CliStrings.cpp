/*
 * Keeps the program's wording in one place: CliText looks a text up by id, and Format copies it
 * and fills in its numbered markers. A command passes values that are already strings, and the
 * finished message goes on to a stream or the run's record, as the analyze command does with
 * Complain and kCliRunFile. Neither function prints anything or reports an error: an id without a
 * text gives an empty string, and a marker without an argument stays in the message as it stands.
 * The only state is the table, built at the first lookup and not changed afterwards.
 */
#include "cli/CliStrings.h"

#include <map>

namespace wendrix::cli {

// The table is a function-local static, so it is built when the first call gets here, and C++
// guarantees that this happens once even if several threads call. The returned reference points
// into the table, or at the empty string below, and stays valid until static objects are destroyed
// at exit, so a caller may hold it without copying. The parameter is a plain int: any number
// compiles, and an id without an entry shows only at run time, as an empty text.
const std::string& CliText(int id) {
  // Entries are found by key, so their order is free and need not follow the enum. An id entered
  // twice still compiles, but the map keeps just one of the texts. The texts fix what their
  // arguments must look like: "0x%2" needs bare hexadecimal digits, for example. kCliVerifyBytes
  // and kCliLogLinkDamaged begin with a colon or a space because they continue a sentence and do
  // not stand alone. The exit statuses in kCliHelpFooter are plain text, so a changed exit code
  // has to be changed there as well.
  static const std::map<int, std::string> table = {
      {kCliHelpFooter,
       "Exit status:\n"
       "  0    done\n"
       "  1    diff: the robot and the file differ\n"
       "  2    usage: the command line is not understood\n"
       "  3    link: the port cannot be opened or the board does not answer as it should;\n"
       "       log: no telemetry came at all\n"
       "  4    file: a file (or the output) cannot be read, written or used\n"
       "  5    verify: what was read back differs from what was written (restore, flash\n"
       "       --keep-gains: the gains read back differ from the backup)\n"
       "  6    log: some ticks brought no telemetry; the file is complete, their rows repeat\n"
       "       the last values\n"
       "  129  hang-up (SIGHUP)   130  interrupted (Ctrl-C, SIGINT)   143  terminated (SIGTERM)\n"
       "  141  the reader of the output went away (a closed pipe); nothing is told\n"
       "With --json every outcome is one JSON object on stdout, with \"exit_status\" and\n"
       "\"message\". The port defaults to the environment variable WENDRIX_PORT."},
      {kCliHelpPorts, "List serial ports: device path, description, USB id"},
      {kCliHelpRead, "Read the %1 parameters in the parameter-file format"},
      {kCliHelpWrite, "Write a parameter file: show what changes, write, read back and verify"},
      {kCliHelpDiff, "Compare the robot with a parameter file, one line per key that differs"},
      {kCliHelpLog,
       "Log live telemetry to a CSV file (- for stdout) until --seconds pass or Ctrl-C"},
      {kCliHelpFlash, "Write a firmware through the board's boot mode, every block verified"},
      {kCliHelpBootMode,
       "Put the board into boot mode first: power it off and unplug the cable, then plug the\n"
       "cable in again while holding the robot's button, and keep the button pressed until\n"
       "the write ends. Ctrl-C stops after the block in progress."},
      {kCliUnknownCommand,
       "unknown command '%1' (commands: ports, read, write, diff, log, flash, backup, restore, "
       "analyze; see --help)"},
      {kCliPortEmpty, "give a serial device, for example /dev/ttyUSB0"},
      {kCliSecondsInvalid,
       "give a number of seconds above 0 and at most 31536000 (a year), for example 30"},
      {kCliNoPorts, "no serial ports found"},
      {kCliPortCannotOpen, "%1: cannot open the port"},
      {kCliPortNotFound, "%1: cannot open the port: no such device"},
      {kCliPortBusy, "%1: cannot open the port: in use by another program"},
      {kCliPortPermission,
       "%1: cannot open the port: permission denied; add this user to the group %2 and log in "
       "again"},
      {kCliPortPermissionNoGroup,
       "%1: cannot open the port: permission denied; only its owner %2 may open it (mode %3): "
       "ask the administrator to let a group read and write it (a udev rule, group dialout)"},
      {kCliPortNotSerial,
       "%1: not a serial device; name the robot's port, for example /dev/ttyUSB0 "
       "('wendrix ports' lists them)"},
      {kCliPortPathTooLong, "%1: cannot open the port: the path is too long"},
      {kCliPortSettings, "%1: cannot open the port: the line settings cannot be applied"},
      {kCliBoardSilent, "%1: the CPU board does not answer"},
      {kCliReadNoReply, "%1: the robot gave no parameter block in answer to the read"},
      {kCliWriteWakeUp, "%1: write failed: no answer to the wake-up"},
      {kCliWriteEmptyLine, "%1: write failed: no prompt for an empty line (%2)"},
      {kCliWriteBlock, "%1: write failed at block %2 (%3)"},
      {kCliWriteClosing, "%1: write failed at the closing command (%2)"},
      {kCliFileCannotRead, "%1: cannot read the file"},
      {kCliFileCannotWrite, "%1: cannot write the file"},
      {kCliOutputFailed, "cannot write the output: %1"},
      {kCliInterrupted, "interrupted: nothing was written to the robot"},
      {kCliWriteInterrupted,
       "interrupted during the write: the robot may hold part of the new values; write the "
       "file again"},
      {kCliValueOutOfRange, "%1: %2 is out of range"},
      {kCliFileNotText, "%1:%2: not ASCII or UTF-8 text; nothing written"},
      {kCliFileNoEquals, "%1:%2: \"%3\" is no line of key=value; nothing written"},
      {kCliFileUnknownKey, "%1:%2: unknown key \"%3\"; nothing written"},
      {kCliFileUnknownKeyResembles,
       "%1:%2: unknown key \"%3\" (keys are written exactly, as %4); nothing written"},
      {kCliFileRepeatedKey, "%1:%2: %3 given again (first on line %4); nothing written"},
      {kCliFileNotAValue, "%1:%2: %3: \"%4\" is not %5; nothing written"},
      {kCliFileNoKnownKey, "%1: no parameter key in the file (keys: %2); nothing written"},
      {kCliExpectDecimal, "a decimal number"},
      {kCliExpectWhole, "a whole number"},
      {kCliExpectWholeFromTo, "a whole number from %1 to %2"},
      {kCliExpectOneOf, "one of %1"},
      {kCliRobotOutOfRange,
       "%1: the robot holds %2=%3, which is out of range; give %4 in the file to write it"},
      {kCliDiffRobotOutOfRange, "%1: robot %2 is out of range, file has none"},
      {kCliChanged, "%1: %2 -> %3"},
      {kCliNoChanges, "no changes: the robot already holds these values"},
      {kCliDryRun, "dry run: nothing written"},
      {kCliWritten, "written and verified"},
      {kCliVerifyFailed, "%1: verify failed: byte 0x%2 reads back %3, written %4"},
      {kCliDiffers, "%1: robot %2, file %3"},
      {kCliSaved, "saved %1"},
      {kCliLogChannelsUnknown, "--channels: unknown channel %1 (channels: %2)"},
      {kCliLogInfraredOneChannel, "--route ir polls one channel: give exactly one in --channels"},
      {kCliLogCannotCreate, "%1: cannot create the log file"},
      {kCliLogWriteFailed, "%1: cannot write the log file; logging stopped"},
      {kCliLogPortLost, "%1: the port was lost"},
      {kCliLogRowLimit, "the log holds the most rows a file may; logging stopped"},
      {kCliLogNoData, "%1: no telemetry came from the robot in %2 s; the rows hold no data"},
      {kCliLogSomeNoData,
       "%1 of %2 ticks brought no telemetry; their rows repeat the last values received"},
      {kCliLogInterrupted, "interrupted: the file holds the rows logged until then"},
      {kCliLogProgress, "%1 rows, %2 s%3"},
      {kCliLogDone, "%1 rows in %2 s: %3"},
      {kCliMotCannotOpen, "%1: cannot read the file"},
      {kCliMotNotARecord, "%1: line %2 is no S-record"},
      {kCliMotMalformed, "%1: line %2 holds a character that is no hexadecimal digit"},
      {kCliMotShortLine, "%1: line %2 ends before its record does"},
      {kCliMotBadCount, "%1: line %2 has a wrong byte count"},
      {kCliMotBadChecksum, "%1: line %2 has a wrong checksum"},
      {kCliMotBeyondImage, "%1: line %2 writes beyond 0x0FFFFF"},
      {kCliMotNoData, "%1: the file holds no data to write"},
      {kCliNoTransferProgram,
       "%1: no transfer program (it must start at 0xF780 and hold less than 64 KiB)"},
      {kCliBootPreparing, "boot mode: matching the bit rate"},
      {kCliBootHandshakeDone, "boot mode: the boot ROM answered"},
      {kCliBootSendingProgram, "boot mode: sending the transfer program"},
      {kCliBootProgramRunning, "boot mode: the transfer program runs"},
      {kCliBootWriting, "writing the firmware"},
      {kCliBootBurstFailed, "%1: boot mode: cannot send to the board"},
      {kCliBootNoAnswer, "%1: boot mode: no answer from the board; is it in boot mode?"},
      {kCliBootWrongAnswer, "%1: boot mode: the board gave an unexpected answer"},
      {kCliBootProgramFailed, "%1: boot mode: the transfer program did not arrive intact"},
      {kCliStepSend, "send"},
      {kCliStepReceive, "receive"},
      {kCliStepVerify, "verify"},
      {kCliStepFailed, "%1: %2 error at address 0x%3, step %4%5"},
      {kCliVerifyBytes, ": written %1, read back %2"},
      {kCliFlashProgress, "%1%  0x%2  %3 B/s  %4 s left"},
      {kCliFlashDone, "firmware written and verified: %1 blocks, %2 bytes in %3 s"},
      {kCliFlashInterrupted,
       "interrupted after the block at 0x%1: the board holds part of the firmware; write it "
       "again"},
      {kCliFlashInterruptedInBoot,
       "interrupted before the first block: no firmware written; write it again"},
      {kCliMotCountMismatch,
       "%1: line %2 counts %3 data records, but the file holds %4: a record is missing or "
       "doubled"},
      {kCliNoTransferProgramShipped,
       "%1: no transfer program: none ships for real boards; name the one for your board "
       "with --transfer-program FILE"},
      {kCliBootNotInBootMode,
       "%1: boot mode: the board answers as the robot's own firmware: it is not in boot mode; "
       "power it off, unplug the cable, plug it in again while holding the robot's button, "
       "and keep the button pressed until the write ends"},
      {kCliBoardHoldsPart,
       "%1; the board now holds part of a firmware: put it into boot mode again and write the "
       "firmware again"},
      {kCliHelpBackup,
       "Read the robot's gains and save them as a parameter file, by default into the backup "
       "folder named by date and time; print its path"},
      {kCliHelpRestore,
       "Write a whole parameter file (a backup) into the robot, read it back and compare key by "
       "key"},
      {kCliHelpKeepGains,
       "Keep the gains: read and back them up first, then after the write (and the robot's "
       "normal restart) write them back and verify"},
      {kCliBackupFolderUnknown,
       "no backup folder: set XDG_DATA_HOME or HOME (APPDATA on Windows), or give -o FILE"},
      {kCliBackupSaved, "gains saved in %1"},
      {kCliFileLacksKeys, "%1: a restore needs every key; the file lacks %2"},
      {kCliRestored, "gains restored and verified"},
      {kCliRestoreDiffers, "%1: %2 reads back %3, written %4"},
      {kCliRestoreReadBack, "%1: written, but the robot gave no parameter block when read back"},
      {kCliKeepGainsNeedsYes,
       "--keep-gains asks the user twice; without a terminal on stdin give --yes, and the "
       "command waits for the robot's prompt after the write"},
      {kCliKeepGainsReadFailed, "%1: the gains could not be read, so the firmware was not written"},
      {kCliPromptBootMode,
       "Now put the board into boot mode: power it off and unplug the cable, then plug the cable "
       "in again while holding the robot's button, and keep it pressed. Press Enter to write the "
       "firmware."},
      {kCliPromptRestart,
       "Now restart the robot normally: power it off, unplug the cable, plug it in again without "
       "pressing the button. Press Enter to write the gains back."},
      {kCliWaitingForRobot, "waiting for the robot's prompt on %1 (at most %2 s)"},
      {kCliRobotNotBack, "%1: the robot did not answer after the write"},
      {kCliGainsNotRestored, "the gains were not written back; they are kept in %1"},
      {kCliBackupKept, "the gains are kept in %1"},
      {kCliHelpAnalyze,
       "Cut a logged run at its writes into segments and measure each: body angle, its "
       "rocking, effort, wheel drift, and whether it is better than the segment before"},
      {kCliRunFile, "%1: %2"},
      {kCliRunFileLine, "%1: line %2: %3"},
      {kCliLogLink, "link: %1 ticks, %2 of %3 replies missing%4, longest gap %5 ms, mean reply %6"},
      {kCliLogLinkDamaged, " (%1 damaged)"},
      {kCliHelpLogEnd,
       "At the end the log tells how healthy the link was: the ticks, the replies missing of the\n"
       "requests sent (a damaged reply is missing too, and counted on its own), the longest gap\n"
       "(the longest time in which no telemetry came) and the mean time from a request to its\n"
       "reply. With --json: \"link\" with \"ticks\", \"requests\", \"replies_missing\",\n"
       "\"replies_damaged\", \"longest_gap_ms\" and \"mean_reply_ms\" (null when no reply came)."},
  };
  // A miss needs an object that outlives the call, because the function returns a reference; a
  // local string would be gone before the caller could read it.
  static const std::string empty;
  // find tells a missing id apart without touching the table. operator[] would insert an entry and
  // does not compile on a const map, and at() would throw, so a missing text would end the
  // command.
  const auto it = table.find(id);
  // Both branches name existing const strings, so the result refers to the stored object and
  // nothing is copied. A literal "" in place of empty would make a temporary, and the returned
  // reference would dangle.
  return it == table.end() ? empty : it->second;
}

std::string Format(int id, std::initializer_list<std::string> args) {
  // A copy, because the replacements change it and the table's text must keep its markers for the
  // next call. An unknown id starts from an empty text, where no marker is found, so the result is
  // empty whatever the arguments are.
  std::string text = CliText(id);
  int number = 1;
  // An empty argument still takes its number and just removes its marker: kCliStepFailed ends in
  // "step %4%5", and "7" followed by an empty string leaves "step 7".
  for (const std::string& arg : args) {
    // The number goes up whether or not the marker is found, so a text that leaves out "%2" still
    // gets its third argument at "%3".
    const std::string marker = "%" + std::to_string(number++);
    // One occurrence is replaced, the first, so a text should hold each marker once; an argument
    // without a marker is dropped. Just the marker's own characters go: kCliFlashProgress starts
    // with "%1%", and "42" turns that into "42%", with the percent sign kept. "%1" is also the
    // beginning of "%10", so numbers are unambiguous up to 9; the table's texts go no higher than
    // "%6".
    if (const auto at = text.find(marker); at != std::string::npos)
      text.replace(at, marker.size(), arg);
  }
  // Markers beyond the last argument are still here: kCliPortBusy formatted with no arguments
  // would begin with a literal "%1". The caller has to pass as many arguments as the text has
  // markers, as nothing checks the count.
  return text;
}

}  // namespace wendrix::cli
