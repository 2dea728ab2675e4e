// Decks of the largest size zelto-host reads (64 MB) that are nothing but errors, each checked
// within 10 s of processor time and 1 GB of address space (60 s and no address limit in the
// sanitized build) (before, a deck of 32 million bad lines
// took 7.3 GB, and "did you mean" was worked out for every bad line: 93 s for a 60 MB key, 11 s
// for a million misspelt keys). The check shows the first 20 errors and counts the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "program.h"
#include "support/library.h"

namespace {

struct HugeDeck {
  const char* name;  // for test names
  std::string (*text)();
  const char* first;  // the first error shown
};

void PrintTo(const HugeDeck& d, std::ostream* os) {
  *os << d.name;
}

std::string repeated(const std::string& line, std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  while (out.size() + line.size() <= bytes) out += line;
  return out;
}

constexpr std::size_t k64MB = 64u * 1024u * 1024u - 16u;

const HugeDeck kDecks[] = {
    {"ShortBadLines", [] { return repeated("x\n", k64MB); },
     "huge.deck:1: error: expected a statement"},
    {"MisspeltKeys", [] { return repeated("vehicle masss=1500\n", k64MB); },
     "huge.deck:1: error: unknown vehicle key \"masss\"; did you mean mass?"},
    {"OneLongKey", [] { return "vehicle " + std::string(k64MB - 16, 'k') + "=1\n"; },
     "huge.deck:1: error: unknown vehicle key \"kkkk"},
};

class HugeBadDeck : public ::testing::TestWithParam<HugeDeck> {};

TEST_P(HugeBadDeck, IsCheckedInBoundedTimeAndMemory) {
  const HugeDeck& d = GetParam();
  zt::freshWorkdir();
  const std::string text = d.text();
  zt::writeFile("huge.deck", text);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers reserve address space of their own, and run several times slower.
  const zh::Limits limits = {60, 0};
#else
  const zh::Limits limits = {10, 1024 * 1024};
#endif
  const zh::Run r = zh::host({"check", "huge.deck"}, limits);
  EXPECT_EQ(r.status, 2) << r.err.substr(0, 2000);
  EXPECT_TRUE(r.err.starts_with(d.first)) << r.err.substr(0, 2000);
  if (lines > 20) {
    const std::string more = "huge.deck: error: " + std::to_string(lines - 20) + " more errors\n";
    EXPECT_TRUE(r.err.ends_with(more)) << r.err.substr(r.err.size() - 200);
  }
  // The errors shown, and the count.
  EXPECT_LE(zt::split(r.err, '\n').size(), 22u);
}

INSTANTIATE_TEST_SUITE_P(Faults, HugeBadDeck, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
