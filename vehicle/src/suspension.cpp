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

// A wheel's travel from its static position (extension positive), and its Jacobian: 1 by the
// axle's extension, `arm` by the body's roll and -arm by the axle's.
struct Travel {
  double x = 0.0, arm = 0.0;
};
Travel travel(const Geometry& g, const Coordinates& c, int a, int side) {
  const double half = kSide[side] * 0.5 * g.track[a];
  const double cc = g.rollCentre[a] - g.wheelRadius;
  const double sinRel = c.sinRel[a], cosRel = c.cosRel[a];
  return {c.q[extensionOf(a)] - cc * (1.0 - cosRel) + half * sinRel,
          -cc * sinRel + half * cosRel};
}

}  // namespace

void Coordinates::angles() {
  sinCos(q[cRoll], sinPhi, cosPhi);
  for (int a = 0; a < 2; ++a) {
    sinCos(q[rollOf(a)], sinTh[a], cosTh[a]);
    sinRel[a] = sinPhi * cosTh[a] - cosPhi * sinTh[a];
    cosRel[a] = cosPhi * cosTh[a] + sinPhi * sinTh[a];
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
                      StopDepths* depths, const Engaged* engaged, Gaps* gaps) {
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
      const Travel t = travel(g, c, a, side);
      const double x = t.x;
      const double rate = c.rate[s] + t.arm * relRate;
      const int w = 2 * a + side;
      const double bump = -p.bumpTravel - x, rebound = x - p.reboundTravel;
      if (gaps) {
        gaps->bump[w] = pushGap(g.stopLag[a], bump, -rate);
        gaps->rebound[w] = pushGap(g.stopLag[a], rebound, rate);
      }
      if (depths) {
        depths->bump[w] = std::max(bump, 0.0);
        depths->rebound[w] = std::max(rebound, 0.0);
      }
      double force = 0.0;  // along the travel: positive pushes body and wheel apart
      if (engaged) {
        const int stop = engaged->stop[w];
        if (stop == 1) force = p.stopStiffness * bump - g.stopDamping[a] * rate;
        if (stop == 2) force = -p.stopStiffness * rebound - g.stopDamping[a] * rate;
      } else if (bump > 0.0) {
        force = pushOnly(p.stopStiffness, g.stopDamping[a], bump, -rate);
      } else if (rebound > 0.0) {
        force = -pushOnly(p.stopStiffness, g.stopDamping[a], rebound, rate);
      }
      if (force != 0.0) {
        out[s] += force;
        out[cRoll] += force * t.arm;
        out[th] -= force * t.arm;
      }
    }
  }
}

Bodies bodies(const Geometry& g, const Coordinates& c) {
  return {bodyCentre(g, c), {axleCentre(g, c, 0), axleCentre(g, c, 1)}};
}

void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, Vector8& out,
                 Contact& contact, const Engaged* engaged) {
  tyreContact(p, g, c, bodies(g, c), out, contact, engaged);
}

void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, const Bodies& b,
                 Vector8& out, Contact& contact, const Engaged* engaged, Gaps* gaps) {
  for (int a = 0; a < 2; ++a) {
    const Point& centre = b.axle[a];
    const int th = rollOf(a);
    // A lateral force acts on the road under the wheel: on the axle's material point at the
    // road's height, whose lateral move is the centre's and the axle's roll times the
    // centre's height.
    Vector8& lateral = contact.lateral[a];
    lateral = centre.jy;
    lateral[th] += centre.z;
    // Vertical: each tyre's deflection is its static one less its contact point's rise, the
    // centre's and the axle's roll times the contact point's lateral arm.
    const double rise = dot(centre.jz, c.rate);
    double load = 0.0, moment = 0.0;  // the axle's, on its centre and about it
    for (int side = 0; side < 2; ++side) {
      const int w = 2 * a + side;
      const double half = kSide[side] * 0.5 * g.track[a];
      const double z = centre.z + half * c.sinTh[a] - g.wheelRadius * c.cosTh[a];
      const double arm = half * c.cosTh[a] + g.wheelRadius * c.sinTh[a];
      const double deflection = g.staticDeflection[a] - z;
      const double rate = rise + arm * c.rate[th];
      const double force =
          !engaged ? pushOnly(p.tyreStiffness, p.tyreDamping, deflection, -rate)
          : engaged->tyre[w] ? p.tyreStiffness * deflection - p.tyreDamping * rate
                             : 0.0;
      if (gaps) gaps->tyre[w] = pushGap(g.tyreLag, deflection, -rate);
      contact.load[w] = force;
      contact.lift[w] = std::max(0.0, -deflection);
      load += force;
      moment += force * arm;
    }
    for (int k = 0; k < kCoordinates; ++k) out[k] += load * centre.jz[k];
    out[th] += moment;
  }
}

Gaps gaps(const Parameters& p, const Geometry& g, const Coordinates& c) {
  Gaps out;
  Vector8 unused{};
  suspensionForces(p, g, c, unused, nullptr, nullptr, &out);
  Contact contact;
  tyreContact(p, g, c, bodies(g, c), unused, contact, nullptr, &out);
  return out;
}

Engaged engagedBy(const Gaps& gaps) {
  Engaged out;
  for (int w = 0; w < 4; ++w) {
    out.tyre[w] = gaps.tyre[w] > 0.0;
    out.stop[w] = gaps.bump[w] > 0.0 ? 1 : gaps.rebound[w] > 0.0 ? 2 : 0;
  }
  return out;
}

void inertia(const Geometry& g, const Bodies& b, double gy, double gz, MassMatrix& m,
             Vector8& out) {
  // A mass at a point adds m J'J to the mass matrix and m J' (gravity - velocity terms) to Q.
  // The body's centre of gravity moves with y, zs and phi.
  const Point& body = b.body;
  const double ms = g.sprung;
  m.body[0] = {ms, 0.0, ms * body.jy[cRoll], 0.0};
  m.body[1][1] = ms;
  m.body[1][2] = ms * body.jz[cRoll];
  m.body[1][3] = 0.0;
  m.body[2][2] = ms * (body.jy[cRoll] * body.jy[cRoll] + body.jz[cRoll] * body.jz[cRoll]) +
                 g.bodyInertia;
  m.body[2][3] = 0.0;
  m.body[3][3] = g.pitchInertia;
  const double fy = ms * (gy - body.by), fz = ms * (gz - body.bz);
  out[cY] += fy;
  out[cZs] += fz;
  out[cRoll] += body.jy[cRoll] * fy + body.jz[cRoll] * fz;
  // Each axle's centre moves with y, zs, phi, pitch and its own extension and roll: its
  // Jacobian is jy = (1, 0, ry, 0, sy, ty) and jz = (0, 1, rz, x, sz, tz) over (y, zs, phi,
  // pitch, extension, roll), and m J'J is written out over the entries that are not nil, in
  // the order of the sums over all of them (the same values to the bit).
  for (int a = 0; a < 2; ++a) {
    const Point& at = b.axle[a];
    const double mu = g.unsprung[a];
    const int e = extensionOf(a), t = rollOf(a);
    const double ry = at.jy[cRoll], rz = at.jz[cRoll], x = at.jz[cPitch];
    const double sy = at.jy[e], sz = at.jz[e], ty = at.jy[t], tz = at.jz[t];
    const double ay = mu * (gy - at.by), az = mu * (gz - at.bz);
    m.body[0][0] += mu;
    m.body[0][2] += mu * ry;
    m.body[1][1] += mu;
    m.body[1][2] += mu * rz;
    m.body[1][3] += mu * x;
    m.body[2][2] += mu * (ry * ry + rz * rz);
    m.body[2][3] += mu * (rz * x);
    m.body[3][3] += mu * (x * x);
    auto& coupling = m.coupling[a];
    coupling[0] = {mu * sy, mu * ty};
    coupling[1] = {mu * sz, mu * tz};
    coupling[2] = {mu * (ry * sy + rz * sz), mu * (ry * ty + rz * tz)};
    coupling[3] = {mu * (x * sz), mu * (x * tz)};
    out[cY] += ay;
    out[cZs] += az;
    out[cRoll] += ry * ay + rz * az;
    out[cPitch] += x * az;
    m.axle[a] = {mu * (sy * sy + sz * sz), mu * (sy * ty + sz * tz),
                 mu * (ty * ty + tz * tz) + g.axleInertia[a]};
    out[e] += sy * ay + sz * az;
    out[t] += ty * ay + tz * az;
  }
}

void inertia(const Geometry& g, const Coordinates& c, double gy, double gz,
             std::array<Vector8, kCoordinates>& mass, Vector8& q) {
  MassMatrix m;
  inertia(g, bodies(g, c), gy, gz, m, q);
  for (auto& row : mass) row = {};
  for (int i = 0; i < 4; ++i) {
    for (int k = i; k < 4; ++k) mass[i][k] = mass[k][i] = m.body[i][k];
  }
  for (int a = 0; a < 2; ++a) {
    const int own[2] = {extensionOf(a), rollOf(a)};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 2; ++j) mass[i][own[j]] = mass[own[j]][i] = m.coupling[a][i][j];
    }
    mass[own[0]][own[0]] = m.axle[a][0];
    mass[own[0]][own[1]] = mass[own[1]][own[0]] = m.axle[a][1];
    mass[own[1]][own[1]] = m.axle[a][2];
  }
}

bool solve(const MassMatrix& m, Vector8& b) {
  static_assert(cY == 0 && cZs == 1 && cRoll == 2 && cPitch == 3, "the body's block comes first");
  // Each axle is eliminated first: the body's coordinates solve the Schur complement
  // A - sum C_a D_a^-1 C_a' (4 x 4, by L D L'), and each axle's two follow from them.
  std::array<std::array<double, 4>, 4> s;  // its lower triangle
  std::array<double, 4> r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j <= i; ++j) s[i][j] = m.body[j][i];
    r[i] = b[i];
  }
  std::array<std::array<double, 4>, 2> w[2];  // D_a^-1 C_a'
  std::array<double, 2> own[2];               // D_a^-1 b_a
  for (int a = 0; a < 2; ++a) {
    const int e = extensionOf(a), t = rollOf(a);
    const double d00 = m.axle[a][0], d01 = m.axle[a][1], d11 = m.axle[a][2];
    const double det = d00 * d11 - d01 * d01;
    if (!(d00 > 0.0 && det > 0.0)) return false;
    const double inv = 1.0 / det;
    const auto& c = m.coupling[a];
    for (int j = 0; j < 4; ++j) {
      w[a][0][j] = inv * (d11 * c[j][0] - d01 * c[j][1]);
      w[a][1][j] = inv * (d00 * c[j][1] - d01 * c[j][0]);
    }
    own[a] = {inv * (d11 * b[e] - d01 * b[t]), inv * (d00 * b[t] - d01 * b[e])};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j <= i; ++j) s[i][j] -= c[i][0] * w[a][0][j] + c[i][1] * w[a][1][j];
      r[i] -= c[i][0] * own[a][0] + c[i][1] * own[a][1];
    }
  }
  // S = L D L', L unit lower triangular, held in s's lower triangle.
  std::array<double, 4> diagonal, inverse;  // D and 1 / D
  for (int j = 0; j < 4; ++j) {
    double d = s[j][j];
    for (int k = 0; k < j; ++k) d -= s[j][k] * s[j][k] * diagonal[k];
    if (!(d > 0.0)) return false;
    diagonal[j] = d;
    inverse[j] = 1.0 / d;
    for (int i = j + 1; i < 4; ++i) {
      double v = s[i][j];
      for (int k = 0; k < j; ++k) v -= s[i][k] * s[j][k] * diagonal[k];
      s[i][j] = v * inverse[j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < i; ++k) r[i] -= s[i][k] * r[k];
  }
  for (int i = 3; i >= 0; --i) {
    r[i] *= inverse[i];
    for (int k = i + 1; k < 4; ++k) r[i] -= s[k][i] * r[k];
  }
  for (int i = 0; i < 4; ++i) b[i] = r[i];
  for (int a = 0; a < 2; ++a) {
    double e = own[a][0], t = own[a][1];
    for (int j = 0; j < 4; ++j) {
      e -= w[a][0][j] * r[j];
      t -= w[a][1][j] * r[j];
    }
    b[extensionOf(a)] = e;
    b[rollOf(a)] = t;
  }
  return true;
}

double lateralMomentum(const Geometry& g, const Coordinates& c) {
  return lateralMomentum(g, c, bodies(g, c));
}

double lateralMomentum(const Geometry& g, const Coordinates& c, const Bodies& b) {
  double out = g.sprung * dot(b.body.jy, c.rate);
  for (int a = 0; a < 2; ++a) out += g.unsprung[a] * dot(b.axle[a].jy, c.rate);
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
      const double x = travel(g, c, a, side).x;
      const double depth = std::max({0.0, -p.bumpTravel - x, x - p.reboundTravel});
      out.stops += 0.5 * p.stopStiffness * depth * depth;
      const double deflection = g.staticDeflection[a] - contactPoint(g, c, centre, a, side).z;
      if (deflection > 0.0) out.tyres += 0.5 * p.tyreStiffness * deflection * deflection;
    }
  }
  return out;
}

}  // namespace vehicle
