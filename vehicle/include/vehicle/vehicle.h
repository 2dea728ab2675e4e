// The built-in car, driven by a steering-wheel input. Two models:
//
//   nonlinear (the default): a roll-plane model of a car on four tyres. The body (sprung mass)
//     moves laterally, heaves and rolls; each axle (unsprung mass at wheel-centre height) heaves
//     and rolls on its two tyres. The body rests on each axle through a ride spring and damper
//     and a roll spring and damper acting about the axle's roll centre, where the lateral force
//     passes between axle and body; each wheel's suspension travel ends at a bump and a rebound
//     stop. Each tyre pushes on the road only: its vertical force comes from its deflection and
//     is zero once the wheel has risen off the road, whose height above the road (the lift) is
//     then part of the motion. The lateral tyre forces come from a Magic Formula tyre on the
//     actual vertical load and follow their steady value over a relaxation length. Yaw and the
//     forward speed are states: a driver holds the speed (the drive force it takes is an
//     output) or the car coasts. With both wheels of one side up the whole car tips about its
//     outer wheels, and once its centre of gravity has passed over their contact line gravity no
//     longer brings it back: it has rolled over, and the motion ends there. docs/zelto-host.md
//     gives the equations.
//   linear: the single-track (bicycle) model with linear tyres, no roll and a constant speed.
//
// It answers the host functions a deck hands to it:
//   "AZ"    the steering-wheel angle, radians, positive counter-clockwise seen by the driver
//           (a left turn);
//   "TACC"  (0, lateral acceleration, 0) in mm/s^2 of the car's centre of gravity, resolved in
//           the rolled body's axes (y to the left, so a left turn gives a positive second
//           component; the third component is the share of it along the rolled vertical);
//   "RDISP" (yaw, roll, 0) in radians, body-fixed 3-1-3 angles. Positive roll lifts the left
//           side, as a left turn does.
// The outputs are in the model's units (mm, mm/s^2, radians, km/h).
#pragma once

#include <array>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parameters.h"
#include "steering.h"

namespace vehicle {

// ---- Motion ------------------------------------------------------------------------------

// The state: lateral velocity of the body's reference point (on the roll axis under the centre
// of gravity, m/s), yaw rate (rad/s), yaw angle (rad), forward speed (m/s), lateral position
// (m, from where the motion started; used on the tilt table), then the roll-plane positions:
// body heave (m), body roll (rad), front axle heave (m), front axle roll (rad), rear axle heave,
// rear axle roll, their rates in the same order, and the lateral forces of the front-left,
// front-right, rear-left and rear-right tyres (N). Heaves are from the static position. Then the
// steering wheel's angle (rad) and rate (rad/s), which move by themselves only while the hands
// are off, and the car's position on the ground (m, x along and y to the left of the heading
// the motion started with).
inline constexpr std::size_t kStateSize = 25;
using State = std::array<double, kStateSize>;
enum StateIndex {
  kV,
  kR,
  kYaw,
  kU,
  kY,
  kZs,
  kRoll,
  kZf,
  kRollF,
  kZr,
  kRollR,
  kZsRate,
  kRollRate,
  kZfRate,
  kRollFRate,
  kZrRate,
  kRollRRate,
  kFl,
  kFr,
  kRl,
  kRr,
  kWheel,
  kWheelRate,
  kGroundX,
  kGroundY
};
inline constexpr std::size_t kPositions = kZs;        // first roll-plane position
inline constexpr std::size_t kRates = kZsRate;        // first roll-plane rate
inline constexpr std::size_t kRollPlane = 6;          // roll-plane coordinates
inline constexpr std::array<std::string_view, 4> kWheelNames = {"front-left", "front-right",
                                                                "rear-left", "rear-right"};

// The integrator (Boost.Odeint's dense-output steppers), kept out of this header so that its
// users do not compile it; a copy is a copy of its state.
struct Integrator;
class IntegratorHolder {
 public:
  IntegratorHolder();
  ~IntegratorHolder();
  IntegratorHolder(const IntegratorHolder& other);
  IntegratorHolder& operator=(const IntegratorHolder& other);
  Integrator& operator*() const { return *integrator_; }

 private:
  std::unique_ptr<Integrator> integrator_;
};

// The height a wheel must rise off the road for a tip-up (2 inches), mm.
inline constexpr double kTipUpLift = 50.8;
// The sideslip beyond which the car has spun out, rad (20 degrees): past it no tyre data hold
// and no driver brings the car back onto its path.
inline constexpr double kSpinSideslip = 0.3490658503988659;

struct Lift {
  int wheel = 0;  // index into kWheelNames
  double time = 0.0;
};

enum class Side { left, right };
struct TwoWheelLift {
  Side side = Side::left;
  double time = 0.0;  // the first time both wheels of that side were kTipUpLift or more up
};

// A stretch of the steering-wheel angle while the hands are off: its first and last samples
// (s, rad) and the least and largest angle in between (rad). A sample within
// kHandsOffResolution of every angle of the last span lengthens it, so a wheel at rest adds
// nothing; any other starts a span of its own. A trace with kHandsOffSpans spans merges
// neighbouring ones in pairs first, so that a hands-off run of any length keeps a bounded trace.
struct HandsOffSpan {
  double firstTime, firstAngle, lastTime, lastAngle, low, high;
};
inline constexpr std::size_t kHandsOffSpans = 2048;
inline constexpr double kHandsOffResolution = 0.01 * std::numbers::pi / 180.0;  // rad, 0.01 deg
void recordHandsOff(std::vector<HandsOffSpan>& trace, double time, double angle);

// What happened since clearEvents(): times are the car's own.
struct Events {
  std::array<double, 4> maxLift{};  // mm, the largest lift of each wheel
  std::optional<Lift> lift;         // the first wheel whose vertical load reached zero
  std::optional<TwoWheelLift> twoWheelLift;
  std::optional<double> rolledOver;  // when the centre of gravity passed the outer contact line
  std::optional<double> spunOut;     // when the sideslip first passed kSpinSideslip
  double peakSideslip = 0.0;         // rad, the largest magnitude
  // Lateral drift from the start line (m, positive to the left) where the car had gone 100 m
  // along it.
  std::optional<double> driftAt100m;
  // The steering-wheel angle while the hands are off, for the time it took to settle.
  std::vector<HandsOffSpan> handsOff;
};

// Where a simulation started: the car's ground position (m) and heading (rad); the start line
// runs through it along the heading.
struct StartLine {
  double x = 0.0, y = 0.0, heading = 0.0;
};

// The largest magnitudes since the last reset, sampled at the integrator's steps and at every
// time the motion is read.
struct Peaks {
  double lateralAcceleration = 0.0;  // m/s^2
  double roll = 0.0;                 // rad
  double yawRate = 0.0;              // rad/s
};

// The integrator's largest step, s: a simulation of the car over T seconds takes at least
// T / kLargestStep steps, however calm its motion.
inline constexpr double kLargestStep = 0.02;

struct Vehicle {
  Parameters parameters;
  Steer steer;
  double steerStart = 0.0;  // time at which the steering profile started
  double steerFrom = 0.0;   // steering-wheel angle, degrees, at that time
  double time = 0.0;
  State state{};  // the forward speed in it is set from `speed` at the first advance
  Events events;
  Peaks peaks;
  StartLine startLine;
  // Added to the driver's steering-wheel input (rad), as the hands-off handlers' ARRAY 1531
  // asks: a trim, in effect from when it is set.
  double steeringOffset = 0.0;
  std::optional<std::string> failure;  // why the motion could not be carried on
  // The tilt table: the car stands on a platform whose tilt (rad, left side up) rises at
  // `tiltRate` rad/s from `tiltStart` up to `tiltMax`; the tyres hold it where it stands.
  bool onPlatform = false;
  double tiltStart = 0.0;
  double tiltRate = 0.0;
  double tiltMax = 0.0;
  // Internal: the integrator and whether it is set up at `time` with `state`.
  IntegratorHolder integrator;
  bool stepping = false;
  std::optional<double> restartAt;  // the steer changed within the last step: restart there
  std::optional<double> appliedSpeed;  // the `speed` parameter the forward speed was set from
  std::optional<double> rolledOverAt;  // the motion ended there; settle() puts the car back
};

// Starts a steering profile at `time`, from the present wheel angle and motion.
void startSteer(Vehicle& v, const Steer& steer, double time);
// Straight running at the present forward speed: the wheel at zero, no lateral, yaw or roll
// motion, every wheel on the road at its static deflection, in zero simulated time. It also
// puts a rolled-over car back on its wheels.
void settle(Vehicle& v, double time);
// The same as settle, at the `speed` parameter.
void restart(Vehicle& v, double time);
// Parameters changed at the present time: the motion carries on from the present state (a new
// `speed` is the forward speed from now on).
void changed(Vehicle& v);
// Integrates the motion up to `time`. A time at or before the vehicle's own leaves it as it is,
// and so does a car that has rolled over: its motion ended there. When the integrator cannot
// carry the motion at its tolerance, `failure` says at what time and which state grew, and the
// vehicle stays where it was.
void advance(Vehicle& v, double time);
// Starts a new record of events and peaks (a simulation's start), and draws the start line
// through where the car is.
void clearEvents(Vehicle& v);
// The steering-wheel offset from `time` on (rad): the motion up to then is kept.
void setSteeringOffset(Vehicle& v, double offset, double time);
// Whether the driver's hands are off the wheel.
bool handsOff(const Vehicle& v);
// Whether the car has rolled over: its motion has ended.
bool rolledOver(const Vehicle& v);

struct Outputs {
  double steeringWheel = 0.0;          // rad
  double lateralAcceleration = 0.0;    // mm/s^2, of the whole car's centre of gravity
  double yawRate = 0.0;                // rad/s
  double yawAngle = 0.0;               // rad
  double lateralVelocity = 0.0;        // mm/s
  double roll = 0.0;                   // rad, of the body, positive left side up
  double rollRate = 0.0;               // rad/s
  std::array<double, 4> wheelLoads{};  // N, front-left, front-right, rear-left, rear-right
  std::array<double, 4> liftHeights{};  // mm, tyre contact point above the road, 0 on it
  double speed = 0.0;                  // km/h, the forward speed
  double sideslip = 0.0;               // rad, atan(lateral / forward velocity), of the body's
                                       // reference point
  double driveForce = 0.0;             // N, what the driver gives to hold the speed; 0 coasting
  double steeringTorque = 0.0;         // N m, in the column at the steering wheel, as a steering
                                       // robot's sensor reads it: the road wheels' kingpin
                                       // moments referred to the wheel, positive
                                       // counter-clockwise (what holds the wheel against them)
  double drift = 0.0;                  // m, lateral distance from the start line, left positive
  double distance = 0.0;               // m, along the start line
};
Outputs outputs(const Vehicle& v);

// ---- Closed forms ------------------------------------------------------------------------

// The linear model's steady-state lateral acceleration per steering-wheel angle, (m/s^2) per rad:
// V^2 / (ratio * (L + K V^2)), with L the wheelbase and K = m/L * (b/Cf - a/Cr) the understeer
// gradient.
double steadyStateGain(const Parameters& p);
// The linear model's critical speed in km/h, above which its motion grows without bound;
// nullopt for a car that understeers or is neutral.
std::optional<double> criticalSpeed(const Parameters& p);
// The steady body roll angle per lateral acceleration, rad per m/s^2, on all four wheels, with
// the roll compliance of the springs and of the tyres (docs/zelto-host.md).
double rollGradient(const Parameters& p);
// The whole car's centre of gravity height (sprung mass at cg_height, the rest at wheel-centre
// height), m, and its static stability factor T / (2 h), with T the mean track.
double wholeCgHeight(const Parameters& p);
double staticStabilityFactor(const Parameters& p);
// The quasi-static lateral acceleration, in g, at which both inner wheels of the suspended car
// have lifted, on a road whose gravity normal to it is `gravity` (m/s^2; the lateral
// acceleration is in units of it). docs/zelto-host.md derives it.
double liftThreshold(const Parameters& p, double gravity = 9.80665);
// The tilt-table angle, deg, at which that threshold is reached: tan(angle) = liftThreshold(p,
// g cos(angle)).
double tiltThresholdAngle(const Parameters& p);

// ---- The steering system (steering_system.cpp) -------------------------------------------

// The kingpin inclination's weight-jacking stiffness at the front axle's static load, N m/rad
// at the road wheels: each front wheel lifts the car by d sin(sigma) (1 - cos(delta)) as it
// steers, so its load Fz pushes it back by Fz d sin(sigma) sin(delta).
double kingpinStiffness(const Parameters& p);

// The linearised free steering (hands off) at the car's speed on a straight, flat road: the
// single-track car with its tyres' relaxation, and the wheel on its column turned by the
// front tyres' aligning and caster-trail moments and by the kingpin inclination; friction and
// roll are left out. docs/zelto-host.md derives it.
struct SteeringMode {
  double frequency = 0.0;  // Hz, damped
  double damping = 0.0;    // ratio of critical
  bool stable = true;      // every mode of the free-steering car decays
};
SteeringMode steeringMode(const Parameters& p);
// The speed (km/h) above which the free-steering car is unstable: for a car unstable at its
// speed, where the instability starts below it; for a stable one, the next speed above it at
// which it is unstable, nullopt up to 300 km/h.
std::optional<double> handsOffCriticalSpeed(const Parameters& p);
// The least steering_damping (N m s/rad) that keeps the free-steering car stable at its speed.
double leastSteeringDamping(const Parameters& p);

// What keeps the car from running with the hands off, naming the key and its range: the
// linear model (no steering system), tyres taken as instant (no force states for the trail
// moments), or a free steering that does not decay at the car's speed.
std::optional<Violation> checkHandsOff(const Parameters& p);

// The steady hands-off state on a crowned road (with conicity, ply-steer and side wind): the
// linear single-track car turning steadily, its front tyres' aligning and caster moments
// balanced by the kingpin inclination, the column untwisted.
struct HandsOffBalance {
  double steeringWheel = 0.0;  // rad
  double yawRate = 0.0;        // rad/s
};
HandsOffBalance handsOffBalance(const Parameters& p);

// A hands-off simulation's result: the wheel angle it settled at (the angle at the end, when it
// stayed within 0.5 deg of it over at least the last 0.5 s) and how long after the release it
// came within 0.5 deg of that to stay.
struct HandsOffResult {
  std::optional<double> settledAngle;  // rad
  std::optional<double> settleTime;    // s from the release
};
HandsOffResult handsOffResult(const Vehicle& v);

// The tilt table: the car at rest on a platform whose tilt rises slowly (`rate` deg/s) until
// both uphill wheels have lifted, then held there.
struct TiltResult {
  std::optional<double> angle;  // deg, the tilt at which both uphill wheels had lifted
  bool tipped = false;          // whether the car then rolled over on the held platform
  std::optional<std::string> failure;
};
TiltResult tiltTable(const Parameters& p, double rate = 0.5);

}  // namespace vehicle
