#include "writer/MotLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace romburn {
namespace {

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotHex);
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  return table;
}
constexpr std::array<std::uint8_t, 256> kHex = MakeHexTable();

// The file as 8-bit text: UTF-16LE with a byte-order mark is narrowed, every character beyond
// 0x7F becoming one that is no hexadecimal digit (S-record files are ASCII).
std::string DecodeText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned unit = bytes[i] | (unsigned{bytes[i + 1]} << 8);
      text.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
    }
    return text;
  }
  return std::string(bytes.begin(), bytes.end());
}

class Loader {
 public:
  Loader() : work_(kMaxImageSize, 0xFF) {}

  MotError Record(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.size() < 2 || line[0] != 'S' || line[1] < '1' || line[1] > '3') return MotError::None;
    const std::size_t addressBytes = static_cast<std::size_t>(line[1] - '0') + 1;  // 2, 3 or 4
    if (line.size() < 4) return MotError::ShortLine;
    int count = 0;
    if (!Byte(line, 2, count)) return MotError::Malformed;
    const std::size_t k = static_cast<std::size_t>(count);
    if (k < addressBytes + 1) return MotError::BadCount;
    if (line.size() < 4 + 2 * k) return MotError::ShortLine;
    if (line.size() > 4 + 2 * k) return MotError::BadCount;

    unsigned sum = static_cast<unsigned>(count);
    std::size_t address = 0;
    for (std::size_t i = 0; i < addressBytes; ++i) {
      int b = 0;
      if (!Byte(line, 4 + 2 * i, b)) return MotError::Malformed;
      address = address << 8 | static_cast<std::size_t>(b);
      sum += static_cast<unsigned>(b);
    }
    const std::size_t dataBytes = k - addressBytes - 1;
    if (address + dataBytes > kMaxImageSize) return MotError::BeyondImage;
    std::size_t at = 4 + 2 * addressBytes;
    std::uint8_t* out = work_.data() + address;
    for (std::size_t i = 0; i < dataBytes; ++i, at += 2) {
      int b = 0;
      if (!Byte(line, at, b)) return MotError::Malformed;
      out[i] = static_cast<std::uint8_t>(b);
      sum += static_cast<unsigned>(b);
    }
    int checksum = 0;
    if (!Byte(line, at, checksum)) return MotError::Malformed;
    if (((~sum) & 0xFF) != static_cast<unsigned>(checksum)) return MotError::BadChecksum;
    if (dataBytes > 0) end_ = std::max(end_, address + dataBytes);
    return MotError::None;
  }

  FirmwareImage TakeImage() {
    work_.resize(end_);
    work_.shrink_to_fit();
    return FirmwareImage{std::move(work_)};
  }

 private:
  static bool Byte(std::string_view line, std::size_t at, int& value) {
    const std::uint8_t high = kHex[static_cast<unsigned char>(line[at])];
    const std::uint8_t low = kHex[static_cast<unsigned char>(line[at + 1])];
    if (high == kNotHex || low == kNotHex) return false;
    value = high << 4 | low;
    return true;
  }

  std::vector<std::uint8_t> work_;
  std::size_t end_ = 0;
};

}  // namespace

MotLoadResult ParseMotText(std::span<const std::uint8_t> fileBytes) {
  const std::string text = DecodeText(fileBytes);
  Loader loader;
  MotLoadResult result;
  std::size_t start = 0;
  std::size_t lineNumber = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    const MotError error = loader.Record(std::string_view(text).substr(start, end - start));
    if (error != MotError::None) {
      result.error = error;
      result.line = lineNumber;
      return result;
    }
    start = end + 1;
  }
  result.image = loader.TakeImage();
  return result;
}

MotLoadResult LoadMotFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {MotError::CannotOpen, 0, {}};
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t buffer[65536];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  if (n < 0) return {MotError::CannotOpen, 0, {}};
  return ParseMotText(bytes);
}

}  // namespace romburn
