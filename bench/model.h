// What the cases ask of the host that answers them: hostsim (model_hostsim.cpp), the realistic
// host, or the host that costs nothing (model_null.cpp, nullhost.h). A driver program is linked
// with one of the two, and the library and the floors bind to that host's services.
//
// The host that costs nothing keeps one answer per service: the last function value, triple and
// text set win whatever their names and ids.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// true for hostsim; the control cases, which need a model that answers by name and id, run only
// there.
extern const bool kAnswersById;

void function(std::string_view name, std::vector<int> ids, double value);
void arrayFunction(std::string_view name, std::vector<int> ids, std::array<double, 3> values);
void string(int id, std::string_view text);
void time(double t);

// Quiet: the host records nothing and allocates nothing (hostsim); the other host is always so.
void quiet(bool on);
// Forgets the error reports and whatever else the host has recorded.
void clearRecords();
// The first error report's message since clearRecords, empty when there was none.
std::string firstError();

}  // namespace model
