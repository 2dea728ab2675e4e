// A host that loads and unloads the library again and again (a study that runs each variant in
// a fresh load) gets back the memory every load took: the statically linked C++ runtime kept
// 72,704 bytes of it per load (74,752 of the C runtime's heap on Windows).
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstddef>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#endif

namespace {

// Bytes of the C runtime's heap in use, which the library's runtime allocates from.
double inUse() {
#if defined(_WIN32)
  _HEAPINFO entry{};
  entry._pentry = nullptr;
  double bytes = 0.0;
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) bytes += static_cast<double>(entry._size);
  }
  return bytes;
#else
  return static_cast<double>(mallinfo2().uordblks);
#endif
}

void loadAndUnload() {
#if defined(_WIN32)
  HMODULE library = LoadLibraryA(ZELTO_SOLVER_PATH);
  ASSERT_NE(library, nullptr) << "error " << GetLastError();
  ASSERT_TRUE(FreeLibrary(library));
#else
  void* library = dlopen(ZELTO_SOLVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_EQ(dlclose(library), 0) << dlerror();
#endif
}

TEST(Unload, EachLoadGivesBackItsMemory) {
  // The library's host services bind to hostsim's, which stays loaded, as the host's own
  // libraries do (on Windows, the DLLs the library imports them from).
  (void)hostsim::events();
#if defined(_WIN32)
  for (const char* host : {"WyUtility.dll", "nelFDM.dll"}) {
    ASSERT_NE(LoadLibraryA(host), nullptr) << host << ": error " << GetLastError();
  }
#endif
  loadAndUnload();  // the loader's own first-use allocations
  constexpr int kCycles = 100;
  const double before = inUse();
  for (int i = 0; i < kCycles; ++i) loadAndUnload();
  // The loader itself keeps a few dozen bytes per cycle.
  EXPECT_LT((inUse() - before) / kCycles, 1024.0);
}

}  // namespace
