// The conversion control file: the names of the characteristics report and of the form file, and
// the free texts the form carries, one per key.
//
// Format, one line per key, read as 80 columns:
//   columns 1-8   the seven-character key in lower case and a blank (exact, case-sensitive)
//   columns 9-10  ignored
//   columns 11-80 the value, unchanged, leading blanks included
// A line whose columns 1-8 read "endfile" and a blank ends the file; it is required. Every other
// line is skipped, lines come in any order and a key given twice keeps its last value.
#pragma once

#include <string_view>

#include "textio/channels.h"

namespace vehchar {

// One text of the control file: columns 11 to 80 of its line followed by 10 blanks.
using Text = textio::Record;

constexpr Text blankText() {
  Text t{};
  t.fill(' ');
  return t;
}

// The texts of one conversion; a key the file does not give keeps a blank text. Note the crossing
// of names: `vehdesc` fills the form's VEHMODEL field and `vehname` its VEHDESC field.
struct ConversionControl {
  Text condesc = blankText();
  Text vehdesc = blankText();
  Text svcfile = blankText();
  Text vhifile = blankText();
  Text afmdate = blankText();
  Text vehname = blankText();
  Text afmuser = blankText();
  Text strtype = blankText();
  Text fsuptyp = blankText();
  Text rsuptyp = blankText();
  Text hip_pnt = blankText();
  Text avgsrat = blankText();
  Text lfpotwc = blankText();
  Text rfpotwc = blankText();
  Text lrpotwc = blankText();
  Text rrpotwc = blankText();
  Text platfax = blankText();
  Text fvx_fax = blankText();
  Text rvx_fax = blankText();
  Text lfh_fax = blankText();
  Text lf_h_wc = blankText();
  Text lrh_fax = blankText();
  Text lr_h_wc = blankText();
  Text rfh_fax = blankText();
  Text rf_h_wc = blankText();
  Text rrh_fax = blankText();
  Text rr_h_wc = blankText();
  Text fvx_vcc = blankText();
  Text rvx_vcc = blankText();
};

// Takes one line of the control file into `control`. Returns true when the line is the "endfile"
// line, after which no further line may be taken.
bool takeControlLine(ConversionControl& control, const textio::Record& line);

// Reads the control file from channel `unit` up to its "endfile" line. Returns true when that line
// was reached, false when the file ended before it. The channel stays open, positioned after the
// last line read.
bool readControl(int unit, ConversionControl& control);

// A text used as a file name: trailing blanks are not part of it.
std::string_view fileName(const Text& text);

}  // namespace vehchar
