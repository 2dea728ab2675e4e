// Environment values of 10,000 characters for every variable the library reads: the start-up
// announcement keeps its fixed line lengths, and the conversion reads KLV_C2C by its first ten
// characters.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <string>
#include <vector>

#include "faults/faults.h"
#include "support/library.h"

namespace {

constexpr std::size_t kLong = 10000;

std::string longValue(char first) {
  std::string value(kLong, 'v');
  value[0] = first;
  return value;
}

TEST(LongEnvironment, AnnouncementCutsEveryValueToItsField) {
  const char* cautions[] = {"PQX_ZEDRA_SP_NATT", "PQX_ZEDRA_SP_DPIC", "PQX_ZEDRA_SP_DISC",
                            "PQX_ZEDRA_SP_ITFC"};
  zt::setEnv("KLV_ZEDRA_NAME", longValue('N').c_str());
  for (const char* name : cautions) zt::setEnv(name, longValue('C').c_str());

  zt::entryAs<void()>("zelto_solver_initialize")();

  std::vector<std::string> expected = {"   ", "Zedra Car-ZeLto N" + std::string(42, 'v'), "   "};
  for (const char* name : cautions) {
    expected.push_back(std::string("  ***** CAUTION: Custom ") + name + " setting detected (C" +
                       std::string(11, 'v') + ") *****");
  }
  expected.push_back("   ");
  EXPECT_EQ(hostsim::messages(), expected);
}

// The form's value line after "^global VEHNUM".
std::string vehicleNumber() {
  const std::vector<std::string> form = zt::readLines("form.txt");
  for (std::size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] == "^global VEHNUM") return form[i + 1];
  }
  return "missing";
}

TEST(LongEnvironment, ConversionReadsTheFirstTenCharactersOfKlvC2c) {
  zt::freshWorkdir();
  faults::prepare();
  zt::setEnv("KLV_C2C", longValue('x').c_str());
  zt::control({1151, 12, 1});
  EXPECT_TRUE(hostsim::errors().empty());
  EXPECT_EQ(vehicleNumber(), zt::padded("TC-20 prototype 3", 80));

  // Ten blanks, then 9,990 characters: blank as far as the conversion reads.
  zt::setEnv("KLV_C2C", (std::string(10, ' ') + std::string(kLong - 10, 'x')).c_str());
  zt::control({1151, 12, 1});
  EXPECT_TRUE(hostsim::errors().empty());
  EXPECT_EQ(vehicleNumber(), zt::padded("CAE_Tag", 80));
}

}  // namespace
