// wendrix: the tuning terminal's and the firmware writer's jobs from the command line.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

#include "cli/Wendrix.h"
#include "platform/Clock.h"
#include "platform/PosixSerialPort.h"

namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted = true; }

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C and a termination end a flash after the block in progress and a log with its file
  // complete; reads end by their own time-outs.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  wendrix::PosixPortOpener opener;
  wendrix::SteadyClock clock;
  wendrix::cli::CliEnvironment env{opener,
                                   clock,
                                   std::cout,
                                   std::cerr,
                                   isatty(STDERR_FILENO) == 1,
                                   interrupted,
                                   kolvasko::ListSerialPortDetails};
  return wendrix::cli::RunWendrix({argv + 1, argv + argc}, env);
}
