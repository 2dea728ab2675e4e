// The cost of the handlers the host calls at every output step or solver iteration, each beside
// its floor: the same host calls and arithmetic written plainly (bench/cases.h). Built once for
// each host (zelto_bench: hostsim; zelto_bench_null: the host that costs nothing).
//
// Each benchmark times two kinds of call in alternating blocks, so that both see the same
// machine (frequency, other load, caches) and their ratio is steady even where the times are
// not: a case's entry against its floor (counters entry_ns, floor_ns and ratio), and the
// fishhook request with L = 2 and nothing changed against the same request with L = 1 (L2_ns,
// L1_ns, ratio). The Time column is the time of one call of each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "cases.h"
#include "model.h"

namespace {

struct Side {
  const cases::Case* c;
  void (*fn)();
  const char* counter;
};

// Calls per block: about ten microseconds of the cheap calls, a few conversions.
benchmark::IterationCount blockOf(const cases::Case& c) {
  if (c.entry != cases::Entry::Control) return 256;
  return c.name == "CON1151" ? 2 : 16;
}

void runPair(benchmark::State& state, Side a, Side b) {
  for (const Side& s : {a, b}) {
    if (!cases::prepare(*s.c, s.fn)) {
      state.SkipWithError(("the host got an error report: " + model::firstError()).c_str());
      return;
    }
  }
  using Clock = std::chrono::steady_clock;
  const benchmark::IterationCount block = blockOf(*a.c);
  Clock::duration timeA{}, timeB{};
  benchmark::IterationCount calls = 0;
  model::quiet(true);
  while (state.KeepRunningBatch(block)) {
    const auto t0 = Clock::now();
    for (benchmark::IterationCount i = 0; i < block; ++i) a.fn();
    const auto t1 = Clock::now();
    for (benchmark::IterationCount i = 0; i < block; ++i) b.fn();
    const auto t2 = Clock::now();
    timeA += t1 - t0;
    timeB += t2 - t1;
    calls += block;
  }
  model::quiet(false);
  if (!model::firstError().empty()) {
    state.SkipWithError(("the host got an error report: " + model::firstError()).c_str());
    return;
  }
  const double nsA = std::chrono::duration<double, std::nano>(timeA).count() / calls;
  const double nsB = std::chrono::duration<double, std::nano>(timeB).count() / calls;
  state.counters[a.counter] = nsA;
  state.counters[b.counter] = nsB;
  state.counters["ratio"] = nsA / nsB;
}

}  // namespace

int main(int argc, char** argv) {
  for (const cases::Case& c : cases::all()) {
    benchmark::RegisterBenchmark(std::string(c.name).c_str(), runPair, Side{&c, c.call, "entry_ns"},
                                 Side{&c, c.floor, "floor_ns"});
  }
  const cases::Case* l2 = cases::find("REQ1154_L2_unchanged");
  const cases::Case* l1 = cases::find("REQ1154_L1");
  benchmark::RegisterBenchmark("REQ1154_L2_unchanged_vs_L1", runPair, Side{l2, l2->call, "L2_ns"},
                               Side{l1, l1->call, "L1_ns"});

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path scratch = cases::enterScratchDirectory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cases::leaveScratchDirectory(scratch, previous);
  return 0;
}
