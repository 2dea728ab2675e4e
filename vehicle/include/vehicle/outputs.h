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

// The car's energy, J, and the power fed into it, W (the nonlinear car on the road): what its
// motion holds, taken from the static position, and what the tyres' forces and the driver put
// in. With every damper and the air drag and rolling resistance off, the held energy changes
// only by the work of the tyres and the driver.
struct Energy {
  double kinetic = 0.0;  // of the forward, yaw and roll-plane motion
  double gravity = 0.0;  // the masses' height
  double springs = 0.0;  // ride and roll springs
  double stops = 0.0;
  double tyres = 0.0;        // the tyres' vertical compliance
  double tyrePower = 0.0;    // W, the tyres' lateral forces on the car
  double driverPower = 0.0;  // W, the drive force the driver gives
  double resistancePower = 0.0;  // W, of the rolling resistance and air drag (not positive)
  double held() const { return kinetic + gravity + springs + stops + tyres; }
};

}  // namespace vehicle
