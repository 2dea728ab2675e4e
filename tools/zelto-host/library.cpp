/*
 * Finds the solver library, opens it through the platform layer and fills a Library with its entry
 * points. A library counts as loaded only when all five required entries are found; otherwise the
 * caller gets nothing and a reason to show.
 */
#include "library.h"

#include <filesystem>

#include "platform.h"

namespace library {

std::string defaultPath() {
  const std::filesystem::path folder = platform::programFolder();
  if (folder.empty()) return platform::libraryFileName();
  return (folder / platform::libraryFileName()).string();
}

namespace {

template <typename F>
bool lookUp(void* handle, const char* name, F*& entry, std::string& missing) {
  entry = reinterpret_cast<F*>(platform::findEntry(handle, name));
  // Names are gathered rather than stopping at the first, so one message can list every missing
  // entry, separated by commas.
  if (entry == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
  return entry != nullptr;
}

}  // namespace

std::optional<Library> load(const std::string& path, std::string& reason) {
  Library lib;
  std::error_code ec;
  // An existing file is opened by its absolute path, so a bare file name is not left to the
  // loader's search. Anything else goes to the loader as given.
  lib.path = std::filesystem::is_regular_file(path, ec)
                 ? std::filesystem::absolute(path, ec).lexically_normal().string()
                 : path;
  void* handle = platform::openLibrary(lib.path, reason);
  if (handle == nullptr) return std::nullopt;
  std::string missing;
  lookUp(handle, "zelto_solver_initialize", lib.initialize, missing);
  lookUp(handle, "zelto_solver_terminate", lib.terminate, missing);
  lookUp(handle, "CONSUB", lib.consub, missing);
  lookUp(handle, "REQSUB", lib.reqsub, missing);
  lookUp(handle, "VARSUB", lib.varsub, missing);
  if (!missing.empty()) {
    reason = "the library does not export " + missing;
    return std::nullopt;
  }
  // The build version may be absent: its name goes into a separate string that is not looked at,
  // and the pointer stays null.
  std::string optional;
  lookUp(handle, "zelto_solver_build_version", lib.buildVersion, optional);
  return lib;
}

}  // namespace library
