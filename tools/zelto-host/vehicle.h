// The built-in vehicle, driven by a steering-wheel input at a set forward speed. Two models:
//
//   nonlinear (the default): lateral, yaw and roll motion of a car whose sprung mass rolls
//     about a roll axis through the front and rear roll centres, with roll stiffness and damping
//     split front/rear, per-wheel vertical loads from the static loads plus the lateral load
//     transfer, and per-wheel lateral forces from a Magic Formula tyre (peak mu * Fz) that
//     follow their steady value over a relaxation length; the peak falls as the load grows
//     over the static load (load sensitivity), so the axle with the larger load transfer loses
//     grip first. A wheel whose vertical load reaches
//     zero has lifted: it carries no force, and the first lift is recorded.
//   linear: the single-track (bicycle) model with linear tyres and no roll.
//
// It answers the host functions a deck hands to it:
//   "AZ"    the steering-wheel angle, radians, positive counter-clockwise seen by the driver
//           (a left turn);
//   "TACC"  (0, lateral acceleration, 0) in mm/s^2 of the car's centre of gravity, resolved in
//           the rolled body's axes (y to the left, so a left turn gives a positive second
//           component; the third component is the share of it along the rolled vertical);
//   "RDISP" (yaw, roll, 0) in radians, body-fixed 3-1-3 angles: a body rolled by phi sees
//           g sin(phi) of gravity along its lateral axis. Positive roll lifts the left side, as a
//           left turn does.
// Parameters are in SI units as vehicle data sheets give them; the outputs are in the model's
// units (mm, mm/s^2, radians). The motion is integrated by an adaptive Dormand-Prince stepper
// under error control, and read at any time by its dense output.
#pragma once

#include <array>
#include <boost/numeric/odeint/stepper/generation.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vehicle {

enum class Model { nonlinear, linear };

struct Parameters {
  Model model = Model::nonlinear;
  double mass = 1600.0;           // kg, the whole car
  double sprungMass = 1440.0;     // kg, the body on its springs; the rest rides at the roll axis
  double yawInertia = 2800.0;     // kg m^2, about the vertical axis through the centre of gravity
  double rollInertia = 550.0;     // kg m^2, of the sprung mass about its own centre of gravity
  double frontAxle = 1.2;         // m, centre of gravity to front axle
  double rearAxle = 1.6;          // m, centre of gravity to rear axle
  double cgHeight = 0.55;         // m, sprung mass centre of gravity above the ground
  double frontRollCentre = 0.08;  // m, above the ground
  double rearRollCentre = 0.12;   // m
  double frontTrack = 1.58;       // m
  double rearTrack = 1.58;        // m
  double frontRollStiffness = 60000.0;  // N m/rad, springs and anti-roll bar
  double rearRollStiffness = 20000.0;   // N m/rad
  double frontRollDamping = 3500.0;     // N m s/rad
  double rearRollDamping = 2500.0;      // N m s/rad
  double frontCornering = 100000.0;     // N/rad, cornering stiffness of the front axle (both tyres)
                                        // at the static load
  double rearCornering = 180000.0;      // N/rad, of the rear axle
  double friction = 0.9;          // tyre-road friction coefficient: peak force / vertical load
  double loadSensitivity = 0.3;   // the peak friction falls by this share of the load's rise
                                  // over the static load: mu (1 - e (Fz/Fz0 - 1)), 0 to 1
  double tyreShape = 1.3;         // Magic Formula shape factor C, 1 to 2
  double relaxationLength = 0.5;  // m
  double steeringRatio = 16.0;    // steering-wheel angle per road-wheel angle
  double speed = 80.0;            // km/h, constant forward speed
};

enum class Parameter {
  model,
  mass,
  sprungMass,
  yawInertia,
  rollInertia,
  frontAxle,
  rearAxle,
  cgHeight,
  frontRollCentre,
  rearRollCentre,
  frontTrack,
  rearTrack,
  frontRollStiffness,
  rearRollStiffness,
  frontRollDamping,
  rearRollDamping,
  frontCornering,
  rearCornering,
  friction,
  loadSensitivity,
  tyreShape,
  relaxationLength,
  steeringRatio,
  speed
};

// The rule a value must keep on its own; the rules that tie values together are in check().
enum class Range { positive, nonNegative, height, shape, fraction, model };

struct ParameterName {
  std::string_view key;  // as written in a deck
  Parameter parameter;
  std::string_view unit;
  Range range;
};

inline constexpr ParameterName kParameterNames[] = {
    {"model", Parameter::model, "nonlinear or linear", Range::model},
    {"mass", Parameter::mass, "kg", Range::positive},
    {"sprung_mass", Parameter::sprungMass, "kg", Range::positive},
    {"yaw_inertia", Parameter::yawInertia, "kg m^2", Range::positive},
    {"roll_inertia", Parameter::rollInertia, "kg m^2", Range::positive},
    {"front_axle", Parameter::frontAxle, "m", Range::positive},
    {"rear_axle", Parameter::rearAxle, "m", Range::positive},
    {"cg_height", Parameter::cgHeight, "m", Range::positive},
    {"front_roll_centre", Parameter::frontRollCentre, "m", Range::height},
    {"rear_roll_centre", Parameter::rearRollCentre, "m", Range::height},
    {"front_track", Parameter::frontTrack, "m", Range::positive},
    {"rear_track", Parameter::rearTrack, "m", Range::positive},
    {"front_roll_stiffness", Parameter::frontRollStiffness, "N m/rad", Range::positive},
    {"rear_roll_stiffness", Parameter::rearRollStiffness, "N m/rad", Range::positive},
    {"front_roll_damping", Parameter::frontRollDamping, "N m s/rad", Range::nonNegative},
    {"rear_roll_damping", Parameter::rearRollDamping, "N m s/rad", Range::nonNegative},
    {"front_cornering", Parameter::frontCornering, "N/rad", Range::positive},
    {"rear_cornering", Parameter::rearCornering, "N/rad", Range::positive},
    {"mu", Parameter::friction, "-", Range::positive},
    {"load_sensitivity", Parameter::loadSensitivity, "-", Range::fraction},
    {"tyre_shape", Parameter::tyreShape, "-", Range::shape},
    {"relaxation_length", Parameter::relaxationLength, "m", Range::positive},
    {"steering_ratio", Parameter::steeringRatio, "-", Range::positive},
    {"speed", Parameter::speed, "km/h", Range::positive},
};

const ParameterName* findParameter(std::string_view key);

// Whether a value keeps its own rule; when not, the allowed range in words ("positive").
std::optional<std::string> outOfRange(const ParameterName& name, double value);

// Sets one parameter; a model is 0 for nonlinear, 1 for linear.
void set(Parameters& p, Parameter which, double value);
double get(const Parameters& p, Parameter which);

// The first rule that ties values together and that the car breaks, naming the key and its
// allowed range; nullopt for a car the models take.
struct Violation {
  std::string_view key;
  std::string message;
};
std::optional<Violation> check(const Parameters& p);

// ---- Steering-wheel input ----------------------------------------------------------------
// Angles in degrees of steering wheel, rates in degrees per second, times in seconds, all
// counted from the moment the profile starts (plus its delay). Positive is counter-clockwise.
// Every profile starts from the angle the wheel has when it starts.

struct Straight {};  // the wheel back at zero at once

// The slowly increasing steer: angle = start + rate * t; with a target angle, ramp-and-hold:
// the ramp stops at the target, which is then held.
struct Ramp {
  double rate = 13.5;
  double delay = 0.0;
  std::optional<double> target;
};

// The step steer: the angle, at once, from `delay` on.
struct Step {
  double angle = 0.0;
  double delay = 0.0;
};

// The fishhook: steer at `rate` to direction * amplitude, hold for `dwell`, steer at `rate`
// through zero to -direction * amplitude, hold for `hold`, steer back to zero at `rate`. With a
// roll-rate threshold the dwell ends instead when the roll rate, in the direction of the first
// steer, first falls to the threshold (deg/s) once the first peak is reached.
struct Fishhook {
  double amplitude = 0.0;
  double rate = 720.0;
  double dwell = 0.25;
  double hold = 3.0;
  double direction = 1.0;  // +1: first to the left, -1: first to the right
  double delay = 0.0;
  std::optional<double> rollRateThreshold;
};

using Steer = std::variant<Straight, Ramp, Step, Fishhook>;

// Steering-wheel angle in radians, `t` seconds after the profile started from `start` degrees.
double steeringWheelAngle(const Steer& steer, double t, double start = 0.0);

// ---- Motion ------------------------------------------------------------------------------

// lateral velocity (m/s), yaw rate (rad/s), yaw angle, roll angle (rad), roll rate (rad/s),
// lateral forces of the front-left, front-right, rear-left and rear-right tyres (N).
using State = std::array<double, 9>;
enum StateIndex { kV, kR, kYaw, kRoll, kRollRate, kFl, kFr, kRl, kRr };
inline constexpr std::array<std::string_view, 4> kWheelNames = {"front-left", "front-right",
                                                                "rear-left", "rear-right"};

// The integrator (Boost.Odeint's dense-output Dormand-Prince stepper), kept out of this header
// so that its users do not compile it; a copy is a copy of its state.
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

struct Lift {
  int wheel = 0;  // index into kWheelNames
  double time = 0.0;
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
  State state{};
  std::optional<Lift> lift;  // the first wheel lift since it was last cleared
  Peaks peaks;
  std::optional<std::string> failure;  // why the motion could not be carried on
  // Internal: the integrator and whether it is set up at `time` with `state`.
  IntegratorHolder integrator;
  bool stepping = false;
  std::optional<double> restartAt;  // the steer changed within the last step: restart there
};

// Starts a steering profile at `time`, from the present wheel angle and motion.
void startSteer(Vehicle& v, const Steer& steer, double time);
// Puts the car back on a straight line with the wheel at zero (no motion but the forward one).
void restart(Vehicle& v, double time);
// Parameters changed at the present time: the motion carries on from the present state.
void changed(Vehicle& v);
// Integrates the motion up to `time`. A time at or before the vehicle's own leaves it as it is.
// When the integrator cannot carry the motion at its tolerance, `failure` says at what time and
// which state grew, and the vehicle stays where it was.
void advance(Vehicle& v, double time);

struct Outputs {
  double steeringWheel = 0.0;          // rad
  double lateralAcceleration = 0.0;    // mm/s^2, of the whole car's centre of gravity
  double yawRate = 0.0;                // rad/s
  double yawAngle = 0.0;               // rad
  double lateralVelocity = 0.0;        // mm/s
  double roll = 0.0;                   // rad, positive left side up
  double rollRate = 0.0;               // rad/s
  std::array<double, 4> wheelLoads{};  // N, front-left, front-right, rear-left, rear-right
};
Outputs outputs(const Vehicle& v);

// The linear model's steady-state lateral acceleration per steering-wheel angle, (m/s^2) per rad:
// V^2 / (ratio * (L + K V^2)), with L the wheelbase and K = m/L * (b/Cf - a/Cr) the understeer
// gradient.
double steadyStateGain(const Parameters& p);
// The linear model's critical speed in km/h, above which its motion grows without bound;
// nullopt for a car that understeers or is neutral.
std::optional<double> criticalSpeed(const Parameters& p);
// The steady roll angle per lateral acceleration, rad per m/s^2: m_s h' / (K - m_s g h').
double rollGradient(const Parameters& p);

}  // namespace vehicle
