#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wendrix::sim {

// Misbehaviours of the robot's firmware (command interpreter), for tests.
enum class FirmwareFault {
  None,
  Silent,             // answers nothing at all
  EchoWithoutPrompt,  // echoes commands, never prompts
  PromptBeforeEcho,   // prompts first, then echoes, then prompts no more
  NulFirst,           // every answer begins with a NUL byte
  EndlessOutput,      // sends text without end
  ErrorToEverything,  // answers "ERROR" and a prompt to every command
  RefuseWrites,       // echoes every line but answers a memory write with "ERROR", leaving memory
  Garbage,            // answers bytes that are no reply
};

// Misbehaviours of the boot ROM and the transfer program, for tests.
enum class BootFault {
  None,
  NoAnswer,      // the boot ROM never answers the bit-rate matching
  WrongSync,     // answers 0x55 with something other than 0xAA
  WrongEcho,     // echoes byte `faultAt` of the transfer program wrongly
  AckFF,         // acknowledges a block with 0xFF
  FlipReadBack,  // flips one bit of read-back byte `faultAt` (counted over the whole write)
  DropReadBack,  // leaves out read-back byte `faultAt`
  // The board was not put into boot mode: the robot's firmware answers at every rate, as its
  // own interpreter does, and no boot ROM ever listens.
  FirmwareRunning,
  // The board is never restarted after a write: it keeps running the transfer program, which
  // answers nothing the robot's interpreter would.
  NoRestart,
};

// Misbehaviours of the serial line itself, whichever of the board's behaviours answers.
enum class LineFault {
  None,
  Silence,   // nothing reaches the program
  Echo,      // the line returns what the program sends; the board hears nothing
  Garbage,   // every byte of an answer is replaced by a random one
  NulFlood,  // the line sends NUL bytes without end instead of the answers
};

struct SimOptions {
  bool lineRate = false;       // pace every byte at the character time of the line settings
  int replyLatencyMs = 0;      // hold every answer this long before sending it
  int chunkBytes = 0;          // send answers in pieces of this many bytes (0: as they come)
  int chunkGapMs = 0;          // the pause between two pieces
  long hangUpAfterBytes = -1;  // hang the device up after sending this many bytes
  FirmwareFault firmwareFault = FirmwareFault::None;
  BootFault bootFault = BootFault::None;
  long faultAt = 0;
  LineFault lineFault = LineFault::None;
  // The line rate at which the line faults, the corruption, the latency, the pieces and the
  // hang-up count happen
  // (0: at every rate), so a fault can hit the writer's write phase without stopping its boot
  // phase.
  int lineFaultBaud = 0;
  long corruptPerMillion = 0;  // bytes in a million changed on the line, in both directions
  std::uint64_t seed = 1;      // of the line's random faults
  // A logged run the board plays back as its telemetry, one row per 20 ms, instead of the
  // balance model's (empty: the model).
  std::vector<std::array<float, 9>> replay = {};
};

// Parses the options of wendrix-sim; an error text instead when an argument is not understood.
struct ParsedOptions {
  SimOptions options;
  // Writes the files of a romburn demo into this folder first and prints their paths after the
  // device path (see PrepareRomburnDemo); empty: none.
  std::string demoFolder;
  // Stops when standard input ends: a program that starts the board with a pipe as its input
  // takes it down with itself, however that program ends.
  bool endWithInput = false;
  // --replay: the CSV log whose rows the board answers telemetry requests with.
  std::string replayPath;
  bool help = false;  // --help: the usage on standard output
  std::string error;
};
ParsedOptions ParseSimOptions(const std::vector<std::string>& args);
std::string SimUsage();

}  // namespace wendrix::sim
