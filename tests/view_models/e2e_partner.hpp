#pragma once
// A device of the chat partner in a secure chat test: its own Olm account of
// the project's core, signed in to the stand-in server with its own token.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace e2e_test {

namespace b = tavrin_app::binding;

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A device of a partner: its own Olm account, signed in with its own token.
struct Geraet {
  Bytes key;
  std::string accountPickle;
  std::string curve;
  std::shared_ptr<const b::FfiClient> client;
  std::int64_t accountId = 0;
  std::map<std::int64_t, std::string> sitzungen;

  Geraet(const std::string& url, const std::string& token, std::uint8_t fuellung)
      : key(32, fuellung),
        client(std::make_shared<const b::FfiClient>(b::FfiClient::withToken(url, token))) {
    const auto init = b::e2eCreateAccount(key);
    accountPickle = init.accountPickle;
    curve = init.identityKeys.curve25519;
    auto otks = b::e2eGenerateOneTimeKeys(accountPickle, key, 5);
    accountId = client->e2ePublishKeys(init.identityKeys.ed25519, curve, otks.otks).accountId;
    accountPickle = b::e2eMarkOtksPublished(otks.accountPickle, key);
  }

  // Reads and acknowledges the inbox; the plaintexts in order.
  std::vector<std::string> lies() {
    std::vector<std::string> texte;
    std::vector<std::int64_t> ids;
    for (const auto& m : client->e2eMessages()) {
      const b::FfiE2eMessage message{m.messageType, m.ciphertext};
      Bytes klar;
      // Until the partner answers, its messages stay pre-key messages of the
      // one session.
      if (m.messageType == 0 && !sitzungen.count(m.senderAccountId)) {
        const auto neu =
            b::e2eAcceptInboundSession(accountPickle, key, m.senderIdentityCurve25519, message);
        accountPickle = neu.accountPickle;
        sitzungen[m.senderAccountId] = neu.sessionPickle;
        klar = neu.plaintext;
      } else {
        const auto alt = b::e2eSessionDecrypt(sitzungen.at(m.senderAccountId), key, message);
        sitzungen[m.senderAccountId] = alt.sessionPickle;
        klar = alt.plaintext;
      }
      texte.emplace_back(klar.begin(), klar.end());
      ids.push_back(m.id);
    }
    if (!ids.empty()) client->e2eAck(ids);
    return texte;
  }

  // The id the message waits under in the recipient's inbox.
  std::int64_t antworte(std::int64_t an, const std::string& text) {
    const auto rund = b::e2eSessionEncrypt(sitzungen.at(an), key, bytes(text));
    sitzungen[an] = rund.sessionPickle;
    return client->e2eSend(an, rund.message.messageType, rund.message.ciphertext);
  }
};

}  // namespace e2e_test
