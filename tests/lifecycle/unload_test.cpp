// A host that loads and unloads the library again and again (a study that runs each variant in
// a fresh load) gets back the memory every load took: the statically linked C++ runtime kept
// 72,704 bytes of it per load.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>
#include <malloc.h>

#include <cstddef>

namespace {

std::size_t inUse() {
  return mallinfo2().uordblks;
}

TEST(Unload, EachLoadGivesBackItsMemory) {
  (void)hostsim::events();  // the library's host services bind to hostsim's
  constexpr int kCycles = 100;
  auto cycle = [] {
    void* library = dlopen(ZELTO_SOLVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(dlclose(library), 0) << dlerror();
  };
  cycle();  // the loader's own first-use allocations
  const std::size_t before = inUse();
  for (int i = 0; i < kCycles; ++i) cycle();
  const double perCycle = (static_cast<double>(inUse()) - static_cast<double>(before)) / kCycles;
  // The loader itself keeps a few dozen bytes per cycle.
  EXPECT_LT(perCycle, 1024.0);
}

}  // namespace
