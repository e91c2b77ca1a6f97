#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wendrix {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close();

 private:
  int fd_;
};

// Writes every byte of `content`; false when a write fails (disk full, device removed).
bool WriteAll(int fd, std::string_view content);

// Whether a whole-file read shuts out other programs while it reads.
enum class ReadLock {
  None,
  // A lock that cooperating programs respect, taken without waiting; a file in use is not read.
  Exclusive,
};

// The whole content of the file at `path`; nullopt when it cannot be opened, is in use (with
// ReadLock::Exclusive) or cannot be read (a folder, a device that fails, ...).
std::optional<std::string> ReadWholeFile(const std::string& path, ReadLock lock);

// Replaces the file at `path` with `content`, or leaves it untouched. The content goes into a
// new file in the same folder, which is renamed over the target only when every byte is on disk;
// a failure part-way (disk full, device removed) removes that file and keeps the old one. The new
// file keeps the old one's owner, group and mode as far as this process may; a link stays a link.
// A writable file in a folder that takes no new file (no write access to it), or that refuses to
// replace it by rename (another user's file in a sticky folder), is written in place; so is a
// file with more than one hard link, so that every name sees the new content.
// A read-only file, a file another program holds locked and anything but a regular file are not
// replaced.
bool ReplaceFileContent(const std::string& path, std::string_view content);

// Creates the file at `path`, or empties it, open for reading and writing and locked against every
// other cooperating opener while it is open; not open when it cannot be created or is in use (a
// file in use keeps its content).
FileDescriptor CreateLockedEmptyFile(const std::string& path);

}  // namespace wendrix
