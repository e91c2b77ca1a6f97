// wendrix: the tuning terminal's and the firmware writer's jobs from the command line.
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types they use.
#include <io.h>
#include <shellapi.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/Interruption.h"
#include "cli/Wendrix.h"
#include "platform/Clock.h"
#include "platform/SystemPortOpener.h"
#ifdef _WIN32
#include "platform/WindowsText.h"
#endif

namespace {

using wendrix::cli::Interruption;

Interruption interruption;

// Standard output written straight to its descriptor, keeping the error of the first write that
// failed: a closed pipe (EPIPE) ends the program quietly, any other failure is told.
class DescriptorOutput final : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  ~DescriptorOutput() override { sync(); }
  int Error() const { return error_; }

 protected:
  int overflow(int c) override {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    const char* next = pbase();
    int result = 0;
    while (next < pptr()) {
#ifdef _WIN32
      const int n = _write(fd_, next, static_cast<unsigned>(pptr() - next));
#else
      const ssize_t n = write(fd_, next, static_cast<std::size_t>(pptr() - next));
#endif
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (error_ == 0) error_ = n < 0 ? errno : EIO;
        result = -1;
        break;
      }
      next += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return result;
  }

 private:
  int fd_;
  int error_ = 0;
  char buffer_[4096];
};

#ifdef _WIN32

// Set when the command has ended, so a console closing waits for the port to be given up.
HANDLE commandEnded = nullptr;

// Ctrl-C and Ctrl-Break interrupt; closing the console, logging off and shutting down hang up and
// terminate. Windows ends the process once the handler returns from those, so it waits (a few
// seconds at most) for the command to give up the port.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interruption.Request(wendrix::cli::kExitInterrupted);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      interruption.Request(wendrix::cli::kExitHangUp);
      break;
    default:
      interruption.Request(wendrix::cli::kExitTerminated);
      break;
  }
  WaitForSingleObject(commandEnded, 4000);
  return TRUE;
}

class SignalWatcher {
 public:
  SignalWatcher() {
    commandEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  ~SignalWatcher() { SetEvent(commandEnded); }
};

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
bool InIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// A line typed on the console; a Ctrl-C at the prompt ends the line as well.
bool WaitForEnter() {
  std::string line;
  return static_cast<bool>(std::getline(std::cin, line)) && !interruption.Requested();
}

#else

// A signal handler may only write to a pipe: the watcher thread reads the signal's number from
// it and makes the request, which takes a lock and cancels the port's reads.
int signalPipe[2] = {-1, -1};

void OnSignal(int number) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(number);
  static_cast<void>(write(signalPipe[1], &byte, 1));
  errno = savedErrno;
}

class SignalWatcher {
 public:
  SignalWatcher() {
    if (pipe(signalPipe) != 0) return;
    watcher_ = std::thread([] {
      unsigned char number = 0;
      for (;;) {
        const ssize_t n = read(signalPipe[0], &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || number == 0) return;  // 0: the program is ending
        interruption.Request(128 + number);
      }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    // A closed pipe on stdout is seen as EPIPE by the write, so the port is given up as on
    // every other path.
    signal(SIGPIPE, SIG_IGN);
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;
  ~SignalWatcher() {
    if (!watcher_.joinable()) return;
    const unsigned char end = 0;
    static_cast<void>(write(signalPipe[1], &end, 1));
    watcher_.join();
  }

 private:
  std::thread watcher_;
};

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool ErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool InIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// Reads standard input up to a line end, looking at the interruption between polls so that
// Ctrl-C ends the wait.
bool WaitForEnter() {
  constexpr int kPollMs = 100;
  for (;;) {
    if (interruption.Requested()) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return !interruption.Requested();
  }
}

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The messages are UTF-8. The console keeps its code page after the program, so the user's is
  // given back at the end.
  const UINT consoleCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
#endif
  // The log's 20 ms ticks need sleeps to the millisecond.
  const wendrix::FineTimerResolution fineTimers;
  int code = 0;
  {
    DescriptorOutput outBuffer(1);
    std::ostream out(&outBuffer);
    const SignalWatcher watcher;
    wendrix::SystemPortOpener opener;
    wendrix::SteadyClock clock;
    wendrix::cli::CliEnvironment env{opener,
                                     clock,
                                     out,
                                     std::cerr,
                                     ErrIsTerminal(),
                                     interruption,
                                     kolvasko::ListSerialPortDetails,
                                     [&outBuffer] { return outBuffer.Error(); },
                                     InIsTerminal(),
                                     WaitForEnter};
    code = wendrix::cli::RunWendrix(Arguments(argc, argv), env);
  }
#ifdef _WIN32
  SetConsoleOutputCP(consoleCodePage);
#endif
  return code;
}
