// The hands-off portion: the request handlers keep the latest angle, the control handlers check
// that the portion lasted long enough and hand the angle to the model's ARRAY 1531.
#include <array>

#include "abi/par.h"
#include "handsoff/handsoff.h"
#include "host/services.h"
#include "textio/fields.h"

namespace handsoff {
double handsOffAngle = 0.0;
}

namespace {

// p holds PAR(1) to PAR(3).
void keepAngle(const double* p) {
  int markers[2];
  par::nearestPair(&p[1], markers);  // PAR(2), PAR(3)
  handsoff::handsOffAngle = -host::function("AZ", markers, 2);
}

// A statement with fewer than three elements: those it does not have read as 0.
[[gnu::noinline]] void keepAngleShort(const double* par, int count) {
  std::array<double, 3> spare;
  keepAngle(par::padded(par, count, spare));
}

void keepAngle(const double* par, const int* npar) {
  if (*npar < 3) [[unlikely]]
    return keepAngleShort(par, *npar);
  keepAngle(par);
}

// "ARRAY/1531, NUM =" and the angle in %10.7f. The portion counts as complete only for a time
// shown to have reached the limit, so a time that is not a number is reported as short. The
// command goes to the host even after the report, should the error service return.
void handOver(int id) {
  const double t = host::time();
  if (!(t >= handsoff::kHandsOffEnd)) host::stop("handsoff portion did not complete.", id, "stop");
  textio::Line line;
  textio::text(line, "ARRAY/1531, NUM =");
  textio::fixed(line, handsoff::handsOffAngle, 10, 7);
  host::modify(textio::command(line));
}

}  // namespace

ZELTO_EXPORT void REQ1163(const int*, const double*, const double* par, const int* npar, const int*,
                          double*) {
  keepAngle(par, npar);
}

ZELTO_EXPORT void REQ203(const int*, const double*, const double* par, const int* npar, const int*,
                         double*) {
  keepAngle(par, npar);
}

ZELTO_EXPORT void CON1167(const double*) {
  handOver(1167);
}

ZELTO_EXPORT void CON207(const double*) {
  handOver(207);
}
