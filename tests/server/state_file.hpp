#pragma once
// The server's state in a file, so a demo survives a restart of its server:
// read once at start, written back after every request a client made.
//
//   StateFile file("/path/state.json");
//   if (auto error = keep_state(file, server, seed_demo_data)) ... report, stop ...
//
// A write goes to "<file>.tmp" in the same folder (mode 0600), is synced and
// renamed over the file: a server killed at any point leaves the old state or
// the new one, never a mix. The areas it keeps are listed in state_file.cpp;
// each store writes its own with `to_json`/`from_json` (state_codec.hpp).
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "server/stand_in_server.hpp"

namespace tavrin_test {

enum class StateLoad { Loaded, Missing };

class StateFile {
 public:
  explicit StateFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path temporary_path() const;

  // Reads the file into the server's state (meant for a server without data).
  // Missing when there is no file; otherwise an error text naming the file and
  // the reason (unreadable, not a state file). The file is never changed here;
  // a server that got an error must not save over it.
  std::variant<StateLoad, std::string> load(StandInServer& server);
  // Writes the state unless it equals what this object wrote last; an error
  // text naming the file and the reason when it could not.
  std::optional<std::string> save(StandInServer& server);

  // Fault switch: saves write and sync the temporary file, then stop before
  // the rename, as a server killed in between would.
  void stop_before_rename(bool stop) { stop_before_rename_ = stop; }

 private:
  std::filesystem::path path_;
  std::mutex mutex_;  // one save at a time, each with the newest state
  std::string last_written_;
  std::atomic<bool> stop_before_rename_ = false;
};

// Loads the file into the server, or runs `seed` and writes a new file when
// there is none; from then on every change is written back (failures go to
// stderr). An error text when the file cannot be read or written; the file
// is then left as it is and the server not tied to it.
std::optional<std::string> keep_state(StateFile& file, StandInServer& server,
                                      const std::function<void(ServerState&)>& seed);

// The whole state as the file holds it, and back (throws on a malformed value).
nlohmann::json state_to_json(StandInServer& server);
void state_from_json(const nlohmann::json& j, StandInServer& server);

}  // namespace tavrin_test
