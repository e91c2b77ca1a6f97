// wendrix-sim: a virtual Wendrix board on a pseudo-terminal. Prints the device path to open,
// then serves it until stopped (Ctrl+C, SIGTERM or end of standard input is not needed).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "sim/PtyHost.h"
#include "sim/SimTransferProgram.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace wendrix::sim;
  // For trying romburn by hand: the transfer program this board starts, as an S-record file
  // (for romburn's --transfer-program, and only with this board's port).
  if (argc == 3 && std::string(argv[1]) == "--write-transfer-program") {
    std::FILE* file = std::fopen(argv[2], "wb");
    const std::string text = SimTransferProgramMot();
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0) return 1;
    return written ? 0 : 1;
  }
  const ParsedOptions parsed = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), SimUsage().c_str());
    return 2;
  }
  VirtualBoard board(parsed.options);
  PtyHost host(board, parsed.options);
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "wendrix-sim: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::printf("%s\n", host.DevicePath().c_str());
  std::fflush(stdout);
  while (!stopRequested) pause();
  host.Stop();
  return 0;
}
