// The zelto-host deck parser, and the check of what it read against the library's handlers,
// over any text.
//
// Checked besides running clean: statements come in the order of their lines, every error and
// warning names a line of the text, and every message, as zelto-host prints it, is printable
// text of bounded length.
#include "deck/deck.h"

#include <cstdint>

#include "deck/check.h"
#include "common.h"
#include "sys/error.h"

namespace {

bool printable(std::string_view text) {
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const deck::Parsed parsed = deck::parse(text);

  // Lines as the parser counts them: each ends in LF, CR LF or a CR alone.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  int previous = 0;
  for (const deck::Statement& s : parsed.deck.statements) {
    FUZZ_CHECK(s.line > previous && static_cast<std::size_t>(s.line) <= lines);
    previous = s.line;
  }
  for (const deck::Error& e : parsed.errors) {
    FUZZ_CHECK(e.line >= 0 && static_cast<std::size_t>(e.line) <= lines);
    const std::string shown = error::text(error::at("fuzz.deck", e.line, e.message));
    FUZZ_CHECK(printable(shown));
    FUZZ_CHECK(shown.size() <= 400);
  }
  const check::Report report = check::deck(parsed.deck);
  for (const std::vector<deck::Error>* list : {&report.errors, &report.warnings}) {
    for (const deck::Error& e : *list) {
      FUZZ_CHECK(e.line > 0 && static_cast<std::size_t>(e.line) <= lines);
      const std::string shown =
          error::text(error::at("fuzz.deck", e.line, e.message));
      FUZZ_CHECK(printable(shown));
      FUZZ_CHECK(shown.size() <= 400);
    }
  }
  const std::string quoted = deck::quoted(text);
  FUZZ_CHECK(printable(quoted));
  return 0;
}
