/*
 * Fills a ConversionControl from keyed 80-column lines on a channel the caller has already opened.
 * readControl reads line by line and hands each to takeControlLine, which stores the value under
 * its key, until the endfile line ends the loop. fileName gives a stored value without its
 * trailing blanks.
 */
#include "vehchar/control.h"

#include <cstring>

namespace vehchar {

namespace {

struct Key {
  std::string_view name;  // seven characters
  Text ConversionControl::*text;
};

// The order in which a line is tested against the keys.
constexpr Key kKeys[] = {
    {"condesc", &ConversionControl::condesc}, {"vehdesc", &ConversionControl::vehdesc},
    {"svcfile", &ConversionControl::svcfile}, {"vhifile", &ConversionControl::vhifile},
    {"afmdate", &ConversionControl::afmdate}, {"vehname", &ConversionControl::vehname},
    {"afmuser", &ConversionControl::afmuser}, {"strtype", &ConversionControl::strtype},
    {"fsuptyp", &ConversionControl::fsuptyp}, {"rsuptyp", &ConversionControl::rsuptyp},
    {"hip_pnt", &ConversionControl::hip_pnt}, {"avgsrat", &ConversionControl::avgsrat},
    {"lfpotwc", &ConversionControl::lfpotwc}, {"rfpotwc", &ConversionControl::rfpotwc},
    {"lrpotwc", &ConversionControl::lrpotwc}, {"rrpotwc", &ConversionControl::rrpotwc},
    {"platfax", &ConversionControl::platfax}, {"fvx_fax", &ConversionControl::fvx_fax},
    {"rvx_fax", &ConversionControl::rvx_fax}, {"lfh_fax", &ConversionControl::lfh_fax},
    {"lf_h_wc", &ConversionControl::lf_h_wc}, {"lrh_fax", &ConversionControl::lrh_fax},
    {"lr_h_wc", &ConversionControl::lr_h_wc}, {"rfh_fax", &ConversionControl::rfh_fax},
    {"rf_h_wc", &ConversionControl::rf_h_wc}, {"rrh_fax", &ConversionControl::rrh_fax},
    {"rr_h_wc", &ConversionControl::rr_h_wc}, {"fvx_vcc", &ConversionControl::fvx_vcc},
    {"rvx_vcc", &ConversionControl::rvx_vcc},
};

constexpr std::size_t kValueStart = 10;   // column 11
constexpr std::size_t kValueLength = 70;  // columns 11-80

// Columns 1 to 8 hold `word` (seven characters) followed by a blank.
bool keyIs(const textio::Record& line, std::string_view word) {
  // The blank in column 8 keeps a longer word from matching: "vehnames" is not "vehname". Case
  // counts; columns 9 and 10 are not looked at.
  return std::string_view(line.data(), word.size()) == word && line[word.size()] == ' ';
}

}  // namespace

bool takeControlLine(ConversionControl& control, const textio::Record& line) {
  static_assert(kValueStart + kValueLength == textio::kRecordLength);
  if (keyIs(line, "endfile")) return true;
  for (const Key& key : kKeys) {
    if (keyIs(line, key.name)) {
      Text& text = control.*key.text;
      // Resets the whole text, since the copy sets only its first 70 characters; when a key
      // repeats, its last line wins.
      text = blankText();
      std::memcpy(text.data(), line.data() + kValueStart, kValueLength);
      break;
    }
  }
  // A line with an unknown key also ends here, skipped without a report.
  return false;
}

bool readControl(int unit, ConversionControl& control) {
  textio::Record line;
  while (textio::read(unit, line)) {
    if (takeControlLine(control, line)) return true;
  }
  // The lines ran out before endfile, or the channel is free; values already taken stay in
  // control.
  return false;
}

// The view points into text and must not outlive it. Blanks inside the name stay; an all-blank
// text gives an empty view.
std::string_view fileName(const Text& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return {text.data(), n};
}

}  // namespace vehchar
