// One receive pass of the secure chat: 100 messages from three devices of
// the partner wait in the inbox. Measured through the chat's service, from
// asking for the pass until the messages are in its list, with the longest
// stall of the main thread on the way; against the bare worker on the same
// kind of inbox, on the benchmark thread (fetch, decrypt, acknowledge,
// nothing applied, saved or shown). A second pair does the same for a large
// inbox (200 messages of 100 kB) four passes in a row, with the stall and
// the growth of resident memory of each pass (its store before the
// acknowledgement included): neither may grow with the history the chat
// already holds. A third pair measures that store alone, eight passes into
// one history: as the piece a pass appends, against the whole history
// written anew as a pass stored it before; time and peak memory per pass.
//
// The secret store here is a map in memory (memory_keyring.hpp).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <memory>

#include "core/message_test_support.hpp"
#include "e2e_partner.hpp"
#include "e2e_test_support.hpp"
#include "main_thread_stall.hpp"
#include "memory_keyring.hpp"
#include "peak_rss.hpp"
#include "ratio_reporter.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_durchgang.hpp"
#include "secure/e2e_verlauf.hpp"
#include "secure/e2e_verlauf_schreiber.hpp"
#include "server/e2e_store.hpp"
#include "signed_in_session.hpp"

namespace {

namespace e2e = tavrin_app::e2e;
using tavrin_app::E2EChatService;

constexpr int kNachrichten = 100;
constexpr int kGrosseNachrichten = 200;
constexpr std::size_t kGrosseLaenge = 100 * 1000;
constexpr int kGrosseDurchgaenge = 4;
constexpr int kGespeicherteDurchgaenge = 8;

// However busy the machine: bounded by time, not by turns of the loop.
bool warte(const std::function<bool()>& bis,
           std::chrono::seconds grenze = std::chrono::seconds(300)) {
  const auto ende = std::chrono::steady_clock::now() + grenze;
  while (!bis() && std::chrono::steady_clock::now() < ende)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return bis();
}

// Anna's ready chat with sessions to three devices of Ben.
struct Empfangswelt {
  tavrin_test::support::MessagingWorld world;
  std::unique_ptr<tavrin_test::support::SignedInSession> session;
  std::unique_ptr<E2EChatService> service;
  std::vector<std::unique_ptr<e2e_test::Geraet>> geraete;
  int gesendet = 0;

  bool aufbauen() {
    QSettings().clear();
    world.seed();
    session = std::make_unique<tavrin_test::support::SignedInSession>(
        world.server.base_url(), tavrin_test::support::kAnnaToken);
    for (std::uint8_t g = 1; g <= 3; ++g) {
      const std::string token = "tok-ben-" + std::to_string(g);
      world.server.state().with([&](tavrin_test::StateData& data) {
        data.area<tavrin_test::E2eData>().device_tokens[token] = world.ben.id;
      });
      geraete.push_back(std::make_unique<e2e_test::Geraet>(world.server.base_url(), token, g));
    }
    service = std::make_unique<E2EChatService>(
        session.get(), e2e_test::direktChat(world.direct_anna_ben, world.ben.id), world.anna.id,
        false, E2EChatService::Umgebung{tavrin_bench::speicherBund(), tavrin_app::systemTimers()});
    service->start();
    if (!warte([&] {
          return service->phase().art == E2EChatService::Phase::Art::ready &&
                 !service->stand().kryptoBelegt;
        }))
      return false;
    service->setDraft(QStringLiteral("Hallo"));
    service->send();
    if (!warte([&] { return !service->sending(); })) return false;
    for (auto& g : geraete)
      if (g->lies().size() != 1) return false;
    return true;
  }

  // 100 answers, spread over the three devices in turn.
  void posteHundert() {
    const auto anna = service->stand().myAccountId;
    for (int i = 0; i < kNachrichten; ++i, ++gesendet) {
      geraete[static_cast<std::size_t>(i % 3)]->antworte(
          anna, "Antwort " + std::to_string(gesendet) + ": bis morgen um acht am Bahnhof");
    }
  }

  // 200 texts of 100 kB from one device: one pass takes them all.
  void posteGross() {
    const auto anna = service->stand().myAccountId;
    for (int i = 0; i < kGrosseNachrichten; ++i, ++gesendet) {
      std::string text = "Langer Text " + std::to_string(gesendet) + ": ";
      text.resize(kGrosseLaenge, 'x');
      geraete[0]->antworte(anna, text);
    }
  }
};

void BM_ReceivePass100From3DevicesThroughTheChat(benchmark::State& state) {
  Empfangswelt welt;
  if (!welt.aufbauen()) return state.SkipWithError("no secure chat");
  auto& service = *welt.service;
  double laengsterStau = 0;
  for (auto _ : state) {
    welt.posteHundert();
    const int erwartet = service.messageCount() + kNachrichten;
    const tavrin_bench::MainThreadStall stau;
    const auto beginn = std::chrono::steady_clock::now();
    service.empfangsfolge();
    if (!warte([&] { return service.messageCount() >= erwartet; }))
      return state.SkipWithError("not shown");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count());
    // The rest of the pass (key top-up) ends before the next one; the stall
    // is read after its last step on the main thread.
    warte([&] { return !service.stand().kryptoBelegt; });
    laengsterStau = std::max(laengsterStau, stau.longestMs());
  }
  state.counters["longest_main_stall_ms"] = laengsterStau;
}
BENCHMARK(BM_ReceivePass100From3DevicesThroughTheChat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_ReceivePass100From3DevicesBareWorker(benchmark::State& state) {
  Empfangswelt welt;
  if (!welt.aufbauen()) return state.SkipWithError("no secure chat");
  const auto& stand = welt.service->stand();
  std::string accountPickle = stand.accountPickle;
  e2e::Sitzungen sitzungen = stand.sessions;
  const std::vector<std::uint8_t> key(stand.pickleKey.begin(), stand.pickleKey.end());
  for (auto _ : state) {
    welt.posteHundert();
    const auto beginn = std::chrono::steady_clock::now();
    auto abruf = e2e::durchgang({.stand = {.client = welt.session->client(),
                                           .partnerId = welt.world.ben.id,
                                           .accountPickle = accountPickle,
                                           .sitzungen = sitzungen,
                                           .fehlversuche = {},
                                           .pickleKey = key,
                                           .jetzt = 0},
                                 .speichern = [](std::string_view, std::int64_t) {
                                   return e2e::Speicherung{e2e::Gespeichert{true}};
                                 }});
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count());
    auto* runde = std::get_if<e2e::Durchgang>(&abruf);
    if (!runde || runde->gezeigt.size() != kNachrichten) return state.SkipWithError("not read");
    accountPickle = std::move(runde->accountPickle);
    sitzungen = std::move(runde->sitzungen);
  }
}
BENCHMARK(BM_ReceivePass100From3DevicesBareWorker)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_ReceiveLargeInboxThroughTheChat(benchmark::State& state) {
  Empfangswelt welt;
  if (!welt.aufbauen()) return state.SkipWithError("no secure chat");
  auto& service = *welt.service;
  int durchgang = 0;
  for (auto _ : state) {
    state.PauseTiming();
    welt.posteGross();
    state.ResumeTiming();
    ++durchgang;
    const int erwartet = service.messageCount() + kGrosseNachrichten;
    const tavrin_bench::PeakRss speicher;
    const tavrin_bench::MainThreadStall stau;
    const auto beginn = std::chrono::steady_clock::now();
    service.empfangsfolge();
    if (!warte([&] { return service.messageCount() >= erwartet; }))
      return state.SkipWithError("not shown");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count());
    warte([&] { return !service.stand().kryptoBelegt; });
    const std::string pass = "pass" + std::to_string(durchgang);
    state.counters["stall_ms_" + pass] = stau.longestMs();
    state.counters["rss_growth_mb_" + pass] = speicher.growthMb();
  }
  // The last history write ends before the world does.
  welt.session->tasks().waitForDone();
}
BENCHMARK(BM_ReceiveLargeInboxThroughTheChat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kGrosseDurchgaenge);

void BM_ReceiveLargeInboxBareWorker(benchmark::State& state) {
  Empfangswelt welt;
  if (!welt.aufbauen()) return state.SkipWithError("no secure chat");
  const auto& stand = welt.service->stand();
  std::string accountPickle = stand.accountPickle;
  e2e::Sitzungen sitzungen = stand.sessions;
  const std::vector<std::uint8_t> key(stand.pickleKey.begin(), stand.pickleKey.end());
  int durchgang = 0;
  for (auto _ : state) {
    state.PauseTiming();
    welt.posteGross();
    state.ResumeTiming();
    ++durchgang;
    const tavrin_bench::PeakRss speicher;
    const auto beginn = std::chrono::steady_clock::now();
    auto abruf = e2e::durchgang({.stand = {.client = welt.session->client(),
                                           .partnerId = welt.world.ben.id,
                                           .accountPickle = accountPickle,
                                           .sitzungen = sitzungen,
                                           .fehlversuche = {},
                                           .pickleKey = key,
                                           .jetzt = 0},
                                 .speichern = [](std::string_view, std::int64_t) {
                                   return e2e::Speicherung{e2e::Gespeichert{true}};
                                 }});
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count());
    auto* runde = std::get_if<e2e::Durchgang>(&abruf);
    if (!runde || runde->gezeigt.size() != kGrosseNachrichten)
      return state.SkipWithError("not read");
    accountPickle = std::move(runde->accountPickle);
    sitzungen = std::move(runde->sitzungen);
    state.counters["rss_growth_mb_pass" + std::to_string(durchgang)] = speicher.growthMb();
  }
}
BENCHMARK(BM_ReceiveLargeInboxBareWorker)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kGrosseDurchgaenge);

// The history entries of one large pass, the `durchgang`-th.
e2e::Verlauf grosserDurchgang(int durchgang) {
  e2e::Verlauf neue;
  for (int i = 0; i < kGrosseNachrichten; ++i) {
    QString text = QStringLiteral("Langer Text %1: ").arg(durchgang * kGrosseNachrichten + i);
    text.resize(static_cast<qsizetype>(kGrosseLaenge), QLatin1Char('x'));
    neue.push_back({durchgang * kGrosseNachrichten + i + 1, false, text, false, std::nullopt});
  }
  return neue;
}

// Time and peak memory of each store, counted per pass.
template <class Speichern>
void speichereDurchgaenge(benchmark::State& state, Speichern speichern) {
  int durchgang = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto neue = grosserDurchgang(durchgang);
    state.ResumeTiming();
    ++durchgang;
    const tavrin_bench::PeakRss speicher;
    const auto beginn = std::chrono::steady_clock::now();
    if (!speichern(std::move(neue))) return state.SkipWithError("not stored");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn)
            .count();
    state.SetIterationTime(ms / 1000.0);
    const std::string pass = "pass" + std::to_string(durchgang);
    state.counters["store_ms_" + pass] = ms;
    state.counters["peak_mb_" + pass] = speicher.growthMb();
  }
}

const e2e::verlauf::Schluessel kSpeicherSchluessel(32, 7);

void BM_StoreLargePassAsPiece(benchmark::State& state) {
  auto schreiber = std::make_shared<e2e::VerlaufSchreiber>(QStringLiteral("https://x#u1"), 11);
  speichereDurchgaenge(
      state, [&](e2e::Verlauf neue) { return schreiber->anhaengen(kSpeicherSchluessel, neue); });
}
BENCHMARK(BM_StoreLargePassAsPiece)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kGespeicherteDurchgaenge);

void BM_StoreLargePassAsWholeHistory(benchmark::State& state) {
  e2e::Verlauf alle;
  speichereDurchgaenge(state, [&](e2e::Verlauf neue) {
    alle.insert(alle.end(), std::make_move_iterator(neue.begin()),
                std::make_move_iterator(neue.end()));
    return e2e::verlauf::sichere(kSpeicherSchluessel, QStringLiteral("https://x#u1"), 12, alle) ==
           e2e::verlauf::Sicherung::gesichert;
  });
}
BENCHMARK(BM_StoreLargePassAsWholeHistory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kGespeicherteDurchgaenge);

}  // namespace

int main(int argc, char** argv) {
  // Settings, history and received files stay in a folder of the run.
  QTemporaryDir ordner;
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    qputenv(variable, ordner.path().toUtf8());
  QCoreApplication app(argc, argv);
  // As the application does: without it every settings write reports a failure.
  QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter(
          {{"receive pass through the chat / bare worker (100 messages)",
            "BM_ReceivePass100From3DevicesThroughTheChat",
            "BM_ReceivePass100From3DevicesBareWorker"},
           {"large inbox through the chat / bare worker (200 x 100 kB, 4 passes)",
            "BM_ReceiveLargeInboxThroughTheChat", "BM_ReceiveLargeInboxBareWorker"},
           {"store of a large pass: piece / whole history (8 passes)", "BM_StoreLargePassAsPiece",
            "BM_StoreLargePassAsWholeHistory"}}));
}
