// Words as a deck and the command line take them (keywords, keys, a choice's words: in any
// case) and as messages show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deck {

// The text in lower case (ASCII letters only).
std::string lowered(std::string_view text);

// Whether two words are the same but for the case of their letters.
bool sameWord(std::string_view a, std::string_view b);

// A text as a deck shows it in messages: in double quotes, printable, and cut to `limit`
// characters.
std::string quoted(std::string_view text, std::size_t limit = 40);

// The name among `names` that `word` most likely misspells (one or two letters off, or a third
// of its length), or nothing: for "did you mean" hints.
std::optional<std::string> closest(std::string_view word, const std::vector<std::string>& names);

}  // namespace deck
