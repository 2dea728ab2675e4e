// The host utility library's services (WyUtility), over hostsim's model state.
#include <algorithm>
#include <cstring>
#include <string>

#include "state.h"

#if defined(_WIN32)
#define HOSTSIM_SERVICE extern "C" __declspec(dllexport)
#else
#define HOSTSIM_SERVICE extern "C" __attribute__((visibility("default")))
#endif

using hostsim::detail::answer;
using hostsim::detail::record;
using hostsim::detail::recording;
using hostsim::detail::state;

namespace {

// "NAME id id ...", as the events show a function call.
std::string callDetail(std::string_view name, const int* ids, int n) {
  std::string out(name);
  for (int i = 0; i < n; ++i) {
    out += ' ';
    out += std::to_string(ids[i]);
  }
  return out;
}

// Only blanks are removed, and a text of blanks alone becomes empty. It shortens the event text;
// the command and error records keep the full length.
std::string trimmed(const char* text, std::size_t len) {
  std::string s(text, len);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Fills the caller's text to its full length, padded with blanks and without a terminating zero;
// count tells how many characters came from the STRING. A missing STRING and an unreadable one
// give the same result: all blanks, count 0 and error 1.
HOSTSIM_SERVICE void GTSTRG(const int* id, char* text, std::size_t text_len, int* count,
                            int* error) {
  // Recorded before the lookup, so a fetch that fails shows among the events too.
  if (recording()) record("GTSTRG", std::to_string(*id));
  std::memset(text, ' ', text_len);
  auto it = state().strings.find(*id);
  if (it == state().strings.end() || !it->second.readable) {
    *count = 0;
    *error = 1;
    return;
  }
  const std::string& s = it->second.text;
  // A text longer than the caller's buffer is cut: 120 characters into a buffer of 100 give a
  // count of 100.
  const std::size_t n = std::min(s.size(), text_len);
  std::memcpy(text, s.data(), n);
  *count = static_cast<int>(n);
  *error = 0;
}

// For an ARRAY that does not exist, status is -1, count is 0 and the caller's values are left
// untouched, so status has to be checked before they are used.
HOSTSIM_SERVICE void GTARAY(const int* id, double* values, int* count, int* status) {
  if (recording()) record("GTARAY", std::to_string(*id));
  auto it = state().arrays.find(*id);
  if (it == state().arrays.end()) {
    *count = 0;
    *status = -1;
    return;
  }
  // The caller's storage holds 1024 values (the size the host's interface promises); a longer
  // ARRAY is cut there.
  const std::size_t n = std::min<std::size_t>(it->second.size(), 1024);
  std::copy_n(it->second.begin(), n, values);
  *count = static_cast<int>(n);
  *status = 0;
}

HOSTSIM_SERVICE void SYSFNC(const char* name, std::size_t name_len, const int* ids, const int* nids,
                            double* value, int* error) {
  // The name is taken at its full given length. Trailing blanks would count as part of it and keep
  // it from matching a scripted "AZ".
  const std::string_view n(name, name_len);
  if (recording()) record("SYSFNC", callDetail(n, ids, *nids));
  answer(n, std::span<const int>(ids, static_cast<std::size_t>(*nids)), std::span(value, 1));
  *error = 0;
  // This record holds the answered value, so it can only be made after answer(); the event was
  // already recorded before it.
  if (recording()) {
    state().functionCalls.push_back(
        {std::string(n), std::vector<int>(ids, ids + *nids), std::vector<double>{*value}});
  }
}

HOSTSIM_SERVICE void SYSARY(const char* name, std::size_t name_len, const int* ids, const int* nids,
                            double* values, int* count, int* error) {
  const std::string_view n(name, name_len);
  if (recording()) record("SYSARY", callDetail(n, ids, *nids));
  // Three values are written whatever the answer's length, so the caller's storage must hold
  // three. A shorter answer is filled up with zeros and a longer one is cut.
  answer(n, std::span<const int>(ids, static_cast<std::size_t>(*nids)), std::span(values, 3));
  *count = 3;
  *error = 0;
  if (recording()) {
    state().functionCalls.push_back({std::string(n), std::vector<int>(ids, ids + *nids),
                                     std::vector<double>(values, values + 3)});
  }
}

HOSTSIM_SERVICE void TIMGET(double* time) {
  if (recording()) record("TIMGET", "");
  *time = state().time;
}

HOSTSIM_SERVICE void GTGRAV(double* gravity) {
  if (recording()) record("GTGRAV", "");
  // Copies all three components, so the caller must provide room for three doubles.
  std::copy(state().gravity.begin(), state().gravity.end(), gravity);
}

HOSTSIM_SERVICE void MODIFY(const char* command, std::size_t command_len, int* error) {
  const std::string_view text(command, command_len);
  // The command is applied in quiet mode as well; only the two records of it depend on
  // recording().
  const bool applied = hostsim::applyCommand(text);
  if (recording()) state().commands.push_back({std::string(text), applied});
  *error = applied ? 0 : 1;
  // Recorded once applied: an observer (zelto-host) sees the command, its outcome and the model
  // after it.
  if (recording()) record("MODIFY", trimmed(command, command_len));
}

// Unlike the other services here, this one does not ask recording(), so errors and their events
// are kept in quiet mode too. The message is stored at its full length, while the event shows it
// trimmed: "BAD INPUT   " with id 12 begins "BAD INPUT [12] ", followed by the end flag.
HOSTSIM_SERVICE void ERRMES(const int* error_flag, const char* message, std::size_t message_len,
                            const int* id, const char* end_flag, std::size_t end_flag_len) {
  hostsim::ErrorReport r{*error_flag, std::string(message, message_len), *id,
                         std::string(end_flag, end_flag_len)};
  // Append first: an observer (zelto-host) may end the run from the event.
  state().errors.push_back(r);
  record("ERRMES", trimmed(message, message_len) + " [" + std::to_string(*id) + "] " + r.endFlag);
}
