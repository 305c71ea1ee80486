// The one live connection of a signed-in session: set up from the server's
// push configuration, watched through its listener, retried with a growing
// pause when the set-up fails, and replaced (resuming after its last event)
// when it stayed down too long.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "session/friendly_message.hpp"
#include "session/session_model.hpp"
#include "session/ws_bridge.hpp"

namespace tavrin_app {

namespace {

namespace b = binding;
using std::chrono::seconds;

// The core reconnects by itself after a drop; the session replaces the
// connection only when that has not helped within this time.
constexpr seconds kRefreshAfterDrop{45};
// A drop the core's own reconnect has not mended by then has the token
// checked.
constexpr seconds kPruefungNachAbbruch{5};

const QString kKeineLiveUpdates = QStringLiteral("Keine Live-Updates: ");
const QString kWeiterVersucht = QStringLiteral(" Es wird weiter versucht.");

QString alsSatz(QString text) {
  if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!'))) text += '.';
  return text;
}

// 5, 10, 20, 40, then 60 seconds for every further failed set-up in a row.
seconds retryDelay(int failures) {
  const int step = std::clamp(failures, 1, 5) - 1;
  return std::min(seconds(60), seconds(5) * (1 << step));
}

// The credential of the connection. In ticket mode only the ticket counts:
// the sign-in token is never sent where the server asked for a ticket.
std::optional<std::string> credential(const b::FfiPushConfig& config, const b::FfiClient& client) {
  if (config.wsAuth.value_or("token") == "ticket") return config.wsTicket;
  if (config.wsTicket) return config.wsTicket;
  return client.token();
}

// The server names its own live endpoint, and the connection carries the
// credential: from an https session only over TLS.
class UnverschluesselteLiveAdresse : public std::runtime_error {
 public:
  UnverschluesselteLiveAdresse()
      : std::runtime_error(
            "Live-Verbindung abgelehnt: Der Server nennt eine unverschlüsselte Adresse "
            "(ws:// statt wss://).") {}
};

bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  return QString::fromStdString(text).startsWith(QLatin1String(prefix.data(), prefix.size()),
                                                 Qt::CaseInsensitive);
}

bool liveAdresseErlaubt(const std::string& sessionUrl, const std::string& liveUrl) {
  return !startsWithIgnoringCase(sessionUrl, "https://") ||
         startsWithIgnoringCase(liveUrl, "wss://");
}

}  // namespace

void SessionModel::startWebSocket(std::int64_t fortsetzenAb) {
  if (ws_) return;
  const auto client = this->client();
  if (!client) return;
  raiseWsGeneration();
  const int generation = wsGeneration();
  auto bridge = newBridge();
  // Null: the set-up failed before a connection existed.
  runCoreTask(
      tasks(), this,
      [client, bridge, seq = fortsetzenAb]() -> std::shared_ptr<LiveConnection> {
        const auto config = client->pushConfig();
        if (!config.wsUrl || config.wsUrl->empty()) return nullptr;
        if (!liveAdresseErlaubt(client->baseUrl(), *config.wsUrl))
          throw UnverschluesselteLiveAdresse();
        const auto token = credential(config, *client);
        if (!token || token->empty()) return nullptr;
        auto connection = std::make_shared<LiveConnection>();
        connection->ws = seq > 0 ? b::FfiWebSocket::newFortsetzend(*config.wsUrl, *token, seq)
                                 : b::FfiWebSocket(*config.wsUrl, *token);
        connection->bridge = bridge;
        connection->ws->start(bridge);
        return connection;
      },
      [generation](SessionModel& model, CoreResult<std::shared_ptr<LiveConnection>> result) {
        model.wsAufbauErgebnis(generation, std::move(result));
      });
}

void SessionModel::wsAufbauErgebnis(int generation,
                                    CoreResult<std::shared_ptr<LiveConnection>> result) {
  const bool current = wsGeneration() == generation;
  if (!result.ok() || !result.value()) {
    if (!current) return;
    if (!result.ok()) {
      // One refusal may be a server or its sign-in service starting over, or
      // a gateway in front of it: the token is asked about once more, at once.
      if (istAnmeldungAbgelehnt(result.error())) return anmeldungPruefen();
      try {
        std::rethrow_exception(result.error());
      } catch (const UnverschluesselteLiveAdresse& refused) {
        setErrorMessageValue(QString::fromUtf8(refused.what()));
      } catch (...) {
      }
      setLiveHinweis(kKeineLiveUpdates + alsSatz(friendlyMessage(result.error())) +
                     kWeiterVersucht);
    } else {
      setLiveHinweis(kKeineLiveUpdates +
                     QStringLiteral("Der Server bietet keine Live-Verbindung an.") +
                     kWeiterVersucht);
    }
    planeErneutenAufbau();
    return;
  }
  if (current) {
    ws_ = std::move(result.value());
  } else {
    stopImHintergrund(std::move(result.value()));
  }
}

// Runs the stop in the pool: a closing socket may take a moment.
void SessionModel::stopImHintergrund(std::shared_ptr<LiveConnection> connection) {
  if (!connection) return;
  runCoreTask(
      tasks(), this, [connection = std::move(connection)] { connection->stop(); },
      [](SessionModel&, auto&&) {});
}

void SessionModel::stopWebSocket() {
  stopImHintergrund(std::move(ws_));
  setWsConnected(false);
  raiseWsGeneration();
}

void SessionModel::wsWiederholungZuruecksetzen() {
  wsAufbauFehler_ = 0;
  wsRefreshTask_.reset();
}

void SessionModel::liveConnectionChanged(bool connected) {
  setWsConnected(connected);
  if (connected) {
    wsWiederholungZuruecksetzen();
    pruefungNachAbbruch_.reset();
    setLiveHinweis(QString());
    return;
  }
  scheduleWsRefresh();
  if (ws_ && !pruefungNachAbbruch_) {
    pruefungNachAbbruch_ = timers().after(kPruefungNachAbbruch, [this] {
      pruefungNachAbbruch_.reset();
      if (!wsConnected()) anmeldungPruefen();
    });
  }
}

void SessionModel::scheduleWsRefresh() {
  if (wsRefreshTask_ || !client()) return;
  wsRefreshTask_ = timers().after(kRefreshAfterDrop, [this] { wsRefreshFaellig(); });
}

// The old connection is stopped and replaced by one that resumes after the
// last event it saw; without one, a fresh start.
void SessionModel::wsRefreshFaellig() {
  wsRefreshTask_.reset();
  if (wsConnected()) return;
  if (!ws_) {
    startWebSocket(0);
    return;
  }
  const std::int64_t seq = ws_->ws->lastSeq();
  stopImHintergrund(std::move(ws_));
  raiseWsGeneration();
  startWebSocket(seq);
}

void SessionModel::planeErneutenAufbau() {
  if (wsRefreshTask_ || !client()) return;
  ++wsAufbauFehler_;
  wsRefreshTask_ = timers().after(retryDelay(wsAufbauFehler_), [this] { wsNeuAufbauFaellig(); });
}

// The token is checked as a restore checks it; only when the server refuses
// it a second time does the session end. Every refusal of the session's
// requests lands here; while a check runs, it answers them all.
void SessionModel::anmeldungPruefen() {
  const auto client = this->client();
  if (!client || pruefungFuer_ == client) return;
  pruefungFuer_ = client;
  runCoreTask(
      tasks(), this, [client] { return client->me(); },
      [client](SessionModel& model, CoreResult<b::FfiUser> result) {
        model.anmeldungGeprueft(client, std::move(result));
      });
}

void SessionModel::anmeldungGeprueft(const std::shared_ptr<const b::FfiClient>& client,
                                     CoreResult<b::FfiUser> result) {
  if (pruefungFuer_ == client) pruefungFuer_.reset();
  // A check for a session that has ended since says nothing about this one.
  if (client != this->client()) return;
  if (!result.ok() && istAnmeldungAbgelehnt(result.error())) return sitzungAbgelaufen();
  if (result.ok()) emit anmeldungBestaetigt();
  if (wsConnected() || ws_) return;
  // The live set-up is what was refused (or failed): with a valid token it
  // is the server's live side that turns us away; the back-off goes on.
  if (result.ok()) {
    setLiveHinweis(kKeineLiveUpdates +
                   QStringLiteral("Der Server lehnt die Live-Verbindung ab, obwohl die "
                                  "Anmeldung gilt.") +
                   kWeiterVersucht);
  }
  planeErneutenAufbau();
}

void SessionModel::setLiveHinweis(const QString& text) {
  if (liveHinweis_ == text) return;
  liveHinweis_ = text;
  emit liveHinweisChanged();
}

const QString SessionModel::kAnmeldungWirdGeprueft =
    QStringLiteral("Der Server hat die Anfrage abgelehnt. Die Anmeldung wird geprüft …");
const QString SessionModel::kAnmeldungGilt = QStringLiteral(
    "Der Server hat die Anfrage abgelehnt, die Anmeldung gilt aber. Bitte erneut "
    "versuchen.");

QString SessionModel::anfrageFehler(SessionModel* session, const std::exception_ptr& error) {
  return session ? session->anfrageFehler(error) : friendlyMessage(error);
}

QString SessionModel::anfrageFehler(const std::exception_ptr& error) {
  if (!istAnmeldungAbgelehnt(error)) return friendlyMessage(error);
  anmeldungPruefen();
  return kAnmeldungWirdGeprueft;
}

// A retry always starts fresh.
void SessionModel::wsNeuAufbauFaellig() {
  wsRefreshTask_.reset();
  if (!wsConnected() && !ws_) startWebSocket(0);
}

// The current client's connection from the first event on.
void SessionModel::startLive() { startWebSocket(0); }

// Connection, listener, pending retry or refresh and the failure count: a
// later start begins without a back-off left over from this one. The raised
// generation also drops a start still on its way.
void SessionModel::stopLive() {
  stopWebSocket();
  wsWiederholungZuruecksetzen();
  pruefungNachAbbruch_.reset();
  setLiveHinweis(QString());
}

}  // namespace tavrin_app
