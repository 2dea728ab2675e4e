// The built-in car: 5-second fishhooks (roll-rate countersteer, 720 deg/s) read at 0.1 s output
// steps as a run reads them, each beside its error against a converged run of the same
// equations, all in one run:
//   - nonlinear: the default car at 64 km/h, 167.77 deg (6.5 times the angle of 0.3 g);
//   - reference: the same car by a plain Dormand-Prince integrator of the same equations
//     (vehicle_reference.h), the floor of its integration;
//   - relaxation lengths of 44, 10, 2 and 1 mm at 64 and 120 km/h (the tyres' lag at 400 to
//     33000 /s), and of 1e-5 m (taken as instant tyres);
//   - tip-up: a tall car that lifts both inner wheels 2 inches and comes back down, over the
//     5 s; tall: the same car in a fishhook where no wheel lifts; rollover: the rigid, grippy
//     car of the closed-form checks in a fishhook that tips it, whose motion ends there (the
//     counter `simulated` says how long it ran);
//   - linear: the single-track model.
// Counters: `error`, the largest deviation of any state from the converged run over the output
// times, as a share of that state's largest magnitude in it; `explicit_error`, the same for the
// plain Dormand-Prince integrator at the car's tolerances (the explicit stepper's error);
// `converged`, the converged run's own difference from one ten times tighter; `simulated`, s of
// motion; `evaluations`, `steps` and `rejected`: the equations' evaluations and the steps taken
// and rejected (the car's in its integration, its outputs aside).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <vehicle/vehicle.h>

#include "src/model.h"  // the car's step counts (vehicle/src)
#include "vehicle_reference.h"

namespace {

constexpr int kOutputs = 50;
constexpr double kOutputStep = 0.1;  // s

struct Case {
  std::string name;
  vehicle::Parameters p;
  double amplitude = 167.77;  // deg
  bool rollsOver = false;
};

vehicle::Parameters car(vehicle::Model model, double speed = 64.0) {
  vehicle::Parameters p;
  p.model = model;
  p.speed = speed;
  return p;
}

vehicle::Fishhook hookOf(const Case& c) {
  return vehicle::Fishhook{c.amplitude, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
}

std::vector<double> outputTimes() {
  std::vector<double> t;
  for (int k = 1; k <= kOutputs; ++k) t.push_back(kOutputStep * k);
  return t;
}

// One run of the car as a simulation drives it: the state at each output step reached.
struct CarRun {
  std::vector<vehicle::State> outputs;
  double simulated = 0.0;
  bool failed = false, rolledOver = false;
  double sum = 0.0;
  vehicle::StepCounts counts;
};
CarRun runCar(const Case& c) {
  CarRun run;
  vehicle::Vehicle v;
  v.parameters = c.p;
  vehicle::startSteer(v, hookOf(c), 0.0);
  for (int k = 1; k <= kOutputs; ++k) {
    vehicle::advance(v, kOutputStep * k);
    run.sum += vehicle::outputs(v).lateralAcceleration;
    if (v.failure || vehicle::motionEnded(v)) break;
    run.outputs.push_back(v.state);
  }
  run.simulated = v.time;
  run.counts = vehicle::stepCounts(v);
  run.failed = v.failure.has_value();
  run.rolledOver = vehicle::rolledOver(v);
  return run;
}

vehicle::Vehicle startOf(const Case& c) {
  vehicle::Vehicle v;
  v.parameters = c.p;
  vehicle::startSteer(v, hookOf(c), 0.0);
  return v;
}

// The largest deviation from `truth` over the output times both reached, as a share of each
// state's largest magnitude in `truth`.
double deviation(const std::vector<vehicle::State>& got, const std::vector<vehicle::State>& truth) {
  vehicle::State scale{};
  for (const auto& s : truth) {
    for (std::size_t i = 0; i < s.size(); ++i) scale[i] = std::max(scale[i], std::fabs(s[i]));
  }
  double worst = 0.0;
  const std::size_t n = std::min(got.size(), truth.size());
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < scale.size(); ++i) {
      if (scale[i] > 1e-12) worst = std::max(worst, std::fabs(got[k][i] - truth[k][i]) / scale[i]);
    }
  }
  return worst;
}

// The converged run of a case, worked out once, and its own uncertainty.
struct Converged {
  std::vector<vehicle::State> outputs;
  double uncertainty = 0.0;
  double explicitError = 0.0;
};
const Converged& converged(const Case& c) {
  static std::map<std::string, Converged> done;
  auto it = done.find(c.name);
  if (it != done.end()) return it->second;
  const vehicle::Vehicle v = startOf(c);
  reference::Options tight{1e-13, 1e-11, 1e-6, reference::fishhookKinks(hookOf(c))};
  reference::Options tighter = tight;
  tighter.absolute *= 0.1;
  tighter.relative *= 0.1;
  Converged out;
  out.outputs = reference::integrate(v, outputTimes(), tight).outputs;
  out.uncertainty = deviation(reference::integrate(v, outputTimes(), tighter).outputs, out.outputs);
  out.explicitError =
      deviation(reference::integrate(v, outputTimes(), reference::Options{}).outputs, out.outputs);
  return done.emplace(c.name, std::move(out)).first->second;
}

void carCase(benchmark::State& state, const Case& c) {
  const Converged& truth = converged(c);
  CarRun run;
  for (auto _ : state) {
    run = runCar(c);
    benchmark::DoNotOptimize(run.sum);
  }
  if (run.failed) state.SkipWithError("the car's motion failed");
  if (run.rolledOver != c.rollsOver) state.SkipWithError("rollover not as expected");
  state.counters["error"] = deviation(run.outputs, truth.outputs);
  state.counters["explicit_error"] = truth.explicitError;
  state.counters["converged"] = truth.uncertainty;
  state.counters["simulated"] = run.simulated;
  state.counters["evaluations"] = static_cast<double>(run.counts.evaluations);
  state.counters["steps"] = static_cast<double>(run.counts.steps);
  state.counters["rejected"] = static_cast<double>(run.counts.rejected);
}

void referenceCase(benchmark::State& state, const Case& c) {
  const Converged& truth = converged(c);
  const vehicle::Vehicle v = startOf(c);
  const std::vector<double> times = outputTimes();
  reference::Run run;
  for (auto _ : state) {
    run = reference::integrate(v, times, reference::Options{});
    benchmark::DoNotOptimize(run.outputs.data());
  }
  state.counters["error"] = deviation(run.outputs, truth.outputs);
  state.counters["converged"] = truth.uncertainty;
  state.counters["evaluations"] = static_cast<double>(run.evaluations);
  state.counters["steps"] = static_cast<double>(run.steps);
  state.counters["rejected"] = static_cast<double>(run.rejected);
  state.counters["simulated"] = run.end;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"nonlinear", car(vehicle::Model::nonlinear)});
  for (double speed : {64.0, 120.0}) {
    for (double mm : {44.0, 10.0, 2.0, 1.0}) {
      // At 120 km/h the car spins in the 167.77-deg fishhook: 80 deg keeps its sideslip at 8.
      Case c{"relaxation_" + std::to_string(static_cast<int>(mm)) + "mm_" +
                 std::to_string(static_cast<int>(speed)) + "kmh",
             car(vehicle::Model::nonlinear, speed), speed > 100.0 ? 80.0 : 167.77};
      c.p.relaxationLength = mm * 1e-3;
      out.push_back(c);
    }
  }
  Case instant{"relaxation1em5", car(vehicle::Model::nonlinear)};
  instant.p.relaxationLength = 1e-5;
  out.push_back(instant);
  // The tall vehicle of examples/fishhook-protocol-tall, its centre of gravity 0.9 m up: both
  // right wheels lift 2 inches and more in the countersteer, and it comes back down.
  Case tipUp{"tipup", car(vehicle::Model::nonlinear, 60.0), 210.0};
  vehicle::Parameters& t = tipUp.p;
  t.mass = 2300.0;
  t.sprungMass = 2050.0;
  t.yawInertia = 4600.0;
  t.rollInertia = 1100.0;
  t.pitchInertia = 3600.0;
  t.frontAxle = 1.35;
  t.rearAxle = 1.55;
  t.cgHeight = 0.9;
  t.frontRollCentre = 0.25;
  t.rearRollCentre = 0.3;
  t.frontTrack = t.rearTrack = 1.5;
  t.frontRollDamping = 5000.0;
  t.rearRollDamping = 4000.0;
  t.frontCornering = 130000.0;
  t.rearCornering = 450000.0;
  t.friction = 0.93;
  t.steeringRatio = 17.0;
  t.bumpTravel = 0.1;
  t.reboundTravel = 0.13;
  t.stopStiffness = 2e5;
  out.push_back(tipUp);
  // The same car in a fishhook of 80 deg (0.48 g), where no wheel lifts and no stop is
  // reached: its normal run.
  Case tall{"tall", tipUp.p, 80.0};
  out.push_back(tall);
  Case rollover{"rollover", car(vehicle::Model::nonlinear, 80.0), 400.0, true};
  rollover.p.sprungMass = 1600.0;
  rollover.p.frontRollStiffness = 5.714e6;
  rollover.p.rearRollStiffness = 4.286e6;
  rollover.p.friction = 2.5;
  rollover.p.loadSensitivity = 0.0;
  out.push_back(rollover);
  return out;
}

void linearCase(benchmark::State& state) {
  Case c{"linear", car(vehicle::Model::linear)};
  CarRun run;
  for (auto _ : state) {
    run = runCar(c);
    benchmark::DoNotOptimize(run.sum);
  }
  if (run.failed) state.SkipWithError("the car's motion failed");
}

const bool registered = [] {
  static const std::vector<Case> all = cases();
  for (const Case& c : all) {
    benchmark::RegisterBenchmark(("BM_VehicleFishhook5s_" + c.name).c_str(),
                                 [&c](benchmark::State& s) { carCase(s, c); })
        ->Unit(benchmark::kMicrosecond);
    if (c.name == "nonlinear") {
      benchmark::RegisterBenchmark("BM_VehicleFishhook5s_reference",
                                   [&c](benchmark::State& s) { referenceCase(s, c); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark("BM_VehicleFishhook5s_linear", linearCase)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
