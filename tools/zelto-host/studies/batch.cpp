#include "studies/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "studies/merge.h"
#include "sys/interrupt.h"
#include "sys/lock.h"
#include "sys/output.h"
#include "sys/platform.h"

namespace batch {

namespace fs = std::filesystem;

std::optional<error::Error> parseVary(const std::string& text, Options& o) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return error::plain("--vary takes KEY=V1,V2,..., not " + text);
  std::string reason;
  const vehicle::ParameterName* name = settings::key(text.substr(0, eq), reason);
  if (!name) return error::plain("--vary: " + reason);
  o.key = name->key;
  o.values.clear();
  std::vector<double> numbers;
  std::string values = text.substr(eq + 1);
  for (std::size_t start = 0; start <= values.size();) {
    std::size_t stop = values.find(',', start);
    if (stop == std::string::npos) stop = values.size();
    const std::string v = values.substr(start, stop - start);
    if (!v.empty()) {
      const std::optional<double> parsed = settings::value(*name, v, reason);
      if (!parsed) return error::plain("--vary: " + reason);
      // Two variants of one value would run into one folder, or run the same car twice.
      for (std::size_t k = 0; k < o.values.size(); ++k) {
        if (numbers[k] == *parsed) {
          return error::plain("--vary gives " + o.key + " " + o.values[k] + " and " + v +
                 ": a value may be given once");
        }
      }
      numbers.push_back(*parsed);
      o.values.push_back(v);
    }
    start = stop + 1;
  }
  if (o.values.empty()) return error::plain("--vary " + o.key + " needs at least one value");
  return std::nullopt;
}

namespace {

// A variant's row, the process running it and what became of it.
struct Variant {
  std::string value;
  fs::path folder;
  std::atomic<long> pid{0};       // the running process, or 0
  std::atomic<bool> started{false};
  int status = -1;                // exit status; -1 when it could not be started
  std::optional<error::Error> problem;  // why it could not be started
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
    return error::doing("cannot create the run folder", folder.string(), ec ? ec.message() : std::string("it is not a folder"));
  }
  std::vector<error::Error> errors = output::clearRunFiles(folder);
  for (const char* name : {"stdout.txt", "stderr.txt"}) {
    std::error_code e;
    if (fs::is_regular_file(folder / name, e) && !fs::remove(folder / name, e) && e) {
      errors.push_back(error::doing("cannot remove the earlier run's", (folder / name).string(), e.message()));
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

}  // namespace

int run(const Options& o) {
  std::error_code ec;
  fs::create_directories(o.directory, ec);
  if (std::error_code e; !fs::is_directory(o.directory, e)) {
    output::show(error::doing("cannot create the batch folder", o.directory.string(), ec ? ec.message() : "it is not a folder"));
    return 2;
  }
  lock::Folder held;
  if (auto why = held.take(o.directory, "batch folder")) {
    output::show(error::plain(*why));
    return 2;
  }
  // The summary of an earlier batch is not this one's.
  fs::remove(o.directory / "batch-summary.csv", ec);
  std::vector<Variant> variants(o.values.size());
  for (std::size_t i = 0; i < o.values.size(); ++i) {
    variants[i].value = o.values[i];
    variants[i].folder = o.directory / (o.key + "=" + o.values[i]);
  }
  output::say("batch: " + o.deck + ", " + std::to_string(variants.size()) + " variants of " +
              (o.key == kCarKey ? std::string("the car") : o.key) + ", " + std::to_string(o.jobs) +
              " at a time, in " + o.directory.string());

  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < variants.size() && !interrupt::requested(); i = next++) {
      Variant& v = variants[i];
      v.started = true;
      if (auto why = prepare(v.folder)) {
        v.problem = why;
        continue;
      }
      std::vector<std::string> args = {program(),
                                       "run",
                                       o.deck,
                                       "--out",
                                       v.folder.string(),
                                       "--log",
                                       (v.folder / "stdout.txt").string()};
      if (o.key == kCarKey) {
        args.insert(args.end(), {"--car", o.cars[i]});
      } else if (!o.cars.empty()) {
        args.insert(args.end(), {"--car", o.cars.front()});
      }
      for (const std::string& s : o.sets) args.insert(args.end(), {"--set", s});
      if (o.key != kCarKey) args.insert(args.end(), {"--set", o.key + "=" + v.value});
      if (o.lib) args.insert(args.end(), {"--lib", *o.lib});
      if (o.maxSteps) args.insert(args.end(), {"--max-steps", *o.maxSteps});
      platform::Child child = platform::start(args, v.folder / "stderr.txt");
      v.pid = child.pid;
      // A signal that came before the pid was known is passed on here.
      if (const int s = interrupt::received(); s != 0) platform::signal(child, s);
      v.status = platform::finish(child);
      v.pid = 0;
      if (v.status < 0 && child.pid == 0) v.problem = error::plain("cannot start " + args[0]);
      if (auto e = relay(v, o.key + "=" + v.value)) v.problem = e;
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
          if (const long pid = v.pid; pid > 0) platform::signal(platform::Child{pid}, interrupt::received());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  for (std::thread& t : workers) t.join();
  done = true;
  watcher.join();

  std::vector<merge::Variant> rows;
  int worst = 0;
  for (Variant& v : variants) {
    merge::Variant r;
    if (!v.started) {
      r.value = v.value;
      r.folder = v.folder;
      r.state = "not started";
    } else if (v.problem) {
      r.value = v.value;
      r.folder = v.folder;
      r.state = "failed";
      r.problem = v.problem;
    } else {
      r = merge::read(v.folder);
      r.value = v.value;
      if (v.status >= 0) r.exit = v.status;
      if (v.status > 128 && r.state == "failed") r.state = "interrupted";
      if (v.status != 0 && r.state == "done") r.state = "failed";
    }
    if (r.state != "done") worst = std::max(worst, v.status <= 0 ? 2 : v.status);
    rows.push_back(std::move(r));
  }
  const int shown = merge::show(o.key, rows, o.directory / "batch-summary.csv");
  if (shown != 0 && worst == 0) worst = 2;
  if (interrupt::requested()) {
    const int s = interrupt::received();
    output::note("zelto-host: batch interrupted by " + interrupt::name(s));
    return interrupt::exitStatus(s);
  }
  return worst;
}

}  // namespace batch
