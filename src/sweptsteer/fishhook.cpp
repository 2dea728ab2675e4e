// The fishhook parameters request (request 1154): passes velocity, initial velocity, steering
// amplitude and multiplier back as results, writes the fishhook summary once after the set-up
// has run, and logs every change of velocity or direction.
#include <array>
#include <string_view>

#include "abi/par.h"
#include "host/host.h"
#include "host/services.h"
#include "sweptsteer/handlers.h"
#include "sweptsteer/state.h"
#include "textio/channels.h"
#include "textio/fields.h"

namespace {

using namespace sweptsteer;

constexpr int kHandlerId = 1154;
constexpr int kFishhookUnit = 68;
constexpr int kAmplitudeArray = 777;

// Process-wide, zero at load, never reset.
struct FishhookLogState {
  int summaryWritten;     // 1 once the fishhook summary is written
  int lastVelocity;       // whole-number part (toward zero) of the velocity last logged
  int lastDirection;      // direction last logged
  double steerAmplitude;  // first value of the amplitude ARRAY ("swa")
};
FishhookLogState fishhookLog;

// This call's parameters. Elements past the parameter count are never read and count as 0.
struct Parameters {
  double velocity;
  int direction;
  int stringId;
  double speedIncrement;
  double initialVelocity;
  int fishhookDirection;
  double finalVelocity;
  double multiplier;
  int arrayId;  // the amplitude ARRAY
  int level;    // the last element (L): 2 or more turns file work on
};

Parameters take(const double* par, const int* npar, int level) {
  std::array<double, 9> spare;
  const double* p9 = par::upTo(par, npar, spare);
  auto element = [&](int k) { return par::at(p9, k); };
  const int count = *npar;
  Parameters p;
  p.velocity = element(2);
  p.direction = par::nearest(element(3));
  p.stringId = par::nearest(element(4));
  p.speedIncrement = element(5);
  p.initialVelocity = element(6);
  p.fishhookDirection = par::nearest(element(7));
  p.finalVelocity = element(8);
  p.multiplier = element(9);
  p.level = level;
  // With eleven or more elements PAR(11) names the ARRAY once the switch exceeds 10.
  p.arrayId = p.level > 10 && count >= 11 ? par::nearest(par::at(par, 11)) : kAmplitudeArray;
  return p;
}

void writeValue(std::string_view label, double value) {
  textio::Line line;
  textio::text(line, label);
  textio::blanks(line, 2);
  textio::fixed(line, value, 12, 6);
  textio::write(kFishhookUnit, line);
}

// Seven lines: final velocity, the status line, initial velocity, speed increment, steering
// amplitude, fishhook direction, multiplier.
void writeBlock(const Parameters& p, std::string_view status) {
  writeValue("final velocity is ", p.finalVelocity);
  textio::write(kFishhookUnit, status);
  writeValue("initial velocity is ", p.initialVelocity);
  writeValue("speed increment is ", p.speedIncrement);
  writeValue("swa is ", fishhookLog.steerAmplitude);
  textio::Line line;
  textio::text(line, "fishhook dir is ");
  textio::blanks(line, 2);
  textio::integer(line, p.fishhookDirection, 8);
  textio::write(kFishhookUnit, line);
  line.size = 0;
  textio::text(line, " multipler is ");
  textio::fixed(line, p.multiplier, 9, 1);
  textio::write(kFishhookUnit, line);
}

// The amplitude from the ARRAY, then a block for each side that fell short, or the both block.
void writeSummary(const Parameters& p) {
  // Zeroed, so that an ARRAY the host cannot find gives an amplitude of 0.
  host::ArrayBuffer values{};
  int count = 0;
  int status = 0;
  GTARAY(&p.arrayId, values.data(), &count, &status);
  fishhookLog.steerAmplitude = values[0];

  if (sweptSteer.leftReached == 0) writeBlock(p, "left sweptsteer did not achieve 0.3 g");
  if (sweptSteer.rightReached == 0) writeBlock(p, "right sweptsteer did not achieve 0.3 g");
  if (sweptSteer.leftReached == 1 && sweptSteer.rightReached == 1) {
    writeBlock(p, "both sweptsteer ran");
  }
  fishhookLog.summaryWritten = 1;
}

// "velocity and dir are ", two blanks, the velocity as %12.6f and the direction as %8d.
void writeVelocityAndDirection(const Parameters& p) {
  textio::Line line;
  textio::text(line, "velocity and dir are ");
  textio::blanks(line, 2);
  textio::fixed(line, p.velocity, 12, 6);
  textio::integer(line, p.direction, 8);
  textio::write(kFishhookUnit, line);
}

// Fetches the file name and opens channel 68 on it, then writes what this call has to write.
// Returns at once, touching no file, when the name cannot be fetched or the file not opened
// (both reported).
void logToFile(const Parameters& p) {
  textio::CallScope call;
  textio::FileName name;
  if (!textio::fetchFileName(p.stringId, name)) return;
  if (!textio::open(kFishhookUnit, name.view(), textio::Mode::CreateOrOverwrite, kHandlerId)) {
    return;
  }
  if (fishhookLog.summaryWritten == 0 && sweptSteer.setupDone == 1) writeSummary(p);
  // A NaN velocity differs from every value and is logged at every call.
  if (p.velocity != fishhookLog.lastVelocity) {
    writeVelocityAndDirection(p);
    fishhookLog.lastVelocity = par::truncate(p.velocity);
  }
  if (p.direction != fishhookLog.lastDirection) {
    writeVelocityAndDirection(p);
    fishhookLog.lastDirection = p.direction;
  }
}

// Results 2, 3, 4 and 6: velocity, initial velocity, steering amplitude, multiplier.
void passResults(const double* par, const int* npar, double* result) {
  std::array<double, 9> spare;
  const double* p = par::upTo(par, npar, spare);
  result[1] = par::at(p, 2);
  result[2] = par::at(p, 6);
  result[3] = fishhookLog.steerAmplitude;
  result[5] = par::at(p, 9);
}

// A call with L of 2 or more: the file work, then the results. Out of line, so that a call with
// L = 1 needs no stack frame for the file work.
[[gnu::noinline]] void logAndPass(const double* par, const int* npar, int level, double* result) {
  logToFile(take(par, npar, level));
  passResults(par, npar, result);
}

}  // namespace

ZELTO_EXPORT void REQ1154(const int*, const double*, const double* par, const int* npar, const int*,
                          double* result) {
  // The switch first: with L at most 1 the call only passes its results back.
  const int count = *npar;
  const int level = count >= 1 ? par::nearest(par::at(par, count)) : 0;
  if (level >= 2) return logAndPass(par, npar, level, result);
  passResults(par, npar, result);
}
