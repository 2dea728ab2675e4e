// The car's state: what its equations integrate.
//
// Contract:
//   - A State holds kStateSize values in SI units; kStates names each one and gives its unit,
//     in StateIndex order, for the messages that name a state.
//   - Heaves and extensions are from the static position, angles positive left side up (roll) or
//     counter-clockwise seen from above (yaw, steering wheel).
//   - The tyres' lagging slips and the steering wheel's motion are states of the nonlinear car
//     only (the slips lag the wheels' own; the wheel moves by itself only with the hands
//     off); the linear car uses the first five.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vehicle {

enum StateIndex {
  kV,          // lateral velocity of the body's reference point (on the roll axis under the
               // centre of gravity)
  kR,          // yaw rate
  kYaw,        // yaw angle
  kU,          // forward speed
  kY,          // lateral position, from where the motion started (used on the tilt table)
  kZs,         // body heave
  kRoll,       // body roll
  kPitch,      // body pitch, nose up
  kSf,         // front suspension extension: the axle's travel down from the body, along the
               // body's vertical, at the roll centre
  kRollF,      // front axle roll
  kSr,         // rear suspension extension
  kRollR,      // rear axle roll
  kZsRate,     // their rates, in the same order
  kRollRate,
  kPitchRate,
  kSfRate,
  kRollFRate,
  kSrRate,
  kRollRRate,
  kFl,         // the slip angles of the front-left, front-right, rear-left and rear-right
  kFr,         // tyres, lagging the wheels' own over the relaxation length
  kRl,
  kRr,
  kWheel,      // the steering wheel's angle and rate
  kWheelRate,
  kGroundX,    // the car's position on the ground: x along and y to the left of the heading
  kGroundY,    // the motion started with
};
inline constexpr std::size_t kStateSize = kGroundY + 1;
using State = std::array<double, kStateSize>;

struct StateName {
  std::string_view name;
  std::string_view unit;
};
inline constexpr std::array<StateName, kStateSize> kStates = {{
    {"lateral velocity", "m/s"},
    {"yaw rate", "rad/s"},
    {"yaw angle", "rad"},
    {"forward speed", "m/s"},
    {"lateral position", "m"},
    {"body heave", "m"},
    {"roll angle", "rad"},
    {"pitch angle", "rad"},
    {"front suspension extension", "m"},
    {"front axle roll", "rad"},
    {"rear suspension extension", "m"},
    {"rear axle roll", "rad"},
    {"body heave rate", "m/s"},
    {"roll rate", "rad/s"},
    {"pitch rate", "rad/s"},
    {"front suspension extension rate", "m/s"},
    {"front axle roll rate", "rad/s"},
    {"rear suspension extension rate", "m/s"},
    {"rear axle roll rate", "rad/s"},
    {"front-left tyre slip", "rad"},
    {"front-right tyre slip", "rad"},
    {"rear-left tyre slip", "rad"},
    {"rear-right tyre slip", "rad"},
    {"steering-wheel angle", "rad"},
    {"steering-wheel rate", "rad/s"},
    {"ground x position", "m"},
    {"ground y position", "m"},
}};

// The wheels, in the order of every per-wheel array of the car.
inline constexpr std::array<std::string_view, 4> kWheelNames = {"front-left", "front-right",
                                                                "rear-left", "rear-right"};

}  // namespace vehicle
