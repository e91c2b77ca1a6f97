#include "sim/SimTransferProgram.h"

#include <string_view>

#include "sim/SRecords.h"

namespace wendrix::sim {

const std::vector<std::uint8_t>& SimTransferProgram() {
  static const std::vector<std::uint8_t> program = [] {
    constexpr std::string_view kSignature =
        "WENDRIX-SIM VIRTUAL BOARD TRANSFER PROGRAM - NOT FOR REAL BOARDS";
    std::vector<std::uint8_t> bytes(kSignature.begin(), kSignature.end());
    // A pattern that uses every byte value, so a wrong or missing echo shows anywhere.
    while (bytes.size() < 0x780) bytes.push_back(static_cast<std::uint8_t>(bytes.size() * 37 + 11));
    return bytes;
  }();
  return program;
}

std::string SimTransferProgramMot() {
  return MakeSRecords(kSimTransferProgramAddress, SimTransferProgram(), 1, 32,
                      "wendrix-sim transfer program, virtual board only");
}

}  // namespace wendrix::sim
