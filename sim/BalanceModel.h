#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace wendrix::sim {

// The five balance gains of the robot's parameter block.
struct BalanceGains {
  double positionGain = 0;      // Gain_EN_P: wheel position
  double speedGain = 0;         // Gain_EN_D: wheel speed
  double angleGain = 0;         // Gain_GY_I: body angle
  double rateGain = 0;          // Gain_GY_P: body angular velocity
  double accelerationGain = 0;  // Gain_GY_D: body angular acceleration

  bool operator==(const BalanceGains&) const = default;
};

// The gains as the firmware reads them: big-endian 16-bit values ÷ 1000 at offsets 0, 2, 4, 6, 8.
BalanceGains DecodeBalanceGains(const std::array<std::uint8_t, 32>& block);

// The nine telemetry channels in the terminal's channel order, in the units the firmware reports
// (chosen so a wobbling robot fills a good part of the plot at its default scale):
//   0 body angle, 0.1° (positive: leaning forward; ±800 when lying on the floor)
//   1 body angular velocity, 0.1°/s
//   2 body angular acceleration, °/s²
//   3, 4 left and right wheel position, ° of wheel rotation since the robot was switched on
//   5, 6 left and right wheel speed, °/s
//   7, 8 left and right motor output, 0.1 % of full drive (the law's value before the drive is
//        limited to ±1000)
using TelemetryValues = std::array<float, 9>;

// The robot as a wheeled inverted pendulum: a body pivoting on the axle of two motor-driven
// wheels, balanced by the firmware's state-feedback law. The law runs every millisecond on noisy
// sensor readings while a random push acts on the body, so a well-tuned robot balances with a
// small wobble. A robot that tips beyond 80° lies on the floor until it is stood up again.
class BalanceModel {
 public:
  static constexpr int kStepsPerSecond = 1000;
  static constexpr double kFloorAngleDegrees = 80.0;

  explicit BalanceModel(std::uint64_t seed);
  ~BalanceModel();
  BalanceModel(const BalanceModel&) = delete;
  BalanceModel& operator=(const BalanceModel&) = delete;

  // One control period (1 ms): read the sensors, apply the law with `gains`, move the robot.
  void Step(const BalanceGains& gains);
  // What the firmware reports, as computed in the last step.
  const TelemetryValues& Telemetry() const;
  bool Fallen() const;
  // The body's true tilt from upright (rad, positive forward), free of the sensors' noise: what
  // tests measure the model's own motion by.
  double Tilt() const;
  // Sets the robot upright and still again, as its owner does after it fell; the wheel positions
  // count from zero again.
  void StandUp();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wendrix::sim
