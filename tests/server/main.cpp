// tavrin-stand-in-server [--port N] [--bind ADDRESS] [--demo] [--state FILE]
//                        [--tls-cert FILE --tls-key FILE]
// tavrin-stand-in-server --help   (also lists the demo users' passwords)
// With --state the data lives on in FILE (and the stored files' bytes in the
// folder FILE.files): read at start when it exists, written back after every
// change; the demo data is seeded into a new file, and the demo's media into
// any file that lacks them. One server at a time keeps a file. The server
// listens once its data is there. Serves until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "server/demo_data.hpp"
#include "server/fresh_ids.hpp"
#include "server/schedule_delivery.hpp"
#include "server/stand_in_server.hpp"
#include "server/state_file.hpp"

namespace {

struct Arguments {
  tavrin_test::ServerOptions options;
  bool demo = false;
  bool help = false;
  std::string tls_cert_file;
  std::string tls_key_file;
  std::string state_file;
};

constexpr const char* kUsage =
    "usage: tavrin-stand-in-server [--port N] [--bind ADDRESS] [--demo] [--state FILE] "
    "[--tls-cert FILE --tls-key FILE] [--help]\n";

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Parses the command line; throws std::invalid_argument with the reason.
Arguments parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(flag) + " needs a value");
      return argv[++i];
    };
    if (flag == "--port") {
      const unsigned long port = std::stoul(value());
      if (port > 65535) throw std::invalid_argument("port out of range");
      arguments.options.port = static_cast<std::uint16_t>(port);
    } else if (flag == "--bind") {
      arguments.options.bind_address = value();
    } else if (flag == "--help" || flag == "-h") {
      arguments.help = true;
    } else if (flag == "--demo") {
      arguments.demo = true;
    } else if (flag == "--state") {
      arguments.state_file = value();
    } else if (flag == "--tls-cert") {
      arguments.tls_cert_file = value();
    } else if (flag == "--tls-key") {
      arguments.tls_key_file = value();
    } else {
      throw std::invalid_argument("unknown argument " + std::string(flag));
    }
  }
  if (arguments.tls_cert_file.empty() != arguments.tls_key_file.empty()) {
    throw std::invalid_argument("--tls-cert and --tls-key go together");
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Block the signals before the server's threads start, so they inherit the
  // mask and only sigwait() below sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    Arguments arguments = parse_arguments(argc, argv);
    if (arguments.help) {
      std::cout << kUsage << tavrin_test::demo_signin_help();
      return 0;
    }
    if (!arguments.tls_cert_file.empty()) {
      arguments.options.tls = tavrin_test::TlsOptions{read_file(arguments.tls_cert_file),
                                                      read_file(arguments.tls_key_file)};
    }
    // No request may come before the state is there: a restoring client
    // would take "Invalid bearer token." for a revoked sign-in.
    arguments.options.listen_at_start = false;
    arguments.options.announce_presence = arguments.demo;
    // Made first, gone last: the server saves into it until it stops.
    std::optional<tavrin_test::StateFile> state_file;
    tavrin_test::StandInServer server(arguments.options);
    if (arguments.demo) tavrin_test::serve_demo_branding(server.paths());
    if (!arguments.state_file.empty()) {
      state_file.emplace(arguments.state_file);
      const auto error = tavrin_test::keep_state(
          *state_file, server,
          arguments.demo ? tavrin_test::seed_demo_data
                         : std::function<void(tavrin_test::ServerState&)>(),
          arguments.demo ? tavrin_test::seed_demo_media
                         : std::function<void(tavrin_test::ServerState&)>());
      if (error) {
        std::cerr << *error << '\n';
        return 1;
      }
    } else {
      if (arguments.demo) tavrin_test::seed_demo_data(server.state());
      // Every start without a file is a new state.
      tavrin_test::start_ids_at(server.state(),
                                tavrin_test::first_fresh_id(std::chrono::system_clock::now()));
      server.start();
    }
    // In the demo, scheduled messages go out when their time comes.
    std::optional<std::jthread> sender;
    if (arguments.demo)
      sender.emplace([&server, &state_file](std::stop_token stop) {
        tavrin_test::run_schedule_sender(server.state(), server, stop, [&] {
          if (!state_file) return;
          if (const auto error = state_file->save(server)) std::cerr << *error << std::endl;
        });
      });
    std::cout << "listening on " << server.base_url() << " (live: " << server.live_url() << ")"
              << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    std::cout << "stopping" << std::endl;
  } catch (const std::invalid_argument& failure) {
    std::cerr << failure.what() << '\n' << kUsage;
    return 2;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
  return 0;
}
