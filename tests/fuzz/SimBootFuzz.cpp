// The virtual board's boot ROM and the transfer program it starts, on arbitrary bytes, pauses and
// changes of the line setting.
#include "tests/fuzz/VirtualBoardScript.h"

WENDRIX_FUZZ_TARGET(sim_boot) {
  wendrix::fuzz::FuzzInput input(data, size);
  wendrix::fuzz::RunBoard(input, true);
  return 0;
}
