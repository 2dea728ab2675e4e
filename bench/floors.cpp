// The floors of the request and variable cases: for each handler, the same host calls and the
// same arithmetic written plainly, with no dispatch. They are built into a shared library of
// their own whose host services stay undefined and bind at load to whatever host the process
// has, as the library's do, and the benchmarks call them through pointers found by name, as
// they call the library's entries; so a floor and an entry differ only in what the library does
// beyond the work. Each floor has the argument list of its entry.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/host.h"
#include "plain.h"

#define FLOOR extern "C" __attribute__((visibility("default")))

// The fishhook set-up's flag: external, so that the compiler cannot take it for a constant.
int fishhookSetupDone = 0;

namespace {

using namespace plain;

double function(const char* name, std::size_t length, const int* ids, int n) {
  double v = 0.0;
  int error = 0;
  SYSFNC(name, length, ids, &n, &v, &error);
  return v;
}

void arrayFunction(const char* name, std::size_t length, const int* ids, int n, double* out) {
  int count = 3;
  int error = 0;
  SYSARY(name, length, ids, &n, out, &count, &error);
}

// ---- Swept-steer recorder: the sample kept in a store of its own ---------------------------

struct Sweep {
  std::array<std::array<double, 2>, 200> samples;
  int count = 1;
  bool fitDone = false;
} sweep;

// ---- Fishhook log: a file kept open across calls, as a channel does -------------------------

struct Fishhook {
  char name[81] = {};
  int fd = -1;
  int summaryWritten = 0;
  int lastVelocity = 0;
  int lastDirection = 0;
  double steerAmplitude = 0.0;
} fishhook;

void logLine(double velocity, int direction) {
  char line[64];
  char* p = text(line, "velocity and dir are   ");
  p = integer(fixed(p, velocity, 12, 6), direction, 8);
  p = text(p, "\r\n");
  writeAll(fishhook.fd, line, static_cast<std::size_t>(p - line));
}

// The file work of a call with L of 2 or more.
void logToFile(const double* par) {
  const double velocity = par[1];
  const int direction = nearest(par[2]);
  char name[81];
  if (!fetchName(nearest(par[3]), name)) return;
  if (fishhook.fd < 0 || std::strcmp(fishhook.name, name) != 0) {
    if (fishhook.fd >= 0) ::close(fishhook.fd);
    std::strcpy(fishhook.name, name);
    fishhook.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  // Every call with file work looks whether the summary is due, as the handler must; in these
  // cases the set-up never runs, so it never is.
  if (fishhook.summaryWritten == 0 && fishhookSetupDone == 1) fishhook.summaryWritten = 1;
  if (velocity != fishhook.lastVelocity) {
    logLine(velocity, direction);
    fishhook.lastVelocity = static_cast<int>(velocity);
  }
  if (direction != fishhook.lastDirection) {
    logLine(velocity, direction);
    fishhook.lastDirection = direction;
  }
}

// ---- Accelerometer ---------------------------------------------------------------------------

constexpr double G = 9807.0;

void accelerometerMarkers(const double* par, int (&ids)[3]) {
  ids[0] = nearest(par[1]);
  ids[1] = nearest(par[2]);
  ids[2] = ids[0];
}

}  // namespace

FLOOR void floor_REQ1155(const int*, const double*, const double* par, const int*, const int*,
                         double*) {
  const int side = nearest(par[6]);
  if (side != 1 && side != 2) return;
  const int az[2] = {nearest(par[1]), nearest(par[2])};
  const int acc[3] = {nearest(par[3]), nearest(par[4]), nearest(par[5])};
  const double radians = function("AZ", 2, az, 2);
  double a[3];
  arrayFunction("TACC", 4, acc, 3, a);
  const double g = std::fabs(a[1] / 9806.65);
  const double angle = -(static_cast<double>(57.296f) * radians);
  if (g >= static_cast<double>(0.1f) && g <= 0.375 && sweep.count <= 200) {
    sweep.samples[static_cast<std::size_t>(sweep.count - 1)] = {g, angle};
    ++sweep.count;
  }
  if (g > 0.375 && !sweep.fitDone) sweep.fitDone = true;
}

FLOOR void floor_REQ1154(const int*, const double*, const double* par, const int* npar, const int*,
                         double* result) {
  if (nearest(par[*npar - 1]) >= 2) logToFile(par);
  result[1] = par[1];
  result[2] = par[5];
  result[3] = fishhook.steerAmplitude;
  result[5] = par[8];
}

double handsOffAngle;

FLOOR void floor_REQ1163(const int*, const double*, const double* par, const int*, const int*,
                         double*) {
  const int ids[2] = {nearest(par[1]), nearest(par[2])};
  handsOffAngle = -function("AZ", 2, ids, 2);
}

FLOOR void floor_REQ1164(const int*, const double*, const double* par, const int*, const int*,
                         double* result) {
  int ids[3];
  accelerometerMarkers(par, ids);
  const double s = par[3];
  double a[3], angles[3];
  arrayFunction("TACC", 4, ids, 3, a);
  arrayFunction("RDISP", 5, ids, 2, angles);
  const double sinTheta = std::sin(angles[1]), cosTheta = std::cos(angles[1]);
  const double sinPhi = std::sin(angles[2]), cosPhi = std::cos(angles[2]);
  result[1] = ((G * sinTheta) * sinPhi + a[0]) * (-s);
  result[2] = ((G * sinTheta) * cosPhi + a[1]) * (-s);
  result[3] = (G * cosTheta + a[2]) * s;
  result[5] = result[6] = result[7] = 0.0;
}

FLOOR void floor_REQ204(const int*, const double*, const double* par, const int*, const int*,
                        double* result) {
  int ids[3];
  accelerometerMarkers(par, ids);
  const double s = par[3];
  double a[3], angles[3];
  arrayFunction("TACC", 4, ids, 3, a);
  arrayFunction("RDISP", 5, ids, 2, angles);
  const double sinTheta = std::sin(angles[1]), cosTheta = std::cos(angles[1]);
  const double sinPhi = std::sin(angles[2]), cosPhi = std::cos(angles[2]);
  result[1] = (-(G * sinTheta) * sinPhi - a[0]) * s;
  result[2] = (-(G * sinTheta) * cosPhi - a[1]) * s;
  result[3] = (-G * cosTheta - a[2]) * s;
  result[5] = (a[2] - G * cosTheta) * s;
  result[6] = result[7] = 0.0;
}

// Only the selected component: K = 1 needs sin theta and sin phi, K = 2 sin theta and cos phi,
// any other K cos theta.
FLOOR void floor_VAR1101(const int*, const double*, const double* par, const int*, const int*,
                         const int*, double* value) {
  int ids[3];
  accelerometerMarkers(par, ids);
  const double s = par[3];
  const int k = nearest(par[4]);
  double a[3], angles[3];
  arrayFunction("TACC", 4, ids, 3, a);
  arrayFunction("RDISP", 5, ids, 2, angles);
  if (k == 1) {
    *value = ((G * std::sin(angles[1])) * std::sin(angles[2]) + a[0]) * (-s);
  } else if (k == 2) {
    *value = ((G * std::sin(angles[1])) * std::cos(angles[2]) + a[1]) * (-s);
  } else {
    *value = (G * std::cos(angles[1]) + a[2]) * s;
  }
}

// Closes the fishhook log file, as a model frees channel 68 between events: the next call opens
// it afresh.
FLOOR void floor_release_files() {
  if (fishhook.fd >= 0) ::close(fishhook.fd);
  fishhook.fd = -1;
  fishhook.name[0] = '\0';
}
