// hostsim is the host the tests and zelto-host run the library in: its services must behave as
// the library relies on, and model commands must change the model.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <numbers>
#include <string>

#include "host/host.h"
#include "support/library.h"

namespace {

// Calls the host's services directly, with no handler in between. Setters and model commands put
// data into arrays, markers and strings, the query services read it back through output arguments,
// and the records keep what was called. Commands that cannot be read must leave the model as it
// was, yet still be recorded. Failure is signalled in two ways: GTSTRG and MODIFY give a non-zero
// error, GTARAY a negative status.
TEST(HostsimCommands, ArrayCommandsInBothSpellingsSetTheArray) {
  EXPECT_TRUE(hostsim::applyCommand(zt::padded("ARRAY/777,NUM=  41.5000", 200)));
  EXPECT_TRUE(hostsim::applyCommand(zt::padded("ARRAY/1531, NUM =-0.5000000", 200)));
  EXPECT_TRUE(hostsim::applyCommand("ARRAY/779, NUM = 1523.4000,2"));
  EXPECT_EQ(hostsim::array(777), std::vector<double>{41.5});
  EXPECT_EQ(hostsim::array(1531), std::vector<double>{-0.5});
  EXPECT_EQ(hostsim::array(779), (std::vector<double>{1523.4, 2}));
}

TEST(HostsimCommands, MarkerCommandMovesTheMarker) {
  ASSERT_TRUE(hostsim::applyCommand(
      zt::padded("MARKER/5141,QP= 140.2500,0.0, 312.5000,REU=180D,180D,0.0", 200)));
  const auto m = hostsim::marker(5141);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->position, (std::array<double, 3>{140.25, 0.0, 312.5}));
  EXPECT_DOUBLE_EQ(m->orientation[0], std::numbers::pi);
  EXPECT_DOUBLE_EQ(m->orientation[1], std::numbers::pi);
  EXPECT_EQ(m->orientation[2], 0.0);
  // The model sees the move: DX and DZ of the marker give its new position.
  const int id = 5141, n = 1;
  // Both start at zero, so the values compared below must come from the host.
  double x = 0, z = 0;
  int error = 0;
  SYSFNC("DX", 2, &id, &n, &x, &error);
  SYSFNC("DZ", 2, &id, &n, &z, &error);
  EXPECT_EQ(x, 140.25);
  EXPECT_EQ(z, 312.5);
}

TEST(HostsimCommands, MalformedCommandsChangeNothingAndAreRefused) {
  hostsim::setArray(777, {1.0});
  // Five ways to fail: an overflowed number field, a missing comma, no value at all, asterisks
  // inside a marker position, and a command that is neither ARRAY nor MARKER.
  for (const char* text : {"ARRAY/777,NUM=*********", "ARRAY/777 NUM=2", "ARRAY/777,NUM=",
                           "MARKER/5141,QP=*********,0.0,1,REU=0,0,0", "PART/1,MASS=2"}) {
    int error = 0;
    const std::string command = zt::padded(text, 200);
    MODIFY(command.data(), command.size(), &error);
    EXPECT_NE(error, 0) << text;
  }
  EXPECT_EQ(hostsim::array(777), std::vector<double>{1.0});
  // A refused MARKER command must not create the marker either.
  EXPECT_FALSE(hostsim::marker(5141));
  // Refused commands are recorded at their full 200 characters with applied false, which lets the
  // handler tests inspect a command the host rejected.
  ASSERT_EQ(hostsim::commands().size(), 5u);
  EXPECT_EQ(hostsim::commands()[0].text.size(), 200u);
  EXPECT_FALSE(hostsim::commands()[0].applied);
}

TEST(HostsimServices, StringsAndArraysAsTheLibraryReadsThem) {
  hostsim::setString(3, "abc");
  char text[8];
  int count = -1, error = -1;
  const int id = 3;
  GTSTRG(&id, text, sizeof text, &count, &error);
  // The rest of the buffer is filled with blanks and there is no zero byte, so the string is built
  // with an explicit length; count gives the 3 characters that belong to the text.
  EXPECT_EQ(std::string(text, sizeof text), "abc     ");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(error, 0);
  const int missing = 4;
  GTSTRG(&missing, text, sizeof text, &count, &error);
  EXPECT_NE(error, 0);

  hostsim::setArray(10, {1.5, 2.5});
  double values[4] = {};
  int status = 0;
  const int a = 10;
  GTARAY(&a, values, &count, &status);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[1], 2.5);
  EXPECT_EQ(count, 2);
  EXPECT_GE(status, 0);
  const int b = 11;
  GTARAY(&b, values, &count, &status);
  // Callers must test the sign of status, since a value of zero or above means the array was
  // found.
  EXPECT_LT(status, 0);
}

TEST(HostsimServices, FunctionAnswersScriptedPerIdsOrFromASource) {
  hostsim::setFunction("TACC", {1, 2, 3}, {10, 20, 30});
  hostsim::setFunctionSource([](std::string_view name, std::span<const int>, double time)
                                 -> std::optional<std::vector<double>> {
    if (name == "AZ") return std::vector<double>{time * 2};
    return std::nullopt;
  });
  hostsim::setTime(1.5);
  const int ids[3] = {1, 2, 3}, three = 3, two = 2;
  double v[3] = {};
  int count = 0, error = 0;
  SYSARY("TACC", 4, ids, &three, v, &count, &error);
  EXPECT_EQ(v[1], 20);
  SYSARY("TACC", 4, ids, &two, v, &count, &error);  // other id list: no answer
  // The 20 from the previous call does not stay in v: without an answer the value becomes 0.
  EXPECT_EQ(v[1], 0);
  double az = 0;
  SYSFNC("AZ", 2, ids, &two, &az, &error);
  // Nothing is scripted for "AZ", so the source answers: 1.5 * 2 = 3.0.
  EXPECT_EQ(az, 3.0);
  ASSERT_EQ(hostsim::functionCalls().size(), 3u);
  EXPECT_EQ(hostsim::functionCalls()[2].name, "AZ");
  EXPECT_EQ(hostsim::functionCalls()[2].ids, (std::vector<int>{1, 2}));
}

TEST(HostsimServices, ErrorReportsKeepTheirExactLengths) {
  const int flag = -1, id = 207;
  // 34 and 4 are the lengths of the wanted texts. The extra x characters lie beyond them and would
  // appear in the record if the host read up to the zero byte instead.
  ERRMES(&flag, "handsoff portion did not complete.xx", 34, &id, "stopXX", 4);
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "handsoff portion did not complete.");
  EXPECT_EQ(hostsim::errors()[0].endFlag, "stop");
  EXPECT_EQ(hostsim::events().back().service, "ERRMES");
}

}  // namespace
