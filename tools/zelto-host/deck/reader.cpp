/*
 * Splits a deck line into tokens and reads them one by one for a statement. tokenize() makes
 * tokens that view the line's own characters, so that text must outlive them. The Reader's methods
 * then take the token at `next`, moving past it only when it fits. A failed read goes through
 * fail(), failAmong() or failWith(), which keep the first error and return false, so callers can
 * return the result directly.
 */
#include "deck/reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace deck::reading {

namespace {

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\v' || c == '\f';
}
bool special(char c) {
  return c == '=' || c == ';' || c == '"' || c == '!' || c == '#';
}

// A number token: an optional sign, then what std::from_chars reads, to the token's end.
bool signOnce(std::string_view& text) {
  // std::from_chars accepts a leading '-' but no '+', so one plus is dropped here. "+5" becomes
  // "5", while "+-5" is refused because from_chars would otherwise read it as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  return !text.empty();
}

// The whole token must be used up: "12.5" stops at the point and returns false, yet `value`
// already holds 12, so it means nothing after a failure.
bool parseInt(std::string_view text, int& value) {
  if (!signOnce(text)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseDouble(std::string_view text, double& value) {
  if (!signOnce(text)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool number(std::string_view text) {
  double ignored = 0.0;
  return parseDouble(text, ignored);
}

bool tokenize(std::string_view line, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (separator(c)) {
      ++i;
    } else if (c == '!' || c == '#') {
      break;
    } else if (c == '"') {
      // Separators and comment marks inside quotes are never looked at, since the scan jumps past
      // the closing quote. For a="x y" the quoted token's text is x y, with begin 2 and end 7.
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      tokens.push_back({line.substr(i + 1, close - i - 1), true, i, close + 1});
      i = close + 1;
    } else if (c == '=' || c == ';') {
      tokens.push_back({line.substr(i, 1), false, i, i + 1});
      ++i;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !separator(line[i]) && !special(line[i])) ++i;
      tokens.push_back({line.substr(start, i - start), false, start, i});
    }
  }
  return true;
}

bool Reader::fail(std::string_view expected) {
  // With an error already kept, or none to be shown, the list of names would go unused, so it
  // isn't built.
  if (error || !shown) return failAmong(expected, {});
  // A word of a list "one of A, B", misspelt: name the one meant.
  std::vector<std::string_view> names;
  // The prefix is seven characters long; "one of rate, angle" gives the names rate and angle.
  if (expected.starts_with("one of ")) {
    std::string_view list = expected.substr(7);
    while (!list.empty()) {
      const std::size_t comma = list.find(", ");
      names.push_back(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
    }
  }
  return failAmong(expected, names);
}

bool Reader::failAmong(std::string_view expected, std::span<const std::string_view> words) {
  if (error) return false;
  if (!shown) {
    // An empty message still counts as an error, so later reads stop just as they do after a
    // worded one.
    error.emplace();
    return false;
  }
  if (atEnd()) {
    error = "expected " + std::string(expected) + " at the end of the line";
    return false;
  }
  error = "expected " + std::string(expected) + ", found " + quoted(tokens[next].text);
  if (!hints || tokens[next].quoted || words.empty()) return false;
  const std::vector<std::string> names(words.begin(), words.end());
  const std::string_view text = tokens[next].text;
  if (auto hint = closest(lowered(text.substr(0, text.find('='))), names)) {
    *error += "; did you mean " + *hint + "?";
  }
  return false;
}

bool Reader::failWith(std::string message) {
  if (!error) error = std::move(message);
  return false;
}

bool Reader::integer(std::string_view what, int& value) {
  if (error) return false;
  // A quoted number is refused. `next` stays on the refused token, which lets fail() quote it in
  // the message.
  if (atEnd() || tokens[next].quoted || !parseInt(tokens[next].text, value)) return fail(what);
  ++next;
  return true;
}

bool Reader::number(std::string_view what, double& value) {
  if (error) return false;
  // parseDouble takes "nan" and "inf", so the finite check is what keeps them out; par() leaves it
  // off.
  if (atEnd() || tokens[next].quoted || !parseDouble(tokens[next].text, value) ||
      !std::isfinite(value)) {
    return fail(what);
  }
  ++next;
  return true;
}

bool Reader::numbers(std::string_view what, std::span<double> values) {
  for (double& v : values) {
    if (!number(what, v)) return false;
  }
  return true;
}

bool Reader::par(std::string_view what, double& value) {
  if (error) return false;
  if (atEnd() || tokens[next].quoted || !parseDouble(tokens[next].text, value)) {
    return fail(what);
  }
  ++next;
  return true;
}

bool Reader::word(std::string_view w) {
  // A mismatch consumes nothing and records no error, so a caller can try one word after another
  // on the same token.
  if (error || atEnd() || tokens[next].quoted || !sameWord(tokens[next].text, w)) return false;
  ++next;
  return true;
}

bool Reader::end() {
  if (error) return false;
  if (!atEnd()) return fail("the end of the statement");
  return true;
}

bool Reader::rest(std::string_view what, std::string& text) {
  if (error) return false;
  if (atEnd()) return fail(what);
  if (next + 1 == tokens.size() && tokens[next].quoted) {
    text = std::string(tokens[next].text);
  } else {
    const std::size_t begin = tokens[next].begin;
    // Cutting from the line keeps commas, blanks and quotes between tokens but drops a trailing
    // comment: after the keyword, a, "b c" ! x gives a, "b c".
    text = std::string(line.substr(begin, tokens.back().end - begin));
  }
  next = tokens.size();
  return true;
}

}  // namespace deck::reading
