/*
 * Compares words without regard to the case of ASCII letters, finds the name nearest to a misspelt
 * word, and makes text fit to print in a message. The two comparing functions share one folding
 * helper that leaves other bytes as they are, so their result does not depend on the locale.
 * Nothing here keeps state between calls.
 */
#include "deck/words.h"

#include <algorithm>
#include <cctype>

namespace deck {

namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The limit is a distance of 2, or a third of the word's length if that is more: 6 letters allow
// 2, 12 allow 4. Each better name lowers the limit, so on a tie the earlier name stays. An exact
// match is passed over, but a name differing only in case has distance 0 and wins.
std::optional<std::string> closest(std::string_view word, const std::vector<std::string>& names) {
  // Edit distance (insertions, deletions, substitutions), one row at a time.
  auto distance = [](std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t up = row[j];
        const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                          std::tolower(static_cast<unsigned char>(b[j - 1]));
        // Here row[j] still belongs to the previous row, row[j - 1] already to this one, and
        // diagonal keeps the previous row's j - 1, which has been overwritten.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
        diagonal = up;
      }
    }
    return row[b.size()];
  };
  if (word.empty()) return std::nullopt;
  std::optional<std::string> best;
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const std::string& n : names) {
    // The distance is at least the difference in length: a word far longer than every name
    // costs no more than its length.
    const std::size_t gap = word.size() > n.size() ? word.size() - n.size() : n.size() - word.size();
    if (gap >= bestDistance) continue;
    const std::size_t d = distance(word, n);
    if (d < bestDistance && n != word) {
      bestDistance = d;
      best = n;
    }
  }
  return best;
}

std::string quoted(std::string_view text, std::size_t limit) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Checked before the character is added, so a text of exactly `limit` characters gets no dots.
    if (i == limit) {
      out += "...";
      break;
    }
    // Bytes outside printable ASCII become one '?' each, so a two-byte UTF-8 letter shows as two.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  return out + "\"";
}

}  // namespace deck
