// The angle input file of the fishhook set-up (control 1153, mode 2) over any file content,
// through a real file and the handler itself, with hostsim as the host.
//
// Checked: the handler sends the same ARRAY/777 command twice, 200 characters long, whose %9.4f
// field holds the angle read from columns 1 to 12 of the first line (five implied decimals), or 0
// after one report when the file is empty or holds no finite number there; both sides end up
// marked reached with that angle and the set-up done.
#include <hostsim/hostsim.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common.h"
#include "sweptsteer/handlers.h"
#include "sweptsteer/state.h"
#include "textio/fields.h"

namespace {

constexpr int kAngleString = 5;
constexpr std::string_view kCommandStart = "ARRAY/777,NUM=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content = fuzz::text(data, size);
  const std::string& path = fuzz::scratchPath("angle");
  fuzz::writeFile(path, content);
  hostsim::setString(kAngleString, path);
  hostsim::clearRecords();

  const double par[] = {1153, 0, 0, 2, kAngleString};
  CON1153(par);

  const std::vector<textio::Record> lines = fuzz::records(content);
  bool ok = false;
  double angle = 0.0;
  if (!lines.empty()) angle = textio::readFixed(std::string_view(lines[0].data(), 12), 5, &ok);
  const bool reported = !ok || !std::isfinite(angle);
  if (reported) angle = 0.0;
  FUZZ_CHECK(hostsim::errors().size() == (reported ? 1u : 0u));

  const auto& commands = hostsim::commands();
  FUZZ_CHECK(commands.size() == 2);
  FUZZ_CHECK(commands[0].text == commands[1].text);
  const std::string& command = commands[0].text;
  FUZZ_CHECK(command.size() == 200);
  FUZZ_CHECK(command.starts_with(kCommandStart));
  const std::string field = command.substr(kCommandStart.size(), 9);
  FUZZ_CHECK(command.find_first_not_of(' ', kCommandStart.size() + 9) == std::string::npos);
  if (field == "*********") {
    FUZZ_CHECK(angle >= 9999.9999 || angle <= -999.9999);
  } else {
    const double written = std::strtod(field.c_str(), nullptr);
    FUZZ_CHECK(std::fabs(written - angle) <= 0.0000500001);
  }

  using sweptsteer::sweptSteer;
  FUZZ_CHECK(sweptSteer.leftReached == 1 && sweptSteer.rightReached == 1);
  FUZZ_CHECK(sweptSteer.setupDone == 1);
  FUZZ_CHECK(sweptSteer.averageAngle == angle);
  FUZZ_CHECK(sweptSteer.leftAngle == angle && sweptSteer.rightAngle == angle);
  return 0;
}
