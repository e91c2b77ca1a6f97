// The virtual board's command interpreter on arbitrary bytes and pauses at the robot's setting.
#include "tests/fuzz/VirtualBoardScript.h"

WENDRIX_FUZZ_TARGET(sim_interpreter) {
  wendrix::fuzz::FuzzInput input(data, size);
  wendrix::fuzz::RunBoard(input, false);
  return 0;
}
