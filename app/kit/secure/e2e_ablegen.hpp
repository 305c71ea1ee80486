#pragma once
// The storing step of a receive pass: a decrypted plaintext becomes the kind
// of message the chat shows, and the bytes of received voice messages, files
// and videos go into the application's private folder, each file alone in a
// folder of its own; beside the chat's history they are kept sealed under its
// key, so that they outlive the process. Runs on the receive worker; touches
// nothing shared.
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_dateiname.hpp"
#include "secure/e2e_verlauf.hpp"

namespace tavrin_app {

class PrivateFolder;

namespace e2e {

struct Abgelegt {
  std::optional<E2EChatService::Msg::Kind> kind;  // none: nothing to show
};
struct Platte {
  QString text;  // why a file was not written
};
using Ablegung = std::variant<Abgelegt, Platte>;

Ablegung ablegen(std::string_view bytes, std::int64_t messageId, PrivateFolder& ordner,
                 const Siegel& siegel);

}  // namespace e2e
}  // namespace tavrin_app
