#pragma once
// Pieces of the secure chat tests: a signed-in session of Anna on the
// stand-in server, her direct conversation with Ben, the desktop's secret
// store wrapped so that a test can count its reads or refuse a write, and
// shortcuts to the stored items of a namespace.
#include <QSettings>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "secure/e2e_ablage.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_namen.hpp"
#include "xbind/app_types.hpp"

namespace e2e_test {

namespace keychain = tavrin_app::keychain;
namespace e2e = tavrin_app::e2e;

inline tavrin_app::binding::FfiConversation direktChat(std::int64_t id,
                                                       std::optional<std::int64_t> partner) {
  return {.id = id,
          .kind = "direct",
          .title = "Ben Keller",
          .unreadCount = 0,
          .lastMessage = std::nullopt,
          .lastMessageAt = std::nullopt,
          .partnerId = partner,
          .partnerAvatar = std::nullopt,
          .avatarUrl = std::nullopt,
          .canSend = true,
          .myRole = std::nullopt,
          .canManageParticipants = false,
          .canDeleteGroup = false,
          .channelsEnabled = false,
          .groupId = std::nullopt,
          .isMaster = false,
          .threadId = id,
          .muted = false,
          .pinned = false};
}

// The real store, with reads counted per item, writes refused and reads
// found locked on demand.
struct BeobachteterBund {
  std::map<std::string, int> lesungen;
  std::map<std::string, int> schreibungen;
  std::function<bool(std::string_view key)> verweigere = [](std::string_view) { return false; };
  std::function<bool(std::string_view key)> sperre = [](std::string_view) { return false; };

  std::shared_ptr<const e2e::Schluesselbund> bund() {
    auto b = std::make_shared<e2e::Schluesselbund>();
    b->lies = [this](std::string_view key) {
      ++lesungen[std::string(key)];
      if (sperre(key)) return keychain::Lesung(keychain::Gesperrt{});
      return keychain::lies(key);
    };
    b->set = [this](std::string_view value, std::string_view key) {
      ++schreibungen[std::string(key)];
      return !verweigere(key) && keychain::set(value, key);
    };
    b->legeAnWennFrei = [this](std::string_view value, std::string_view key) {
      return !verweigere(key) && keychain::legeAnWennFrei(value, key);
    };
    return b;
  }

  // Reads of the account's two items in a namespace.
  int kontoLesungen(const QString& ns) {
    return lesungen[e2e::konto(e2e::kPickleKey, ns)] +
           lesungen[e2e::konto(e2e::kAccountPickle, ns)];
  }
};

inline std::optional<std::string> gespeichert(std::string_view praefix, const QString& ns) {
  const auto lesung = keychain::lies(e2e::konto(praefix, ns));
  if (const auto* wert = std::get_if<keychain::Wert>(&lesung)) return wert->text;
  return std::nullopt;
}

inline QVariant einstellung(const char* praefix, const QString& ns) {
  return QSettings().value(e2e::einstellung(praefix, ns));
}

}  // namespace e2e_test
