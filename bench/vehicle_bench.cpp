// zelto-host's built-in vehicle: one 5-second fishhook (roll-rate countersteer, 6.5 times an
// angle of 25.8 deg at 0.3 g, 720 deg/s) read at 0.1 s output steps as a run reads it, on the
// nonlinear car and, beside it in the same run, on the linear single-track model.
#include <benchmark/benchmark.h>

#include <cmath>

#include <vehicle/vehicle.h>

namespace {

void fishhook(benchmark::State& state, vehicle::Model model) {
  for (auto _ : state) {
    vehicle::Vehicle v;
    v.parameters.model = model;
    v.parameters.speed = 64.0;
    const vehicle::Fishhook hook{167.77, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
    vehicle::startSteer(v, hook, 0.0);
    double sum = 0.0;
    for (int k = 1; k <= 50; ++k) {
      vehicle::advance(v, 0.1 * k);
      sum += vehicle::outputs(v).lateralAcceleration;
    }
    benchmark::DoNotOptimize(sum);
    if (v.failure) state.SkipWithError(v.failure->c_str());
  }
}

void BM_VehicleFishhook5s_nonlinear(benchmark::State& state) {
  fishhook(state, vehicle::Model::nonlinear);
}
void BM_VehicleFishhook5s_linear(benchmark::State& state) {
  fishhook(state, vehicle::Model::linear);
}

BENCHMARK(BM_VehicleFishhook5s_nonlinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleFishhook5s_linear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
