#include "platform/WindowsSerialPort.h"

#include <algorithm>

#include "platform/WindowsText.h"

namespace wendrix {
namespace {

constexpr std::size_t kMaxNameLength = 1023;

// A handle closed when it goes out of scope.
struct OwnedHandle {
  HANDLE handle = nullptr;
  explicit OwnedHandle(HANDLE h) : handle(h) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

class WindowsSerialPort final : public SerialPort {
 public:
  // The port is opened for overlapped transfer, so that a read waits on its own completion and
  // on the cancel event at once; each call still returns only when its transfer has ended.
  WindowsSerialPort(HANDLE port, HANDLE cancelEvent) : port_(port), cancel_(cancelEvent) {}

  bool Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      DWORD n = 0;
      if (!Transfer(false, const_cast<std::uint8_t*>(bytes.data()) + done, chunk, n, false)) {
        return false;
      }
      if (n == 0) return false;  // no write time-out is set: nothing written is a failure
      done += n;
    }
    return true;
  }

  bool Drain() override { return FlushFileBuffers(port_.handle) != 0; }

  int Read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1 << 20));
    if (!Transfer(true, buffer.data(), size, n, true)) return n > 0 ? static_cast<int>(n) : -1;
    // The driver counts a byte received with a parity or framing error, and a break, instead of
    // marking it in the data: such a read's bytes cannot be trusted. The rest of the answer is
    // taken (one more read, which ends at the answer's gap) and dropped with them.
    DWORD errors = 0;
    if (ClearCommError(port_.handle, &errors, nullptr) &&
        (errors & (CE_RXPARITY | CE_FRAME | CE_BREAK)) != 0) {
      std::uint8_t rest[1024];
      DWORD dropped = 0;
      Transfer(true, rest, sizeof rest, dropped, true);
      ClearCommError(port_.handle, &errors, nullptr);
      return kReadLineError;
    }
    return static_cast<int>(n);
  }

  void CancelReads() override { SetEvent(cancel_.handle); }

 private:
  // One overlapped ReadFile or WriteFile, waited for. A read that `cancellable` ends early when
  // the cancel event is set and returns true with what it had taken. False when the device
  // failed.
  bool Transfer(bool read, std::uint8_t* data, DWORD size, DWORD& done, bool cancellable) {
    done = 0;
    if (cancellable && WaitForSingleObject(cancel_.handle, 0) == WAIT_OBJECT_0) return true;
    OVERLAPPED overlapped{};
    OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (event.handle == nullptr) return false;
    overlapped.hEvent = event.handle;
    const BOOL started = read ? ReadFile(port_.handle, data, size, nullptr, &overlapped)
                              : WriteFile(port_.handle, data, size, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    if (!started && cancellable) {
      const HANDLE waits[2] = {event.handle, cancel_.handle};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(port_.handle, &overlapped);
      }
    }
    if (!GetOverlappedResult(port_.handle, &overlapped, &done, TRUE)) {
      return GetLastError() == ERROR_OPERATION_ABORTED && cancellable;
    }
    return true;
  }

  OwnedHandle port_;
  OwnedHandle cancel_;  // manual-reset: once set, every later read returns at once
};

OpenError ErrorFromLastError(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
      return OpenError::NotFound;
    // Windows refuses a second open of a serial port with "access denied": the port is in use.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return OpenError::Busy;
    case ERROR_FILENAME_EXCED_RANGE:
      return OpenError::PathTooLong;
    default:
      return OpenError::Other;
  }
}

// A port on a pseudo-terminal (Wine maps COM ports onto Unix devices) holds no parity, and the
// driver refuses settings that ask for it; what counts is whether the port keeps the speed, the
// byte size and the stop bits asked for, as the POSIX backend checks it.
bool SettingsInForce(HANDLE port, const DCB& wanted) {
  DCB now{};
  now.DCBlength = sizeof now;
  return GetCommState(port, &now) && now.BaudRate == wanted.BaudRate &&
         now.ByteSize == wanted.ByteSize && now.StopBits == wanted.StopBits;
}

}  // namespace

std::wstring WindowsDevicePath(const std::string& name) {
  const std::wstring wide = WideFromUtf8(name);
  if (wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  return L"\\\\.\\" + wide;
}

DCB BuildDcb(const DCB& current, const LineSettings& settings) {
  DCB dcb = current;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(settings.baudRate);
  dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
  switch (settings.parity) {
    case Parity::None:
      dcb.Parity = NOPARITY;
      break;
    case Parity::Even:
      dcb.Parity = EVENPARITY;
      break;
    case Parity::Odd:
      dcb.Parity = ODDPARITY;
      break;
  }
  dcb.fParity = settings.parity != Parity::None;
  dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = settings.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = settings.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  return dcb;
}

COMMTIMEOUTS BuildCommTimeouts(const ReadTimeouts& timeouts) {
  COMMTIMEOUTS t{};
  if (timeouts.intervalMs == 0 && timeouts.multiplierMs == 0 && timeouts.constantMs == 0) {
    t.ReadIntervalTimeout = MAXDWORD;  // with both totals zero: return at once with what came
    return t;
  }
  t.ReadIntervalTimeout = static_cast<DWORD>(timeouts.intervalMs > 0 ? timeouts.intervalMs : 1);
  t.ReadTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.multiplierMs);
  t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeouts.constantMs);
  return t;
}

OpenResult OpenWindowsSerialPort(const std::string& name, const LineSettings& settings) {
  if (name.empty()) return {nullptr, OpenError::NotFound};
  if (name.size() > kMaxNameLength) return {nullptr, OpenError::PathTooLong};
  const std::wstring path = WindowsDevicePath(name);
  OwnedHandle port(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (port.handle == INVALID_HANDLE_VALUE) return {nullptr, ErrorFromLastError(GetLastError())};
  DCB current{};
  current.DCBlength = sizeof current;
  if (!GetCommState(port.handle, &current)) {
    // A file, a pipe or a device that is no port (NUL) is opened by the same call but holds no
    // line settings.
    const DWORD error = GetLastError();
    const bool serial =
        error != ERROR_INVALID_FUNCTION && GetFileType(port.handle) == FILE_TYPE_CHAR;
    return {nullptr, serial ? OpenError::Settings : OpenError::NotASerialDevice};
  }
  DCB wanted = BuildDcb(current, settings);
  COMMTIMEOUTS timeouts = BuildCommTimeouts(settings.timeouts);
  if ((!SetCommState(port.handle, &wanted) && !SettingsInForce(port.handle, wanted)) ||
      !SetCommTimeouts(port.handle, &timeouts)) {
    return {nullptr, OpenError::Settings};
  }
  // A fresh open starts with empty queues: bytes that arrived for an earlier open (a reply that
  // came after a time-out) must not be read as new ones.
  PurgeComm(port.handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  DWORD staleErrors = 0;
  ClearCommError(port.handle, &staleErrors, nullptr);
  HANDLE cancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (cancelEvent == nullptr) return {nullptr, OpenError::Other};
  auto opened = std::make_unique<WindowsSerialPort>(port.handle, cancelEvent);
  port.handle = nullptr;  // the port object owns it now
  return {std::move(opened), OpenError::None};
}

}  // namespace wendrix
