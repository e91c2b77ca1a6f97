#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// One fuzz target: a function of the input bytes that returns when the code under test has
// handled them and aborts when a property does not hold. The fuzz build (WENDRIX_FUZZ_ENGINE)
// makes it the program's libFuzzer entry; the ordinary build registers it by name, so the replay
// test can run every committed input through it.
namespace wendrix::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

// The targets linked into the replay program, by name.
std::map<std::string, Entry>& Targets();

struct Registration {
  Registration(const char* name, Entry entry) { Targets()[name] = entry; }
};

// A property that failed: says which and stops, as the sanitizers do, so the fuzzer keeps the
// input and the replay test fails on it.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace wendrix::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : ::wendrix::fuzz::Fail(#condition, __FILE__, __LINE__))

#ifdef WENDRIX_FUZZ_ENGINE
#define WENDRIX_FUZZ_TARGET(name)                                                     \
  static int FuzzOne(const std::uint8_t* data, std::size_t size);                     \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return FuzzOne(data, size);                                                       \
  }                                                                                   \
  static int FuzzOne(const std::uint8_t* data, std::size_t size)
#else
#define WENDRIX_FUZZ_TARGET(name)                                                \
  static int FuzzOne(const std::uint8_t* data, std::size_t size);                \
  static const ::wendrix::fuzz::Registration name##Registration(#name, FuzzOne); \
  static int FuzzOne(const std::uint8_t* data, std::size_t size)
#endif
