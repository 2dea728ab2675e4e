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

// The parameters of the fishhook summary. Elements past the parameter count are never read and
// count as 0.
struct Parameters {
  double speedIncrement;
  double initialVelocity;
  int fishhookDirection;
  double finalVelocity;
  double multiplier;
  int arrayId;  // the amplitude ARRAY
};

// p holds PAR(1) to PAR(9), or the host's whole array when the statement has nine elements or
// more; npar is the host's count.
Parameters take(const double* p, const int* npar) {
  Parameters s;
  s.speedIncrement = par::at(p, 5);
  s.initialVelocity = par::at(p, 6);
  s.fishhookDirection = par::nearest(par::at(p, 7));
  s.finalVelocity = par::at(p, 8);
  s.multiplier = par::at(p, 9);
  // With eleven or more elements PAR(11) names the ARRAY once the switch L, the last element,
  // exceeds 10.
  const int count = *npar;
  const bool named = count >= 11 && par::nearest(par::at(p, count)) > 10;
  s.arrayId = named ? par::nearest(par::at(p, 11)) : kAmplitudeArray;
  return s;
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
// Once per process, so out of the way of the calls that only log.
[[gnu::cold, gnu::noinline]] void writeSummary(const Parameters& p) {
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
[[gnu::noinline]] void writeVelocityAndDirection(double velocity, int direction) {
  textio::Line line;
  textio::text(line, "velocity and dir are ");
  textio::blanks(line, 2);
  textio::fixed(line, velocity, 12, 6);
  textio::integer(line, direction, 8);
  textio::write(kFishhookUnit, line);
}

// Results 2, 3, 4 and 6: velocity, initial velocity, steering amplitude, multiplier (p holds
// PAR(1) to PAR(9)).
void passResults(const double* p, double* result) {
  result[1] = par::at(p, 2);
  result[2] = par::at(p, 6);
  result[3] = fishhookLog.steerAmplitude;
  result[5] = par::at(p, 9);
}

// A call with L of 2 or more (p as take() has it). Fetches the file name and opens channel
// 68 on it, then writes what this call has to write; touches no file when the name cannot be
// fetched or the file not opened (both reported). Then the results. Out of line, so that a call
// with L = 1 needs no stack frame for the file work.
[[gnu::noinline]] void logAndPass(const double* p, const int* npar, double* result) {
  {
    textio::CallScope call;
    if (textio::openNamed(kFishhookUnit, par::nearest(par::at(p, 4)),
                          textio::Mode::CreateOrOverwrite, kHandlerId)) {
      if (fishhookLog.summaryWritten == 0 && sweptSteer.setupDone == 1) {
        writeSummary(take(p, npar));
      }
      const double velocity = par::at(p, 2);
      const int direction = par::nearest(par::at(p, 3));
      // A NaN velocity differs from every value and is logged at every call.
      if (velocity != fishhookLog.lastVelocity) {
        writeVelocityAndDirection(velocity, direction);
        fishhookLog.lastVelocity = par::truncate(velocity);
      }
      if (direction != fishhookLog.lastDirection) {
        writeVelocityAndDirection(velocity, direction);
        fishhookLog.lastDirection = direction;
      }
    }
  }
  passResults(p, result);
}

// The call, with p as take() has it and L the last element.
void serve(const double* p, const int* npar, int level, double* result) {
  if (level >= 2) return logAndPass(p, npar, result);
  passResults(p, result);
}

// A statement with fewer than nine elements: those it does not have read as 0, L is its last
// element (0 when it has none).
[[gnu::noinline]] void serveShort(const double* par, const int* npar, double* result) {
  std::array<double, 9> spare;
  const double* p = par::padded(par, *npar, spare);
  const int count = *npar;
  serve(p, npar, count >= 1 ? par::nearest(par::at(par, count)) : 0, result);
}

}  // namespace

ZELTO_EXPORT void REQ1154(const int*, const double*, const double* par, const int* npar, const int*,
                          double* result) {
  // One count check for the call; then the switch L, the last element: with L at most 1 the
  // call only passes its results back.
  const int count = *npar;
  if (count < 9) [[unlikely]]
    return serveShort(par, npar, result);
  serve(par, npar, par::nearest(par::at(par, count)), result);
}
