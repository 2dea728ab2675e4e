// The end of the library's life in the process: the host unloads it (dlclose, FreeLibrary).
//
// The library carries its own copy of the C++ runtime, linked in statically and hidden. That
// runtime sets aside an emergency pool at load time (72,704 bytes with this toolchain), from which
// it throws an exception when memory has run out, and never gives it back: meant for a runtime
// that lives as long as its process. A host that loads and unloads the library for every run
// would lose that much each time. The runtime's own release of it, __gnu_cxx::__freeres, is
// called here, last of all when the library is unloaded; with the pool gone, an exception thrown
// at a moment without memory ends the process, as it would have had the pool been used up.
//
// Built into the shared library only, never into a program that links the library's objects and
// shares its runtime with others.
#include <version>  // defines __GLIBCXX__ with the GNU C++ runtime

#if defined(__GLIBCXX__)

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

__attribute__((destructor)) void releaseRuntime() {
  __gnu_cxx::__freeres();
}

}  // namespace

#endif
