#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace romburn {

// Device memory from address 0 up to the end address (the highest address a data record wrote,
// plus one): index = address, 0xFF where no record wrote. Empty when the file has no data record.
struct FirmwareImage {
  std::vector<std::uint8_t> bytes;
  std::size_t End() const { return bytes.size(); }
};

// The largest image the loader holds: addresses 0x000000 to 0x0FFFFF.
inline constexpr std::size_t kMaxImageSize = 0x100000;

enum class MotError {
  None,
  CannotOpen,   // the file cannot be opened or read
  Malformed,    // a data record holds a character that is not a hexadecimal digit
  ShortLine,    // a data record's line ends before its count says
  BadCount,     // the count cannot hold the address and checksum, or the line is longer
  BadChecksum,  // the checksum byte does not match the record
  BeyondImage,  // a data record reaches 0x100000 or beyond
};

struct MotLoadResult {
  MotError error = MotError::None;
  std::size_t line = 0;  // the 1-based line of the failing record
  FirmwareImage image;
  bool Ok() const { return error == MotError::None; }
};

// Loads a Motorola S-record file: S1, S2 and S3 records are data, every other line (S0 header,
// S5 count, S7/S8/S9 termination, blank or foreign lines) is passed over; only the end of the
// file ends the reading. Files in UTF-16LE with a byte-order mark and in plain 8-bit text are
// both read; lines end in LF or CR LF. Later records overwrite earlier ones. A data record that
// is damaged (see MotError) fails the whole load, so a damaged file is never written.
MotLoadResult LoadMotFile(const std::string& path);

// The same for the file's contents.
MotLoadResult ParseMotText(std::span<const std::uint8_t> fileBytes);

}  // namespace romburn
