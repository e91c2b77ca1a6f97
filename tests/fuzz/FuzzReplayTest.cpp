// Every committed input of every fuzz target, run through the target in the ordinary build: the
// seed corpora and every input that once made a target fail (crashes/<target>/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"

namespace wendrix::fuzz {

// The map is a local static because the registrations run during static initialization, in no
// fixed order across source files; the first call builds it, whichever file that comes from.
std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

namespace {

namespace fs = std::filesystem;

// Gives an empty list when the variable is unset, which the test turns into a failure. Subfolders
// are not searched.
std::vector<fs::path> CommittedInputs(const std::string& target) {
  const char* source = std::getenv("WENDRIX_SOURCE_DIR");
  std::vector<fs::path> inputs;
  if (source == nullptr) return inputs;
  for (const char* folder : {"corpus", "crashes"}) {
    const fs::path dir = fs::path(source) / "tests" / "fuzz" / folder / target;
    // Iterating a folder that does not exist would throw, and a target may have no crashes folder.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  return inputs;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryCommittedInputPasses) {
  const auto target = Targets().find(GetParam());
  // Looked up with find, since operator[] would insert a null entry for an unregistered name.
  ASSERT_NE(target, Targets().end());
  const std::vector<fs::path> inputs = CommittedInputs(GetParam());
  ASSERT_FALSE(inputs.empty()) << "no seed corpus for " << GetParam();
  for (const fs::path& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // A failed property aborts the whole process, so later inputs and targets do not run.
    target->second(bytes.data(), bytes.size());
  }
}

// Each name serves as map key, folder name and test suffix, so it must match the
// WENDRIX_FUZZ_TARGET argument exactly; a target not listed here is not replayed.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("mot_loader", "mot_differential", "telemetry_reply",
                                           "parameter_text", "gain_set", "command_exchange",
                                           "write_protocol", "sim_interpreter", "sim_boot"),
                         [](const ::testing::TestParamInfo<std::string>& target) {
                           return target.param;
                         });

}  // namespace
}  // namespace wendrix::fuzz
