// The secure chat's receive pass under ThreadSanitizer, as the chat runs it:
// each pass works on a worker thread on a copy of Anna's key state, and the
// "main" thread commits what it returns before the next one starts. Three
// devices of Ben post from threads of their own meanwhile (pre-key messages
// all along, as no answer opens their sessions), and another thread keeps
// using Anna's client, as the key top-up does. Every message arrives once,
// in its device's order; the sanitizer does the rest of the checking.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/message_test_support.hpp"
#include "secure/e2e_durchgang.hpp"
#include "server/e2e_store.hpp"
#include "xbind/app_proxies.hpp"

namespace {

namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;
using Bytes = std::vector<std::uint8_t>;
using tavrin_test::support::kAnnaToken;

constexpr int kGeraete = 3;
constexpr int kJeGeraet = 40;

struct Konto {
  Bytes key;
  std::string pickle;
  std::string curve;
};

Konto veroeffentlicht(const b::FfiClient& client, std::uint8_t fuellung, std::int64_t otks) {
  Konto konto{Bytes(32, fuellung), {}, {}};
  const auto init = b::e2eCreateAccount(konto.key);
  konto.curve = init.identityKeys.curve25519;
  const auto erzeugt = b::e2eGenerateOneTimeKeys(init.accountPickle, konto.key, otks);
  client.e2ePublishKeys(init.identityKeys.ed25519, konto.curve, erzeugt.otks);
  konto.pickle = b::e2eMarkOtksPublished(erzeugt.accountPickle, konto.key);
  return konto;
}

std::string text(int geraet, int nummer) {
  return "Gerät " + std::to_string(geraet) + " Nachricht " + std::to_string(nummer);
}

// One of Ben's devices: claims one of Anna's keys and posts its messages in
// the one outbound session.
void posten(const std::string& url, const std::string& token, int geraet, std::int64_t anna) {
  const auto client = b::FfiClient::withToken(url, token);
  const auto konto = veroeffentlicht(client, static_cast<std::uint8_t>(geraet + 1), 1);
  const auto claim = client.e2eClaimPrekey(anna, {});
  ASSERT_EQ(claim.bundles.size(), 1U);
  const auto& bundle = claim.bundles[0];
  const auto klar = [&](int n) {
    const auto t = text(geraet, n);
    return Bytes(t.begin(), t.end());
  };
  auto neu = b::e2eStartOutboundSession(konto.pickle, konto.key, bundle.identityKeyCurve25519,
                                        bundle.otkPublicKey, klar(0));
  client.e2eSend(bundle.accountId, 0, neu.message.ciphertext);
  std::string sitzung = neu.sessionPickle;
  for (int n = 1; n < kJeGeraet; ++n) {
    auto rund = b::e2eSessionEncrypt(sitzung, konto.key, klar(n));
    sitzung = rund.sessionPickle;
    client.e2eSend(bundle.accountId, rund.message.messageType, rund.message.ciphertext);
  }
}

TEST(E2eReceiveStress, PassesOnWorkersWhileThreeDevicesPost) {
  tavrin_test::support::MessagingWorld world({.threads = 4});
  world.seed();
  const std::string url = world.server.base_url();
  world.server.state().with([&](tavrin_test::StateData& data) {
    for (int g = 0; g < kGeraete; ++g)
      data.area<tavrin_test::E2eData>().device_tokens["tok-ben-" + std::to_string(g)] =
          world.ben.id;
  });
  const auto anna = std::make_shared<const b::FfiClient>(b::FfiClient::withToken(url, kAnnaToken));
  const auto annasKonto = veroeffentlicht(*anna, 0xA1, kGeraete);

  std::atomic<int> gepostet{0};
  std::atomic<bool> fertig{false};
  std::vector<std::thread> geraete;
  for (int g = 0; g < kGeraete; ++g) {
    geraete.emplace_back([&, g] {
      posten(url, "tok-ben-" + std::to_string(g), g, world.anna.id);
      ++gepostet;
    });
  }
  std::thread nebenher([&] {
    while (!fertig) anna->e2eAccountStatus();
  });

  // The committed state, touched by this thread only.
  std::string accountPickle = annasKonto.pickle;
  e2e::Sitzungen sitzungen;
  e2e::Fehlversuche fehlversuche;
  std::vector<std::string> empfangen;
  std::vector<std::int64_t> unlesbar;
  bool leerNachAllem = false;
  for (int runde = 0; runde < 5000 && !leerNachAllem; ++runde) {
    const bool allesGepostet = gepostet == kGeraete;
    e2e::DurchgangsEingang eingang{.stand = {.client = anna,
                                             .partnerId = world.ben.id,
                                             .accountPickle = accountPickle,
                                             .sitzungen = sitzungen,
                                             .fehlversuche = fehlversuche,
                                             .pickleKey = annasKonto.key,
                                             .jetzt = 0},
                                   .speichern = {}};
    std::map<std::int64_t, std::string> klartexte;
    eingang.speichern = [&klartexte](std::string_view bytes, std::int64_t id) {
      klartexte.emplace(id, std::string(bytes));
      return e2e::Speicherung{e2e::Gespeichert{true}};
    };
    e2e::DurchgangsAbruf abruf;
    std::thread([&] { abruf = e2e::durchgang(eingang); }).join();
    if (std::holds_alternative<e2e::InboxLeer>(abruf)) {
      leerNachAllem = allesGepostet;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<e2e::Durchgang>(abruf));
    auto& d = std::get<e2e::Durchgang>(abruf);
    ASSERT_FALSE(d.quittungFehler);
    accountPickle = std::move(d.accountPickle);
    sitzungen = std::move(d.sitzungen);
    fehlversuche = std::move(d.fehlversuche);
    for (auto id : d.gezeigt) empfangen.push_back(klartexte.at(id));
    unlesbar.insert(unlesbar.end(), d.unlesbar.begin(), d.unlesbar.end());
  }
  fertig = true;
  nebenher.join();
  for (auto& t : geraete) t.join();

  ASSERT_TRUE(leerNachAllem);
  EXPECT_TRUE(unlesbar.empty());
  EXPECT_TRUE(fehlversuche.empty());
  EXPECT_EQ(sitzungen.size(), std::size_t{kGeraete});
  ASSERT_EQ(empfangen.size(), std::size_t{kGeraete * kJeGeraet});
  // Each device's messages in the order it posted them.
  for (int g = 0; g < kGeraete; ++g) {
    int naechste = 0;
    for (const auto& t : empfangen)
      if (t.rfind("Gerät " + std::to_string(g) + " ", 0) == 0) {
        EXPECT_EQ(t, text(g, naechste++));
      }
    EXPECT_EQ(naechste, kJeGeraet);
  }
}

}  // namespace
