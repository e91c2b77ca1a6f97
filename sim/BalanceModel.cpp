#include "sim/BalanceModel.h"

#include <algorithm>
#include <cmath>

namespace wendrix::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kStep = 1.0 / BalanceModel::kStepsPerSecond;
constexpr int kSubsteps = 4;  // the mechanics move in quarter-millisecond steps
constexpr double kSubstep = kStep / kSubsteps;

// The robot's mechanics (SI units).
constexpr double kGravity = 9.81;
constexpr double kBodyMass = 0.35;
constexpr double kBodyCentre = 0.07;  // axle to the body's centre of mass
constexpr double kBodyInertia = kBodyMass * kBodyCentre * kBodyCentre / 3.0;  // about the centre
constexpr double kWheelMass = 0.02;
constexpr double kWheelRadius = 0.025;
constexpr double kWheelInertia = kWheelMass * kWheelRadius * kWheelRadius / 2.0;
constexpr double kTurnInertia = 0.0002;  // the body turning about its upright axis, per wheel
constexpr double kRollingFriction = 0.0005;
// Geared DC motors: torque at full drive and standstill, and wheel speed where it drops to zero.
constexpr double kStallTorque = 0.2;
constexpr double kNoLoadSpeed = 25.0;
// The right motor is a little weaker, so the two wheels never move quite alike.
constexpr double kMotorStrength[2] = {1.0, 0.97};
// Lying on the floor, the wheels drag the body along.
constexpr double kFloorDrag = 0.01;

// The firmware's state-feedback law: output (% of full drive) = Σ gain × reading × scale, with
// the readings in degrees: body angle, its rate and acceleration, and the wheels' mean rotation
// and its rate. With these motors and scales the body's rate gain is the one that shows tuning:
// at the default it balances with a small wobble, at a fifth of it the body rocks to and fro by
// some 20° without falling, and below about a tenth it falls.
constexpr double kAngleScale = 1.0;           // per °
constexpr double kRateScale = 0.2;            // per °/s
constexpr double kAccelerationScale = 0.001;  // per °/s²
constexpr double kPositionScale = 0.01;       // per wheel °
constexpr double kSpeedScale = 0.5;           // per wheel °/s
constexpr double kSteerPosition = 0.5;        // per wheel ° of difference
constexpr double kSteerSpeed = 0.05;          // per wheel °/s of difference
// The angular acceleration is the gyro's change per period, smoothed over about 10 ms.
constexpr double kAccelerationSmoothing = 0.1;

// Noise: the random push on the body (N·m, slowly varying) and the sensors' jitter.
constexpr double kPushKick = 0.00024;   // random change per step
constexpr double kPushDecay = 0.002;    // per step: the push lasts about half a second
constexpr double kGyroNoise = 0.1;      // °/s
constexpr double kAngleNoise = 0.02;    // °
constexpr double kEncoderNoise = 0.05;  // wheel °

// A small fast generator with a fixed sequence per seed (splitmix64), so every run of the board
// wobbles the same way.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}
  // Roughly normal with standard deviation 1 (sum of four uniform numbers).
  double Normal() {
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += Uniform();
    return (sum - 2.0) * std::sqrt(3.0);
  }

 private:
  double Uniform() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
  }
  std::uint64_t state_;
};

double Gain(const std::array<std::uint8_t, 32>& block, std::size_t offset) {
  return (block[offset] * 256 + block[offset + 1]) / 1000.0;
}

}  // namespace

BalanceGains DecodeBalanceGains(const std::array<std::uint8_t, 32>& block) {
  return {Gain(block, 0), Gain(block, 2), Gain(block, 4), Gain(block, 6), Gain(block, 8)};
}

struct BalanceModel::State {
  explicit State(std::uint64_t seed) : noise(seed) {}

  Noise noise;
  // Body tilt from upright (rad, positive forward) and its rate.
  double tilt = 0;
  double tiltRate = 0;
  // Each wheel's rotation relative to the floor (rad) and its rate; index 0 left, 1 right.
  std::array<double, 2> wheel{};
  std::array<double, 2> wheelRate{};
  double push = 0;
  bool fallen = false;
  // The firmware's memory of the last gyro reading and its smoothed change.
  double lastRateReading = 0;
  double acceleration = 0;
  TelemetryValues telemetry{};

  // Moves the mechanics one substep with the motors driven at `drive` (−1 … 1).
  void Move(const std::array<double, 2>& drive) {
    std::array<double, 2> torque{};
    for (std::size_t i = 0; i < 2; ++i) {
      torque[i] =
          kStallTorque * kMotorStrength[i] * (drive[i] - (wheelRate[i] - tiltRate) / kNoLoadSpeed);
    }
    const double total = torque[0] + torque[1];
    if (fallen) {
      // The body rests on the floor; the wheels push it along against its drag.
      const double inertia = ((2 * kWheelMass + kBodyMass) * kWheelRadius * kWheelRadius) / 2;
      for (std::size_t i = 0; i < 2; ++i) {
        wheelRate[i] += (torque[i] - kFloorDrag * wheelRate[i]) / inertia * kSubstep;
        wheel[i] += wheelRate[i] * kSubstep;
      }
      return;
    }
    // Wheeled inverted pendulum: mean wheel rotation and tilt are coupled through the body's
    // weight on the axle; the difference of the wheels turns the robot.
    const double meanRate = (wheelRate[0] + wheelRate[1]) / 2;
    const double a11 =
        (2 * kWheelMass + kBodyMass) * kWheelRadius * kWheelRadius + 2 * kWheelInertia;
    const double a12 = kBodyMass * kBodyCentre * kWheelRadius * std::cos(tilt);
    const double a22 = kBodyMass * kBodyCentre * kBodyCentre + kBodyInertia;
    const double f1 =
        kBodyMass * kBodyCentre * kWheelRadius * tiltRate * tiltRate * std::sin(tilt) + total -
        kRollingFriction * meanRate;
    const double f2 = kBodyMass * kGravity * kBodyCentre * std::sin(tilt) - total + push;
    const double det = a11 * a22 - a12 * a12;
    const double meanAcceleration = (f1 * a22 - a12 * f2) / det;
    const double tiltAcceleration = (a11 * f2 - a12 * f1) / det;
    const double turnAcceleration =
        ((torque[1] - torque[0]) / 2 - kRollingFriction * (wheelRate[1] - wheelRate[0]) / 2) /
        (a11 / 2 + kTurnInertia);

    tiltRate += tiltAcceleration * kSubstep;
    tilt += tiltRate * kSubstep;
    wheelRate[0] += (meanAcceleration - turnAcceleration) * kSubstep;
    wheelRate[1] += (meanAcceleration + turnAcceleration) * kSubstep;
    for (std::size_t i = 0; i < 2; ++i) wheel[i] += wheelRate[i] * kSubstep;

    const double floorTilt = kFloorAngleDegrees / kDegreesPerRadian;
    if (std::abs(tilt) >= floorTilt) {
      tilt = std::copysign(floorTilt, tilt);
      tiltRate = 0;
      fallen = true;
    }
  }
};

BalanceModel::BalanceModel(std::uint64_t seed) : state_(std::make_unique<State>(seed)) {}
BalanceModel::~BalanceModel() = default;

void BalanceModel::Step(const BalanceGains& gains) {
  State& s = *state_;
  // Sensor readings as the firmware sees them.
  const double rate = s.tiltRate * kDegreesPerRadian + kGyroNoise * s.noise.Normal();
  const double angle = s.tilt * kDegreesPerRadian + kAngleNoise * s.noise.Normal();
  s.acceleration += ((rate - s.lastRateReading) / kStep - s.acceleration) * kAccelerationSmoothing;
  s.lastRateReading = rate;
  std::array<double, 2> position{};
  std::array<double, 2> speed{};
  for (std::size_t i = 0; i < 2; ++i) {
    position[i] = s.wheel[i] * kDegreesPerRadian + kEncoderNoise * s.noise.Normal();
    speed[i] = s.wheelRate[i] * kDegreesPerRadian;
  }
  // The balance law acts on both wheels alike, on their mean position and speed; a fixed
  // steering term keeps the wheels together, so the robot does not turn away.
  const double balance = gains.angleGain * kAngleScale * angle +
                         gains.rateGain * kRateScale * rate +
                         gains.accelerationGain * kAccelerationScale * s.acceleration +
                         gains.positionGain * kPositionScale * (position[0] + position[1]) / 2 +
                         gains.speedGain * kSpeedScale * (speed[0] + speed[1]) / 2;
  const double steer =
      kSteerPosition * (position[1] - position[0]) / 2 + kSteerSpeed * (speed[1] - speed[0]) / 2;
  const std::array<double, 2> output = {balance + steer, balance - steer};
  std::array<double, 2> drive{};
  for (std::size_t i = 0; i < 2; ++i) drive[i] = std::clamp(output[i] / 100.0, -1.0, 1.0);

  s.push += -s.push * kPushDecay + kPushKick * s.noise.Normal();
  for (int i = 0; i < kSubsteps; ++i) s.Move(drive);

  s.telemetry = {static_cast<float>(angle * 10),     static_cast<float>(rate * 10),
                 static_cast<float>(s.acceleration), static_cast<float>(position[0]),
                 static_cast<float>(position[1]),    static_cast<float>(speed[0]),
                 static_cast<float>(speed[1]),       static_cast<float>(output[0] * 10),
                 static_cast<float>(output[1] * 10)};
}

const TelemetryValues& BalanceModel::Telemetry() const { return state_->telemetry; }

bool BalanceModel::Fallen() const { return state_->fallen; }

double BalanceModel::Tilt() const { return state_->tilt; }

void BalanceModel::StandUp() {
  State& s = *state_;
  s.tilt = 0;
  s.tiltRate = 0;
  // The firmware starts counting the wheels afresh, so it holds the robot where it stands.
  s.wheel = {};
  s.wheelRate = {};
  s.push = 0;
  s.fallen = false;
}

}  // namespace wendrix::sim
