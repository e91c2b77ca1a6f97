// wendrix-sim: a virtual Wendrix board on a pseudo-terminal. Prints the device path to open,
// then serves it until stopped (Ctrl+C, SIGTERM, or with --end-with-input the end of its
// standard input).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "sim/PtyHost.h"
#include "sim/SimTransferProgram.h"
#include "terminal/telemetry/LoggedRun.h"
#include "version/Version.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// Returns when standard input has ended (or cannot be read) or a stop was requested.
void WaitForEndOfInput() {
  char buffer[256];
  while (!stopRequested) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}
// The rows of a telemetry log to play back, as the robot sent them (32-bit floats); nothing, with
// `problem` naming the line, when the file is no such log.
std::optional<std::vector<std::array<float, 9>>> ReadReplay(const std::string& path,
                                                            std::string& problem) {
  const std::optional<std::string> content = wendrix::ReadWholeFile(path, wendrix::ReadLock::None);
  if (!content) {
    problem = "cannot read " + path;
    return std::nullopt;
  }
  const kolvasko::SampleLogContent log = kolvasko::ReadSampleLog(*content);
  if (log.problem || log.rows.empty()) {
    problem =
        path + ": " +
        (log.problem ? "line " + std::to_string(log.problem->line) + ": " + log.problem->reason
                     : std::string("no rows"));
    return std::nullopt;
  }
  std::vector<std::array<float, 9>> rows;
  rows.reserve(log.rows.size());
  for (const kolvasko::ChannelRow& row : log.rows) {
    std::array<float, 9>& values = rows.emplace_back();
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(row[k]);
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wendrix::sim;
  if (wendrix::AsksForVersion(argc, argv)) {
    std::printf("%s\n", wendrix::VersionLine("wendrix-sim").c_str());
    return 0;
  }
  // For trying romburn by hand: the transfer program this board starts, as an S-record file
  // (for romburn's --transfer-program, and only with this board's port).
  if (argc == 3 && std::string(argv[1]) == "--write-transfer-program") {
    errno = 0;
    std::FILE* file = std::fopen(argv[2], "wb");
    const std::string text = SimTransferProgramMot();
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int error = errno;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (!written) {
      std::fprintf(stderr, "wendrix-sim: cannot write %s: %s\n", argv[2],
                   std::strerror(error != 0 ? error : errno));
      return 1;
    }
    return 0;
  }
  const ParsedOptions parsed = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::printf("%s", SimUsage().c_str());
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), SimUsage().c_str());
    return 2;
  }
  std::optional<RomburnDemoFiles> demo;
  if (!parsed.demoFolder.empty()) {
    demo = PrepareRomburnDemo(parsed.demoFolder);
    if (!demo) {
      std::fprintf(stderr, "wendrix-sim: cannot write the demo files into %s\n",
                   parsed.demoFolder.c_str());
      return 1;
    }
  }
  SimOptions options = parsed.options;
  if (!parsed.replayPath.empty()) {
    std::string problem;
    std::optional<std::vector<std::array<float, 9>>> rows = ReadReplay(parsed.replayPath, problem);
    if (!rows) {
      std::fprintf(stderr, "wendrix-sim: %s\n", problem.c_str());
      return 1;
    }
    options.replay = std::move(*rows);
  }
  VirtualBoard board(options);
  PtyHost host(board, options);
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "wendrix-sim: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::printf("%s\n", host.DevicePath().c_str());
  if (demo) std::printf("%s\n%s\n", demo->transferProgram.c_str(), demo->firmware.c_str());
  std::fflush(stdout);
  if (parsed.endWithInput) {
    WaitForEndOfInput();
  } else {
    while (!stopRequested) pause();
  }
  host.Stop();
  if (parsed.options.corruptPerMillion > 0) {
    std::fprintf(stderr,
                 "wendrix-sim: bytes changed on the line: %ld to the board, %ld to the program\n",
                 host.Line().CorruptedToBoard(), host.Line().CorruptedToProgram());
  }
  return 0;
}
