/*
 * Keeps the summary row and the fishhook trace of each simulation of the built-in car.
 * startSimulation opens the row and, for a plotted fishhook, a trace; traceStep adds points during
 * the run; endSimulation fills in the rest of the row and prints it. They must run in that order,
 * because the later two work on the last element of the session's lists. Angles and speeds are
 * converted here from radians and m/s to degrees and km/h.
 */
#include "run/car_record.h"

#include <hostsim/hostsim.h>

#include <numbers>
#include <tuple>

#include "results/summary.h"
#include "sys/output.h"
#include "sys/text.h"

namespace runner {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// The car as the fishhook page's title names it.
std::string carInWords(const vehicle::Parameters& p) {
  return text::fixed(p.mass, 0) + " kg, centre of gravity " + text::fixed(p.cgHeight, 2) +
         " m, track " + text::fixed(p.frontTrack, 2) + "/" + text::fixed(p.rearTrack, 2) +
         " m, static stability factor " + text::fixed(vehicle::staticStabilityFactor(p), 3);
}

// A fishhook's plot point: time from its start, steering-wheel angle, roll, lateral
// acceleration, yaw rate and the lift of each wheel.
std::array<double, summary::kTraceColumns> tracePoint(const vehicle::Vehicle& car, double time) {
  const vehicle::Outputs o = vehicle::outputs(car);
  constexpr double kMm = vehicle::kMillimetresPerMetre;
  // The order is the column order of the trace. Time is relative to the simulation's start, and
  // kOneG is in mm/s^2, hence the step through millimetres.
  return {time,
          o.steeringWheel * kDeg,
          o.roll * kDeg,
          o.lateralAcceleration * kMm / kOneG,
          o.yawRate * kDeg,
          o.liftHeights[0] * kMm,
          o.liftHeights[1] * kMm,
          o.liftHeights[2] * kMm,
          o.liftHeights[3] * kMm};
}

}  // namespace

void startSimulation(Session& s, double now, double outputSteps) {
  s.simulationStart = now;
  s.fishhookPoints.start(outputSteps);
  s.sweepSamples.start(outputSteps);
  s.lastFishhookPoint.reset();
  if (!s.vehicleUsed) return;
  // The car is brought to the start time before its events are cleared, so what happened on the
  // way is not counted in this simulation.
  vehicle::advance(s.car, now);
  vehicle::clearEvents(s.car);
  summary::Row row;
  row.simulation = s.simulation;
  row.speed = s.car.parameters.speed;
  row.startSpeed = vehicle::outputs(s.car).speed * vehicle::kKmhPerMetrePerSecond;
  std::tie(row.profile, row.direction) = summary::describe(s.car.steer, s.car.steerFrom);
  if (const auto* f = std::get_if<vehicle::Fishhook>(&s.car.steer)) row.amplitude = f->amplitude;
  // A motion that ended earlier stays ended; the mark keeps endSimulation from overwriting it or
  // announcing it again.
  if (s.car.ended) {
    row.ended = s.car.ended;
    row.endedBefore = true;
  }
  s.summary.push_back(row);
  // The fishhook page's time histories, only for a plot.
  if (s.options.plot && std::holds_alternative<vehicle::Fishhook>(s.car.steer)) {
    if (s.fishhooks.empty()) s.fishhookCar = carInWords(s.car.parameters);
    s.fishhooks.push_back({s.simulation, row.speed, row.direction, {}});
    // The first simulation's output steps include its start; a later one's start from there.
    if (!s.outputAtStart) s.fishhooks.back().points.push_back(tracePoint(s.car, 0.0));
  }
}

void traceStep(Session& s, double time) {
  // The last trace may belong to an earlier simulation, when this one is no fishhook; its points
  // must not grow.
  if (s.fishhooks.empty() || s.fishhooks.back().simulation != s.simulation) return;
  const auto point = tracePoint(s.car, time - s.simulationStart);
  // Each point is held until it is known to be kept, so that one skipped by the thinning can still
  // close the trace.
  s.lastFishhookPoint = point;
  if (s.fishhookPoints.keep()) {
    s.fishhooks.back().points.push_back(point);
    s.lastFishhookPoint.reset();
  }
}

void endSimulation(Session& s, bool whole) {
  // Adds the final state if thinning skipped it, so the curve reaches the simulation's end. A held
  // point implies that the last trace is this simulation's.
  if (s.lastFishhookPoint) s.fishhooks.back().points.push_back(*s.lastFishhookPoint);
  s.lastFishhookPoint.reset();
  if (!s.vehicleUsed) return;
  // Relies on startSimulation having added a row, which it does only when the car is in use.
  summary::Row& row = s.summary.back();
  const vehicle::Events& e = s.car.events;
  const vehicle::Outputs end = vehicle::outputs(s.car);
  // Dividing kOneG by 1000 brings it to m/s^2, the unit of the peak, so the result is in g.
  row.peakLateral = s.car.peaks.lateralAcceleration / (kOneG / 1000.0);
  row.peakRoll = s.car.peaks.roll * kDeg;
  row.peakYawRate = s.car.peaks.yawRate * kDeg;
  row.lift = e.lift;
  for (int w = 0; w < 4; ++w) row.maxLift[w] = e.maxLift[w] * vehicle::kMillimetresPerMetre;
  row.twoWheelLift = e.twoWheelLift;
  row.rolledOver = e.rolledOver;
  row.spunOut = e.spunOut;
  row.backwards = e.backwards;
  if (!row.endedBefore) row.ended = e.ended;
  row.stop = e.stop;
  for (int w = 0; w < 4; ++w) {
    row.bumpDepth[w] = e.bumpDepth[w] * vehicle::kMillimetresPerMetre;
    row.reboundDepth[w] = e.reboundDepth[w] * vehicle::kMillimetresPerMetre;
  }
  row.peakSideslip = e.peakSideslip * kDeg;
  row.endSpeed = end.speed * vehicle::kKmhPerMetrePerSecond;
  row.showDrift = s.handsOffDeck;
  row.driftAt100m = e.driftAt100m;
  row.driftAtEnd = end.drift;
  row.handsOff = vehicle::handsOff(s.car);
  if (row.handsOff) {
    const vehicle::HandsOffResult h = vehicle::handsOffResult(s.car);
    if (h.settledAngle) row.settledAngle = *h.settledAngle * kDeg;
    row.settleTime = h.settleTime;
  }
  // A reason is given only when neither an ended motion nor a signal explains the early stop. The
  // car's own failure is named before a file error, and the library is named when neither applies.
  if (!whole && !row.ended && !row.interruptedAt) {
    const std::string when = " at t = " + text::number(hostsim::time());
    row.cutShort = s.car.failure          ? "the motion could not be carried on" + when
                   : s.writeError || output::logError() ? "a file could not be written" + when
                                           : "the library stopped the run" + when;
  }
  output::say("  summary: " + summary::sentence(row));
  if (row.ended && !row.endedBefore) {
    output::say("  " + summary::state(row) + " at t = " + text::fixed(row.ended->time, 3) +
                " s: the simulation ends there");
  }
}

}  // namespace runner
