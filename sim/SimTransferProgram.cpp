/*
 * Makes the virtual board's transfer program and a demo firmware, and writes both as S-record
 * files. The bytes are generated by fixed formulas, so every run yields the same files.
 */
#include "sim/SimTransferProgram.h"

#include <fstream>
#include <string_view>

#include "boot/BootContract.h"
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
  return MakeSRecords(boot::kTransferProgramAddress, SimTransferProgram(), 1, 32,
                      "wendrix-sim transfer program, virtual board only");
}

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing first flushes the buffer, so a late write error still shows in fail().
  file.close();
  return !file.fail();
}

}  // namespace

std::optional<RomburnDemoFiles> PrepareRomburnDemo(const std::string& folder) {
  const RomburnDemoFiles files{folder + "/write.mot", folder + "/demo-firmware.mot"};
  std::vector<std::uint8_t> firmware(0x4000);
  for (std::size_t i = 0; i < firmware.size(); ++i) {
    // The shifted part keeps 256-byte blocks from repeating: byte 0 is 0, byte 256 is 2.
    firmware[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 7));
  }
  if (!WriteFile(files.transferProgram, SimTransferProgramMot()) ||
      !WriteFile(files.firmware, MakeSRecords(0, firmware, 2, 32, "wendrix-sim demo firmware"))) {
    return std::nullopt;
  }
  return files;
}

}  // namespace wendrix::sim
