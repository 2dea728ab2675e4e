/*
 * Reads a summary file back as a stream of simulations plus the rest of the document. Lines hands
 * out the text line by line; once the top level's list of simulations opens, readObject parses
 * each line and the object goes straight to the caller's function, leaving a blank line in the
 * kept text. readSummaryJson then gives that text to Boost. If the first simulation is not one
 * object on its line, the whole file is kept instead and simulationOf converts the simulations
 * from Boost's tree, so the caller gets the same type either way.
 */
#include "summary_reader.h"

// Boost's JSON reader still includes the old boost/bind.hpp, which asks for this not to warn.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace pages {

namespace pt = boost::property_tree;

// Searches in the order of the file, so of two members with the same key the first counts.
const SimulationObject::Member* SimulationObject::find(std::string_view key) const {
  for (const Member& m : members) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

std::optional<std::string> SimulationObject::text(std::string_view key) const {
  const Member* m = find(key);
  if (m == nullptr || m->array || m->value == "null") return std::nullopt;
  return m->value;
}

std::optional<double> SimulationObject::number(std::string_view key) const {
  const Member* m = find(key);
  if (m == nullptr || m->array) return std::nullopt;
  double v = 0.0;
  const char* end = m->value.data() + m->value.size();
  auto [ptr, ec] = std::from_chars(m->value.data(), end, v);
  // from_chars also reads the words inf and nan, and stops at the first character it cannot use,
  // so the value must be finite and the whole text used up: 12x gives no number.
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool SimulationObject::yes(std::string_view key) const {
  const Member* m = find(key);
  return m != nullptr && !m->array && m->value == "true";
}

namespace {

// A cursor over an object's text.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  }
  bool take(char c) {
    blanks();
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  }
  bool at(char c) {
    blanks();
    return i < s.size() && s[i] == c;
  }
};

void utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool hex4(std::string_view s, std::size_t at, unsigned& code) {
  if (at + 4 > s.size()) return false;
  auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + at + 4, code, 16);
  return ec == std::errc() && ptr == s.data() + at + 4;
}

// A JSON string at the cursor, its escapes undone.
bool string(Cursor& c, std::string& out) {
  if (!c.take('"')) return false;
  out.clear();
  const std::string_view s = c.s;
  for (std::size_t& i = c.i; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '"') {
      ++i;
      return true;
    }
    if (static_cast<unsigned char>(ch) < 0x20) return false;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned code = 0;
        if (!hex4(s, i + 1, code)) return false;
        // Leaves i on the last of the four digits; the loop's own step then moves past it.
        i += 4;
        unsigned low = 0;
        if (code >= 0xD800 && code < 0xDC00 && i + 6 < s.size() && s[i + 1] == '\\' &&
            s[i + 2] == 'u' && hex4(s, i + 3, low) && low >= 0xDC00 && low < 0xE000) {
          // A high surrogate and the escaped low one after it make one character: D83D and DE00
          // give 10000 + F400 + 200 = 1F600, all in hexadecimal.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        utf8(out, code);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// A number, true, false or null at the cursor, as written.
bool word(Cursor& c, std::string& out) {
  c.blanks();
  const std::size_t from = c.i;
  // Gathers the longest run of characters a number or a word can have, then tests it as a whole:
  // 1e+5 is taken in one piece, and 12ab is refused because from_chars stops at the a.
  while (c.i < c.s.size() && (std::isalnum(static_cast<unsigned char>(c.s[c.i])) ||
                              c.s[c.i] == '-' || c.s[c.i] == '+' || c.s[c.i] == '.')) {
    ++c.i;
  }
  out.assign(c.s.substr(from, c.i - from));
  if (out == "true" || out == "false" || out == "null") return true;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(out.data(), out.data() + out.size(), v);
  return !out.empty() && ec == std::errc() && ptr == out.data() + out.size();
}

bool scalar(Cursor& c, std::string& out) {
  return c.at('"') ? string(c, out) : word(c, out);
}

}  // namespace

// Takes one flat object: a member is a scalar or an array of scalars, so a nested object makes it
// fail. On false, out may hold the members read up to that point and is not to be used.
bool readObject(std::string_view text, SimulationObject& out) {
  out.members.clear();
  Cursor c{text};
  if (!c.take('{')) return false;
  if (!c.take('}')) {
    do {
      SimulationObject::Member m;
      if (!string(c, m.key) || !c.take(':')) return false;
      if (c.take('[')) {
        m.array = true;
        if (!c.take(']')) {
          do {
            if (!scalar(c, m.items.emplace_back())) return false;
          } while (c.take(','));
          if (!c.take(']')) return false;
        }
      } else if (!scalar(c, m.value)) {
        return false;
      }
      out.members.push_back(std::move(m));
    } while (c.take(','));
    if (!c.take('}')) return false;
  }
  c.blanks();
  // Anything but blanks after the closing brace means that the text is not one single object.
  return c.i == text.size();
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The lines of a file, each without its line end, read a block at a time.
class Lines {
 public:
  explicit Lines(std::FILE* in) : in_(in), buffer_(std::size_t{1} << 20, '\0') {}

  // False at the end of the file or on a failure (failed()), or for a line longer than `most`.
  bool next(std::string& line, std::size_t most) {
    line.clear();
    for (;;) {
      const std::size_t end = std::string_view(buffer_).substr(0, size_).find('\n', at_);
      if (end != std::string_view::npos) {
        line.append(buffer_, at_, end - at_);
        at_ = end + 1;
        return line.size() <= most || (tooLong_ = true, false);
      }
      line.append(buffer_, at_, size_ - at_);
      at_ = size_ = 0;
      // Tested before each further block is read, so a line without an end can outgrow the limit
      // by no more than about one block.
      if (line.size() > most) return tooLong_ = true, false;
      size_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
      if (size_ == 0) {
        if (std::ferror(in_)) error_ = errno ? errno : EIO;
        // A last line without a line end still counts; the call after it finds nothing more and
        // returns false. After a read error the piece read so far may come back first, so error()
        // is to be asked once the loop has ended.
        return !line.empty();
      }
    }
  }
  int error() const { return error_; }
  bool tooLong() const { return tooLong_; }

 private:
  std::FILE* in_;
  std::string buffer_;
  std::size_t size_ = 0, at_ = 0;
  int error_ = 0;
  bool tooLong_ = false;
};

// How deep in objects and arrays the text read so far ends, strings minded.
struct Depth {
  int level = 0;
  bool inString = false, escaped = false;

  // The state carries over from line to line, and brackets inside strings do not count: after
  // {"a": "[" the level is 1.
  void scan(std::string_view line) {
    for (const char c : line) {
      if (inString) {
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++level;
      } else if (c == '}' || c == ']') {
        --level;
      }
    }
  }
};

}  // namespace

SimulationObject simulationOf(const pt::ptree& node) {
  SimulationObject out;
  for (const auto& [key, child] : node) {
    SimulationObject::Member m;
    m.key = key;
    // The tree keeps scalars as text, so a child without children of its own gives a plain value,
    // just as readObject keeps a number or a word as written.
    if (child.empty()) {
      m.value = child.data();
    } else {
      m.array = true;
      for (const auto& [_, item] : child) m.items.push_back(item.data());
    }
    out.members.push_back(std::move(m));
  }
  return out;
}

std::optional<std::string> readSummaryText(
    std::FILE* in, const std::string& name,
    const std::function<void(const SimulationObject&)>& each, std::string& text) {
  enum class Mode { before, simulations, after, whole } mode = Mode::before;
  std::optional<bool> flat;  // the simulations one a line, as zelto-host writes them
  std::string line;
  SimulationObject sim;
  Lines lines(in);
  Depth depth;
  text.clear();
  const std::string tooLarge =
      name + ": too large to read: more than 64 MB besides one simulation a line";
  for (int number = 1; lines.next(line, kMaxWhole); ++number) {
    const std::string_view t = trimmed(line);
    if (mode == Mode::simulations && !t.starts_with(']')) {
      std::string_view object = t;
      if (object.ends_with(',')) object.remove_suffix(1);
      if (!object.empty()) {
        const bool read = readObject(object, sim);
        // The first simulation settles the layout of the file. If it reads as one object, a later
        // line that does not is an error; if it does not, this line and the ones after it are kept
        // for Boost.
        if (!flat) flat = read;
        if (*flat && !read) {
          return name + ":" + std::to_string(number) +
                 ": not JSON: a simulation that is not one object on its line";
        }
        if (*flat) {
          each(sim);
          text += '\n';  // in its place, so that the lines after it keep their numbers
          continue;
        }
        mode = Mode::whole;
      }
    } else if (mode == Mode::simulations) {
      mode = Mode::after;
    }
    // Only the top level's "simulations" (the object's own members are one deep), and only once.
    if (mode == Mode::before && depth.level == 1 && t == "\"simulations\": [") {
      mode = Mode::simulations;
    }
    // Scanned after the test above, so that test sees the level at the start of the line.
    // Simulations passed on are not scanned, which changes nothing, as a whole object leaves the
    // level where it was.
    if (mode != Mode::whole) depth.scan(line);
    text.append(line).append("\n");
    // This limits the kept text only: a simulation passed on adds a single byte to it, so the file
    // itself may be far larger.
    if (text.size() > kMaxWhole) return tooLarge;
  }
  if (lines.tooLong()) return tooLarge;
  if (lines.error() != 0) return "cannot read " + name + ": " + std::strerror(lines.error());
  return std::nullopt;
}

std::optional<std::string> readSummaryJson(
    std::FILE* in, const std::string& name,
    const std::function<void(const SimulationObject&)>& each, pt::ptree& rest) {
  std::string text;
  if (auto e = readSummaryText(in, name, each, text)) return e;
  try {
    std::istringstream s(text);
    pt::read_json(s, rest);
  } catch (const pt::json_parser_error& e) {
    // The line that Boost reports is also the line in the file, because each line read has added
    // exactly one line end to text.
    return name + ":" + std::to_string(e.line()) + ": not JSON: " + e.message();
  }
  // A file laid out otherwise holds its simulations still.
  if (auto sims = rest.get_child_optional("simulations")) {
    for (const auto& [_, s] : *sims) each(simulationOf(s));
    // Leaves the list in rest empty in both layouts. Where the simulations were passed on line by
    // line it was empty already, so the loop above does not hand them out twice.
    sims->clear();
  }
  return std::nullopt;
}

}  // namespace pages
