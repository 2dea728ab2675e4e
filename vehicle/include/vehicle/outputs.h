// What the car shows of its motion.
//
// Contract:
//   - Every value here is in SI units (m, m/s, m/s^2, rad, rad/s, N, N m); a reader that wants
//     another unit multiplies by the factors below, by name.
//   - Angles are positive left side up (roll) or counter-clockwise seen from above (yaw,
//     steering wheel, sideslip); lateral values positive to the left.
#pragma once

#include <array>

namespace vehicle {

inline constexpr double kMillimetresPerMetre = 1000.0;
inline constexpr double kKmhPerMetrePerSecond = 3.6;

struct Outputs {
  double steeringWheel = 0.0;          // rad
  double lateralAcceleration = 0.0;    // m/s^2, of the whole car's centre of gravity
  double yawRate = 0.0;                // rad/s
  double yawAngle = 0.0;               // rad
  double lateralVelocity = 0.0;        // m/s, of the body's reference point
  double roll = 0.0;                   // rad, of the body
  double rollRate = 0.0;               // rad/s
  std::array<double, 4> wheelLoads{};  // N, vertical (kWheelNames order)
  std::array<double, 4> liftHeights{};  // m, tyre contact point above the road, 0 on it
  double speed = 0.0;                  // m/s, the forward speed
  double sideslip = 0.0;               // rad, atan(lateral / forward velocity), of the body's
                                       // reference point
  double driveForce = 0.0;             // N, what the driver gives to hold the speed; 0 coasting
  double steeringTorque = 0.0;         // N m, in the column at the steering wheel, as a steering
                                       // robot's sensor reads it: the road wheels' kingpin
                                       // moments referred to the wheel, positive
                                       // counter-clockwise (what holds the wheel against them)
  double drift = 0.0;                  // m, lateral distance from the start line
  double distance = 0.0;               // m, along the start line
};

// The largest magnitudes since the last reset, sampled at the integrator's steps and at every
// time the motion is read.
struct Peaks {
  double lateralAcceleration = 0.0;  // m/s^2
  double roll = 0.0;                 // rad
  double yawRate = 0.0;              // rad/s
};

}  // namespace vehicle
