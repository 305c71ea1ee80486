#pragma once
// The world of a secure chat test: a real keyring on the private bus, the
// stand-in server with Anna, Ben and their direct chat, Anna's signed-in
// session and timers that move only when the test says so.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "core/message_test_support.hpp"
#include "e2e_partner.hpp"
#include "e2e_test_support.hpp"
#include "keychain/keyring_daemon.hpp"
#include "manual_clock.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"
#include "session_test_support.hpp"
#include "signed_in_session.hpp"

namespace e2e_test {

// The texts of a chat's text messages, in its order.
inline QStringList texte(const tavrin_app::E2EChatService& s) {
  QStringList liste;
  for (const auto& m : s.messages())
    if (const auto* t = std::get_if<tavrin_app::E2EChatService::Msg::Text>(&m.kind))
      liste << t->text;
  return liste;
}

// Starts a secure chat window's model and waits until its chat is ready and
// the start's follow-up (the first pass, a refill) is over.
template <class Modell>
bool gestartetUndBereit(Modell& m) {
  m.start();
  return QTest::qWaitFor(
             [&] {
               return m.service() &&
                      m.service()->phase().art == tavrin_app::E2EChatService::Phase::Art::ready;
             },
             10000) &&
         QTest::qWaitFor([&] { return !m.service()->stand().kryptoBelegt; }, 10000);
}

struct E2eWelt {
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon;
  std::optional<tavrin_test::support::MessagingWorld> world;
  std::unique_ptr<tavrin_test::support::SignedInSession> session;
  std::shared_ptr<session_test::FakeTimers> timers;

  void aufbauen() {
    // As the application does: without an organisation every settings store
    // reports an access error, and a new account counts as not stored.
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QSettings().clear();
    daemon.emplace();
    world.emplace();
    world->seed();
    session = std::make_unique<tavrin_test::support::SignedInSession>(
        world->server.base_url(), tavrin_test::support::kAnnaToken);
    timers = std::make_shared<session_test::FakeTimers>();
  }

  void abbauen() {
    session.reset();
    world.reset();
    daemon.reset();
  }

  // Anna's secure chat with Ben (or with `partner`, none for 0).
  std::unique_ptr<tavrin_app::E2EChatService> dienst(
      std::shared_ptr<const e2e::Schluesselbund> bund = std::make_shared<e2e::Schluesselbund>(),
      std::int64_t partner = -1, std::int64_t userId = -1) {
    const auto partnerId =
        partner == 0 ? std::nullopt : std::optional(partner < 0 ? world->ben.id : partner);
    return std::make_unique<tavrin_app::E2EChatService>(
        session.get(), direktChat(world->direct_anna_ben, partnerId),
        userId < 0 ? world->anna.id : userId, true,
        tavrin_app::E2EChatService::Umgebung{std::move(bund), timers});
  }

  // Started and ready, or none when it did not get there.
  std::unique_ptr<tavrin_app::E2EChatService> bereiterDienst(
      std::shared_ptr<const e2e::Schluesselbund> bund = std::make_shared<e2e::Schluesselbund>()) {
    auto s = dienst(std::move(bund));
    s->start();
    const bool bereit = QTest::qWaitFor(
        [&] { return s->phase().art == tavrin_app::E2EChatService::Phase::Art::ready; }, 10000);
    if (!bereit) qWarning() << "secure chat not ready:" << s->phaseName() << s->phaseText();
    return bereit ? std::move(s) : nullptr;
  }

  std::size_t anfragen(const char* action) {
    return world->server.requests().for_action("messenger-external", action).size();
  }

  // A device of Ben's, signed in under its own token.
  std::unique_ptr<Geraet> bensGeraet(const std::string& token, std::uint8_t fuellung) {
    world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().device_tokens[token] = world->ben.id;
    });
    return std::make_unique<Geraet>(world->server.base_url(), token, fuellung);
  }

  // Messages waiting for Anna's device.
  std::size_t annasPosteingang() {
    std::size_t n = 0;
    world->server.state().with([&](tavrin_test::StateData& data) {
      auto& store = data.area<tavrin_test::E2eData>();
      const auto* konto = store.account_of_session(tavrin_test::support::kAnnaToken);
      for (const auto& m : store.inbox)
        if (konto && m.recipient_account_id == konto->account_id) ++n;
    });
    return n;
  }

  // Waits for `bedingung`, letting the chats' 200 ms waits for the busy flag pass.
  bool bisMitWarteschritten(const std::function<bool()>& bedingung) {
    return QTest::qWaitFor(
        [&] {
          if (timers->nextDelay() == std::optional(tavrin_app::E2EChatService::kWarteSchritt))
            timers->fireNext();
          return bedingung();
        },
        10000);
  }
};

// The world of a secure chat window's tests: the above, a private folder
// under a home of the test's own and a clock that moves only when told.
struct E2eFensterWelt : E2eWelt {
  QTemporaryDir home;
  std::optional<tavrin_app::PrivateFolder> ordner;
  std::shared_ptr<tavrin_test::support::ManualClock> uhr;

  // Once per test program: the home takes the settings and data folders.
  bool vorbereiten() {
    if (!home.isValid()) return false;
    tavrin_test::usePrivateHome(home);
    return true;
  }

  void aufbauen() {
    E2eWelt::aufbauen();
    ordner.emplace(home.path() + QStringLiteral("/privat"));
    uhr = std::make_shared<tavrin_test::support::ManualClock>(std::chrono::system_clock::now());
  }

  void abbauen() {
    ordner.reset();
    E2eWelt::abbauen();
  }

  // Anna's window on her secure chat with `partner` (Ben when none is named).
  std::unique_ptr<tavrin_app::SecureChatModel> fenster(std::optional<std::int64_t> partner = {}) {
    return std::make_unique<tavrin_app::SecureChatModel>(
        session.get(), direktChat(world->direct_anna_ben, partner.value_or(world->ben.id)),
        world->anna.id, tavrin_app::E2EUmgebung{.timers = timers, .ordner = &*ordner}, uhr, false);
  }
};

}  // namespace e2e_test
