// The swept-steer handlers, fed by the built-in vehicle through zelto-host, fit the angle at
// 0.3 g that the linear single-track model (model=linear) gives in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "program.h"
#include "support/library.h"
#include <vehicle/vehicle.h>

#include "support/names.h"

namespace {

// Steady-state lateral acceleration (m/s^2) per road-wheel angle, and the lag (s) with which the
// lateral acceleration follows a steering ramp once the start transient has died out, from the
// model's equations:  m (v' + u r) = Ff + Fr,  Iz r' = a Ff - b Fr,  Ff = Cf (d - (v + a r)/u),
// Fr = -Cr (v - b r)/u,  ay = (Ff + Fr)/m. With ay = G(s) d, a ramp d = k t gives
// ay -> G(0) k (t - tau), tau = -G'(0)/G(0).
struct ClosedForm {
  double gain;
  double lag;
};

ClosedForm closedForm(const vehicle::Parameters& p) {
  const double u = p.speed / 3.6, m = p.mass, iz = p.yawInertia, a = p.frontAxle, b = p.rearAxle,
               cf = p.frontCornering, cr = p.rearCornering;
  const double l = a + b;
  const double k = m / l * (b / cf - a / cr);
  // x' = A x + B d, ay = C x + D d, x = (v, r).
  const double a11 = -(cf + cr) / (m * u), a12 = -(a * cf - b * cr) / (m * u) - u;
  const double a21 = -(a * cf - b * cr) / (iz * u), a22 = -(a * a * cf + b * b * cr) / (iz * u);
  const double b1 = cf / m, b2 = a * cf / iz;
  const double c1 = -(cf + cr) / (m * u), c2 = -(a * cf - b * cr) / (m * u), d = cf / m;
  const double det = a11 * a22 - a12 * a21;
  // y = A^-1 B, z = A^-1 y
  const double y1 = (a22 * b1 - a12 * b2) / det, y2 = (-a21 * b1 + a11 * b2) / det;
  const double z1 = (a22 * y1 - a12 * y2) / det, z2 = (-a21 * y1 + a11 * y2) / det;
  const double g0 = d - (c1 * y1 + c2 * y2);
  const double g0Textbook = u * u / (l + k * u * u);
  EXPECT_NEAR(g0, g0Textbook, 1e-9 * g0Textbook);
  return {g0Textbook, (c1 * z1 + c2 * z2) / g0};
}

struct Case {
  double rate;       // steering-wheel rate, deg/s
  double step;       // output step, s
  double tolerance;  // deg: the start transient still weighs on a fast ramp's first samples
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.rate << " deg/s step " << c.step << " s";
}

class SweptSteerFit : public ::testing::TestWithParam<Case> {};

double angleOf(const std::string& line, const std::string& label) {
  EXPECT_EQ(line.substr(0, label.size()), label);
  return std::stod(line.substr(label.size()));
}

TEST_P(SweptSteerFit, AgreesWithTheClosedForm) {
  ASSERT_TRUE(zh::libraryHas("REQ1155") && zh::libraryHas("CON1153"))
      << "the library has no swept-steer handlers";
  const Case c = GetParam();
  const auto dir = zt::freshWorkdir();
  zh::plainEnvironment();
  vehicle::Parameters p;
  p.model = vehicle::Model::linear;
  const ClosedForm f = closedForm(p);
  constexpr double kDeg = 180.0 / std::numbers::pi;
  constexpr double kG = 9.80665;
  // Steering-wheel angle (deg) at a lateral acceleration (g) while ramping.
  auto angle = [&](double g) { return g * kG / f.gain * p.steeringRatio * kDeg + c.rate * f.lag; };
  const double eventEnd = std::ceil(1.3 * angle(0.375) / c.rate + 1.0);

  const std::string event = " 1 2 3 4 3 ";
  std::string deck =
      "vehicle model=linear\nanswer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
      "string 12 summary.txt\n";
  // Each event starts from the straight line: the motion carries over, so the car runs
  // straight for 5 s between them.
  for (int side : {1, 2}) {
    const double start = (side - 1) * (eventEnd + 5.0);
    if (side == 2) {
      deck +=
          "deactivate request 30\nsteer none\nsimulate end=" + std::to_string(start) + " step=1\n";
    }
    deck += "request 30 1155" + event + std::to_string(side) + "\n";
    deck += "steer ramp rate=" + std::to_string(side == 1 ? -c.rate : c.rate) + "\n";
    deck += "simulate end=" + std::to_string(start + eventEnd) + " step=" + std::to_string(c.step) +
            "\n";
    deck += "control 1155" + event + std::to_string(side) + "\n";
  }
  deck += "deactivate request 30\ncontrol 1155" + event + "0\ncontrol 1153 12 1 1\n";
  zt::writeFile(dir / "fit.deck", deck);
  const zh::Run r = zh::host({"run", "fit.deck", "--out", "out"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const auto lines = zt::readLines(dir / "out" / "summary.txt");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "both sweptsteer ran");
  const double right = angleOf(lines[1], "ang right is   ");
  const double left = angleOf(lines[2], "ang left is   ");
  const double average = angleOf(lines[3], "ang average is   ");

  // The handlers take 0.3 g and 57.296 deg/rad in single precision.
  const double expected = angle(0.3f) * (57.296f / kDeg);
  const double steady = angle(0.3f) - c.rate * f.lag;
  std::printf(
      "rate %g deg/s, step %g s: steady-state angle at 0.3 g %.5f deg, ramp lag %.5f s "
      "(+%.5f deg), closed form with the handlers' constants %.5f, fitted right %.5f, "
      "left %.5f, average %.5f\n",
      c.rate, c.step, steady, f.lag, c.rate * f.lag, expected, right, left, average);
  EXPECT_NEAR(right, expected, c.tolerance);
  EXPECT_NEAR(left, -expected, c.tolerance);
  EXPECT_NEAR(average, expected, c.tolerance);
  EXPECT_NE(r.out.find("model: ARRAY/777 = "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Ramps, SweptSteerFit,
                         ::testing::Values(Case{13.5, 0.01, 1e-3}, Case{2.0, 0.1, 2e-5}),
    zt::PrintedName());

}  // namespace
