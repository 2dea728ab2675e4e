/*
 * One table of closing-line openings serves both writing an ending and reading it back, so the two
 * directions cannot drift apart.
 */
#include "run/ending.h"

namespace ending {

namespace {

struct Words {
  Kind kind;
  std::string_view words;
};

// None of these openings is a prefix of another, so their order does not matter.
constexpr Words kWords[] = {
    {Kind::completed, "run completed at t = "},
    {Kind::stopped, "run stopped by the library at t = "},
    {Kind::interrupted, "run interrupted at t = "},
    {Kind::failed, "run ended "},
};

}  // namespace

std::string_view words(Kind kind) {
  for (const Words& w : kWords) {
    if (w.kind == kind) return w.words;
  }
  return {};
}

std::optional<Kind> of(std::string_view line) {
  for (const Words& w : kWords) {
    if (line.starts_with(w.words)) return w.kind;
  }
  return std::nullopt;
}

}  // namespace ending
