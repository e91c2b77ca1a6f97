#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace romburn {

// Device memory from address 0 up to the end address (the highest address a data record wrote,
// plus one): index = address, 0xFF where no record wrote.
struct FirmwareImage {
  std::vector<std::uint8_t> bytes;
  std::size_t End() const { return bytes.size(); }
};

// The largest image the loader holds: addresses 0x000000 to 0x0FFFFF.
inline constexpr std::size_t kMaxImageSize = 0x100000;

enum class MotError {
  None,
  CannotOpen,     // the file cannot be opened or read
  NotARecord,     // a line that is neither blank nor an S-record (S0 to S3, S5 to S9)
  Malformed,      // a record holds a character that is not a hexadecimal digit
  ShortLine,      // a record's line ends before its count says
  BadCount,       // the count cannot hold the address and checksum, or the line is longer
  BadChecksum,    // the checksum byte does not match the record
  BeyondImage,    // a data record reaches 0x100000 or beyond
  CountMismatch,  // an S5/S6 record counts a number of data records the file does not hold
  NoData,         // no data record put a byte anywhere: there is nothing to write
};

struct MotLoadResult {
  MotError error = MotError::None;
  std::size_t line = 0;  // the 1-based line of the failing record; 0 for the file as a whole
  // CountMismatch: the data records the count record states, and those the file holds.
  std::size_t statedRecords = 0;
  std::size_t dataRecords = 0;
  FirmwareImage image;
  bool Ok() const { return error == MotError::None; }
};

// Loads a Motorola S-record file: S1, S2 and S3 records are data; S0 headers, S5/S6 counts and
// S7/S8/S9 terminations are checked and write nothing; blank lines (blanks and tabs only) are
// passed over. Every other line is damage; so is a file whose S5/S6 count differs from the number
// of its data records (a record lost), while a file without a count record is read as it is.
// Lines end in CR, LF or CR LF, and a record may have blanks and tabs around it; DOS end-of-file
// padding behind the last record (Ctrl-Z, NUL bytes) is passed over. Files in ASCII or UTF-8
// (with or without a byte-order mark) and in UTF-16 of either byte order (with a byte-order mark,
// or told by its zero bytes) are read.
// Later records overwrite earlier ones. A damaged line (see MotError) or a file without a single
// data byte fails the whole load, so such a file is never written, not even in part.
MotLoadResult LoadMotFile(const std::string& path);

// The same for the file's contents.
MotLoadResult ParseMotText(std::span<const std::uint8_t> fileBytes);

}  // namespace romburn
