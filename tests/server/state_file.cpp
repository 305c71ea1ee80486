#include "server/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr int kFormat = 1;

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
// (typing, pairings, fault switches, theme, discovery) lives with one server run.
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
void sync_folder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

nlohmann::json state_to_json(StandInServer& server) {
  nlohmann::json j = server.state().with([](StateData& data) {
    nlohmann::json areas = nlohmann::json::object();
    for (const auto& codec : kAreas) areas[codec.name] = codec.save(data);
    return nlohmann::json{{"format", kFormat}, {"users", users_to_json(data)}, {"areas", areas}};
  });
  // Live clients that resume must not see the numbering start over.
  j["live_seq"] = server.live_events().current_seq();
  return j;
}

void state_from_json(const nlohmann::json& j, StandInServer& server) {
  if (!j.is_object() || j.value("format", 0) != kFormat) {
    throw std::invalid_argument("unknown format");
  }
  const auto& areas = j.at("areas");
  server.state().with([&](StateData& data) {
    users_from_json(j.at("users"), data);
    for (const auto& codec : kAreas) {
      if (const auto found = areas.find(codec.name); found != areas.end()) {
        codec.load(*found, data);
      }
    }
  });
  server.set_live_sequence(j.at("live_seq").get<std::int64_t>());
}

std::optional<std::string> keep_state(StateFile& file, StandInServer& server,
                                      const std::function<void(ServerState&)>& seed) {
  const auto loaded = file.load(server);
  if (const auto* error = std::get_if<std::string>(&loaded)) return *error;
  if (std::get<StateLoad>(loaded) == StateLoad::Missing) {
    if (seed) seed(server.state());
    if (auto error = file.save(server)) return error;
  }
  server.after_each_change([&file, &server] {
    if (const auto error = file.save(server)) std::cerr << *error << std::endl;
  });
  return std::nullopt;
}

StateFile::StateFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path StateFile::temporary_path() const {
  auto temporary = path_;
  temporary += ".tmp";
  return temporary;
}

std::variant<StateLoad, std::string> StateFile::load(StandInServer& server) {
  std::lock_guard lock(mutex_);
  auto unreadable = [&] {
    return "cannot read the state file " + path_.string() + ": " + system_error(errno);
  };
  Descriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0 && errno == ENOENT) return StateLoad::Missing;
  if (fd.get() < 0) return unreadable();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unreadable();
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  try {
    state_from_json(nlohmann::json::parse(content), server);
  } catch (const std::exception& failure) {
    return "the state file " + path_.string() + " is not one of this server: " + failure.what();
  }
  last_written_ = std::move(content);
  return StateLoad::Loaded;
}

std::optional<std::string> StateFile::save(StandInServer& server) {
  std::lock_guard lock(mutex_);
  // Text that is not UTF-8 (a client may send any bytes in a form) is written
  // with replacement characters rather than failing the whole state.
  std::string text =
      state_to_json(server).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text == last_written_) return std::nullopt;
  const auto temporary = temporary_path();
  auto failed = [&](const char* step) {
    return "cannot write the state file " + temporary.string() + " (" + step +
           "): " + system_error(errno);
  };
  Descriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return failed("open");
  // A stray file left behind by another user's umask keeps no wider mode.
  if (::fchmod(fd.get(), 0600) != 0) return failed("chmod");
  if (!write_all(fd.get(), text)) return failed("write");
  if (::fsync(fd.get()) != 0) return failed("sync");
  if (!fd.close()) return failed("close");
  if (stop_before_rename_) return std::nullopt;
  if (::rename(temporary.c_str(), path_.c_str()) != 0) return failed("rename");
  sync_folder(path_.parent_path());
  last_written_ = std::move(text);
  return std::nullopt;
}

}  // namespace tavrin_test
