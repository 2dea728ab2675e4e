// Reference marker placement: marker 5141 goes midway in x between the two markers named in
// ARRAY 77780 and 77781, on y = 0, at the height of the marker PAR(2), turned 180D,180D,0,
// when the switch arrays 77778 and 77779 both hold 1.
#include <array>
#include <string_view>

#include "abi/par.h"
#include "handsoff/handsoff.h"
#include "host/services.h"
#include "textio/fields.h"

namespace {

constexpr int kId = 206;

struct ModelArray {
  int id;
  std::string_view missing;
};

// Read in this order: the two switches, then the two x markers.
constexpr std::array<ModelArray, 4> kArrays{{
    {77778, "Cannot find array/77778 in qmf "},
    {77779, "Cannot find array/77779 in qmf"},
    {77780, "Cannot find array/77780 in qmf"},
    {77781, "Cannot find array/77781 in qmf"},
}};

}  // namespace

ZELTO_EXPORT void CON206(const double* par) {
  const int height = par::nearest(par::at(par, 2));

  // Of each array only the first value counts, its fraction dropped. Every missing array is
  // reported as it is met; with any of them missing there is nothing sound to evaluate or move,
  // so the handler returns after the reports.
  std::array<int, 4> first{};
  bool missing = false;
  host::ArrayBuffer values;
  for (std::size_t i = 0; i < kArrays.size(); ++i) {
    values.fill(0.0);  // an empty array then reads as 0
    int count = 0;
    int status = 0;
    GTARAY(&kArrays[i].id, values.data(), &count, &status);
    if (status < 0) {
      host::stop(kArrays[i].missing, kId, "stop");
      missing = true;
      continue;
    }
    first[i] = par::truncate(values[0]);
  }
  if (missing) return;
  const auto [switch1, switch2, marker1, marker2] = first;

  const double z = host::function("DZ", &height, 1);
  const double x1 = host::function("DX", &marker1, 1);
  const double x2 = host::function("DX", &marker2, 1);
  const double xm = (x1 + x2) * 0.5;

  if (switch1 != 1 || switch2 != 1) return;
  textio::Line line;
  textio::text(line, "MARKER/5141,QP=");
  textio::fixed(line, xm, 9, 4);
  textio::text(line, ",0.0,");
  textio::fixed(line, z, 9, 4);
  textio::text(line, ",REU=180D,180D,0.0");
  host::modify(textio::command(line));
}
