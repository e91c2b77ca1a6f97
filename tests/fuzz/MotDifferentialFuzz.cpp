// The S-record loader against srecord's srec_cat on the same file. On the S-record text both
// read (printable ASCII lines ended by LF or CR LF, records without blanks around them): when
// both accept a file, the images are equal; when srec_cat rejects it for a damaged record, the
// loader rejects it too. The loader is stricter than srec_cat on purpose in places (a line that
// is no record, a file with data beyond 1 MiB), and more lenient on purpose where srec_cat
// refuses a file that can only mean one image (a later record overwriting an earlier one).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "writer/MotLoader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Both tools read the file as S-record text.
bool InCommonText(const std::uint8_t* data, std::size_t size) {
  bool lineStart = true;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = data[i];
    const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < size && data[i + 1] == '\n');
    if (lineEnd) {
      if (i > 0 && (data[i - 1] == ' ' || data[i - 1] == '\t')) return false;
      if (c == '\r') ++i;
      lineStart = true;
      continue;
    }
    if (c < 0x20 || c > 0x7E) return false;
    if (lineStart && c == ' ') return false;
    lineStart = false;
  }
  return size == 0 || (data[size - 1] != ' ');
}

struct SrecReading {
  bool accepted = false;
  std::string complaint;            // srec_cat's standard error
  std::vector<std::uint8_t> image;  // 1 MiB, 0xFF where no record wrote, when accepted
};

const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "wendrix-srec-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// srec_cat's reading of the file, cropped to the loader's 1 MiB and filled with 0xFF.
SrecReading ReadWithSrecCat(const std::uint8_t* data, std::size_t size) {
  const fs::path in = WorkFolder() / "in.mot";
  const fs::path out = WorkFolder() / "out.bin";
  const fs::path err = WorkFolder() / "err.txt";
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::remove(out);
  const std::string inPath = in.string(), outPath = out.string();
  std::vector<std::string> args = {"srec_cat", inPath,  "-motorola", "-crop", "0",
                                   "0x100000", "-fill", "0xFF",      "0",     "0x100000",
                                   "-o",       outPath, "-binary"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "srec_cat", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  FUZZ_CHECK(spawned == 0);  // srecord is installed by scripts/setup.sh
  int status = 0;
  waitpid(pid, &status, 0);
  SrecReading reading;
  reading.complaint = ReadFile(err);
  reading.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (reading.accepted) {
    const std::string bytes = ReadFile(out);
    reading.image.assign(bytes.begin(), bytes.end());
  }
  return reading;
}

// srec_cat's complaints about a record itself, which the loader must share. Its other refusals
// (bytes given twice with different values, no data at all) are no damage of a record.
bool DamagedRecord(const std::string& complaint) {
  for (const char* damage :
       {"checksum mismatch", "hexadecimal digit expected", "end-of-line expected", "record length",
        "line length", "data length", "address length", "format error"}) {
    if (complaint.find(damage) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

WENDRIX_FUZZ_TARGET(mot_differential) {
  if (!InCommonText(data, size)) return 0;
  const romburn::MotLoadResult ours = romburn::ParseMotText(std::span(data, size));
  const SrecReading theirs = ReadWithSrecCat(data, size);
  if (theirs.accepted && ours.Ok()) {
    std::vector<std::uint8_t> padded = ours.image.bytes;
    padded.resize(romburn::kMaxImageSize, 0xFF);
    FUZZ_CHECK(padded == theirs.image);
  }
  if (!theirs.accepted && DamagedRecord(theirs.complaint)) {
    if (ours.Ok()) std::fprintf(stderr, "srec_cat: %s", theirs.complaint.c_str());
    FUZZ_CHECK(!ours.Ok());
  }
  return 0;
}
