#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wendrix::sim {

// Motorola S-record text for `data` placed at `address`: an S0 header holding `header`, data
// records of type `dataType` (1, 2 or 3: 16-, 24- or 32-bit addresses) with at most
// `bytesPerRecord` bytes each, and the matching termination record (S9, S8 or S7). Lines end
// in CR LF.
std::string MakeSRecords(std::uint32_t address, std::span<const std::uint8_t> data, int dataType,
                         std::size_t bytesPerRecord, std::string_view header);

}  // namespace wendrix::sim
