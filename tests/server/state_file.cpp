#include "server/state_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "server/account_store.hpp"
#include "server/activity_store.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"
#include "server/e2e_store.hpp"
#include "server/federation_store.hpp"
#include "server/file_store.hpp"
#include "server/fresh_ids.hpp"
#include "server/message_store.hpp"
#include "server/push_registration_store.hpp"
#include "server/signin_store.hpp"
#include "server/upload_store.hpp"

namespace tavrin_test {

// Each store writes its area beside its data, in its own source file (with
// state_codec.hpp); the users and sign-in tokens are server_state.cpp's.
#define TAVRIN_STATE_AREA_CODEC(Type)                \
  void to_json(nlohmann::json& j, const Type& data); \
  void from_json(const nlohmann::json& j, Type& data);
TAVRIN_STATE_AREA_CODEC(ConversationData)
TAVRIN_STATE_AREA_CODEC(ConversationAvatars)
TAVRIN_STATE_AREA_CODEC(MessageData)
TAVRIN_STATE_AREA_CODEC(ActivityData)
TAVRIN_STATE_AREA_CODEC(UploadData)
TAVRIN_STATE_AREA_CODEC(CloudData)
TAVRIN_STATE_AREA_CODEC(E2eData)
TAVRIN_STATE_AREA_CODEC(FederationData)
TAVRIN_STATE_AREA_CODEC(SigninData)
TAVRIN_STATE_AREA_CODEC(DeviceData)
TAVRIN_STATE_AREA_CODEC(AvatarData)
TAVRIN_STATE_AREA_CODEC(PushRegistrationData)
#undef TAVRIN_STATE_AREA_CODEC
nlohmann::json users_to_json(const StateData& data);
void users_from_json(const nlohmann::json& j, StateData& data);

namespace {

namespace fs = std::filesystem;

constexpr int kFormat = 1;
constexpr const char* kFilesArea = "files";
// A stored file may be as large as an upload; the bound only keeps a wrong
// file (a device, a huge one) from filling memory.
constexpr std::size_t kMaxStoredFileBytes = std::size_t{4} << 30;

struct AreaCodec {
  const char* name;
  nlohmann::json (*save)(StateData&);
  void (*load)(const nlohmann::json&, StateData&);
};

template <class T>
constexpr AreaCodec area(const char* name) {
  return {name, [](StateData& data) { return nlohmann::json(data.area<T>()); },
          [](const nlohmann::json& j, StateData& data) { data.area<T>() = j.get<T>(); }};
}

// Every area the file keeps; a new store adds its line. What is left out
// (typing, pairings, presence, fault switches, theme, discovery) lives with
// one server run. The stored files are kept apart ("files", below).
constexpr AreaCodec kAreas[] = {
    area<ConversationData>("conversations"),
    area<ConversationAvatars>("conversation_avatars"),
    area<MessageData>("messages"),
    area<ActivityData>("activity"),
    area<UploadData>("uploads"),
    area<CloudData>("cloud"),
    area<E2eData>("e2e"),
    area<FederationData>("federation"),
    area<SigninData>("signin"),
    area<DeviceData>("devices"),
    area<AvatarData>("avatars"),
    area<PushRegistrationData>("push_registrations"),
};

std::string system_error(int error) { return std::strerror(error); }

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now; false (errno set) when the kernel reports a failed write.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Makes the rename itself survive a power cut.
void sync_folder(const fs::path& folder) {
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Writes `bytes` to `path` through "<path>.tmp" (0600, synced, renamed); an
// error text naming the step otherwise. With `stop_before_rename` the
// temporary file stays as a killed server leaves it.
std::optional<std::string> write_atomically(const fs::path& path, const std::string& bytes,
                                            bool stop_before_rename = false) {
  auto temporary = path;
  temporary += ".tmp";
  auto failed = [&](const char* step) {
    return "cannot write " + temporary.string() + " (" + step + "): " + system_error(errno);
  };
  Descriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return failed("open");
  // A stray file left behind by another user's umask keeps no wider mode.
  if (::fchmod(fd.get(), 0600) != 0) return failed("chmod");
  if (!write_all(fd.get(), bytes)) return failed("write");
  if (::fsync(fd.get()) != 0) return failed("sync");
  if (!fd.close()) return failed("close");
  if (stop_before_rename) return std::nullopt;
  if (::rename(temporary.c_str(), path.c_str()) != 0) return failed("rename");
  return std::nullopt;
}

// The content of a regular file of at most `limit` bytes; an error text (the
// reason only) otherwise. A FIFO or device is refused without waiting on it.
std::variant<std::string, std::string> read_regular_file(const fs::path& path, std::size_t limit,
                                                         bool& missing) {
  using Result = std::variant<std::string, std::string>;
  auto failed = [](const std::string& reason) { return Result(std::in_place_index<1>, reason); };
  missing = false;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 && errno == ENOENT) {
    missing = true;
    return failed(system_error(errno));
  }
  if (fd.get() < 0) return failed(system_error(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(system_error(errno));
  if (!S_ISREG(info.st_mode)) return failed("it is not a regular file");
  const auto too_large = [&] {
    return failed("it is larger than " + std::to_string(limit) + " bytes");
  };
  if (static_cast<std::size_t>(info.st_size) > limit) return too_large();
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(system_error(errno));
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) return too_large();  // it grew while read
  }
  return Result(std::in_place_index<0>, std::move(content));
}

// JSON nested no deeper than kMaxStateFileDepth; throws otherwise. The
// nesting is counted before parsing, so that a deep file costs no memory.
nlohmann::json parse_bounded(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxStateFileDepth)
        throw std::invalid_argument("it is nested deeper than " +
                                    std::to_string(kMaxStateFileDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return nlohmann::json::parse(text);
}

// A stored file's name as a name in the folder: letters, digits, '-', '_'
// and '.' stay, every other byte (and a leading '.') becomes %XX, so that no
// name leaves the folder or is hidden.
std::string folder_name(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool kept = std::isalnum(c) || c == '-' || c == '_' || (c == '.' && i > 0);
    if (kept) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

const nlohmann::json& member(const nlohmann::json& j, const char* key, const char* where) {
  const auto found = j.find(key);
  if (found == j.end()) throw std::invalid_argument(std::string(where) + " has no \"" + key + "\"");
  return *found;
}

const nlohmann::json& object_member(const nlohmann::json& j, const char* key, const char* where) {
  const auto& value = member(j, key, where);
  if (!value.is_object())
    throw std::invalid_argument(std::string("\"") + key + "\" of " + where + " is not an object");
  return value;
}

// What `read` holds that `known` (the same state as this server writes it)
// does not: members at the top, areas and their members, members of "users".
nlohmann::json unknown_parts(const nlohmann::json& read, const nlohmann::json& known) {
  nlohmann::json unknown = nlohmann::json::object();
  for (const auto& [key, value] : read.items()) {
    const auto ours = known.find(key);
    if (ours == known.end()) {
      unknown[key] = value;
    } else if ((key == "areas" || key == "users") && value.is_object() && ours->is_object()) {
      for (const auto& [name, area] : value.items()) {
        const auto our_area = ours->find(name);
        if (our_area == ours->end()) {
          unknown[key][name] = area;
        } else if (name != kFilesArea && area.is_object() && our_area->is_object()) {
          for (const auto& [field, field_value] : area.items())
            if (!our_area->contains(field)) unknown[key][name][field] = field_value;
        }
      }
    }
  }
  return unknown;
}

// Puts the members of `unknown` (as unknown_parts() made them) back into `into`.
void put_back(nlohmann::json& into, const nlohmann::json& unknown) {
  for (const auto& [key, value] : unknown.items()) {
    if ((key == "areas" || key == "users") && into[key].is_object()) {
      for (const auto& [name, area] : value.items()) {
        auto& ours = into[key][name];
        if (ours.is_object() && area.is_object()) {
          for (const auto& [field, field_value] : area.items()) ours[field] = field_value;
        } else if (ours.is_null()) {
          ours = area;
        }
      }
    } else {
      into[key] = value;
    }
  }
}

using FileBytes = std::map<std::string, std::shared_ptr<const std::string>>;

// The state as the file holds it, and the stored files' bytes beside it.
std::pair<nlohmann::json, FileBytes> state_to_json(StandInServer& server) {
  FileBytes bytes;
  nlohmann::json j = server.state().with([&](StateData& data) {
    nlohmann::json areas = nlohmann::json::object();
    for (const auto& codec : kAreas) areas[codec.name] = codec.save(data);
    nlohmann::json files = nlohmann::json::object();
    for (const auto& [name, file] : data.area<FileData>().files) {
      files[name] = {{"content_type", file.content_type}};
      bytes.emplace(name, file.bytes);
    }
    areas[kFilesArea] = std::move(files);
    return nlohmann::json{{"format", kFormat}, {"users", users_to_json(data)}, {"areas", areas}};
  });
  // Live clients that resume must not see the numbering start over.
  j["live_seq"] = server.live_events().current_seq();
  return {std::move(j), std::move(bytes)};
}

// Reads the stored files the state names from `folder`; one that is gone is
// reported and left out (a server cannot make it up).
FileData files_from(const nlohmann::json& index, const fs::path& folder, FileBytes& written) {
  FileData data;
  for (const auto& [name, entry] : index.items()) {
    if (!entry.is_object()) throw std::invalid_argument("file " + name + " is not an object");
    const auto content_type = member(entry, "content_type", "a file").get<std::string>();
    bool missing = false;
    auto read = read_regular_file(folder / folder_name(name), kMaxStoredFileBytes, missing);
    if (read.index() == 1) {
      std::cerr << "stand-in server: the stored file " << name
                << " is left out: " << (folder / folder_name(name)).string() << ": "
                << std::get<1>(read) << '\n';
      continue;
    }
    StoredFile file = stored_file(content_type, std::move(std::get<0>(read)));
    written.emplace(name, file.bytes);
    data.files.emplace(name, std::move(file));
  }
  return data;
}

void state_from_json(const nlohmann::json& j, StandInServer& server, const fs::path& folder,
                     FileBytes& written) {
  if (!j.is_object()) throw std::invalid_argument("it is not a JSON object");
  if (j.value("format", 0) != kFormat) throw std::invalid_argument("unknown format");
  const auto& users = object_member(j, "users", "the file");
  const auto& areas = object_member(j, "areas", "the file");
  const auto live_seq = member(j, "live_seq", "the file").get<std::int64_t>();
  for (const auto& codec : kAreas)
    if (areas.contains(codec.name)) object_member(areas, codec.name, "\"areas\"");
  FileData files;
  if (areas.contains(kFilesArea))
    files = files_from(object_member(areas, kFilesArea, "\"areas\""), folder, written);
  server.state().with([&](StateData& data) {
    users_from_json(users, data);
    for (const auto& codec : kAreas) {
      if (const auto found = areas.find(codec.name); found != areas.end()) {
        codec.load(*found, data);
      }
    }
    data.area<FileData>() = std::move(files);
  });
  server.set_live_sequence(live_seq);
}

// The process that holds the lock file open, as it wrote itself there.
std::string holder_of(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
  while (!pid.empty() && !std::isdigit(static_cast<unsigned char>(pid.back()))) pid.pop_back();
  return pid.empty() ? "another server" : "the server of process " + pid;
}

}  // namespace

std::optional<std::string> keep_state(StateFile& file, StandInServer& server,
                                      const std::function<void(ServerState&)>& seed,
                                      const std::function<void(ServerState&)>& top_up) {
  if (auto error = file.take()) return error;
  const auto loaded = file.load(server);
  if (const auto* error = std::get_if<std::string>(&loaded)) return *error;
  if (std::get<StateLoad>(loaded) == StateLoad::Missing) {
    if (seed) seed(server.state());
    start_ids_at(server.state(), first_fresh_id(std::chrono::system_clock::now()));
  }
  if (top_up) top_up(server.state());
  if (auto error = file.save(server)) return error;
  server.after_each_change([&file, &server] { return file.save(server); });
  server.start();
  return std::nullopt;
}

StateFile::StateFile(std::filesystem::path path) : path_(std::move(path)) {}

StateFile::~StateFile() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::filesystem::path StateFile::temporary_path() const {
  auto temporary = path_;
  temporary += ".tmp";
  return temporary;
}

std::filesystem::path StateFile::files_folder() const {
  auto folder = path_;
  folder += ".files";
  return folder;
}

std::optional<std::string> StateFile::take() {
  std::lock_guard lock(mutex_);
  if (lock_fd_ >= 0) return std::nullopt;
  const std::string named = path_.string();
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path_, error))) {
    // Written through: a link the user made keeps pointing at the state.
    const auto target = fs::canonical(path_, error);
    if (error) return "cannot follow the state file " + named + ": " + error.message();
    path_ = target;
  }
  // Nothing is made beside a device or a FIFO: they are refused unopened.
  const auto status = fs::status(path_, error);
  if (!error && fs::exists(status) && !fs::is_regular_file(status))
    return "cannot read the state file " + named + ": it is not a regular file";
  auto lock_path = path_;
  lock_path += ".lock";
  Descriptor fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0)
    return "cannot lock the state file " + named + " (" + lock_path.string() +
           "): " + system_error(errno);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK)
      return "cannot lock the state file " + named + ": " + system_error(errno);
    return "the state file " + named + " is in use by " + holder_of(fd.get()) + " (lock " +
           lock_path.string() + "); stop it or give this server another file";
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0)
    return "cannot lock the state file " + named + ": " + system_error(errno);
  lock_fd_ = fd.release();
  return std::nullopt;
}

std::variant<StateLoad, std::string> StateFile::load(StandInServer& server) {
  std::lock_guard lock(mutex_);
  bool missing = false;
  auto read = read_regular_file(path_, kMaxStateFileBytes, missing);
  if (missing) return StateLoad::Missing;
  if (read.index() == 1)
    return "cannot read the state file " + path_.string() + ": " + std::get<1>(read);
  std::string content = std::move(std::get<0>(read));
  try {
    nlohmann::json j = parse_bounded(content);
    FileBytes written;
    state_from_json(j, server, files_folder(), written);
    read_ = std::move(j);
    written_files_ = std::move(written);
  } catch (const std::exception& failure) {
    return "the state file " + path_.string() + " is not one of this server: " + failure.what();
  }
  last_written_ = std::move(content);
  return StateLoad::Loaded;
}

std::optional<std::string> StateFile::write_files(const FileBytes& files) {
  bool wrote = false;
  const auto folder = files_folder();
  for (const auto& [name, bytes] : files) {
    const auto done = written_files_.find(name);
    if (done != written_files_.end() && done->second == bytes) continue;
    if (!wrote) {
      std::error_code error;
      fs::create_directory(folder, error);
      if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
      fs::permissions(folder, fs::perms::owner_all, error);
    }
    if (auto error = write_atomically(folder / folder_name(name), *bytes))
      return "cannot keep the file " + name + ": " + *error;
    written_files_[name] = bytes;
    wrote = true;
  }
  if (wrote) sync_folder(folder);
  return std::nullopt;
}

std::optional<std::string> StateFile::save(StandInServer& server) {
  std::lock_guard lock(mutex_);
  if (lock_fd_ < 0) return "the state file " + path_.string() + " is not taken";
  auto [fresh, files] = state_to_json(server);
  // The files first: the state never names a file that is not there.
  if (auto error = write_files(files)) return error;
  // What the file held beyond what this server writes, sorted out once.
  if (!read_.is_null()) unknown_ = unknown_parts(std::exchange(read_, nullptr), fresh);
  put_back(fresh, unknown_);
  // Text that is not UTF-8 (a client may send any bytes in a form) is written
  // with replacement characters rather than failing the whole state.
  std::string text = fresh.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text == last_written_) return std::nullopt;
  if (auto error = write_atomically(path_, text, stop_before_rename_)) {
    return "cannot write the state file " + path_.string() + ": " + *error;
  }
  if (stop_before_rename_) return std::nullopt;
  sync_folder(path_.parent_path());
  last_written_ = std::move(text);
  return std::nullopt;
}

}  // namespace tavrin_test
