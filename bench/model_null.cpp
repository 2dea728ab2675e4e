// The cases' host is the host that costs nothing: one answer per service.
#include "model.h"
#include "nullhost.h"

namespace model {

const bool kAnswersById = false;

void function(std::string_view, std::vector<int>, double value) {
  nullhost::setFunction(value);
}
void arrayFunction(std::string_view, std::vector<int>, std::array<double, 3> values) {
  nullhost::setArrayFunction(values);
}
void string(int, std::string_view text) {
  nullhost::setString(text);
}
void time(double t) {
  nullhost::setTime(t);
}
void quiet(bool) {}
void clearRecords() {
  nullhost::clearErrors();
}
std::string firstError() {
  if (nullhost::errorCount() == 0) return {};
  const std::string_view m = nullhost::firstError();
  return m.empty() ? std::string("(an error report)") : std::string(m);
}

}  // namespace model
