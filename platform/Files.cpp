#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace wendrix {
namespace {

// No other program may use the file while we do: a lock that cooperating programs (another
// terminal among them) respect, taken without waiting.
bool LockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Gives the new file the replaced file's owner, group and mode as far as this process may:
// an administrator saving over a user's file leaves it the user's; a user may not give a file
// away (EPERM), nor hand it to a group they are not in, and keeps it as their own then.
bool KeepOwnerAndMode(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    if (errno != EPERM) return false;
    if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM) return false;
  }
  return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

// Writes `content` over the file open for writing in `file`. The room is reserved first, so a full
// disk or a size limit is found before the old content is touched (where the file system can
// reserve room; a failure part-way leaves the file damaged otherwise).
bool OverwriteInPlace(FileDescriptor& file, std::string_view content) {
  const auto size = static_cast<off_t>(content.size());
  if (::fallocate(file.Get(), 0, 0, size) != 0 && errno != EOPNOTSUPP) return false;
  return WriteAll(file.Get(), content) && ::ftruncate(file.Get(), size) == 0 &&
         ::fsync(file.Get()) == 0 && file.Close();
}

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
  if (fd_ >= 0) ::close(fd_);
}

bool FileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, ReadLock lock) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) return std::nullopt;
  if (lock == ReadLock::Exclusive && !LockExclusive(file.Get())) return std::nullopt;
  std::string content;
  struct stat info {};
  if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

bool ReplaceFileContent(const std::string& requestedPath, std::string_view content) {
  std::string path = requestedPath;
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && S_ISLNK(existing.st_mode)) {
    // Write through a link to the file it names, so the link stays a link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return false;
    path = resolved;
    if (::stat(path.c_str(), &existing) != 0) return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) return false;
  // A read-only file is not replaced, nor is a file another program holds.
  FileDescriptor target(exists ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1);
  if (exists && (!target.IsOpen() || !LockExclusive(target.Get()))) return false;
  // A file with more names than one is written in place, so that every name sees the new
  // content; a new file renamed over one of them would part it from the others.
  if (exists && existing.st_nlink > 1) return OverwriteInPlace(target, content);

  static std::atomic<unsigned> sequence{0};
  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/.kolvasko-" + std::to_string(::getpid()) + "-" +
                std::to_string(sequence.fetch_add(1)) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;  // no folder, no access, ...
  }
  if (fd < 0) return exists && OverwriteInPlace(target, content);
  FileDescriptor written(fd);
  // Owner and mode first, so the content is never open to more users than the old file was.
  const bool ready = LockExclusive(fd) && (!exists || KeepOwnerAndMode(fd, existing)) &&
                     WriteAll(fd, content) && ::fsync(fd) == 0 && written.Close();
  if (ready && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  const int renameError = ready ? errno : 0;
  ::unlink(temporary.c_str());
  // A folder may take new files and still refuse to replace this one by name: a sticky folder
  // (such as /tmp) keeps another user's file from being renamed over (EPERM). The file itself
  // is open for writing, so it is written in place, as when no new file can be made.
  return exists && (renameError == EPERM || renameError == EACCES) &&
         OverwriteInPlace(target, content);
}

FileDescriptor CreateLockedEmptyFile(const std::string& path) {
  // Opened without truncation first, so a file that another program holds locked is refused
  // before its content is touched.
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (file.IsOpen() && (!LockExclusive(file.Get()) || ::ftruncate(file.Get(), 0) != 0)) {
    file.Close();
  }
  return file;
}

}  // namespace wendrix
