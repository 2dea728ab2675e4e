// The standard decks that `zelto-host new` writes: the fishhook protocol, the swept steer on its
// own, the hands-off test and the tilt table, each with the protocol's own values, ready to run
// on the default car or on a car file's (`vehicle file=CAR.car` before it, or `--car CAR.car`).
// A protocol's settings (its speeds, directions, scale, times) are named on the command line and
// listed, with what each is, in the deck's opening comment.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocols {

struct Setting {
  std::string_view name;     // --NAME on the command line
  std::string_view value;    // the protocol's own
  std::string_view meaning;  // for the deck's comment and --help
};

struct Protocol {
  std::string_view name;
  std::string_view title;  // what it runs, for the usage text
  std::span<const Setting> settings;
};

std::span<const Protocol> all();

const Protocol* find(std::string_view name);

// The deck of the protocol with the settings given (name and value as written), the others at
// the protocol's values; nothing, with the reason, for a setting the protocol does not have or
// a value it does not take.
std::optional<std::string> deck(const Protocol& protocol,
                                const std::vector<std::pair<std::string, std::string>>& given,
                                std::string& reason);

}  // namespace protocols
