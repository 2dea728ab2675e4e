// The swept-steer recorder (request 1155) and completion check (control 1155).
//
// During the right-hand and the left-hand event the recorder samples lateral acceleration and
// steering-wheel angle, keeps the samples between 0.1 g and 0.375 g, and when the acceleration
// first goes past 0.375 g fits a straight line through the kept samples and evaluates it at
// 0.3 g. Left-hand calls also combine both sides into the angle for the fishhook set-up.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <span>
#include <string_view>

#include "abi/par.h"
#include "host/services.h"
#include "sweptsteer/handlers.h"
#include "sweptsteer/state.h"

namespace sweptsteer {
SweptSteerState sweptSteer;
}  // namespace sweptsteer

namespace {

using namespace sweptsteer;

// ---- Recorder state, process-wide and never reset ------------------------------------------

struct Sample {
  double x;  // lateral acceleration, g
  double y;  // steering-wheel angle, degrees
};

// One store for both sides, indices 1 to 200; each side fills it from index 1 upward, so the
// later side overwrites what the earlier one left at the same index.
constexpr int kStoreSize = 200;
std::array<Sample, kStoreSize> sweepSamples;

// Each side's next free index into sweepSamples and whether its fit is done. A side whose index
// is past 200 keeps the first 200 samples and stores no more.
struct SideRecord {
  int count = 1;
  bool fitDone = false;
};
// Indexed by side - 1: right, left.
std::array<SideRecord, 2> sides;

// Set by control 1155 when an event ended at or below 0.375 g.
int leftShort = 0;
int rightShort = 0;

// ---- Sampling ------------------------------------------------------------------------------

struct Reading {
  double acceleration;  // lateral, g
  double angle;         // steering wheel, degrees
};

// "AZ" at markers PAR(2), PAR(3) and "TACC" at markers PAR(4), PAR(5) and marker6, the one
// PAR(6) names (p holds at least six elements).
[[gnu::always_inline]] inline Reading readVehicle(const double* p, int marker6) {
  int azIds[2];
  int accIds[3];
  par::nearestPair(&p[1], azIds);   // PAR(2), PAR(3)
  par::nearestPair(&p[3], accIds);  // PAR(4), PAR(5)
  accIds[2] = marker6;
  const double radians = host::function("AZ", azIds, 2);
  double acc[3];
  host::arrayFunction("TACC", accIds, 3, acc);
  return {std::fabs(acc[1] / kGravity), -(kDegreesPerRadian * radians)};
}

// ---- The fit -------------------------------------------------------------------------------

// The least-squares line through samples 1 to n evaluated at 0.3 g, or the reason why there is
// none. A result that is not a finite number is never returned as an angle.
struct Fit {
  double angle;
  std::string_view failure;  // empty when angle holds the fit
};

Fit fitAtPoint(int n) {
  if (n < 2) return {0.0, "FEWER THAN 2 SAMPLES BETWEEN 0.1 G AND 0.375 G."};
  const auto samples = std::span(sweepSamples).first(static_cast<std::size_t>(n));
  const auto [low, high] = std::ranges::minmax(samples, {}, &Sample::x);
  if (low.x == high.x) return {0.0, "ALL SAMPLED ACCELERATIONS ARE EQUAL."};
  double sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
  for (const Sample& s : samples) {
    sx += s.x;
    sxx += s.x * s.x;
    sy += s.y;
    sxy += s.x * s.y;
  }
  const double slope = (sxy - sx * sy / n) / (sxx - sx * sx / n);
  const double intercept = (sy - slope * sx) / n;
  const double angle = kFitPoint * slope + intercept;
  if (!std::isfinite(angle)) return {0.0, "THE SAMPLES GIVE NO FINITE ANGLE."};
  return {angle, {}};
}

// Sets the side's reached flag, fits its angle and marks the fit done. When no fit can be made
// the run is stopped with the reason and the side's angle is left as it was. Once per side and
// process, so out of the recorder's way.
[[gnu::cold, gnu::noinline]] void fitSide(int side) {
  const bool left = side == kLeft;
  (left ? sweptSteer.leftReached : sweptSteer.rightReached) = 1;
  SideRecord& record = sides[static_cast<std::size_t>(side - 1)];
  const Fit fit = fitAtPoint(record.count - 1);
  if (fit.failure.empty()) {
    (left ? sweptSteer.leftAngle : sweptSteer.rightAngle) = fit.angle;
  } else {
    std::array<char, 128> text;
    const std::string_view head = left ? "LEFT SWPTSTEER ANGLE AT 0.3 G NOT FITTED: "
                                       : "RIGHT SWPTSTEER ANGLE AT 0.3 G NOT FITTED: ";
    char* end = std::ranges::copy(fit.failure, std::ranges::copy(head, text.data()).out).out;
    host::stop(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())), 1155);
  }
  record.fitDone = true;
}

// The left-hand event combines the two sides into the angle for the fishhook set-up.
void combineSides() {
  const double left = std::fabs(sweptSteer.leftAngle);
  const double right = std::fabs(sweptSteer.rightAngle);
  if (sweptSteer.leftReached == 1 && sweptSteer.rightReached == 1) {
    // (left + right) * 0.5, without overflow for angles near the largest double.
    sweptSteer.averageAngle = std::midpoint(left, right);
  } else if (sweptSteer.leftReached == 1) {
    sweptSteer.averageAngle = left;
  } else if (sweptSteer.rightReached == 1) {
    sweptSteer.averageAngle = right;
  } else {
    host::stop("BOTH SWPTSTEER EVENTS DID NOT RUN.", 207);
  }
}

// One call of the recorder; p holds PAR(1) to PAR(7).
void record(const double* p) {
  int last[2];
  par::nearestPair(&p[5], last);  // PAR(6), the third "TACC" marker, and PAR(7), the side
  const int side = last[1];
  if (side != kRight && side != kLeft) return;
  const Reading r = readVehicle(p, last[0]);

  // Samples in the band are kept whether or not the side's fit is done. A NaN acceleration
  // fails every comparison: it is neither kept nor a crossing.
  SideRecord& s = sides[static_cast<std::size_t>(side - 1)];
  if (r.acceleration >= kBandLow && r.acceleration <= kBandHigh && s.count <= kStoreSize) {
    sweepSamples[static_cast<std::size_t>(s.count - 1)] = {r.acceleration, r.angle};
    ++s.count;
  }
  if (r.acceleration > kBandHigh && !s.fitDone) fitSide(side);

  if (side == kLeft) combineSides();
}

// A statement with fewer than seven elements: those it does not have read as 0.
[[gnu::noinline]] void recordShort(const double* par, int count) {
  std::array<double, 7> spare;
  record(par::padded(par, count, spare));
}

}  // namespace

ZELTO_EXPORT void REQ1155(const int*, const double*, const double* par, const int* npar, const int*,
                          double*) {
  if (*npar < 7) [[unlikely]]
    return recordShort(par, *npar);
  record(par);
}

ZELTO_EXPORT void CON1155(const double* par) {
  const int side = par::nearest(par::at(par, 7));
  if (side == kRight || side == kLeft) {
    // The angle is read as the recorder reads it, though only the acceleration is used. A
    // control statement passes no count: PAR(2) to PAR(6) are read as they are.
    const Reading r = readVehicle(par, par::nearest(par::at(par, 6)));
    if (r.acceleration <= kBandHigh) (side == kLeft ? leftShort : rightShort) = 1;
    return;
  }
  if (rightShort == 1 || leftShort == 1) {
    host::stop("AT LEAST ONE OF SWPTSTEER EVENTS DID NOT RUN.", 211);
  }
}
