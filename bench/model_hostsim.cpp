// The cases' host is hostsim.
#include <hostsim/hostsim.h>

#include "model.h"

namespace model {

const bool kAnswersById = true;

void function(std::string_view name, std::vector<int> ids, double value) {
  // A single value is stored as a one-element list, through the same call that takes
  // arrayFunction's three.
  hostsim::setFunction(name, std::move(ids), {value});
}
void arrayFunction(std::string_view name, std::vector<int> ids, std::array<double, 3> values) {
  hostsim::setFunction(name, std::move(ids), {values.begin(), values.end()});
}
void string(int id, std::string_view text) {
  hostsim::setString(id, text);
}
void time(double t) {
  hostsim::setTime(t);
}
void quiet(bool on) {
  hostsim::setQuiet(on);
}
void clearRecords() {
  hostsim::clearRecords();
}
std::string firstError() {
  // The emptiness test comes first because front() needs an element. The message is returned as a
  // copy, so it outlives a later clearRecords.
  return hostsim::errors().empty() ? std::string() : hostsim::errors().front().message;
}

}  // namespace model
