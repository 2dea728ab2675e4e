/*
 * Prepares the directory a run works in and works out afterwards what the run left there.
 * enterFolder changes the working directory of the whole process and yields the absolute path that
 * serves the other functions as root. writtenSince compares an earlier snapshot with a fresh one,
 * and showWritten labels the names it finds. The earlier snapshot belongs after copyInputs, or the
 * copied inputs would count as written. Setup failures come back as errors, while a snapshot keeps
 * what it could read.
 */
#include "run/folder.h"

#include <algorithm>

#include "sys/inputfile.h"
#include "sys/output.h"

namespace runner {

namespace fs = std::filesystem;

std::optional<error::Error> enterFolder(const fs::path& directory, fs::path& folder) {
  std::error_code ec;
  fs::create_directories(directory, ec);
  // Success means that a directory is there now; the separate e2 keeps this test from overwriting
  // the reason create_directories left in ec.
  if (std::error_code e2; !fs::is_directory(directory, e2)) {
    return error::doing("cannot create the run directory", directory.string(), ec                      ? ec.message()
                                  : fs::exists(directory) ? "it is not a folder"
                                                          : "the system gave no reason");
  }
  // The library works in the run directory: nothing runs unless the process can enter it.
  folder = fs::absolute(directory, ec);
  if (!ec) fs::current_path(folder, ec);
  if (ec) {
    return error::doing("cannot enter the run directory", directory.string(), ec.message());
  }
  return std::nullopt;
}

std::optional<error::Error> copyInputs(const deck::Deck& deck, const Options& o,
                                       const fs::path& folder) {
  for (const deck::Statement& st : deck.statements) {
    auto fail = [&](std::string reason) {
      return error::at(o.deckName, st.line, std::move(reason));
    };
    const auto* in = std::get_if<deck::InputStatement>(&st.body);
    if (!in) continue;
    const fs::path source =
        fs::path(in->path).is_absolute() ? fs::path(in->path) : o.deckFolder / in->path;
    std::error_code ec;
    if (auto why = inputfile::refused(source)) {
      return fail("cannot read the input file " + source.string() + ": " + *why);
    }
    // Only the file name is kept, so data/a.txt lands as a.txt directly in the run folder.
    const fs::path target = folder / source.filename();
    // Neither the run's log nor a file zelto-host writes may be what the copy lands on: the
    // copy would replace the log, or the run would remove the copy.
    const std::string name = source.filename().string();
    // weakly_canonical accepts paths that do not exist yet and resolves links, so two spellings of
    // one file compare equal.
    if (o.log && fs::weakly_canonical(target, ec) == fs::weakly_canonical(*o.log, ec)) {
      return fail("the input file " + name + " would replace the run's log (--log " +
                  o.log->filename().string() + " in the run directory)");
    }
    if (output::describeRunFile(name)) {
      return fail("the input file " + name + " has the name of a file zelto-host writes into " +
                  "the run directory; rename it");
    }
    // An input that already lies in the run folder is its own target: without this skip, the
    // removal below would delete the source.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) continue;
    // The copy replaces an earlier one rather than writing into it, which a read-only copy
    // would refuse, and the user may write it, as the library may.
    if (const fs::file_status old = fs::symlink_status(target, ec);
        fs::is_regular_file(old) || fs::is_symlink(old)) {
      // symlink_status does not follow links, so the link itself goes and the copy cannot
      // overwrite the file it points to.
      fs::remove(target, ec);
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
      // Adds to the bits already there: a copy with mode 0444 becomes 0644.
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::add, ec);
    }
    if (ec) {
      return fail("cannot copy " + source.string() + " into " + o.directory.string() + ": " +
                  ec.message());
    }
  }
  return std::nullopt;
}

Snapshot snapshot(const fs::path& folder) {
  Snapshot out;
  std::error_code ec;
  // An error ends the walk and leaves the entries gathered so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    out[fs::relative(it->path(), folder, e2).generic_string()] = {it->file_size(e2),
                                                                  it->last_write_time(e2)};
  }
  return out;
}

std::vector<std::string> writtenSince(const Snapshot& before, const fs::path& folder) {
  std::set<std::string> failedNames;
  for (const fs::path& f : output::failedFiles()) {
    std::error_code ec;
    const fs::path full = f.is_absolute() ? f : folder / f;
    // Brings the name into the form of the snapshot's keys, relative with forward slashes, so that
    // the lookup below matches.
    failedNames.insert(fs::relative(full, folder, ec).generic_string());
  }
  std::vector<std::string> written;
  for (const auto& [name, stamp] : snapshot(folder)) {
    auto it = before.find(name);
    if (failedNames.contains(name)) continue;
    // A rewrite with the same size still counts through its time; a deleted file is never listed,
    // as only present files are walked.
    if (it == before.end() || it->second != stamp) written.push_back(name);
  }
  return written;
}

void showWritten(const std::vector<std::string>& written, const deck::Deck& deck,
                 const fs::path& directory) {
  if (written.empty()) return;
  std::set<std::string> inputs;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* in = std::get_if<deck::InputStatement>(&st.body)) {
      inputs.insert(fs::path(in->path).filename().generic_string());
    }
  }
  output::say("files written in " + directory.string() + ":");
  std::size_t width = 0;
  for (const std::string& n : written) width = std::max(width, n.size());
  for (const std::string& n : written) {
    const std::string what = output::describeRunFile(n).has_value()
                                 ? std::string(*output::describeRunFile(n))
                             : inputs.contains(n) ? "input, changed by the library"
                                                  : "written by the library";
    // With a longest name of 11 characters, one of 7 gets 6 spaces, so the descriptions line up.
    output::say("  " + n + std::string(width - n.size() + 2, ' ') + what);
  }
}

}  // namespace runner
