#pragma once
// The desktop the start-up measurement starts programs on: a virtual X server,
// the keyring on this process's private session bus, the stand-in server with
// its demo data, and two settings folders: one of a first start (the sign-in
// screen) and one whose session is saved (the main window after a restore).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "child_process.hpp"
#include "keychain/keyring_daemon.hpp"
#include "server/demo_data.hpp"
#include "server/stand_in_server.hpp"
#include "session/keychain.hpp"

namespace tavrin_bench {

enum class Renderer { gl, software };
enum class Screen { signin, restored };

class MeasuredDesktop {
 public:
  MeasuredDesktop() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavrin-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    for (const char* sub : {"run", "cache", "data", "signin", "restored/Tavrin"}) {
      std::filesystem::create_directories(folder_ / sub);
    }
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    // -displayfd 1: the server names its free display on stdout once it listens.
    x_server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        environment_with({}));
    display_ = ":" + x_server_->read_line();
    tavrin_test::seed_demo_data(server_.state());
    const std::string url = server_.base_url();
    if (!tavrin_app::keychain::set(tavrin_test::kDemoTokenAnna, "token." + url)) {
      throw std::runtime_error("the keyring did not take the token");
    }
    std::ofstream(folder_ / "restored/Tavrin/TAVRIN Messenger.conf")
        << "[General]\ntavr.serverURL=" << url << "\n";
  }
  MeasuredDesktop(const MeasuredDesktop&) = delete;
  MeasuredDesktop& operator=(const MeasuredDesktop&) = delete;
  ~MeasuredDesktop() {
    x_server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The environment a program starts with: the renderer, and the settings
  // folder of the screen it is to show.
  std::vector<std::string> environment(Renderer renderer, Screen screen,
                                       const std::string& first_frame_mode) const {
    return environment_with(
        {{"QT_QPA_PLATFORM", "xcb"},
         {"DISPLAY", display_},
         {"QT_QUICK_BACKEND", renderer == Renderer::software ? "software" : ""},
         {"XDG_RUNTIME_DIR", (folder_ / "run").string()},
         {"XDG_CACHE_HOME", (folder_ / "cache").string()},
         {"XDG_DATA_HOME", (folder_ / "data").string()},
         {"XDG_CONFIG_HOME",
          (folder_ / (screen == Screen::signin ? "signin" : "restored")).string()},
         {"TAVRIN_FIRST_FRAME", first_frame_mode},
         {"TAVRIN_SCREENSHOT", ""},
         {"TAVRIN_STARTUP_BUS", ""}});
  }

 private:
  std::filesystem::path folder_;
  tavrin_test::keyring::KeyringDaemon keyring_;
  tavrin_test::StandInServer server_;
  std::unique_ptr<ChildProcess> x_server_;
  std::string display_;
};

}  // namespace tavrin_bench
