// The swept-steer results shared by the recorder (request and control 1155), the fishhook set-up
// (control 1153) and the fishhook request (request 1154), and the recorder's constants.
#pragma once

namespace sweptsteer {

// One record per process, zero at load, never reset while the library is loaded.
struct SweptSteerState {
  int leftReached;      // 1: the left-hand event went past 0.375 g (or the set-up said so)
  int rightReached;     // the same for the right-hand event
  double leftAngle;     // steering-wheel angle at 0.3 g, degrees, left-hand event
  double rightAngle;    // the same, right-hand event
  double averageAngle;  // the angle handed to ARRAY 777, degrees
  int setupDone;        // 1 once the fishhook set-up has run
};

extern SweptSteerState sweptSteer;

// Side numbers as the model passes them in PAR(7).
inline constexpr int kRight = 1;
inline constexpr int kLeft = 2;

// One g in millimetres per second squared.
inline constexpr double kGravity = 9806.65;
// Degrees per radian, the lower band limit and the evaluation point are single-precision
// constants widened to double; the upper band limit is exact.
inline constexpr double kDegreesPerRadian = 57.296f;
inline constexpr double kBandLow = 0.1f;
inline constexpr double kFitPoint = 0.3f;
inline constexpr double kBandHigh = 0.375;

}  // namespace sweptsteer
