/*
 * Ties the life of a gnome-keyring-daemon process to that of a KeyringDaemon object. The
 * constructor waits until the bus name is free, creates the folders, starts the process and waits
 * until the name is taken; the destructor ends the process and removes the folders. The waiting is
 * done by polling, since the name changes hands outside this process. There is one such name per
 * bus, so two objects cannot be alive at once: the second would give up waiting for the name.
 */
#pragma once
// A real keyring daemon for one test: its own home and data folders, a login
// keyring unlocked with a password given on stdin, on the private session bus
// the test program runs in (dbus-run-session).
#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrin_test::keyring {

// The bus name under which Secret Service clients such as libsecret look for the keyring.
inline constexpr const char* kBusName = "org.freedesktop.secrets";

// Puts the question to the bus itself, which does not start the service as a call to the name
// could. Without a bus connection the answer is false.
inline bool name_has_owner(const char* name) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      &error);
  bool owned = false;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_object_unref(bus);
  return owned;
}

// Waits for a condition a starting or ending daemon brings about; throws
// when it does not come, so a broken set-up fails the test instead of hanging.
template <class F>
void wait_for(F&& condition, const char* what) {
  // The condition is checked before the first sleep, so a state already reached costs no delay.
  // The sleeps add up to 400 × 25 ms, or 10 seconds, before it throws.
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (condition()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  throw std::runtime_error(std::string("keyring daemon: ") + what);
}

class KeyringDaemon {
 public:
  KeyringDaemon() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      throw std::runtime_error("keyring tests need a private session bus (dbus-run-session)");
    }
    // The daemon of the previous test may have ended only just now, and the bus can take a moment
    // to release its name.
    wait_for([] { return !name_has_owner(kBusName); }, "an earlier daemon still owns the name");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavrin-keyring-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a string it can change, and
    // the path is taken from that string afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    for (const char* sub : {"home", "data", "config", "run"}) {
      std::filesystem::create_directory(folder_ / sub);
      std::filesystem::permissions(folder_ / sub, std::filesystem::perms::owner_all);
    }
    start();
    // start() returns once the password is written, which can be before the daemon answers on the
    // bus.
    wait_for([] { return name_has_owner(kBusName); }, "did not take its bus name");
  }

  // A copy would stop the same process and delete the same folder a second time.
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  ~KeyringDaemon() {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting collects the child's exit status and makes sure it no longer writes to the folder
    // when that is removed.
    waitpid(pid_, &status, 0);
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw.
    std::filesystem::remove_all(folder_, ignored);
  }

  // Locks the login keyring as the desktop does on screen lock. Only a new
  // daemon brings it back unlocked: unlocking would ask for the password.
  void lock() const {
    GError* error = nullptr;
    // Opens a connection of its own instead of the shared one, so the shared one stays untouched.
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr) {
      g_clear_error(&error);
      throw std::runtime_error("keyring daemon: no secret service to lock");
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // Without a default collection the list stays null and the count stays 0, which ends in the
    // exception below, after the references are released.
    GList* objects = collection != nullptr ? g_list_append(nullptr, collection) : nullptr;
    const int locked = objects != nullptr
                           ? secret_service_lock_sync(service, objects, nullptr, nullptr, &error)
                           : 0;
    g_clear_error(&error);
    g_list_free(objects);
    if (collection != nullptr) g_object_unref(collection);
    g_object_unref(service);
    if (locked != 1) throw std::runtime_error("keyring daemon: the keyring did not lock");
  }

 private:
  void start() {
    std::vector<std::string> env_texts;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      // Inherited entries are dropped so that each of these variables appears once, with the value
      // set below. The rest is passed on, including the bus address the daemon needs.
      if (text.starts_with("HOME=") || text.starts_with("XDG_")) continue;
      env_texts.push_back(text);
    }
    env_texts.push_back("HOME=" + (folder_ / "home").string());
    env_texts.push_back("XDG_DATA_HOME=" + (folder_ / "data").string());
    env_texts.push_back("XDG_CONFIG_HOME=" + (folder_ / "config").string());
    env_texts.push_back("XDG_RUNTIME_DIR=" + (folder_ / "run").string());
    std::vector<char*> env;
    // The pointers are collected only after the last push_back, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (auto& text : env_texts) env.push_back(text.data());
    env.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // If the child kept the write end open, it would never see the end of its own input.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "gnome-keyring-daemon";
    // Staying in the foreground keeps the daemon the direct child, so pid_ is the process to
    // signal and wait for.
    std::vector<std::string> arg_texts{program, "--foreground", "--unlock", "--components=secrets"};
    std::vector<char*> args;
    for (auto& text : arg_texts) args.push_back(text.data());
    args.push_back(nullptr);
    // posix_spawnp returns the error number itself, so anything but 0 is a failure.
    const int spawned =
        posix_spawnp(&pid_, program.c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
      close(fds[1]);
      throw std::runtime_error("gnome-keyring-daemon could not be started");
    }
    const std::string password = "test-passwort";
    const auto written = write(fds[1], password.data(), password.size());
    // Closing the write end marks the end of the password for the daemon.
    close(fds[1]);
    if (written != static_cast<ssize_t>(password.size())) {
      throw std::runtime_error("password not written");
    }
  }

  std::filesystem::path folder_;
  // The destructor runs only for a fully constructed object, so it never passes the initial -1 to
  // kill, which would address many processes at once.
  pid_t pid_ = -1;
};

}  // namespace tavrin_test::keyring
