// The library as zelto-host runs it: loaded by path, every entry it calls looked up by its
// exported name.
#pragma once

#include <optional>
#include <string>

namespace library {

using ControlEntry = void(const double* par);
using RequestEntry = void(const int* id, const double* time, const double* par, const int* npar,
                          const int* iflag, double* result);
using VariableEntry = void(const int* id, const double* time, const double* par, const int* npar,
                           const int* dflag, const int* iflag, double* value);

struct Library {
  std::string path;
  ControlEntry* consub = nullptr;
  RequestEntry* reqsub = nullptr;
  VariableEntry* varsub = nullptr;
  void (*initialize)() = nullptr;
  void (*terminate)() = nullptr;
  const char* (*buildVersion)() = nullptr;
};

// The library next to the running program, or else in the library folder of the prefix the
// program is installed in.
std::string defaultPath();

// Loads the library and looks up its entries; on failure says why in `reason`. A path that
// names an existing file is made absolute first, so that the loader takes that file rather than
// searching its own folders.
std::optional<Library> load(const std::string& path, std::string& reason);

}  // namespace library
