// wendrix: the tuning terminal's and the firmware writer's jobs from the command line.
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types they use.
#include <io.h>
#include <mmsystem.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Wendrix.h"
#include "platform/Clock.h"
#include "platform/SystemPortOpener.h"
#ifdef _WIN32
#include "platform/WindowsText.h"
#endif

namespace {

std::atomic<bool> interrupted{false};

#ifdef _WIN32

// Ctrl-C, Ctrl-Break and closing the console window end the program the same way.
BOOL WINAPI OnConsoleEvent(DWORD) {
  interrupted = true;
  return TRUE;
}

void WatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// The arguments as the user typed them, in UTF-8 (argv holds them in the ANSI code page, which
// cannot spell every file name).
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(wendrix::Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

bool ErrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

#else

void OnInterrupt(int) { interrupted = true; }

void WatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool ErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

#endif

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C and a termination end a flash after the block in progress and a log with its file
  // complete; reads end by their own time-outs.
  WatchInterrupts();
#ifdef _WIN32
  // The messages are UTF-8. The console keeps its code page after the program, so the user's is
  // given back at the end.
  const UINT consoleCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  // The log's 20 ms ticks need sleeps to the millisecond; Windows' default timer resolution is
  // 15.6 ms.
  timeBeginPeriod(1);
#endif

  wendrix::SystemPortOpener opener;
  wendrix::SteadyClock clock;
  wendrix::cli::CliEnvironment env{opener,
                                   clock,
                                   std::cout,
                                   std::cerr,
                                   ErrIsTerminal(),
                                   interrupted,
                                   kolvasko::ListSerialPortDetails};
  const int code = wendrix::cli::RunWendrix(Arguments(argc, argv), env);
#ifdef _WIN32
  timeEndPeriod(1);
  SetConsoleOutputCP(consoleCodePage);
#endif
  return code;
}
