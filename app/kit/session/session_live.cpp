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
      try {
        std::rethrow_exception(result.error());
      } catch (const UnverschluesselteLiveAdresse& refused) {
        setErrorMessageValue(QString::fromUtf8(refused.what()));
      } catch (const b::FfiApiError& apiError) {
        // One refusal may be a server or its sign-in service starting over,
        // or a gateway in front of it: the token is asked about once more.
        if (apiError.as<b::FfiApiError::Unauthorized>()) return planeTokenPruefung();
      } catch (...) {
      }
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
  } else {
    scheduleWsRefresh();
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

void SessionModel::planeErneutenAufbau() { nachDerPause(&SessionModel::wsNeuAufbauFaellig); }

// A retry and a check of the token share the one slot and the back-off.
void SessionModel::nachDerPause(void (SessionModel::*schritt)()) {
  if (wsRefreshTask_ || !client()) return;
  ++wsAufbauFehler_;
  wsRefreshTask_ =
      timers().after(retryDelay(wsAufbauFehler_), [this, schritt] { (this->*schritt)(); });
}

// After the retry pause the token is checked as a restore checks it; only
// when the server refuses it a second time does the session end. Accepted,
// the connection is set up anew; any other answer is a failed set-up.
void SessionModel::planeTokenPruefung() { nachDerPause(&SessionModel::tokenPruefen); }

void SessionModel::tokenPruefen() {
  wsRefreshTask_.reset();
  const auto client = this->client();
  if (!client || wsConnected() || ws_) return;
  const int generation = wsGeneration();
  runCoreTask(
      tasks(), this, [client] { return client->me(); },
      [generation](SessionModel& model, CoreResult<b::FfiUser> result) {
        if (model.wsGeneration() != generation) return;
        if (result.ok()) return model.startWebSocket(0);
        if (istAnmeldungAbgelehnt(result.error())) return model.sitzungAbgelaufen();
        model.planeErneutenAufbau();
      });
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
}

}  // namespace tavrin_app
