/*
 * Picks a path for the shared library and turns it into a set of callable entries. defaultPath()
 * only looks at which files exist; load() opens the path it is given and resolves names through
 * lookUp(), handing back a Library only when every required entry was found.
 */
#include "sys/library.h"

#include <filesystem>

#include "sys/platform.h"

namespace library {

std::string defaultPath() {
  const std::filesystem::path folder = platform::programFolder();
  if (folder.empty()) return platform::libraryFileName();
  const std::filesystem::path beside = folder / platform::libraryFileName();
  // Installed, the library is in the prefix's library folder, ZELTO_HOST_LIBRARY_DIR from the
  // program's folder (the same folder on Windows, where a DLL goes beside the program).
  const std::filesystem::path installed =
      (folder / ZELTO_HOST_LIBRARY_DIR / platform::libraryFileName()).lexically_normal();
  std::error_code ec;
  // The copy beside the program wins when both exist, and its path is also the answer when neither
  // does.
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec)) {
    return installed.string();
  }
  return beside.string();
}

namespace {

template <typename F>
bool lookUp(void* handle, const char* name, F*& entry, std::string& missing) {
  entry = reinterpret_cast<F*>(platform::findEntry(handle, name));
  // Names gather over the calls, so one message lists them all: without CONSUB and VARSUB it reads
  // "CONSUB, VARSUB".
  if (entry == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
  return entry != nullptr;
}

}  // namespace

std::optional<Library> load(const std::string& path, std::string& reason) {
  Library lib;
  std::error_code ec;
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
  // Kept apart from missing and not checked: a library without this entry still loads, leaving
  // buildVersion null.
  std::string optional;
  lookUp(handle, "zelto_solver_build_version", lib.buildVersion, optional);
  return lib;
}

}  // namespace library
