#pragma once

#include <string>
#include <vector>

#include "terminal/liveview/LiveViewShared.h"
#include "terminal/telemetry/SampleHistory.h"

namespace kolvasko {

// What a frozen plot says at one column: the sample the column shows, its time relative to the
// newest sample and the value of each channel that is on.
struct PlotReadOut {
  struct Value {
    int channel;
    std::string text;  // as the log writes it
  };
  int sample = 0;
  std::string time;           // "-1.24 s"; "0.00 s" for the newest
  std::vector<Value> values;  // channel order
};

// The read-out at plot column `x` of a frame drawn with `settings` from `samples`: the trace
// point nearest to the column, the rightmost one for columns beyond it.
PlotReadOut ReadOutAt(int x, const SampleHistory& samples, const GraphSettings& settings);

}  // namespace kolvasko
