#include "sim/TelemetrySource.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "sim/BalanceModel.h"

namespace wendrix::sim {
namespace {

// The model starts with the board: by the first request it has been balancing for a while.
constexpr std::int64_t kWarmUpMs = 3000;
// After a long quiet spell the model moves on by at most this much, so a request is answered at
// once; the robot does not notice the missing time.
constexpr std::int64_t kMaxCatchUpMs = 2000;
constexpr std::uint64_t kNoiseSeed = 0x57656E647269ull;

// Kept apart from the terminal's channel table on purpose: an independent oracle for its tests.
// Channels of the one-letter requests, in the order of the reply's values.
struct UsbGroup {
  char tag;
  std::array<std::size_t, 3> channels;
  std::size_t count;
};
constexpr std::array<UsbGroup, 4> kUsbGroups = {{
    {'g', {2, 1, 0}, 3},  // angular acceleration, angular velocity, angle
    {'l', {3, 5, 0}, 2},  // left wheel position, left wheel speed
    {'m', {4, 6, 0}, 2},  // right wheel position, right wheel speed
    {'o', {7, 8, 0}, 2},  // left output, right output
}};

// The channel of each infrared request "<letter><digit>".
struct InfraredRequest {
  char letter;
  char digit;
  std::size_t channel;
};
constexpr std::array<InfraredRequest, 9> kInfraredRequests = {{
    {'g', '0', 0},
    {'g', '1', 1},
    {'g', '2', 2},
    {'l', '0', 3},
    {'l', '1', 5},
    {'m', '0', 4},
    {'m', '1', 6},
    {'o', '0', 7},
    {'o', '1', 8},
}};

// ":" and the value as a big-endian IEEE 754 single.
void AppendValue(float value, std::vector<std::uint8_t>& answer) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  answer.push_back(':');
  for (int shift = 24; shift >= 0; shift -= 8) {
    answer.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
}

}  // namespace

struct TelemetrySource::Model {
  explicit Model(const BoardMemory& m) : memory(m), robot(kNoiseSeed) {}

  // Moves the robot on to `nowMs` under the gains the parameter block holds now.
  void AdvanceTo(std::int64_t nowMs) {
    const BalanceGains current = DecodeBalanceGains(memory.parameters);
    if (!started) {
      started = true;
      gains = current;
      lastMs = nowMs;
      Run(kWarmUpMs);
    }
    if (current != gains) {
      gains = current;
      // New gains were written: the owner stands a fallen robot up to try them.
      if (robot.Fallen()) robot.StandUp();
    }
    if (nowMs > lastMs) {
      Run(std::min(nowMs - lastMs, kMaxCatchUpMs));
      lastMs = nowMs;
    }
  }

  void Run(std::int64_t steps) {
    for (std::int64_t i = 0; i < steps; ++i) robot.Step(gains);
  }

  const BoardMemory& memory;
  BalanceModel robot;
  BalanceGains gains;
  bool started = false;
  std::int64_t lastMs = 0;
};

// A logged run played back at the rate it was logged. The row moves on with the time, but only
// when a request comes that the current row has already answered: the requests of one poll
// (one per group, or the one channel asked over infrared) all get the same row, so the terminal
// logs the rows as they were, never one made of two.
struct TelemetrySource::Playback {
  static constexpr std::int64_t kRowMs = 20;

  explicit Playback(Replay r) : rows(std::move(r)) {}

  const std::array<float, 9>& ValuesFor(std::span<const std::uint8_t> request, std::int64_t nowMs) {
    const std::string tag(request.begin(), request.end());
    if (!started) {
      started = true;
      // The first request lies half a row in, so the requests of a poll fall within one row.
      startMs = nowMs - kRowMs / 2;
    }
    const bool answered = std::find(asked.begin(), asked.end(), tag) != asked.end();
    const auto due = static_cast<std::size_t>((nowMs - startMs) / kRowMs);
    if (answered && due > row) {
      row = std::min(due, rows.size() - 1);
      asked.clear();
    }
    asked.push_back(tag);
    return rows[row];
  }

  Replay rows;
  bool started = false;
  std::int64_t startMs = 0;
  std::size_t row = 0;
  std::vector<std::string> asked;  // the requests the current row has answered
};

TelemetrySource::TelemetrySource(const BoardMemory& memory, Replay replay)
    : model_(std::make_unique<Model>(memory)),
      playback_(replay.empty() ? nullptr : std::make_unique<Playback>(std::move(replay))) {}
TelemetrySource::~TelemetrySource() = default;

const std::array<float, 9>& TelemetrySource::ValuesFor(std::span<const std::uint8_t> tag,
                                                       std::int64_t nowMs) {
  if (playback_) return playback_->ValuesFor(tag, nowMs);
  model_->AdvanceTo(nowMs);
  return model_->robot.Telemetry();
}

bool TelemetrySource::Answer(std::span<const std::uint8_t> request, std::int64_t nowMs,
                             std::vector<std::uint8_t>& answer) {
  if (request.size() == 1) {
    const auto group = std::find_if(kUsbGroups.begin(), kUsbGroups.end(),
                                    [&](const UsbGroup& g) { return g.tag == request[0]; });
    if (group == kUsbGroups.end()) return false;
    const TelemetryValues& values = ValuesFor(request, nowMs);
    answer.push_back(static_cast<std::uint8_t>(group->tag));
    for (std::size_t i = 0; i < group->count; ++i) AppendValue(values[group->channels[i]], answer);
    return true;
  }
  if (request.size() == 2) {
    const auto it = std::find_if(
        kInfraredRequests.begin(), kInfraredRequests.end(),
        [&](const InfraredRequest& r) { return r.letter == request[0] && r.digit == request[1]; });
    if (it == kInfraredRequests.end()) return false;
    const TelemetryValues& values = ValuesFor(request, nowMs);
    answer.push_back(request[0]);
    answer.push_back(request[1]);
    AppendValue(values[it->channel], answer);
    return true;
  }
  return false;
}

}  // namespace wendrix::sim
