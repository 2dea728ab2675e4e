// The conversion control file reader over any lines (the input split into 80-column records as
// the channel reader gives them).
//
// Checked: the reading stops at the first "endfile" line; every text is columns 11 to 80 of the
// last line before it that starts with the text's key and a blank, followed by 10 blanks, or all
// blanks when no line gives the key.
#include <cstdint>
#include <cstring>

#include "common.h"
#include "vehchar/control.h"

namespace {

using vehchar::ConversionControl;

struct Key {
  const char* name;
  vehchar::Text ConversionControl::*text;
};

#define KEY(name) \
  { #name, &ConversionControl::name }
constexpr Key kKeys[] = {
    KEY(condesc), KEY(vehdesc), KEY(svcfile), KEY(vhifile), KEY(afmdate), KEY(vehname),
    KEY(afmuser), KEY(strtype), KEY(fsuptyp), KEY(rsuptyp), KEY(hip_pnt), KEY(avgsrat),
    KEY(lfpotwc), KEY(rfpotwc), KEY(lrpotwc), KEY(rrpotwc), KEY(platfax), KEY(fvx_fax),
    KEY(rvx_fax), KEY(lfh_fax), KEY(lf_h_wc), KEY(lrh_fax), KEY(lr_h_wc), KEY(rfh_fax),
    KEY(rf_h_wc), KEY(rrh_fax), KEY(rr_h_wc), KEY(fvx_vcc), KEY(rvx_vcc),
};
#undef KEY

bool startsWith(const textio::Record& line, const char* key) {
  return std::memcmp(line.data(), key, 7) == 0 && line[7] == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<textio::Record> lines = fuzz::records(fuzz::text(data, size));
  ConversionControl control;
  std::size_t taken = 0;
  bool ended = false;
  while (taken < lines.size() && !ended) ended = vehchar::takeControlLine(control, lines[taken++]);

  std::size_t end = 0;
  while (end < lines.size() && !startsWith(lines[end], "endfile")) ++end;
  FUZZ_CHECK(ended == (end < lines.size()));
  FUZZ_CHECK(taken == (ended ? end + 1 : lines.size()));

  for (const Key& key : kKeys) {
    textio::Record expected = vehchar::blankText();
    for (std::size_t i = 0; i < end; ++i) {
      if (startsWith(lines[i], key.name)) std::memcpy(expected.data(), lines[i].data() + 10, 70);
    }
    FUZZ_CHECK(control.*key.text == expected);
  }
  return 0;
}
