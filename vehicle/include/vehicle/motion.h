// The car in motion: a Vehicle, driven by a steering profile and integrated in time.
//
// Contract:
//   - A Vehicle holds the car's values, its steering input, its state at its own time and the
//     record of the present simulation (events, peaks, start line).
//   - advance() integrates the motion under error control up to a time; a time at or before the
//     car's own leaves it as it is. The motion carries over from one steering profile to the
//     next and across changed values.
//   - A car that has rolled over, spun out (with after_spin=end) or, coasting, come to rest has
//     ended its motion (events.ended says why and when): advance() leaves it where it was until
//     settle() puts it back on its wheels.
//   - When the integrator cannot carry the motion, `failure` says at what time and which state
//     grew, and the car stays where it was.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "events.h"
#include "outputs.h"
#include "parameters.h"
#include "state.h"
#include "steering.h"

namespace vehicle {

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

// The integrator's largest step, s: a simulation of the car over T seconds takes at least
// T / kLargestStep steps, however calm its motion (the car's own modes hold the steps of most
// cars shorter: some 33 ms for the default car).
inline constexpr double kLargestStep = 0.04;

// Where a simulation started: the car's ground position (m) and heading (rad); the start line
// runs through it along the heading.
struct StartLine {
  double x = 0.0, y = 0.0, heading = 0.0;
};

struct Vehicle {
  Parameters parameters;
  Steer steer;
  double steerStart = 0.0;  // s, time at which the steering profile started
  double steerFrom = 0.0;   // steering-wheel angle, degrees, at that time
  double time = 0.0;        // s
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
  std::optional<MotionEnd> ended;  // the motion ended there; settle() puts the car back
};

// Starts a steering profile at `time`, from the present wheel angle and motion.
void startSteer(Vehicle& v, const Steer& steer, double time);
// Straight running at the present forward speed: the wheel at zero, no lateral, yaw or roll
// motion, every wheel on the road at its static deflection, in zero simulated time. It also
// puts a rolled-over car back on its wheels.
void settle(Vehicle& v, double time);
// Parameters changed at the present time: the motion carries on from the present state (a new
// `speed` is the forward speed from now on).
void changed(Vehicle& v);
// Integrates the motion up to `time` (s).
void advance(Vehicle& v, double time);
// A car whose motion has ended stays as it is up to `time` (s): its clock moves on, nothing
// else does, so that a later motion (a new speed, settle) starts there. Nothing for a car still
// moving.
void holdUntil(Vehicle& v, double time);
// A check made after each of the integrator's steps, so that a long advance can be stopped from
// outside (a signal): once it returns true, advance ends where the integrator is, short of the
// time asked for, and the car's `time` says how far it got; a later advance goes on from there.
// None unless set (nullptr).
void setStopCheck(bool (*stopRequested)());
bool stopRequested();
// Starts a new record of events and peaks (a simulation's start), and draws the start line
// through where the car is.
void clearEvents(Vehicle& v);
// The steering-wheel offset from `time` on (rad): the motion up to then is kept.
void setSteeringOffset(Vehicle& v, double offset, double time);
// Whether the driver's hands are off the wheel.
bool handsOff(const Vehicle& v);
// Whether the car's motion has ended, and whether it ended in a rollover.
bool motionEnded(const Vehicle& v);
bool rolledOver(const Vehicle& v);

// The car's outputs at its present time.
Outputs outputs(const Vehicle& v);
// The car's energy at its present time (outputs.h).
Energy energy(const Vehicle& v);

}  // namespace vehicle
