#pragma once

#include <optional>
#include <string>

namespace kolvasko {

class MainWindow;

// The port of the virtual board that `Kolvasko --sim` runs, and the transfer program only that
// board's boot ROM starts. Both empty without a virtual board.
struct VirtualBoardPort {
  std::string path;
  std::string transferProgram;
};

// The writer's file name: "romburn", "romburn.exe" on Windows.
inline constexpr const char* kWriterProgram = "romburn" WENDRIX_EXECUTABLE_SUFFIX;

// kMenuFirmware "ファームウェアの書き換え": starts romburn from `programDir` for the selected port,
// without waiting for it. Only a writer started for the virtual board's own port is given the
// virtual transfer program; for any other port it loads the one installed beside it, as a real
// board must never run the virtual board's. A terminal showing another language than Japanese
// passes it on ("--lang").
void LaunchFirmwareWriter(MainWindow& window, const std::string& programDir,
                          const VirtualBoardPort& virtualBoard = {});

// Starts romburn as LaunchFirmwareWriter does, for `port`, and waits for it to end while the
// terminal's events go on (its windows stay drawn; the caller has switched the operation
// controls off). Its exit status, or nothing when it could not be started or did not exit
// normally.
std::optional<int> RunFirmwareWriter(const std::string& programDir, const std::string& port,
                                     const VirtualBoardPort& virtualBoard = {});

}  // namespace kolvasko
