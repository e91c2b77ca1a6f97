// Files on Windows through the C runtime's descriptors. "Exclusive" is the system's share mode:
// a file open with every kind of sharing denied cannot be opened by any other program.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/Files.h"
#include "platform/WindowsText.h"

namespace wendrix {
namespace {

int OpenShared(const std::string& path, int flags, int share) {
  int fd = -1;
  const std::wstring wide = WideFromUtf8(path);
  if (_wsopen_s(&fd, wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, share, _S_IREAD | _S_IWRITE) !=
      0) {
    return -1;
  }
  return fd;
}

std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  return path.substr(0, cut + 1 == path.size() ? cut + 1 : cut);
}

bool CommitAndClose(FileDescriptor& file) { return _commit(file.Get()) == 0 && file.Close(); }

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) _close(fd_);
}

bool FileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || _close(fd) == 0;
}

bool WriteAll(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(content.size() - done, 1 << 30));
    const int n = _write(fd, content.data() + done, chunk);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, ReadLock lock) {
  const FileDescriptor file(
      OpenShared(path, _O_RDONLY, lock == ReadLock::Exclusive ? _SH_DENYRW : _SH_DENYNO));
  if (!file.IsOpen()) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    const int n = _read(file.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::wstring widePath = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file is not replaced (an administrator could open it for writing), nor is a file
  // another program has open.
  if (exists &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))) {
    return false;
  }
  FileDescriptor target(exists ? OpenShared(path, _O_WRONLY, _SH_DENYRW) : -1);
  if (exists && !target.IsOpen()) return false;

  static std::atomic<unsigned> sequence{0};
  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "\\.kolvasko-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(sequence.fetch_add(1)) + ".tmp";
    fd = OpenShared(temporary, _O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYRW);
    if (fd < 0 && errno != EEXIST) break;  // no folder, no access, ...
  }
  if (fd < 0) {
    // A folder that takes no new file: the content goes over the old one in place.
    return exists && WriteAll(target.Get(), content) &&
           _chsize_s(target.Get(), static_cast<long long>(content.size())) == 0 &&
           CommitAndClose(target);
  }
  FileDescriptor written(fd);
  const std::wstring wideTemporary = WideFromUtf8(temporary);
  // The old file is let go just before the swap: Windows replaces no file that is open. A file
  // that existed keeps its access rights and attributes (ReplaceFileW carries them over).
  const bool complete =
      WriteAll(fd, content) && CommitAndClose(written) && target.Close() &&
      (exists ? ReplaceFileW(widePath.c_str(), wideTemporary.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
              : MoveFileExW(wideTemporary.c_str(), widePath.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
  if (!complete) {
    written.Close();
    DeleteFileW(wideTemporary.c_str());
  }
  return complete;
}

FileDescriptor CreateLockedEmptyFile(const std::string& path) {
  // Opened without truncation first, so a file that another program has open is refused before
  // its content is touched.
  FileDescriptor file(OpenShared(path, _O_RDWR | _O_CREAT, _SH_DENYRW));
  if (file.IsOpen() && _chsize_s(file.Get(), 0) != 0) file.Close();
  return file;
}

}  // namespace wendrix
