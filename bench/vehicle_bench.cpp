// The built-in car: one 5-second fishhook (roll-rate countersteer, 6.5 times an angle of
// 25.8 deg at 0.3 g, 720 deg/s) read at 0.1 s output steps as a run reads it, on the nonlinear
// car; beside it in the same run, the same with a relaxation length of 1e-5 m (a stiff car, on
// the implicit stepper), a rollover (the rigid, grippy car of the closed-form checks in a
// fishhook that tips it), and the linear single-track model.
#include <benchmark/benchmark.h>

#include <cmath>

#include <vehicle/vehicle.h>

namespace {

void fishhook(benchmark::State& state, const vehicle::Parameters& p, double amplitude,
              bool rollsOver) {
  for (auto _ : state) {
    vehicle::Vehicle v;
    v.parameters = p;
    const vehicle::Fishhook hook{amplitude, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
    vehicle::startSteer(v, hook, 0.0);
    double sum = 0.0;
    for (int k = 1; k <= 50; ++k) {
      vehicle::advance(v, 0.1 * k);
      sum += vehicle::outputs(v).lateralAcceleration;
    }
    benchmark::DoNotOptimize(sum);
    if (v.failure) state.SkipWithError(v.failure->c_str());
    if (vehicle::rolledOver(v) != rollsOver) state.SkipWithError("rollover not as expected");
  }
}

vehicle::Parameters car(vehicle::Model model) {
  vehicle::Parameters p;
  p.model = model;
  p.speed = 64.0;
  return p;
}

void BM_VehicleFishhook5s_nonlinear(benchmark::State& state) {
  fishhook(state, car(vehicle::Model::nonlinear), 167.77, false);
}
void BM_VehicleFishhook5s_relaxation1em5(benchmark::State& state) {
  vehicle::Parameters p = car(vehicle::Model::nonlinear);
  p.relaxationLength = 1e-5;
  fishhook(state, p, 167.77, false);
}
void BM_VehicleFishhook5s_rollover(benchmark::State& state) {
  vehicle::Parameters p = car(vehicle::Model::nonlinear);
  p.speed = 80.0;
  p.sprungMass = 1600.0;
  p.frontRollStiffness = 5.714e6;
  p.rearRollStiffness = 4.286e6;
  p.friction = 2.5;
  p.loadSensitivity = 0.0;
  fishhook(state, p, 400.0, true);
}
void BM_VehicleFishhook5s_linear(benchmark::State& state) {
  fishhook(state, car(vehicle::Model::linear), 167.77, false);
}

BENCHMARK(BM_VehicleFishhook5s_nonlinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleFishhook5s_relaxation1em5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleFishhook5s_rollover)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleFishhook5s_linear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
