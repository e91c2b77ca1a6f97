#include "writer/MotLoader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Files.h"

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

// A character that can stand in no S-record: what every character beyond ASCII becomes.
constexpr char kForeign = '\x80';

// The file as 8-bit text. S-record files are ASCII, saved by editors as UTF-8 (with or without
// a byte-order mark) or as UTF-16 in either byte order: with a byte-order mark, or without one,
// when every second byte is zero. UTF-16 is narrowed, every character beyond ASCII (and a lone
// last byte) becoming one that no record can hold.
std::string DecodeText(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  const auto zeroEverySecond = [&](std::size_t first) {
    if (bytes.size() < 2) return false;
    for (std::size_t i = first; i < bytes.size(); i += 2) {
      if (bytes[i] != 0) return false;
    }
    return true;
  };
  std::size_t skip = 0;
  int highByte = -1;  // UTF-16: the index of the high byte in each pair (0 big-, 1 little-endian)
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    skip = 3;
  } else if (startsWith({0xFF, 0xFE})) {
    skip = 2;
    highByte = 1;
  } else if (startsWith({0xFE, 0xFF})) {
    skip = 2;
    highByte = 0;
  } else if (zeroEverySecond(1)) {
    highByte = 1;
  } else if (zeroEverySecond(0)) {
    highByte = 0;
  }
  const auto text = bytes.subspan(skip);
  if (highByte < 0) return std::string(text.begin(), text.end());

  std::string narrowed;
  narrowed.reserve(text.size() / 2 + 1);
  const std::size_t high = static_cast<std::size_t>(highByte);
  std::size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    const unsigned unit = unsigned{text[i + high]} << 8 | text[i + 1 - high];
    narrowed.push_back(unit < 0x80 ? static_cast<char>(unit) : kForeign);
  }
  if (i < text.size()) narrowed.push_back(kForeign);
  return narrowed;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What may stand behind the last record: line ends, blanks and the end-of-file padding of DOS
// editors and tools (Ctrl-Z, NUL bytes).
bool IsTrailing(char c) { return IsBlank(c) || c == '\r' || c == '\n' || c == '\x1A' || c == '\0'; }

class Loader {
 public:
  Loader() : work_(kMaxImageSize, 0xFF) {}

  // One line without its line end and its surrounding blanks, not empty.
  MotError Record(std::string_view line) {
    const std::size_t addressBytes = line.size() >= 2 && line[0] == 'S' ? AddressBytes(line[1]) : 0;
    if (addressBytes == 0) return MotError::NotARecord;
    const bool data = line[1] >= '1' && line[1] <= '3';
    const bool count = line[1] == '5' || line[1] == '6';
    if (line.size() < 4) return MotError::ShortLine;
    int byteCount = 0;
    if (!Byte(line, 2, byteCount)) return MotError::Malformed;
    const std::size_t k = static_cast<std::size_t>(byteCount);
    if (k < addressBytes + 1) return MotError::BadCount;
    if (line.size() < 4 + 2 * k) return MotError::ShortLine;
    if (line.size() > 4 + 2 * k) return MotError::BadCount;

    unsigned sum = static_cast<unsigned>(byteCount);
    std::size_t address = 0;
    for (std::size_t i = 0; i < addressBytes; ++i) {
      int b = 0;
      if (!Byte(line, 4 + 2 * i, b)) return MotError::Malformed;
      address = address << 8 | static_cast<std::size_t>(b);
      sum += static_cast<unsigned>(b);
    }
    // The bytes between address and checksum: data for S1 to S3, a header text or nothing for
    // the others, which are checked alike but write nothing.
    const std::size_t fieldBytes = k - addressBytes - 1;
    if (data && address + fieldBytes > kMaxImageSize) return MotError::BeyondImage;
    std::size_t at = 4 + 2 * addressBytes;
    std::uint8_t* out = data ? work_.data() + address : nullptr;
    for (std::size_t i = 0; i < fieldBytes; ++i, at += 2) {
      int b = 0;
      if (!Byte(line, at, b)) return MotError::Malformed;
      if (out != nullptr) out[i] = static_cast<std::uint8_t>(b);
      sum += static_cast<unsigned>(b);
    }
    int checksum = 0;
    if (!Byte(line, at, checksum)) return MotError::Malformed;
    if (((~sum) & 0xFF) != static_cast<unsigned>(checksum)) return MotError::BadChecksum;
    if (data && fieldBytes > 0) end_ = std::max(end_, address + fieldBytes);
    if (data) ++dataRecords_;
    if (count) statedRecords_ = address;  // the count stands in the address field
    return MotError::None;
  }

  std::size_t DataRecords() const { return dataRecords_; }
  // The data records the last S5/S6 record states; nothing when the file has none.
  std::optional<std::size_t> StatedRecords() const { return statedRecords_; }

  FirmwareImage TakeImage() {
    work_.resize(end_);
    work_.shrink_to_fit();
    return FirmwareImage{std::move(work_)};
  }

 private:
  // The length of the address field of record type `type` (S0 to S9, S4 being none), 0 for a
  // type that does not exist.
  static std::size_t AddressBytes(char type) {
    switch (type) {
      case '0':
      case '1':
      case '5':
      case '9':
        return 2;
      case '2':
      case '6':
      case '8':
        return 3;
      case '3':
      case '7':
        return 4;
      default:
        return 0;
    }
  }

  static bool Byte(std::string_view line, std::size_t at, int& value) {
    const std::uint8_t high = kHex[static_cast<unsigned char>(line[at])];
    const std::uint8_t low = kHex[static_cast<unsigned char>(line[at + 1])];
    if (high == kNotHex || low == kNotHex) return false;
    value = high << 4 | low;
    return true;
  }

  std::vector<std::uint8_t> work_;
  std::size_t end_ = 0;
  std::size_t dataRecords_ = 0;
  std::optional<std::size_t> statedRecords_;
};

}  // namespace

MotLoadResult ParseMotText(std::span<const std::uint8_t> fileBytes) {
  std::string text = DecodeText(fileBytes);
  while (!text.empty() && IsTrailing(text.back())) text.pop_back();
  Loader loader;
  MotLoadResult result;
  std::size_t start = 0;
  std::size_t lineNumber = 0;
  std::size_t countLine = 0;
  while (start < text.size()) {
    // CR, LF and CR LF each end a line.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++lineNumber;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (const MotError error = loader.Record(line); error != MotError::None) {
      result.error = error;
      result.line = lineNumber;
      return result;
    }
    if (line[1] == '5' || line[1] == '6') countLine = lineNumber;
  }
  // A count that disagrees means a record went missing (or one too many came in): the file
  // would be written with a hole where the lost record's bytes belong.
  if (const auto stated = loader.StatedRecords(); stated && *stated != loader.DataRecords()) {
    result.error = MotError::CountMismatch;
    result.line = countLine;
    result.statedRecords = *stated;
    result.dataRecords = loader.DataRecords();
    return result;
  }
  result.image = loader.TakeImage();
  if (result.image.bytes.empty()) result.error = MotError::NoData;
  return result;
}

MotLoadResult LoadMotFile(const std::string& path) {
  const auto content = wendrix::ReadWholeFile(path, wendrix::ReadLock::None);
  if (!content) {
    MotLoadResult failed;
    failed.error = MotError::CannotOpen;
    return failed;
  }
  return ParseMotText(
      std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size()));
}

}  // namespace romburn
