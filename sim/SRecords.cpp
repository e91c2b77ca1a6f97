/*
 * Turns a block of bytes into S-record text. MakeSRecords cuts the data into records and picks
 * their types, and AppendRecord encodes each one, header and termination included. Empty data
 * gives just those two.
 */
#include "sim/SRecords.h"

#include <algorithm>
#include <vector>

namespace wendrix::sim {
namespace {

void AppendRecord(std::string& out, char type, std::uint32_t address, int addressBytes,
                  std::span<const std::uint8_t> data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<std::uint8_t> fields;
  // The count covers address, data and checksum and must fit one byte, so a record with a 2-byte
  // address holds at most 252 data bytes.
  fields.push_back(static_cast<std::uint8_t>(addressBytes + static_cast<int>(data.size()) + 1));
  for (int i = addressBytes - 1; i >= 0; --i) {
    fields.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
  }
  fields.insert(fields.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const std::uint8_t b : fields) sum += b;
  // The checksum is the low byte of the inverted sum: 03 00 00 adds up to 3, giving FC and the
  // line S9030000FC.
  fields.push_back(static_cast<std::uint8_t>(~sum));
  out += 'S';
  out += type;
  for (const std::uint8_t b : fields) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  out += "\r\n";
}

}  // namespace

std::string MakeSRecords(std::uint32_t address, std::span<const std::uint8_t> data, int dataType,
                         std::size_t bytesPerRecord, std::string_view header) {
  const int addressBytes = dataType + 1;
  std::string out;
  AppendRecord(out, '0', 0, 2,
               std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
  // bytesPerRecord must be above 0, or the loop would not advance.
  for (std::size_t at = 0; at < data.size(); at += bytesPerRecord) {
    const std::size_t n = std::min(bytesPerRecord, data.size() - at);
    AppendRecord(out, static_cast<char>('0' + dataType), address + static_cast<std::uint32_t>(at),
                 addressBytes, data.subspan(at, n));
  }
  AppendRecord(out, static_cast<char>('0' + 10 - dataType), 0, addressBytes, {});
  return out;
}

}  // namespace wendrix::sim
