#pragma once

// The server of scripts/run for one test: demo data, kept in a state file, on
// a port the test chooses (0 for any), so that a test can stop it and start it
// again over the same file and address.

#include <QtGlobal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include "server/demo_data.hpp"
#include "server/stand_in_server.hpp"
#include "server/state_file.hpp"

namespace tavrin_test::support {

struct DemoServer {
  DemoServer(const std::filesystem::path& path, std::uint16_t port)
      : file(path),
        server(tavrin_test::ServerOptions{.port = port,
                                          .tls = std::nullopt,
                                          .announce_presence = true,
                                          .listen_at_start = false}) {
    const auto error = tavrin_test::keep_state(file, server, tavrin_test::seed_demo_data,
                                               tavrin_test::seed_demo_media);
    if (error) qWarning("%s", error->c_str());
  }
  std::string url() const { return server.base_url(); }

  tavrin_test::StateFile file;
  tavrin_test::StandInServer server;
};

}  // namespace tavrin_test::support
