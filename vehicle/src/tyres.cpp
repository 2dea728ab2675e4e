// The tyres: a Magic Formula lateral force on the actual vertical load, and a vertical
// compliance that pushes only.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

// The peak mu Fz (1 - e (Fz/Fz0 - 1)): the friction falls as the load grows over the static
// load Fz0.
double peakForce(const Parameters& p, double load, double staticLoad) {
  if (!(load > 0.0)) return 0.0;
  return heldPeakForce(p, load, staticLoad);
}

double heldPeakForce(const Parameters& p, double load, double staticLoad) {
  const double peak = p.friction * load * (1.0 - p.loadSensitivity * (load / staticLoad - 1.0));
  return load > 0.0 ? std::max(0.0, peak) : peak;
}

// B C D, the cornering stiffness, is the tyre's at the static load and scales with D.
double curveShape(const Parameters& p, double cornering, double staticLoad) {
  return cornering / (p.tyreShape * p.friction * staticLoad);
}

double curveAt(const Parameters& p, double shape, double slip) {
  return std::sin(p.tyreShape * std::atan(shape * slip));
}

// D sin(C atan(B alpha)), with D the peak.
double lateralForce(const Parameters& p, double curve, double load, double staticLoad,
                    bool held) {
  const double peak = held ? heldPeakForce(p, load, staticLoad) : peakForce(p, load, staticLoad);
  if (peak == 0.0) return 0.0;
  return peak * curve;
}

double pushOnly(double stiffness, double damping, double penetration, double rate) {
  if (!(penetration > 0.0)) return 0.0;
  return std::max(0.0, stiffness * penetration + damping * rate);
}

}  // namespace vehicle
