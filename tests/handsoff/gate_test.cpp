// The previous-run gate, and the time limit of the hands-off portion, on the library's objects.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>

#include "handsoff/handsoff.h"
#include "support/names.h"

namespace {

// Single-precision numbers just below 2 lie 2^-23 apart, so the limit is 2 - 2^-23. The second
// check ties the written-out digits to that neighbour.
TEST(TimeLimit, IsTheLargestSinglePrecisionNumberBelowTwo) {
  EXPECT_EQ(handsoff::kHandsOffEnd, 1.99999988079071044921875);
  EXPECT_EQ(handsoff::kHandsOffEnd, static_cast<double>(std::nextafter(2.0f, 0.0f)));
}

// Sees the load value only while nothing in the process has written the flag yet.
TEST(Gate, AtItsLoadValueLetsTheRunGoOnWithoutAnyHostCall) {
  EXPECT_EQ(handsoff::previousRunReversed, 0);
  const double par[] = {1163};
  CON1163(par);
  EXPECT_TRUE(hostsim::events().empty());
}

class Gate : public ::testing::TestWithParam<int> {};

TEST_P(Gate, StopsOnlyWhenThePreviousRunEndedReversed) {
  handsoff::previousRunReversed = GetParam();
  const double par[] = {1163};
  CON1163(par);
  // The flag is compared with 1, not tested for being nonzero: 2 and -1 pass like 0.
  if (GetParam() != 1) {
    EXPECT_TRUE(hostsim::events().empty());
    return;
  }
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.message, "VX < 0 IN THE PREVIOUS RUN. NOT GOING TO NEXT SIM.");
  EXPECT_EQ(e.message.size(), 50u);
  EXPECT_EQ(e.id, 1163);
  EXPECT_EQ(e.endFlag, "STOP");
  // The error report is the gate's one host call.
  EXPECT_EQ(hostsim::events().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Flags, Gate, ::testing::Values(1, 0, 2, -1),
    zt::PrintedName());

}  // namespace
