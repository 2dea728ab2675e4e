#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <limits>

#include "support/library.h"
#include "support/names.h"

namespace {

using zt::padded;

// `field` is the id as printed, already four characters wide; only the message as a whole is
// padded here.
std::string invalidText(const std::string& entry, const std::string& field) {
  return padded("Error in dispatcher subroutine " + entry + ": Invalid PAR(1): " + field, 80);
}

// ASSERT leaves only this helper, not the test that called it, so the callers make it their last
// step. It expects the count over the whole test to be one.
void expectSingleStop(const std::string& message) {
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.message, message);
  EXPECT_EQ(e.id, 0);
  EXPECT_EQ(e.endFlag, "STOP");
}

// `entry` is the name as the message spells it, and it also selects which dispatcher the test
// calls.
struct InvalidCase {
  const char* entry;
  double par1;
  const char* field;
};

void PrintTo(const InvalidCase& c, std::ostream* os) {
  *os << c.entry << ' ' << c.par1;
}

class InvalidId : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidId, IsReportedWithItsFieldAndStops) {
  const InvalidCase& c = GetParam();
  const std::string entry = c.entry;
  if (entry == "conSUB") zt::control({c.par1, 1, 2});
  if (entry == "reqSUB") zt::request({c.par1, 1, 2});
  if (entry == "varSUB") zt::variable({c.par1, 1, 2});
  expectSingleStop(invalidText(entry, c.field));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Ids, InvalidId,
    ::testing::Values(InvalidCase{"conSUB", 1150.5, "1150"}, InvalidCase{"reqSUB", 1101, "1101"},
                      InvalidCase{"varSUB", 1164, "1164"}, InvalidCase{"conSUB", 12345, "****"},
                      InvalidCase{"conSUB", 3e9, "****"}, InvalidCase{"conSUB", -3e9, "****"},
                      InvalidCase{"reqSUB", kNaN, "****"}, InvalidCase{"varSUB", kInf, "****"},
                      InvalidCase{"conSUB", -kInf, "****"},
                      InvalidCase{"conSUB", 2147483647.5, "****"},
                      // Ids of fewer than four characters are right-aligned with blanks.
                      InvalidCase{"conSUB", 7, "   7"}, InvalidCase{"conSUB", -0.7, "   0"},
                      InvalidCase{"reqSUB", -12.9, " -12"}, InvalidCase{"conSUB", -999, "-999"},
                      InvalidCase{"conSUB", -1000, "****"}, InvalidCase{"conSUB", 999.99, " 999"}),
    zt::PrintedName());

class Unsupported : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Unsupported, ReportsItsOwnLiteral) {
  // The name in the message is listed separately because it cannot be derived from the entry:
  // COUXX reports as "cxx" and COUXX2 as "cxd".
  const auto [entry, shortName] = GetParam();
  zt::entryAs<void()>(entry)();
  expectSingleStop(padded(std::string("Error in dispatcher subroutine ") + shortName +
                              "SUB: No user subroutine supplied",
                          80));
}

INSTANTIATE_TEST_SUITE_P(Entries, Unsupported,
                         ::testing::Values(std::pair{"BRASUB", "bra"}, std::pair{"COUSUB", "cou"},
                                           std::pair{"COUXX", "cxx"}, std::pair{"COUXX2", "cxd"},
                                           std::pair{"CURSUB", "cur"}, std::pair{"DIFSUB", "dif"},
                                           std::pair{"DMPSUB", "dmp"}, std::pair{"FIESUB", "fie"},
                                           std::pair{"GFOSUB", "gfo"}, std::pair{"GSESUB", "gse"},
                                           std::pair{"MFOSUB", "mfo"}, std::pair{"MOTSUB", "mot"},
                                           std::pair{"SENSUB", "sen"}, std::pair{"SFOSUB", "sfo"},
                                           std::pair{"STRSUB", "str"}, std::pair{"THRSUB", "thr"},
                                           std::pair{"TIRSUB", "tir"}, std::pair{"UCOSUB", "uco"},
                                           std::pair{"VFOSUB", "vfo"}, std::pair{"VTOSUB", "vto"},
                                           std::pair{"CNFSUB", "cnf"}, std::pair{"CFFSUB", "cff"}),
    zt::PrintedName());

// Counts the columns directly, without the padded() helper the other tests rely on: 39 + 27 + 14 =
// 80.
TEST(Unsupported, BrasubTextIsThirtyNineAndTwentySevenCharactersAndFourteenBlanks) {
  zt::entryAs<void()>("BRASUB")();
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const std::string& m = hostsim::errors()[0].message;
  EXPECT_EQ(m.substr(0, 39), "Error in dispatcher subroutine braSUB: ");
  EXPECT_EQ(m.substr(39, 27), "No user subroutine supplied");
  EXPECT_EQ(m.substr(66), std::string(14, ' '));
}

using Forwarder = std::int64_t(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                               std::int64_t, std::int64_t, std::int64_t);

TEST(Forwarding, RelsubAndSavsubHandEveryArgumentAndTheResultThrough) {
  // Every position has its own value, so swapped arguments would show. 3000000000 and 0x7777777777
  // do not fit in 32 bits and the negative ones need their sign, so a narrowed argument would show
  // as well.
  const std::array<std::int64_t, 8> args{1, -2, 3000000000LL, 4, 5, 6, 0x7777777777LL, -8};
  for (const char* entry : {"RELSUB", "SAVSUB"}) {
    const std::string wrapper = std::string("TQ_") + entry + "_WRAPPER";
    const std::int64_t result = zt::entryAs<Forwarder>(entry)(args[0], args[1], args[2], args[3],
                                                              args[4], args[5], args[6], args[7]);
    ASSERT_FALSE(hostsim::forwards().empty());
    // The records of both entries collect in one list; the last one belongs to the call just made.
    EXPECT_EQ(hostsim::forwards().back().wrapper, wrapper);
    EXPECT_EQ(hostsim::forwards().back().args, args);
    EXPECT_EQ(result, hostsim::forwardResult(wrapper, args));
  }
  EXPECT_TRUE(hostsim::errors().empty());
}

}  // namespace
