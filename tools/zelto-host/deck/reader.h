// Reading a deck's lines, for the statement readers of deck.cpp and steer.cpp: the tokens of a
// line, a reader that takes them one at a time and keeps the first error, and key=value
// settings. Inside the deck folder only; deck.h is what the rest of zelto-host sees.
//
// Blanks, tabs and commas separate tokens; "=" and ";" are tokens of their own; "!" or "#"
// outside quotes starts a comment; a token in double quotes keeps its blanks.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deck/deck.h"
#include "deck/words.h"

namespace deck::reading {

struct Token {
  std::string_view text;  // without the quotes of a quoted token
  bool quoted = false;
  std::size_t begin = 0;  // position in the line, quotes included
  std::size_t end = 0;
};

// Whether the text is a number as the reader takes one: an optional sign, then digits, a point
// and an exponent as std::from_chars reads them, nan and inf included.
bool number(std::string_view text);

// Splits a line; returns false, with the tokens read so far, at an unclosed quote.
bool tokenize(std::string_view line, std::vector<Token>& tokens);

// Reading one statement: the tokens of its line and the first error met. Every read after an
// error fails, so a statement stops at its first error.
struct Reader {
  std::string_view line;
  std::vector<Token> tokens;
  std::size_t next = 1;  // the keyword is token 0
  std::optional<std::string> error;
  bool hints = true;  // a misspelt word's error names the word meant ("did you mean")
  // The error will be shown: fail() words it. An error past those shown is only counted, and
  // costs no message.
  bool shown = true;

  bool atEnd() const { return next >= tokens.size(); }
  const Token* peek() const { return atEnd() ? nullptr : &tokens[next]; }

  // Fails with "expected EXPECTED, found ..." (a misspelt word of a list "one of A, B" named).
  bool fail(std::string_view expected);
  // The same, naming the word of `words` that the token found most likely misspells ("found
  // \"simulte\"; did you mean simulate?").
  bool failAmong(std::string_view expected, std::span<const std::string_view> words);
  // Fails with the message as it is.
  bool failWith(std::string message);

  bool integer(std::string_view what, int& value);
  // A finite number.
  bool number(std::string_view what, double& value);
  // As many finite numbers as `values` holds.
  bool numbers(std::string_view what, std::span<double> values);
  // A PAR value: any number, "nan" and "inf" included.
  bool par(std::string_view what, double& value);
  // The word, in any case; false, without an error, for any other token.
  bool word(std::string_view w);
  bool end();
  // The rest of the line as one text: a single quoted token as it is inside its quotes,
  // otherwise the line from the first remaining token to the last, inner blanks kept.
  bool rest(std::string_view what, std::string& text);
};

// The keys a statement's key=value settings gave (in lower case), or nothing after an error.
using Given = std::optional<std::set<std::string>>;

// key=value settings. `known` takes a key (in lower case) or fails the reader with the reason;
// `read` reads the value of a known one and returns false on an error it has reported.
template <typename Known, typename Read>
Given keyedSettings(Reader& r, Known known, Read read) {
  std::set<std::string> seen;
  while (!r.error && !r.atEnd()) {
    const Token& key = r.tokens[r.next];
    const std::string k = lowered(key.text);
    if (!known(key, k)) return std::nullopt;
    if (!seen.insert(k).second) {
      r.failWith(k + " is given twice");
      return std::nullopt;
    }
    ++r.next;
    if (!r.word("=")) {
      r.fail("\"=\" after " + k);
      return std::nullopt;
    }
    if (!read(k)) return std::nullopt;
  }
  if (r.error) return std::nullopt;
  return seen;
}

// key=value settings whose keys `keys` lists, separated by blanks.
template <typename Read>
Given settings(Reader& r, std::string_view keys, Read read) {
  auto known = [&r, keys](const Token& key, const std::string& k) {
    for (std::size_t start = 0; start <= keys.size();) {
      std::size_t stop = keys.find(' ', start);
      if (stop == std::string_view::npos) stop = keys.size();
      if (!key.quoted && keys.substr(start, stop - start) == k) return true;
      start = stop + 1;
    }
    std::string list(keys);
    for (std::size_t p = list.find(' '); p != std::string::npos; p = list.find(' ', p + 2)) {
      list.replace(p, 1, ", ");
    }
    return r.fail("one of " + list);
  };
  return keyedSettings(r, known, read);
}

// The statement readers of steer.cpp.
std::optional<Body> steerStatement(Reader& r);

}  // namespace deck::reading
