// zelto-host's table of the library's handlers against the library itself and against the
// handler reference made from it.
#include "deck/handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "abi/par.h"
#include "deck/check.h"
#include "deck/deck.h"
#include "dispatch/routes.h"
#include "support/library.h"

namespace {

// Collects the ids of one of the library's route tables in ascending order. Sorting makes the
// order of the routes irrelevant, while an id routed twice stays twice, so comparing whole vectors
// shows it as well as a missing or extra id.
template <typename Route>
std::vector<int> routed(std::span<const Route> routes) {
  std::vector<int> out;
  for (const Route& r : routes) out.push_back(r.id);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Handlers, TableHoldsEveryIdTheLibraryRoutesAndNoOther) {
  EXPECT_EQ(handlers::ids(handlers::Entry::control), routed(dispatch::controlRoutes()));
  EXPECT_EQ(handlers::ids(handlers::Entry::request), routed(dispatch::requestRoutes()));
  EXPECT_EQ(handlers::ids(handlers::Entry::variable), routed(dispatch::variableRoutes()));
}

TEST(Handlers, EveryHandlerIsDescribedWhole) {
  for (const handlers::Handler& h : handlers::all()) {
    const std::string what =
        std::string(handlers::entryName(h.entry)) + " " + std::to_string(h.ids.front());
    // Counting starts at 1 and is raised before each comparison, so the first parameter must have
    // index 2, the next 3, and so on.
    int index = 1;
    for (const handlers::Parameter& p : h.parameters) {
      EXPECT_EQ(p.index, ++index) << what << ": PAR elements in order, none left out";
      EXPECT_FALSE(p.name.empty() || p.unit.empty() || p.meaning.empty()) << what;
    }
    EXPECT_FALSE(h.reads.empty() || h.writes.empty() || h.errors.empty() || h.example.empty())
        << what;
    // The equality works both ways: a variable must have exactly one result, in slot 0, and a
    // handler of another entry must not have that shape.
    EXPECT_EQ(h.entry == handlers::Entry::variable,
              h.results.size() == 1 && h.results.front().slot == 0)
        << what << ": a variable has one value, a request only result slots";
    // The minimal deck line passes the check and gives the values the handler needs.
    const deck::Parsed parsed = deck::parse(h.example);
    // Fatal, because the lines below use the parsed statements; it ends the test for the remaining
    // handlers too.
    ASSERT_TRUE(parsed.errors.empty()) << what << ": " << parsed.errors.front().message;
    EXPECT_TRUE(check::deck(parsed.deck).errors.empty()) << what;
    // An example may open with other statements, so the handler's own must come last. If it is of
    // none of the three kinds below, the count stays 0.
    const deck::Body& last = parsed.deck.statements.back().body;
    std::size_t given = 0;
    if (const auto* c = std::get_if<deck::ControlStatement>(&last)) given = c->par.size();
    if (const auto* r = std::get_if<deck::RequestStatement>(&last)) given = r->par.size();
    if (const auto* v = std::get_if<deck::VariableStatement>(&last)) given = v->par.size();
    EXPECT_GE(given, static_cast<std::size_t>(handlers::needed(h))) << what;
  }
}

// zelto-host reads a statement's ids and switches as the library does, for every double: the
// halves, the edges of the 32-bit range and what lies past them, NaN and the infinities.
TEST(Handlers, IntegersOfParAsTheLibraryMakesThem) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Rounding and truncation part ways at the edges: 2147483647.5 truncates to 2147483647, which
  // fits in 32 bits, but rounds to 2147483648, which does not.
  for (double v : {0.0, -0.0, 2.5, -2.5, 2.49, -2.49, 1155.7, -0.7, 2147483647.0, 2147483647.4,
                   2147483647.5, -2147483648.0, -2147483648.4, -2147483648.5, 1e20, -1e20,
                   std::nan(""), kInf, -kInf}) {
    EXPECT_EQ(handlers::nearest(v), par::nearest(v)) << v;
    const std::optional<int> id = handlers::functionId(v);
    // An empty optional stands for the library's kInvalid, so both must refuse the same values.
    EXPECT_EQ(id.value_or(par::kInvalid), par::truncate(v)) << v;
  }
}

TEST(Handlers, ReferenceIsMadeFromTheTable) {
  const std::filesystem::path doc = std::filesystem::path(ZELTO_SOURCE_DIR) / "docs/handlers.md";
  const std::string made = handlers::reference();
  // Only the variable's presence counts, so setting it to 0 rewrites the file too. The test then
  // reports a skip, not a pass, since nothing was compared.
  if (std::getenv("ZELTO_UPDATE_GOLDEN")) {
    zt::writeFile(doc, made);
    GTEST_SKIP() << doc.string() << " rewritten";
  }
  EXPECT_EQ(zt::readFile(doc), made)
      << "docs/handlers.md differs from the table: run with ZELTO_UPDATE_GOLDEN=1 and review it";
}

}  // namespace
