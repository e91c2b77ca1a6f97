/*
 * Finds the sample nearest to a plot column and formats its time and the values of the channels
 * that are on.
 */
#include "terminal/liveview/PlotReadOut.h"

#include <algorithm>

#include "terminal/telemetry/TelemetryChannel.h"
#include "terminal/text/NumberText.h"

namespace kolvasko {

namespace {

// "-1.24 s": the time of a sample `index` frames before the newest, in hundredths of a second.
std::string SampleTime(int index) {
  // Whole hundredths avoid floating-point rounding; a remainder below ten gets a leading zero, so
  // 105 becomes "1.05".
  const int hundredths = index * static_cast<int>(kTickPeriodMs) / 10;
  const std::string digits = std::to_string(hundredths % 100);
  return std::string(index > 0 ? "-" : "") + std::to_string(hundredths / 100) + "." +
         (digits.size() < 2 ? "0" : "") + digits + " s";
}

}  // namespace

PlotReadOut ReadOutAt(int x, const SampleHistory& samples, const GraphSettings& settings) {
  const int step = HorizontalStep(kHorizontalItems[static_cast<std::size_t>(
      std::clamp(settings.horizontalSelection, 0, static_cast<int>(kHorizontalItems.size()) - 1))]);
  const int points = kPlotWidth / step;
  PlotReadOut readOut;
  // Half a step is added to round to the nearest point: at step 5, column 7 gives sample 1 and
  // column 8 gives 2. The last of the 120 points is 119.
  readOut.sample = std::clamp((std::max(x, 0) + step / 2) / step, 0, points - 1);
  readOut.time = SampleTime(readOut.sample);
  for (int channel = 0; channel < kChannelCount; ++channel) {
    if (!settings.channelOn[static_cast<std::size_t>(channel)]) continue;
    readOut.values.push_back({channel, FormatFixed(samples.Sample(channel, readOut.sample), 6)});
  }
  return readOut;
}

}  // namespace kolvasko
