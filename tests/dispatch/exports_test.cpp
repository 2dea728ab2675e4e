// The built library's dynamic symbol table: exactly the names of the export lists, and the host
// services left undefined for the loading process to provide, with no dependency on a host library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/library.h"

namespace {

// Returns what the command wrote to its standard output, collected in blocks until the end of the
// stream; an empty string if it could not be started.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Collects one blank-separated column, counted from 0, of every line; lines too short to have it
// are skipped. A line "0000 T LENACT" gives "LENACT" for column 2.
std::set<std::string> words(const std::string& text, int column) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (static_cast<int>(f.size()) > column) out.insert(f[static_cast<std::size_t>(column)]);
  }
  return out;
}

TEST(Exports, DynamicSymbolTableHoldsExactlyTheExportList) {
  // The path macro is a string literal, joined to the command at compile time. Defined symbols are
  // listed as address, type and name, hence column 2.
  const auto defined = words(run("nm -D --defined-only " ZELTO_SOLVER_PATH), 2);
  const auto expected = zt::expectedExports();
  EXPECT_EQ(defined, std::set<std::string>(expected.begin(), expected.end()));
}

TEST(Exports, HostServicesStayUndefinedAndNoHostLibraryIsNeeded) {
  // Undefined symbols have no address, so the name moves to column 1. Other names may be in the
  // list too; only the three host services are looked for.
  const auto undefined = words(run("nm -D --undefined-only " ZELTO_SOLVER_PATH), 1);
  for (const char* service : {"ERRMES", "TQ_RELSUB_WRAPPER", "TQ_SAVSUB_WRAPPER"}) {
    EXPECT_TRUE(undefined.count(service)) << service;
  }
  const std::string dynamic = run("readelf -d " ZELTO_SOLVER_PATH);
  std::istringstream in(dynamic);
  for (std::string line; std::getline(in, line);) {
    // Only the NEEDED entries name libraries the loader must bring in; other entries of the
    // dynamic section are passed over.
    if (line.find("(NEEDED)") == std::string::npos) continue;
    EXPECT_EQ(line.find("hostsim"), std::string::npos) << line;
    EXPECT_EQ(line.find("stdc++"), std::string::npos) << line;
    EXPECT_EQ(line.find("libgcc_s"), std::string::npos) << line;
  }
}

}  // namespace
