#pragma once
// The server's state in a file, so a demo survives a restart of its server:
// read once at start, written back after every request a client made.
//
//   StateFile file("/path/state.json");
//   if (auto error = keep_state(file, server, seed_demo_data, top_up)) ... report, stop ...
//
// A write goes to "<file>.tmp" in the same folder (mode 0600), is synced and
// renamed over the file: a server killed at any point leaves the old state or
// the new one, never a mix. The bytes of stored files (file_store.hpp) live
// in the folder "<file>.files" beside it, each written the same way before
// the state that names it. One server at a time holds the file: it locks
// "<file>.lock", which names the holder's process. A symbolic link is
// followed: the files go beside its target. The areas it keeps are listed in
// state_file.cpp; each store writes its own with `to_json`/`from_json`
// (state_codec.hpp). Areas and keys it does not know are written back as
// they were read.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "server/stand_in_server.hpp"

namespace tavrin_test {

enum class StateLoad { Loaded, Missing };

// A state file larger than this, or nested deeper, is refused unread.
inline constexpr std::size_t kMaxStateFileBytes = 256u << 20;
inline constexpr int kMaxStateFileDepth = 64;

class StateFile {
 public:
  explicit StateFile(std::filesystem::path path);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // The file written; after take(), the target of a symbolic link.
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path temporary_path() const;
  std::filesystem::path files_folder() const;

  // Follows a symbolic link and locks the file for this object until it
  // goes; an error text naming the file (and the holder, when another server
  // has it) otherwise. load() and save() need it taken.
  std::optional<std::string> take();

  // Reads the file into the server's state (meant for a server without data).
  // Missing when there is no file; otherwise an error text naming the file and
  // the reason (unreadable, not a regular file, too large or deep, not a state
  // file of this server). The file is never changed here; a server that got an
  // error must not save over it.
  std::variant<StateLoad, std::string> load(StandInServer& server);
  // Writes the stored files not written yet, then the state unless it equals
  // what this object wrote last; an error text naming the file and the reason
  // when it could not.
  std::optional<std::string> save(StandInServer& server);

  // Fault switch: saves write and sync the temporary file, then stop before
  // the rename, as a server killed in between would.
  void stop_before_rename(bool stop) { stop_before_rename_ = stop; }

 private:
  std::optional<std::string> write_files(
      const std::map<std::string, std::shared_ptr<const std::string>>& files);

  std::filesystem::path path_;
  int lock_fd_ = -1;
  std::mutex mutex_;  // one save at a time, each with the newest state
  std::string last_written_;
  // The file as read until the first save sorts out of it what this server
  // does not know, which every save writes back as it was.
  nlohmann::json read_;
  nlohmann::json unknown_ = nlohmann::json::object();
  // The stored files whose bytes are in the folder (the same bytes by identity).
  std::map<std::string, std::shared_ptr<const std::string>> written_files_;
  std::atomic<bool> stop_before_rename_ = false;
};

// Takes the file and loads it into the server, or runs `seed` when there is
// none and starts the new state's counters from the clock (fresh_ids.hpp);
// then runs `top_up` (what must be there whatever the file held, e.g.
// the demo's media), writes the file and starts the server listening (it is
// meant to be made with listen_at_start false, so that no request comes
// before the state is there). From then on every change is written back; a
// change that could not be written is answered with a server error. An error
// text when the file cannot be taken, read or written; the file is then left
// as it is and the server neither tied to it nor started.
std::optional<std::string> keep_state(StateFile& file, StandInServer& server,
                                      const std::function<void(ServerState&)>& seed,
                                      const std::function<void(ServerState&)>& top_up = {});

}  // namespace tavrin_test
