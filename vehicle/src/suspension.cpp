// The roll plane: the body on its two axles, each axle on its two tyres. Positions in the road's
// lateral (y, to the left) and vertical (z, up) axes; angles positive left side up.
//
//   body centre of gravity  Y = y - e sin(phi),             Z = h_ra + zs + e cos(phi)
//   axle centre             Y = y - d sin(phi) + c sin(th),  Z = r + za
//   contact point (side s)  Y = Y_axle + s T/2 cos(th) + r sin(th),
//                           Z = za + s T/2 sin(th) + r (1 - cos(th))
// with h_ra the roll axis height under the centre of gravity, e = h - h_ra, d = h_rc - h_ra and
// c = h_rc - r for the axle's roll centre h_rc, and r the wheel-centre height. The roll centre is
// the point the body and the axle share laterally; vertically the ride springs act there.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

namespace {

constexpr double kSide[2] = {1.0, -1.0};  // left, right

}  // namespace

void Coordinates::angles() {
  sinPhi = std::sin(q[cRoll]);
  cosPhi = std::cos(q[cRoll]);
  for (int a = 0; a < 2; ++a) {
    sinTh[a] = std::sin(q[rollOf(a)]);
    cosTh[a] = std::cos(q[rollOf(a)]);
  }
}

void suspensionForces(const Parameters& p, const Geometry& g, const Coordinates& c, Vector7& out) {
  const double phi = c.q[cRoll], phiRate = c.rate[cRoll];
  const double sinPhi = c.sinPhi, cosPhi = c.cosPhi;
  for (int a = 0; a < 2; ++a) {
    const int z = heaveOf(a), th = rollOf(a);
    const double d = g.rollCentre[a] - g.rollAxis, cc = g.rollCentre[a] - g.wheelRadius;
    const double theta = c.q[th], sinTh = c.sinTh[a], cosTh = c.cosTh[a];
    // Extension of the ride springs at the roll centre, from the static position.
    Vector7 ds{};
    ds[cZs] = 1.0;
    ds[z] = -1.0;
    ds[cRoll] = -d * sinPhi;
    ds[th] = cc * sinTh;
    const double s = c.q[cZs] - c.q[z] + d * (cosPhi - 1.0) - cc * (cosTh - 1.0);
    double sRate = 0.0;
    for (int k = 0; k < kCoordinates; ++k) sRate += ds[k] * c.rate[k];
    const double ride = g.preload[a] - g.rideRate[a] * s - g.rideDamping[a] * sRate;
    for (int k = 0; k < kCoordinates; ++k) out[k] += ride * ds[k];
    // Roll springs and dampers between body and axle.
    const double rel = phi - theta, relRate = phiRate - c.rate[th];
    const double moment = g.rollStiffness[a] * rel + g.rollDamping[a] * relRate;
    out[cRoll] -= moment;
    out[th] += moment;
    // Each wheel's travel, extension positive, ends at its stops.
    const double stopDamping = g.stopDamping[a];
    for (int side = 0; side < 2; ++side) {
      const double arm = kSide[side] * 0.5 * g.track[a];
      Vector7 dx = ds;
      dx[cRoll] += arm * cosPhi;
      dx[th] -= arm * cosTh;
      const double x = s + arm * (sinPhi - sinTh);
      double xRate = 0.0;
      for (int k = 0; k < kCoordinates; ++k) xRate += dx[k] * c.rate[k];
      double force = 0.0;  // along dx: positive pushes body and wheel apart
      if (x < -p.bumpTravel) {
        force = pushOnly(p.stopStiffness, stopDamping, -p.bumpTravel - x, -xRate);
      } else if (x > p.reboundTravel) {
        force = -pushOnly(p.stopStiffness, stopDamping, x - p.reboundTravel, xRate);
      }
      if (force != 0.0) {
        for (int k = 0; k < kCoordinates; ++k) out[k] += force * dx[k];
      }
    }
  }
}

void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, Vector7& out,
                 Contact& contact) {
  const double r = g.wheelRadius;
  const double cosPhi = c.cosPhi;
  for (int a = 0; a < 2; ++a) {
    const int z = heaveOf(a), th = rollOf(a);
    const double d = g.rollCentre[a] - g.rollAxis, cc = g.rollCentre[a] - r;
    const double sinTh = c.sinTh[a], cosTh = c.cosTh[a];
    for (int side = 0; side < 2; ++side) {
      const int w = 2 * a + side;
      const double half = kSide[side] * 0.5 * g.track[a];
      // Vertical: the tyre's deflection is its static one less the contact point's rise.
      const double height = c.q[z] + half * sinTh + r * (1.0 - cosTh);
      const double dzTheta = half * cosTh + r * sinTh;
      const double rise = c.rate[z] + dzTheta * c.rate[th];
      const double deflection = g.staticDeflection[a] - height;
      const double load = pushOnly(p.tyreStiffness, p.tyreDamping, deflection, -rise);
      contact.load[w] = load;
      contact.lift[w] = std::max(0.0, -deflection);
      out[z] += load;
      out[th] += load * dzTheta;
      // Lateral: a tyre's lateral force acts on the road under the wheel, at the wheel
      // centre's height below it: it moves the axle with its roll centre and rolls it about its
      // centre.
      Vector7& j = contact.lateral[w];
      j = {};
      j[cY] = 1.0;
      j[cRoll] = -d * cosPhi;
      j[th] = cc * cosTh + r + c.q[z];
    }
  }
}

void inertia(const Geometry& g, const Coordinates& c, double gy, double gz,
             std::array<Vector7, kCoordinates>& mass, Vector7& out) {
  for (auto& row : mass) row = {};
  const double phiRate = c.rate[cRoll];
  const double sinPhi = c.sinPhi, cosPhi = c.cosPhi;
  // Body: m J'J with J = d(Y, Z)/dq, nonzero in y, roll (Y) and heave, roll (Z), and the
  // velocity terms qd' H qd of its position, (cy, cz), moved to the right-hand side.
  {
    const double e = g.arm, m = g.sprung;
    const double yRoll = -e * cosPhi, zRoll = -e * sinPhi;
    const double cy = e * sinPhi * phiRate * phiRate, cz = -e * cosPhi * phiRate * phiRate;
    mass[cY][cY] += m;
    mass[cY][cRoll] += m * yRoll;
    mass[cZs][cZs] += m;
    mass[cZs][cRoll] += m * zRoll;
    mass[cRoll][cRoll] += m * e * e + g.bodyInertia;
    out[cY] += m * (gy - cy);
    out[cZs] += m * (gz - cz);
    out[cRoll] += m * ((gy - cy) * yRoll + (gz - cz) * zRoll);
  }
  // Axles: Y nonzero in y, the body's roll and the axle's roll; Z is the axle's own heave.
  for (int a = 0; a < 2; ++a) {
    const int z = heaveOf(a), th = rollOf(a);
    const double d = g.rollCentre[a] - g.rollAxis, cc = g.rollCentre[a] - g.wheelRadius;
    const double thRate = c.rate[th];
    const double m = g.unsprung[a];
    const double yRoll = -d * cosPhi, yTh = cc * c.cosTh[a];
    const double cy = d * sinPhi * phiRate * phiRate - cc * c.sinTh[a] * thRate * thRate;
    mass[cY][cY] += m;
    mass[cY][cRoll] += m * yRoll;
    mass[cY][th] += m * yTh;
    mass[cRoll][cRoll] += m * yRoll * yRoll;
    mass[cRoll][th] += m * yRoll * yTh;
    mass[th][th] += m * yTh * yTh + g.axleInertia[a];
    mass[z][z] += m;
    out[cY] += m * (gy - cy);
    out[cRoll] += m * (gy - cy) * yRoll;
    out[th] += m * (gy - cy) * yTh;
    out[z] += m * gz;
  }
  // The lower triangle, which the solver reads, from the upper one.
  for (int i = 0; i < kCoordinates; ++i) {
    for (int k = i + 1; k < kCoordinates; ++k) mass[k][i] = mass[i][k];
  }
}

std::array<double, 2> restoringMoments(const Geometry& g, const Coordinates& c, double gy,
                                       double gz) {
  const double r = g.wheelRadius;
  // The whole car's centre of gravity.
  double y = g.sprung * (c.q[cY] - g.arm * c.sinPhi);
  double z = g.sprung * (g.rollAxis + c.q[cZs] + g.arm * c.cosPhi);
  std::array<double, 2> lineY{}, lineZ{};  // each side's contact line at the centre of gravity
  for (int a = 0; a < 2; ++a) {
    const double d = g.rollCentre[a] - g.rollAxis, cc = g.rollCentre[a] - r;
    const double sinTh = c.sinTh[a], cosTh = c.cosTh[a];
    const double axleY = c.q[cY] - d * c.sinPhi + cc * sinTh;
    y += g.unsprung[a] * axleY;
    z += g.unsprung[a] * (r + c.q[heaveOf(a)]);
    for (int side = 0; side < 2; ++side) {
      const double half = kSide[side] * 0.5 * g.track[a];
      lineY[side] += g.share[a] * (axleY + half * cosTh + r * sinTh);
      lineZ[side] += g.share[a] * (c.q[heaveOf(a)] + half * sinTh + r * (1.0 - cosTh));
    }
  }
  y /= g.mass;
  z /= g.mass;
  std::array<double, 2> out{};
  for (int side = 0; side < 2; ++side) {
    // Moment of m (gy, gz) at the centre of gravity about the line, positive left side up.
    const double moment = (y - lineY[side]) * gz - (z - lineZ[side]) * gy;
    // About the left line gravity restores by lifting the left side; about the right, by
    // lowering it.
    out[side] = g.mass * (side == 0 ? moment : -moment);
  }
  return out;
}

}  // namespace vehicle
