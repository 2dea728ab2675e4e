// LENACT and LENACT2: the length of a text without its trailing blanks, for outside callers.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <string>

#include "support/library.h"
#include "support/names.h"

namespace {

using Length = int(const char*, std::size_t);

struct LengthCase {
  std::string text;
  int length;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> " << c.length;
}

class TrimmedLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TrimmedLength, BothEntriesGiveIt) {
  const LengthCase& c = GetParam();
  for (const char* name : {"LENACT", "LENACT2"}) {
    EXPECT_EQ(zt::entryAs<Length>(name)(c.text.data(), c.text.size()), c.length) << name;
  }
  EXPECT_TRUE(hostsim::events().empty());  // a plain function: no host service is called
}

INSTANTIATE_TEST_SUITE_P(Texts, TrimmedLength,
                         ::testing::Values(LengthCase{"abc  ", 3}, LengthCase{"     ", 1},
                                           LengthCase{"", 0}, LengthCase{"a", 1},
                                           LengthCase{" ", 1}, LengthCase{"  a b ", 5},
                                           LengthCase{"ab\t ", 3},
                                           LengthCase{std::string("a\0  ", 4), 2}),
    zt::PrintedName());

// Only the given length is looked at, not up to a zero byte.
TEST(TrimmedLength, ReadsOnlyTheGivenLength) {
  const char text[] = "ab   cd";
  EXPECT_EQ(zt::entryAs<Length>("LENACT")(text, 4), 2);
  EXPECT_EQ(zt::entryAs<Length>("LENACT2")(nullptr, 0), 0);
}

}  // namespace
