#include "terminal/files/ParameterFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "terminal/text/NumberText.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {
namespace {

// One line of the file: its key, how a value is stored into the GainSet and how it is written.
struct ParameterField {
  const char* key;
  void (*store)(GainSet& gains, const std::string& value);
  std::string (*format)(const GainSet& gains);
};

// A double written as "%f" and read as atof reads it.
template <double GainSet::*member>
ParameterField RealField(const char* key) {
  return {key, [](GainSet& g, const std::string& v) { g.*member = CAtof(v); },
          [](const GainSet& g) { return FormatFixed(g.*member, 6); }};
}

// The fifteen lines in the order they are written.
const std::array<ParameterField, 15> kFields = {
    RealField<&GainSet::Gain_GY_P>("Gain_GY_P"),
    RealField<&GainSet::Gain_GY_D>("Gain_GY_D"),
    RealField<&GainSet::Gain_GY_I>("Gain_GY_I"),
    RealField<&GainSet::Gain_EN_P>("Gain_EN_P"),
    RealField<&GainSet::Gain_EN_D>("Gain_EN_D"),
    RealField<&GainSet::Line_Gain_P1>("Line_Gain_P1"),
    RealField<&GainSet::Line_Gain_P2>("Line_Gain_P2"),
    RealField<&GainSet::Line_Gain_P3>("Line_Gain_P3"),
    RealField<&GainSet::Line_Gain_D1>("Line_Gain_D1"),
    RealField<&GainSet::Line_Gain_D2>("Line_Gain_D2"),
    RealField<&GainSet::Line_Gain_D3>("Line_Gain_D3"),
    ParameterField{"Line_Speed", [](GainSet& g, const std::string& v) { g.Line_Speed = CAtoi(v); },
                   [](const GainSet& g) { return std::to_string(g.Line_Speed); }},
    ParameterField{"Log_OutMode",
                   [](GainSet& g, const std::string& v) { g.Log_OutMode = CAtoi(v); },
                   [](const GainSet& g) { return std::to_string(g.Log_OutMode); }},
    ParameterField{"Mode",
                   [](GainSet& g, const std::string& v) {
                     g.Mode = static_cast<std::uint8_t>(CAtoi(v) & 0xFF);
                   },
                   [](const GainSet& g) { return std::to_string(g.Mode); }},
    // The form keeps the game-pad speed as typed; a file holds its low 8 bits, as the robot does.
    ParameterField{"Pad_Spd", [](GainSet& g, const std::string& v) { g.Pad_Spd = CAtoi(v) & 0xFF; },
                   [](const GainSet& g) { return std::to_string(g.Pad_Spd & 0xFF); }},
};

// Characters of a UTF-8 path (continuation bytes do not start a character).
std::size_t PathChars(const std::string& path) {
  std::size_t count = 0;
  for (const char c : path) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

bool UsablePath(const std::string& path) {
  return !path.empty() && PathChars(path) <= kMaxParameterPathChars;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// No other program may use the file while we do: a lock that cooperating programs (another
// terminal among them) respect, taken without waiting.
bool LockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The whole content of a regular file, read under an exclusive lock; nullopt when it cannot be
// opened, is in use or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0 || !LockExclusive(file.Get())) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;  // a folder, a device that fails, ...
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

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
bool OverwriteInPlace(Descriptor& file, const std::string& content) {
  const auto size = static_cast<off_t>(content.size());
  if (::fallocate(file.Get(), 0, 0, size) != 0 && errno != EOPNOTSUPP) return false;
  return WriteAll(file.Get(), content) && ::ftruncate(file.Get(), size) == 0 &&
         ::fsync(file.Get()) == 0 && file.Close();
}

// Replaces the file at `path` with `content`, or leaves it untouched. The content goes into a
// new file in the same folder, which is renamed over the target only when every byte is on disk;
// a failure part-way (disk full, device removed) removes that file and keeps the old one. A
// writable file in a folder that takes no new file (no write access to it) is written in place.
bool ReplaceFileContent(const std::string& requestedPath, const std::string& content) {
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
  Descriptor target(exists ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1);
  if (exists && (target.Get() < 0 || !LockExclusive(target.Get()))) return false;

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
  Descriptor written(fd);
  // Owner and mode first, so the content is never open to more users than the old file was.
  const bool complete = LockExclusive(fd) && (!exists || KeepOwnerAndMode(fd, existing)) &&
                        WriteAll(fd, content) && ::fsync(fd) == 0 && written.Close() &&
                        ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!complete) ::unlink(temporary.c_str());
  return complete;
}

void ShowFileError(MainWindow& window) {
  window.Ui().ShowMessage(Text(kStrFileOpenFailed), Text(kStrErrorCaption), MessageIcon::Error);
}

FileDialogRequest ParameterFileDialog(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.filter = kParameterFileFilter;
  if (save) {
    request.confirmOverwrite = true;
    request.completeName = CompleteTxtExtension;
  }
  return request;
}

}  // namespace

std::string CompleteTxtExtension(const std::string& path) {
  if (path.find(".txt") != std::string::npos || path.find(".TXT") != std::string::npos) {
    return path;
  }
  return path + ".txt";
}

void ApplyParameterLine(std::string_view line, GainSet& gains) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;  // no key at all
  const std::string_view key = line.substr(0, equals);
  std::string value;
  for (const char c : line.substr(equals)) {
    if (c != '=' && c != ' ') value.push_back(c);
  }
  for (const auto& field : kFields) {
    if (key == field.key) field.store(gains, value);
  }
}

GainSet ParseParameterText(std::string_view content, GainSet gains) {
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ApplyParameterLine(line, gains);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return gains;
}

std::string FormatParameterText(const GainSet& gains) {
  std::string text;
  for (const auto& field : kFields) {
    text += field.key;
    text += '=';
    text += field.format(gains);
    text += "\r\n";
  }
  return text;
}

void OpenParameterFile(MainWindow& window) {
  window.TakeFormValues();
  const auto chosen = window.Ui().ChooseFile(ParameterFileDialog(false));
  if (!chosen) return;
  const std::string path = CompleteTxtExtension(*chosen);
  const auto content = UsablePath(path) ? ReadWholeFile(path) : std::nullopt;
  if (!content) {
    // Nothing was loaded: what the user typed and the mark stay as they are.
    ShowFileError(window);
    return;
  }
  window.Gains() = ParseParameterText(*content, window.Gains());
  window.SetCurrentFilePath(path);
  ShowGainSet(window);
  window.SetModified(0);
  window.ShowFormValues();
}

void SaveParameterFileAs(MainWindow& window) {
  window.TakeFormValues();
  const auto chosen = window.Ui().ChooseFile(ParameterFileDialog(true));
  if (!chosen) return;
  WriteParameterFile(window, CompleteTxtExtension(*chosen));
}

void SaveParameterFile(MainWindow& window) {
  window.TakeFormValues();
  const std::string& current = window.CurrentFilePath();
  if (current.find(".txt", 1) != std::string::npos ||
      current.find(".TXT", 1) != std::string::npos) {
    WriteParameterFile(window, current);
  } else {
    SaveParameterFileAs(window);
  }
}

bool WriteParameterFile(MainWindow& window, const std::string& path) {
  window.TakeFormValues();
  const GainSet gains = GainSetFromValues(window.Values());
  if (!UsablePath(path) || !ReplaceFileContent(path, FormatParameterText(gains))) {
    window.ShowFormValues();
    ShowFileError(window);
    return false;
  }
  window.Gains() = gains;
  window.SetCurrentFilePath(path);
  window.ShowFormValues();
  window.SetModified(0);
  return true;
}

}  // namespace kolvasko
