// The roll plane: the body on its two axles, each axle on its two tyres. Positions in the road's
// lateral (y, to the left) and vertical (z, up) axes; angles positive left side up.
//
// Each axle hangs from the body by one joint at its roll centre: a pin on the axle, c = h_rc - r
// above its centre, that slides in a slot of the body along the body's vertical through the
// body's roll centre point. The lateral force between the two passes through the pin, the one
// point they share however far the suspension extends; the ride spring acts along the slot, the
// roll spring about the pin. With u = (-sin phi, cos phi) the body's vertical, w = (-sin th,
// cos th) the axle's and n = (cos th, sin th) its lateral,
//
//   body centre of gravity  G = O + e u,                   O = (y, h_ra + zs)
//   axle centre             C = O + (d - s) u - c w + (0, x pitch)
//   contact point (side k)  P = C + k T/2 n - r w,          k = +1 left, -1 right
//
// with h_ra the roll axis height under the centre of gravity, e = h - h_ra, d = h_rc - h_ra and
// s the suspension's extension (0 at the static position). The body pitches (nose up) about its
// centre of gravity: the slot at an axle x ahead of it (a, or -b) moves up by x pitch, so that
// the axles' vertical forces share the body as its moment balance does. A wheel's travel, extension
// positive, is s - c (1 - cos(phi - th)) + k T/2 sin(phi - th): its centre's move along the
// body's vertical, away from the body.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

namespace {

constexpr double kSide[2] = {1.0, -1.0};  // left, right

double dot(const Vector8& a, const Vector8& b) {
  double s = 0.0;
  for (int k = 0; k < kCoordinates; ++k) s += a[k] * b[k];
  return s;
}

// A contact point's height and its Jacobian, from its axle's centre.
struct ContactPoint {
  double y = 0.0, z = 0.0;
  Vector8 jz{};
};
ContactPoint contactPoint(const Geometry& g, const Coordinates& c, const Point& centre, int a,
                          int side) {
  const double half = kSide[side] * 0.5 * g.track[a], r = g.wheelRadius;
  const double sinTh = c.sinTh[a], cosTh = c.cosTh[a];
  ContactPoint out;
  out.y = centre.y + half * cosTh + r * sinTh;
  out.z = centre.z + half * sinTh - r * cosTh;
  out.jz = centre.jz;
  out.jz[rollOf(a)] += half * cosTh + r * sinTh;
  return out;
}

// A wheel's travel from its static position (extension positive) and its Jacobian.
double travel(const Geometry& g, const Coordinates& c, int a, int side, Vector8& dx) {
  const int s = extensionOf(a), th = rollOf(a);
  const double half = kSide[side] * 0.5 * g.track[a];
  const double cc = g.rollCentre[a] - g.wheelRadius;
  const double rel = c.q[cRoll] - c.q[th];
  const double sinRel = std::sin(rel), cosRel = std::cos(rel);
  dx = {};
  dx[s] = 1.0;
  dx[cRoll] = -cc * sinRel + half * cosRel;
  dx[th] = -dx[cRoll];
  return c.q[s] - cc * (1.0 - cosRel) + half * sinRel;
}

}  // namespace

void Coordinates::angles() {
  sinPhi = std::sin(q[cRoll]);
  cosPhi = std::cos(q[cRoll]);
  for (int a = 0; a < 2; ++a) {
    sinTh[a] = std::sin(q[rollOf(a)]);
    cosTh[a] = std::cos(q[rollOf(a)]);
  }
}

Coordinates coordinates(const double* s) {
  Coordinates c;
  c.q = {s[kY], s[kZs], s[kRoll], s[kPitch], s[kSf], s[kRollF], s[kSr], s[kRollR]};
  c.rate = {s[kV],      s[kZsRate], s[kRollRate], s[kPitchRate],
            s[kSfRate], s[kRollFRate], s[kSrRate], s[kRollRRate]};
  c.angles();
  return c;
}

Point bodyCentre(const Geometry& g, const Coordinates& c) {
  const double e = g.arm, phiRate = c.rate[cRoll];
  Point p;
  p.y = c.q[cY] - e * c.sinPhi;
  p.z = g.rollAxis + c.q[cZs] + e * c.cosPhi;
  p.jy[cY] = 1.0;
  p.jy[cRoll] = -e * c.cosPhi;
  p.jz[cZs] = 1.0;
  p.jz[cRoll] = -e * c.sinPhi;
  p.by = e * c.sinPhi * phiRate * phiRate;
  p.bz = -e * c.cosPhi * phiRate * phiRate;
  return p;
}

Point axleCentre(const Geometry& g, const Coordinates& c, int a) {
  const int s = extensionOf(a), th = rollOf(a);
  const double d = g.rollCentre[a] - g.rollAxis, cc = g.rollCentre[a] - g.wheelRadius;
  const double arm = d - c.q[s];  // from the body's reference point down its vertical to the pin
  const double sinPhi = c.sinPhi, cosPhi = c.cosPhi, sinTh = c.sinTh[a], cosTh = c.cosTh[a];
  const double phiRate = c.rate[cRoll], sRate = c.rate[s], thRate = c.rate[th];
  Point p;
  p.y = c.q[cY] - arm * sinPhi + cc * sinTh;
  p.z = g.rollAxis + c.q[cZs] + g.station[a] * c.q[cPitch] + arm * cosPhi - cc * cosTh;
  p.jy[cY] = 1.0;
  p.jy[cRoll] = -arm * cosPhi;
  p.jy[s] = sinPhi;
  p.jy[th] = cc * cosTh;
  p.jz[cZs] = 1.0;
  p.jz[cRoll] = -arm * sinPhi;
  p.jz[cPitch] = g.station[a];
  p.jz[s] = -cosPhi;
  p.jz[th] = cc * sinTh;
  // The terms of the acceleration in the rates alone: 2 s' phi' (cos, sin) phi + arm phi'^2
  // (sin, -cos) phi + c th'^2 (-sin, cos) th.
  p.by = 2.0 * sRate * phiRate * cosPhi + arm * phiRate * phiRate * sinPhi -
         cc * thRate * thRate * sinTh;
  p.bz = 2.0 * sRate * phiRate * sinPhi - arm * phiRate * phiRate * cosPhi +
         cc * thRate * thRate * cosTh;
  return p;
}

void suspensionForces(const Parameters& p, const Geometry& g, const Coordinates& c, Vector8& out,
                      StopDepths* depths, const Engaged* engaged) {
  for (int a = 0; a < 2; ++a) {
    const int s = extensionOf(a), th = rollOf(a);
    // The ride spring and damper along the slot, preloaded with the body's static share.
    out[s] += g.preload[a] - g.rideRate[a] * c.q[s] - g.rideDamping[a] * c.rate[s];
    // The roll spring and damper between body and axle, about the pin.
    const double rel = c.q[cRoll] - c.q[th], relRate = c.rate[cRoll] - c.rate[th];
    const double moment = g.rollStiffness[a] * rel + g.rollDamping[a] * relRate;
    out[cRoll] -= moment;
    out[th] += moment;
    // Each wheel's travel ends at its stops.
    for (int side = 0; side < 2; ++side) {
      Vector8 dx;
      const double x = travel(g, c, a, side, dx);
      double force = 0.0;  // along dx: positive pushes body and wheel apart
      if (engaged) {
        const int stop = engaged->stop[2 * a + side];
        const double rate = dot(dx, c.rate);
        if (stop == 1) force = p.stopStiffness * (-p.bumpTravel - x) - g.stopDamping[a] * rate;
        if (stop == 2) force = -p.stopStiffness * (x - p.reboundTravel) - g.stopDamping[a] * rate;
      } else if (x < -p.bumpTravel) {
        const double depth = -p.bumpTravel - x;
        force = pushOnly(p.stopStiffness, g.stopDamping[a], depth, -dot(dx, c.rate));
        if (depths) depths->bump[2 * a + side] = depth;
      } else if (x > p.reboundTravel) {
        const double depth = x - p.reboundTravel;
        force = -pushOnly(p.stopStiffness, g.stopDamping[a], depth, dot(dx, c.rate));
        if (depths) depths->rebound[2 * a + side] = depth;
      }
      if (force != 0.0) {
        for (int k = 0; k < kCoordinates; ++k) out[k] += force * dx[k];
      }
    }
  }
}

void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, Vector8& out,
                 Contact& contact, const Engaged* engaged) {
  for (int a = 0; a < 2; ++a) {
    const Point centre = axleCentre(g, c, a);
    // A lateral force acts on the road under the wheel: on the axle's material point at the
    // road's height, whose lateral move is the centre's and the axle's roll times the
    // centre's height.
    Vector8 lateral = centre.jy;
    lateral[rollOf(a)] += centre.z;
    for (int side = 0; side < 2; ++side) {
      const int w = 2 * a + side;
      // Vertical: the tyre's deflection is its static one less the contact point's rise.
      const ContactPoint at = contactPoint(g, c, centre, a, side);
      const double deflection = g.staticDeflection[a] - at.z;
      const double rise = dot(at.jz, c.rate);
      const double load =
          !engaged ? pushOnly(p.tyreStiffness, p.tyreDamping, deflection, -rise)
          : engaged->tyre[w] ? p.tyreStiffness * deflection - p.tyreDamping * rise
                             : 0.0;
      contact.load[w] = load;
      contact.lift[w] = std::max(0.0, -deflection);
      for (int k = 0; k < kCoordinates; ++k) out[k] += load * at.jz[k];
      contact.lateral[w] = lateral;
    }
  }
}

namespace {

// A mass at a point: m J'J into the mass matrix, and m J' (gravity - velocity terms) into Q.
void addMass(double m, const Point& at, double gy, double gz,
             std::array<Vector8, kCoordinates>& mass, Vector8& out) {
  for (int i = 0; i < kCoordinates; ++i) {
    if (at.jy[i] == 0.0 && at.jz[i] == 0.0) continue;
    for (int k = i; k < kCoordinates; ++k) {
      mass[i][k] += m * (at.jy[i] * at.jy[k] + at.jz[i] * at.jz[k]);
    }
    out[i] += m * (at.jy[i] * (gy - at.by) + at.jz[i] * (gz - at.bz));
  }
}

}  // namespace

void inertia(const Geometry& g, const Coordinates& c, double gy, double gz,
             std::array<Vector8, kCoordinates>& mass, Vector8& out) {
  for (auto& row : mass) row = {};
  addMass(g.sprung, bodyCentre(g, c), gy, gz, mass, out);
  mass[cRoll][cRoll] += g.bodyInertia;
  mass[cPitch][cPitch] += g.pitchInertia;
  for (int a = 0; a < 2; ++a) {
    addMass(g.unsprung[a], axleCentre(g, c, a), gy, gz, mass, out);
    mass[rollOf(a)][rollOf(a)] += g.axleInertia[a];
  }
  // The lower triangle, which the solver reads, from the upper one.
  for (int i = 0; i < kCoordinates; ++i) {
    for (int k = i + 1; k < kCoordinates; ++k) mass[k][i] = mass[i][k];
  }
}

double lateralMomentum(const Geometry& g, const Coordinates& c) {
  double out = g.sprung * dot(bodyCentre(g, c).jy, c.rate);
  for (int a = 0; a < 2; ++a) out += g.unsprung[a] * dot(axleCentre(g, c, a).jy, c.rate);
  return out;
}

std::array<double, 2> restoringMoments(const Geometry& g, const Coordinates& c, double gy,
                                       double gz) {
  // The whole car's centre of gravity.
  const Point body = bodyCentre(g, c);
  double y = g.sprung * body.y, z = g.sprung * body.z;
  std::array<double, 2> lineY{}, lineZ{};  // each side's contact line at the centre of gravity
  for (int a = 0; a < 2; ++a) {
    const Point centre = axleCentre(g, c, a);
    y += g.unsprung[a] * centre.y;
    z += g.unsprung[a] * centre.z;
    for (int side = 0; side < 2; ++side) {
      const ContactPoint at = contactPoint(g, c, centre, a, side);
      // A tyre on the road meets it at the road's height, where its lateral force acts.
      lineY[side] += g.share[a] * at.y;
      lineZ[side] += g.share[a] * std::max(at.z, 0.0);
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

Stored stored(const Parameters& p, const Geometry& g, const Coordinates& c, double gy,
              double gz) {
  Stored out;
  auto add = [&](double m, const Point& at, const Point& rest) {
    const double vy = dot(at.jy, c.rate), vz = dot(at.jz, c.rate);
    out.kinetic += 0.5 * m * (vy * vy + vz * vz);
    out.gravity -= m * (gy * (at.y - rest.y) + gz * (at.z - rest.z));
  };
  Coordinates still;  // the static position
  still.angles();
  add(g.sprung, bodyCentre(g, c), bodyCentre(g, still));
  out.kinetic += 0.5 * g.bodyInertia * c.rate[cRoll] * c.rate[cRoll] +
                 0.5 * g.pitchInertia * c.rate[cPitch] * c.rate[cPitch];
  for (int a = 0; a < 2; ++a) {
    const int s = extensionOf(a), th = rollOf(a);
    add(g.unsprung[a], axleCentre(g, c, a), axleCentre(g, still, a));
    out.kinetic += 0.5 * g.axleInertia[a] * c.rate[th] * c.rate[th];
    const double rel = c.q[cRoll] - c.q[th];
    out.springs += 0.5 * g.rideRate[a] * c.q[s] * c.q[s] - g.preload[a] * c.q[s] +
                   0.5 * g.rollStiffness[a] * rel * rel;
    const Point centre = axleCentre(g, c, a);
    for (int side = 0; side < 2; ++side) {
      Vector8 dx;
      const double x = travel(g, c, a, side, dx);
      const double depth = std::max({0.0, -p.bumpTravel - x, x - p.reboundTravel});
      out.stops += 0.5 * p.stopStiffness * depth * depth;
      const double deflection = g.staticDeflection[a] - contactPoint(g, c, centre, a, side).z;
      if (deflection > 0.0) out.tyres += 0.5 * p.tyreStiffness * deflection * deflection;
    }
  }
  return out;
}

}  // namespace vehicle
