// What happened to the car during a simulation: the events it passed and the record kept for
// the results.
//
// Contract:
//   - Events hold what happened since clearEvents() (motion.h); times are the car's own (s),
//     lengths in m, angles in rad.
//   - Each event is found, to the integrator's dense output, where it first happened.
#pragma once

#include <array>
#include <cstddef>
#include <numbers>
#include <optional>
#include <vector>

namespace vehicle {

// The height a wheel must rise off the road for a tip-up (2 inches), m.
inline constexpr double kTipUpLift = 0.0508;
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

enum class Stop { bump, rebound };
struct StopContact {
  int wheel = 0;  // index into kWheelNames
  Stop stop = Stop::bump;
  double time = 0.0;
};

// Why the motion ended: past it the model holds no more, and the car stays where it was.
enum class Ending {
  rolledOver,  // the centre of gravity passed over the outer contact line
  spunOut,     // the sideslip passed kSpinSideslip (with after_spin=end)
  cameToRest   // coasting, the ground speed fell to kRestSpeed
};
struct MotionEnd {
  Ending why = Ending::rolledOver;
  double time = 0.0;
};
// The ground speed at which a coasting car has come to rest, m/s: below it the rolling
// resistance fades out (a model's device, so that it does not push the car backwards).
inline constexpr double kRestSpeed = 0.1;

struct Events {
  std::array<double, 4> maxLift{};  // m, the largest lift of each wheel
  std::optional<Lift> lift;         // the first wheel whose vertical load reached zero
  // The first time both wheels of one side had no load (on the tilt table: both uphill wheels
  // off the platform).
  std::optional<TwoWheelLift> sideUnloaded;
  std::optional<TwoWheelLift> twoWheelLift;
  std::optional<StopContact> stop;  // the first wheel to reach a stop
  // m, how far each wheel went into its bump and its rebound stop at the most.
  std::array<double, 4> bumpDepth{}, reboundDepth{};
  std::optional<double> backwards;  // when the forward speed first fell to zero or below while
                                    // the car was still moving (after a spin, with
                                    // after_spin=continue)
  std::optional<MotionEnd> ended;
  std::optional<double> rolledOver;  // when the centre of gravity passed the outer contact line
  std::optional<double> spunOut;     // when the sideslip first passed kSpinSideslip
  double peakSideslip = 0.0;         // rad, the largest magnitude
  // Lateral drift from the start line (m, positive to the left) where the car had gone 100 m
  // along it.
  std::optional<double> driftAt100m;
  // The steering-wheel angle while the hands are off, for the time it took to settle.
  std::vector<HandsOffSpan> handsOff;
};

}  // namespace vehicle
