// The routing tables hold exactly the ids of each entry, each bound to the handler of its name,
// and the entries route on PAR(1) with its fraction dropped.
#include "dispatch/routes.h"

#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <map>

#include "command/command.h"
#include "handsoff/handsoff.h"
#include "measure/measure.h"
#include "support/library.h"
#include "sweptsteer/handlers.h"
#include "vehchar/conversion.h"

namespace {

template <typename Route, typename Handler>
std::map<int, Handler*> asMap(std::span<const Route> routes) {
  std::map<int, Handler*> m;
  for (const Route& r : routes) EXPECT_TRUE(m.emplace(r.id, r.handler).second) << r.id;
  return m;
}

TEST(Routes, EveryEntryHasExactlyItsOwnIds) {
  EXPECT_EQ((asMap<dispatch::ControlRoute, ControlHandler>(dispatch::controlRoutes())),
            (std::map<int, ControlHandler*>{{102, CON102},
                                            {122, CON122},
                                            {206, CON206},
                                            {207, CON207},
                                            {1151, CON1151},
                                            {1153, CON1153},
                                            {1154, CON1154},
                                            {1155, CON1155},
                                            {1159, CON1159},
                                            {1161, CON1161},
                                            {1162, CON1162},
                                            {1163, CON1163},
                                            {1167, CON1167}}));
  EXPECT_EQ((asMap<dispatch::RequestRoute, RequestHandler>(dispatch::requestRoutes())),
            (std::map<int, RequestHandler*>{{203, REQ203},
                                            {204, REQ204},
                                            {1154, REQ1154},
                                            {1155, REQ1155},
                                            {1163, REQ1163},
                                            {1164, REQ1164}}));
  EXPECT_EQ((asMap<dispatch::VariableRoute, VariableHandler>(dispatch::variableRoutes())),
            (std::map<int, VariableHandler*>{{1101, VAR1101}}));
}

// Through the loaded library: an unreadable STRING makes the handler that ran report with the id
// it took from PAR(2), so the report shows which handler PAR(1) reached.
TEST(Routes, TheFractionOfPar1IsDropped) {
  hostsim::setStringUnreadable(7);
  zt::control({1154.9, 7});  // the command runner
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT READ (STRING).");
  EXPECT_EQ(hostsim::errors()[0].id, 7);

  zt::control({1153.99, 7, 1, 4});  // the fishhook set-up, summary only
  ASSERT_EQ(hostsim::errors().size(), 2u);
  EXPECT_EQ(hostsim::errors()[1].id, 7);
  EXPECT_TRUE(hostsim::commands().empty());
}

}  // namespace
