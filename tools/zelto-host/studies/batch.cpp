#include "studies/batch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "deck/settings.h"
#include "studies/merge.h"
#include "sys/interrupt.h"
#include "sys/lock.h"
#include "sys/output.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace batch {

namespace fs = std::filesystem;

namespace {

// The decimals a number is written with ("0.65" 2, "40000" 0); -1 for one in powers of ten.
int decimalsOf(std::string_view text) {
  if (text.find_first_of("eE") != std::string_view::npos) return -1;
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

std::optional<double> plainNumber(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// START:STOP:STEP as the values it gives, each written with the decimals of the most precise of
// the three; a usage error, or nothing.
std::optional<error::Error> range(const std::string& key, const std::string& text,
                                  std::vector<std::string>& values) {
  const std::size_t a = text.find(':'), b = text.find(':', a + 1);
  const std::string parts[] = {text.substr(0, a), text.substr(a + 1, b - a - 1),
                               b == std::string::npos ? "" : text.substr(b + 1)};
  const auto start = plainNumber(parts[0]), stop = plainNumber(parts[1]),
             step = plainNumber(parts[2]);
  if (b == std::string::npos || text.find(':', b + 1) != std::string::npos || !start || !stop ||
      !step) {
    return error::plain("--vary " + key + "=START:STOP:STEP takes three numbers, not " + text);
  }
  if (!(*step > 0.0) || *stop < *start) {
    return error::plain("--vary " + key + "=" + text +
                        ": the step must be above 0 and STOP not below START");
  }
  const double count = std::floor((*stop - *start) / *step + 1e-9) + 1.0;
  if (count > static_cast<double>(kMostVariants)) {
    return error::plain("--vary " + key + "=" + text + " gives " + text::number(count) +
                        " values, more than the " + std::to_string(kMostVariants) +
                        " a batch runs");
  }
  int decimals = 0;
  for (const std::string& p : parts)
    decimals = decimalsOf(p) < 0 ? -1 : std::max(decimals, decimalsOf(p));
  for (double i = 0; i < count; ++i) {
    const double v = *start + i * *step;
    values.push_back(decimals < 0 ? text::number(v, 12) : text::fixed(v, decimals));
  }
  return std::nullopt;
}

}  // namespace

std::optional<error::Error> parseVary(const std::string& text, Options& o) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) {
    return error::plain("--vary takes KEY=V1,V2,... or KEY=START:STOP:STEP, not " + text);
  }
  std::string reason;
  const vehicle::ParameterName* name = settings::key(text.substr(0, eq), reason);
  if (!name) return error::plain("--vary: " + reason);
  Axis axis{std::string(name->key), {}};
  for (const Axis& other : o.axes) {
    if (other.key == axis.key) return error::plain("--vary " + axis.key + " is given twice");
  }
  std::vector<std::string> written;
  const std::string values = text.substr(eq + 1);
  if (values.find(':') != std::string::npos) {
    if (name->choice()) return error::plain("--vary " + axis.key + " takes words, not a range");
    if (auto e = range(axis.key, values, written)) return e;
  } else {
    for (std::size_t start = 0; start <= values.size();) {
      std::size_t stop = values.find(',', start);
      if (stop == std::string::npos) stop = values.size();
      if (stop > start) written.push_back(values.substr(start, stop - start));
      start = stop + 1;
    }
  }
  std::vector<double> numbers;
  for (const std::string& v : written) {
    const std::optional<double> parsed = settings::value(*name, v, reason);
    if (!parsed) return error::plain("--vary: " + reason);
    // Two variants of one value would run into one folder, or run the same car twice.
    for (std::size_t k = 0; k < axis.values.size(); ++k) {
      if (numbers[k] == *parsed) {
        return error::plain("--vary gives " + axis.key + " " + axis.values[k] + " and " + v +
                            ": a value may be given once");
      }
    }
    numbers.push_back(*parsed);
    axis.values.push_back(v);
  }
  if (axis.values.empty()) return error::plain("--vary " + axis.key + " needs at least one value");
  double variants = static_cast<double>(axis.values.size());
  for (const Axis& other : o.axes) variants *= static_cast<double>(other.values.size());
  if (variants > static_cast<double>(kMostVariants)) {
    return error::plain("--vary gives " + text::number(variants) + " variants, more than the " +
                        std::to_string(kMostVariants) + " a batch runs");
  }
  o.axes.push_back(std::move(axis));
  std::stable_sort(o.axes.begin(), o.axes.end(),
                   [](const Axis& a, const Axis& b) { return study::keyBefore(a.key, b.key); });
  return std::nullopt;
}

namespace {

// A variant, the process running it and what became of it.
struct Variant {
  std::vector<std::pair<std::string, std::string>> values;  // key, value
  fs::path folder;
  std::atomic<long> pid{0};  // the running process, or 0
  std::atomic<bool> started{false};
  int status = -1;                      // exit status; -1 when it could not be started
  std::optional<error::Error> problem;  // why it could not be run
};

std::string program() {
#if defined(_WIN32)
  const char* name = "zelto-host.exe";
#else
  const char* name = "zelto-host";
#endif
  const fs::path folder = platform::programFolder();
  return folder.empty() ? name : (folder / name).string();
}

// The variant's folder, made and checked, without the files of an earlier run: nothing on
// success, else why not. Each call has its own error state: workers share none.
std::optional<error::Error> prepare(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::error_code check;
  if (!fs::is_directory(folder, check)) {
    return error::doing("cannot create the run folder", folder.string(),
                        ec ? ec.message() : std::string("it is not a folder"));
  }
  std::vector<error::Error> errors = output::clearRunFiles(folder);
  for (const char* name : {"stdout.txt", "stderr.txt"}) {
    std::error_code e;
    if (fs::is_regular_file(folder / name, e) && !fs::remove(folder / name, e) && e) {
      errors.push_back(
          error::doing("cannot remove the earlier run's", (folder / name).string(), e.message()));
    }
  }
  if (!errors.empty()) return errors.front();
  return std::nullopt;
}

// What the variant wrote on its standard error, shown labelled with the variant. A variant that
// ended before it opened its log (a deck error) gets those lines as its stdout.txt; a later one
// wrote its errors there itself.
std::optional<error::Error> relay(const Variant& v, const std::string& label) {
  const fs::path file = v.folder / "stderr.txt";
  std::ifstream in(file, std::ios::binary);
  std::string line, text, labelled;
  while (std::getline(in, line)) {
    text += line + "\n";
    labelled += label + ": " + line + "\n";
  }
  if (!labelled.empty()) output::note(labelled.substr(0, labelled.size() - 1));
  in.close();
  std::error_code ec;
  fs::remove(file, ec);
  if (!fs::exists(v.folder / "stdout.txt", ec) && !text.empty()) {
    return output::writeFile(v.folder / "stdout.txt", text);
  }
  return std::nullopt;
}

// The variant's row once it has ended: what its folder holds, and what batch knows besides (its
// exit status, that it started, why it could not run).
study::Variant ended(const Variant& v, const study::Variant& before) {
  study::Variant r = before;
  if (v.problem) {
    r.state = "failed";
    r.reason = error::message(*v.problem);
    r.problem = v.problem;
    return r;
  }
  r = merge::read(v.folder);
  r.name = before.name;
  if (r.car.empty()) r.car = before.car;
  if (v.status >= 0) r.exit = v.status;
  if (r.state == "not started") {
    // It started, and left nothing behind.
    r.state = "failed";
    r.reason = "it ended with exit status " + std::to_string(v.status) + " and wrote nothing";
  }
  if (v.status > 128 && r.state == "failed") r.state = "interrupted";
  if (v.status != 0 && r.state == "done") {
    r.state = "failed";
    r.reason = "its exit status is " + std::to_string(v.status);
  }
  return r;
}

}  // namespace

int run(const Options& o) {
  std::error_code ec;
  fs::create_directories(o.directory, ec);
  if (std::error_code e; !fs::is_directory(o.directory, e)) {
    output::show(error::doing("cannot create the batch folder", o.directory.string(),
                              ec ? ec.message() : "it is not a folder"));
    return 2;
  }
  lock::Folder held;
  if (auto why = held.take(o.directory, "batch folder")) {
    output::show(error::plain(*why));
    return 2;
  }
  // The variants: every combination of the axes' values, the last key's changing fastest.
  std::size_t count = 1;
  for (const Axis& a : o.axes) count *= a.values.size();
  std::vector<Variant> variants(count);
  std::vector<study::Variant> rows(count);
  std::vector<std::string> keys;
  for (const Axis& a : o.axes) keys.push_back(a.key);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rest = i;
    std::string name;
    for (std::size_t k = o.axes.size(); k-- > 0;) {
      const Axis& a = o.axes[k];
      const std::string& value = a.values[rest % a.values.size()];
      rest /= a.values.size();
      variants[i].values.insert(variants[i].values.begin(), {a.key, value});
      rows[i].car[a.key] = value;
    }
    for (const auto& [key, value] : variants[i].values) {
      name += (name.empty() ? "" : ",") + key + "=" + value;
    }
    variants[i].folder = o.directory / name;
    rows[i].name = name;
    // Until the batch ends, a variant not started yet may start at any moment: the summary
    // written meanwhile says "waiting", never "not started".
    rows[i].state = "waiting";
    rows[i].folder = variants[i].folder;
  }
  const fs::path summaryFile = o.directory / "batch-summary.csv";
  std::mutex rowsHeld;  // the rows and the summary file
  auto lastWrite = std::chrono::steady_clock::now();
  bool updateFailed = false;
  // The summary as it stands: every row, whatever has become of its variant.
  auto update = [&] {
    std::vector<study::Variant> now = rows;
    study::sort(now, keys);
    if (auto e = study::writeWhole(summaryFile, study::csv(keys, now)); e && !updateFailed) {
      output::show(*e);
      updateFailed = true;
    }
    lastWrite = std::chrono::steady_clock::now();
  };
  update();
  std::string what;
  for (const Axis& a : o.axes) {
    what += (what.empty() ? "" : " x ") + std::to_string(a.values.size()) + " of " + a.key;
  }
  output::say("batch: " + o.deck + ", " + std::to_string(variants.size()) + " variants (" + what +
              "), " + std::to_string(o.jobs) + " at a time, in " + o.directory.string());

  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < variants.size() && !interrupt::requested(); i = next++) {
      Variant& v = variants[i];
      v.started = true;
      {
        std::lock_guard<std::mutex> hold(rowsHeld);
        rows[i].state = "running";
      }
      if (auto why = prepare(v.folder)) {
        v.problem = why;
      } else {
        std::vector<std::string> args = {program(), "run", o.deck, "--out", v.folder.string(),
                                         "--log", (v.folder / "stdout.txt").string(),
                                         // A study's page links to the command that makes a
                                         // variant's page: a study of many costs no page each.
                                         "--no-report"};
        if (o.cars.size() == 1 && (o.axes.empty() || o.axes.front().key != kCarKey)) {
          args.insert(args.end(), {"--car", o.cars.front()});
        }
        for (const auto& [key, value] : v.values) {
          if (key != kCarKey) continue;
          const std::vector<std::string>& names = o.axes.front().values;
          const auto at = std::find(names.begin(), names.end(), value) - names.begin();
          args.insert(args.end(), {"--car", o.cars[static_cast<std::size_t>(at)]});
        }
        for (const std::string& s : o.sets) args.insert(args.end(), {"--set", s});
        for (const auto& [key, value] : v.values) {
          if (key != kCarKey) args.insert(args.end(), {"--set", key + "=" + value});
        }
        if (o.lib) args.insert(args.end(), {"--lib", *o.lib});
        if (o.maxSteps) args.insert(args.end(), {"--max-steps", *o.maxSteps});
        platform::Child child = platform::start(args, v.folder / "stderr.txt");
        v.pid = child.pid;
        // A signal that came before the pid was known is passed on here.
        if (const int s = interrupt::received(); s != 0) platform::signal(child, s);
        v.status = platform::finish(child);
        v.pid = 0;
        if (v.status < 0 && child.pid == 0) v.problem = error::plain("cannot start " + args[0]);
        if (auto e = relay(v, rows[i].name)) v.problem = e;
      }
      study::Variant row = ended(v, rows[i]);
      std::lock_guard<std::mutex> hold(rowsHeld);
      rows[i] = std::move(row);
      if (std::chrono::steady_clock::now() - lastWrite >= std::chrono::seconds(1)) update();
    }
  };
  std::vector<std::thread> workers;
  const int n = std::clamp(o.jobs, 1, static_cast<int>(variants.size()));
  for (int k = 0; k < n; ++k) workers.emplace_back(work);
  // The signal goes on to every running variant, once; then the batch waits for them.
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    bool passed = false;
    while (!done) {
      if (!passed && interrupt::requested()) {
        passed = true;
        for (Variant& v : variants) {
          if (const long pid = v.pid; pid > 0)
            platform::signal(platform::Child{pid}, interrupt::received());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  for (std::thread& t : workers) t.join();
  done = true;
  watcher.join();

  for (study::Variant& r : rows) {
    if (r.state == "waiting") r.state = "not started";
  }
  int worst = 0;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const study::Variant& r = rows[i];
    if (r.state != "done" || r.verdict == "incomplete") {
      worst = std::max(worst, variants[i].status <= 0 ? 2 : variants[i].status);
    }
  }
  const int shown = merge::show(keys, rows, summaryFile);
  if (shown != 0 && worst == 0) worst = 2;
  if (interrupt::requested()) {
    const int s = interrupt::received();
    output::note("zelto-host: batch interrupted by " + interrupt::name(s));
    return interrupt::exitStatus(s);
  }
  return worst;
}

}  // namespace batch
