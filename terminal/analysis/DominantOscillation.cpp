/*
 * Finds the frequency and amplitude of the strongest steady swing in a signal. The samples are
 * detrended, windowed and zero-padded into an FFTW buffer, transformed, and searched for the
 * highest bin, which is then refined between bins. FFTW buffers and plan belong to a single call,
 * so the planner mutex is the only state that calls share.
 */
#include "terminal/analysis/DominantOscillation.h"

#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace kolvasko {

namespace {

// FFTW's planner is not thread-safe; the analysis may run on the user-interface thread and on a
// worker at the same time.
std::mutex planner;

// Memory from fftw_alloc_* must go back through fftw_free, not delete.
struct FftwFree {
  void operator()(void* memory) const { fftw_free(memory); }
};

// The signal less its least-squares straight line.
std::vector<double> Detrended(std::span<const double> samples) {
  const double n = static_cast<double>(samples.size());
  const double meanIndex = (n - 1.0) / 2.0;
  double mean = 0.0;
  for (const double value : samples) mean += value;
  mean /= n;
  double covariance = 0.0;
  double variance = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double x = static_cast<double>(i) - meanIndex;
    covariance += x * (samples[i] - mean);
    variance += x * x;
  }
  // The variance is zero for a single sample; the caller's minimum of 8 rules that out.
  const double slope = covariance / variance;
  std::vector<double> detrended(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    detrended[i] = samples[i] - mean - slope * (static_cast<double>(i) - meanIndex);
  }
  return detrended;
}

}  // namespace

std::optional<Oscillation> DominantOscillation(std::span<const double> samples,
                                               double samplesPerSecond) {
  constexpr std::size_t kMinSamples = 8;
  constexpr std::size_t kPadding = 8;
  constexpr double kMinPeriods = 2.0;
  if (samples.size() < kMinSamples) return std::nullopt;
  const std::vector<double> detrended = Detrended(samples);

  // 100 samples ask for 800 points, which rounds up to 1024 and gives 513 bins.
  std::size_t size = 1;
  while (size < kPadding * samples.size()) size *= 2;
  const std::size_t bins = size / 2 + 1;
  std::unique_ptr<double, FftwFree> input(fftw_alloc_real(size));
  std::unique_ptr<fftw_complex, FftwFree> output(fftw_alloc_complex(bins));
  double windowSum = 0.0;
  double energy = 0.0;
  const double n = static_cast<double>(samples.size());
  for (std::size_t i = 0; i < size; ++i) {
    double value = 0.0;
    if (i < samples.size()) {
      const double window =
          0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
      windowSum += window;
      value = detrended[i] * window;
      energy += value * value;
    }
    input.get()[i] = value;
  }
  // Written as a negation so that NaN fails too: one non-finite sample spoils the mean and ends
  // here.
  if (!(energy > 0.0) || !std::isfinite(energy)) return std::nullopt;
  {
    // The lock must also cover fftw_destroy_plan; of the FFTW calls here only fftw_execute is
    // thread-safe.
    const std::lock_guard lock(planner);
    // FFTW_ESTIMATE plans without overwriting the input, which is already filled at this point.
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(size), input.get(), output.get(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
  }

  const auto magnitude = [&output](std::size_t bin) {
    return std::hypot(output.get()[bin][0], output.get()[bin][1]);
  };
  // The peak is searched on the squared magnitudes, which order the bins alike at a fraction of
  // the cost of their roots.
  const auto power = [&output](std::size_t bin) {
    return output.get()[bin][0] * output.get()[bin][0] +
           output.get()[bin][1] * output.get()[bin][1];
  };
  // A bin is samplesPerSecond / size hertz; two periods in the signal are 2 / duration hertz.
  const std::size_t lowest = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::ceil(kMinPeriods * static_cast<double>(size) / n)));
  if (lowest + 1 >= bins) return std::nullopt;
  std::size_t peak = lowest;
  double peakPower = power(peak);
  // Stops one bin short of the end because the refinement reads the bins on both sides of the
  // peak.
  for (std::size_t bin = lowest + 1; bin + 1 < bins; ++bin) {
    const double binPower = power(bin);
    if (binPower > peakPower) {
      peak = bin;
      peakPower = binPower;
    }
  }
  const double left = std::log(magnitude(peak - 1));
  const double centre = std::log(magnitude(peak));
  const double right = std::log(magnitude(peak + 1));
  // Log magnitudes 1.0, 2.0 and 1.5 give a curvature of -1.5, an offset of 0.167 bins and a peak
  // of 2.021. Without a downward curve there is no vertex to move to, so the bin's own centre is
  // used.
  const double curvature = left - 2.0 * centre + right;
  const double offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
  const double peakLog = centre - 0.25 * (left - right) * offset;
  Oscillation oscillation;
  oscillation.hertz =
      (static_cast<double>(peak) + offset) * samplesPerSecond / static_cast<double>(size);
  // A sine of amplitude A peaks at A * windowSum / 2, its other half lying at the negative
  // frequency that the real transform leaves out.
  oscillation.amplitude = 2.0 * std::exp(peakLog) / windowSum;
  return oscillation;
}

}  // namespace kolvasko
