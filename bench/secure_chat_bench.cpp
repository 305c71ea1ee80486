// The secure chat's costs on the main road: bootstrapping a device account
// (account, 50 one-time keys, publishing) through the service, with the
// longest stall of the main thread on the way; and the sealed history of
// 5,000 entries saved and loaded, against writing and reading the same JSON
// unsealed.
//
// The secret store here is a map in memory (memory_keyring.hpp).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "core/message_test_support.hpp"
#include "e2e_test_support.hpp"
#include "main_thread_stall.hpp"
#include "memory_keyring.hpp"
#include "ratio_reporter.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_verlauf.hpp"
#include "signed_in_session.hpp"

namespace {

namespace e2e = tavrin_app::e2e;
using tavrin_app::E2EChatService;
using tavrin_bench::speicherBund;

// Builds the same 5,000 entries on every call, so the sealed and the plain benchmarks work on
// equal data. Ids run from 1 to 5000 (i + 1), the second field alternates starting with true, and
// the fourth is true for every 97th i: 0, 97, up to 4947, which makes 52 entries.
e2e::Verlauf fuenftausend() {
  e2e::Verlauf eintraege;
  for (int i = 0; i < 5000; ++i) {
    eintraege.push_back(
        {i + 1, i % 2 == 0,
         QStringLiteral("Nachricht %1: Treffen wir uns morgen um acht am Bahnhof?").arg(i),
         i % 97 == 0, std::nullopt});
  }
  return eintraege;
}

void BM_BootstrapDeviceAccount(benchmark::State& state) {
  double laengsterStau = 0;
  for (auto _ : state) {
    // Each round starts without settings left by the one before. main has already pointed
    // XDG_CONFIG_HOME at a temporary folder, so this clears only the run's own settings.
    QSettings().clear();
    tavrin_test::support::MessagingWorld world;
    world.seed();
    tavrin_test::support::SignedInSession session(world.server.base_url(),
                                                  tavrin_test::support::kAnnaToken);
    E2EChatService service(&session, e2e_test::direktChat(world.direct_anna_ben, world.ben.id),
                           world.anna.id, false, {speicherBund(), tavrin_app::systemTimers()});
    const tavrin_bench::MainThreadStall stau;
    const auto beginn = std::chrono::steady_clock::now();
    service.start();
    // The start goes on through this thread's event loop, so the loop has to keep turning it. It
    // ends on any phase other than bootstrapping, which is why ready is checked separately below.
    while (service.phase().art == E2EChatService::Phase::Art::bootstrapping) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double sekunden =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
    // Only the span from start() to the end of bootstrapping counts; building the world, the
    // session and the service stays outside it.
    state.SetIterationTime(sekunden);
    if (service.phase().art != E2EChatService::Phase::Art::ready) state.SkipWithError("not ready");
    laengsterStau = std::max(laengsterStau, stau.longestMs());
  }
  // The worst stall of all rounds, not an average.
  state.counters["longest_main_stall_ms"] = laengsterStau;
}
BENCHMARK(BM_BootstrapDeviceAccount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A data folder and secret store for one benchmark. It must be constructed before any history
// call, since its constructor redirects XDG_DATA_HOME. The key comes from `bund`, so a later load
// has to be given that same store. key() throws std::bad_variant_access if the result holds no
// key.
struct Verlaufsordner {
  QTemporaryDir dir;
  std::shared_ptr<e2e::Schluesselbund> bund = speicherBund();
  Verlaufsordner() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
  e2e::verlauf::Schluessel key() const {
    return std::get<e2e::verlauf::Schluessel>(
        e2e::verlauf::schluessel(*bund, "https://x#u1", true));
  }
};

void BM_HistorySave5000Sealed(benchmark::State& state) {
  Verlaufsordner ordner;
  const auto eintraege = fuenftausend();
  // Fetched once ahead of the loop, so the timing covers saving alone.
  const auto key = ordner.key();
  for (auto _ : state) {
    if (e2e::verlauf::sichere(key, "https://x#u1", 1, eintraege) !=
        e2e::verlauf::Sicherung::gesichert)
      state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_HistorySave5000Sealed)->Unit(benchmark::kMillisecond);

void BM_HistorySave5000Plain(benchmark::State& state) {
  Verlaufsordner ordner;
  const auto eintraege = fuenftausend();
  // The qualified name calls the library's function; the local `ordner` is the fixture.
  const QString pfad = e2e::verlauf::ordner() + "/klar.json";
  for (auto _ : state) {
    QSaveFile file(pfad);
    file.open(QIODevice::WriteOnly);
    // Encoding stays inside the loop because the sealed save is also handed entries, not finished
    // JSON.
    file.write(e2e::verlauf::kodiere(eintraege));
    // QSaveFile writes to a temporary file; only commit() puts it at `pfad`.
    file.commit();
  }
}
BENCHMARK(BM_HistorySave5000Plain)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad5000Sealed(benchmark::State& state) {
  Verlaufsordner ordner;
  e2e::verlauf::sichere(ordner.key(), "https://x#u1", 1, fuenftausend());
  for (auto _ : state) {
    // Takes the store instead of a key, so looking up the key is part of the measured load, unlike
    // in the sealed save.
    auto lesung = e2e::verlauf::lade(*ordner.bund, "https://x#u1", 1);
    if (!std::holds_alternative<e2e::verlauf::Gelesen>(lesung)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(lesung);
  }
}
BENCHMARK(BM_HistoryLoad5000Sealed)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad5000Plain(benchmark::State& state) {
  Verlaufsordner ordner;
  const QString pfad = e2e::verlauf::ordner() + "/klar.json";
  {
    // Written once before timing; the inner scope destroys the writer before the first read.
    QSaveFile file(pfad);
    file.open(QIODevice::WriteOnly);
    file.write(e2e::verlauf::kodiere(fuenftausend()));
    file.commit();
  }
  for (auto _ : state) {
    QFile file(pfad);
    file.open(QIODevice::ReadOnly);
    // Decodes back into entries, so both loads are timed up to a usable history.
    auto eintraege = e2e::verlauf::dekodiere(file.readAll());
    benchmark::DoNotOptimize(eintraege);
  }
}
BENCHMARK(BM_HistoryLoad5000Plain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir einstellungen;
  // Has to precede the first QSettings use, or the benchmark would clear the user's real settings.
  qputenv("XDG_CONFIG_HOME", einstellungen.path().toUtf8());
  QCoreApplication app(argc, argv);
  // As the application does: without it every settings write reports a failure.
  QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
  benchmark::Initialize(&argc, argv);
  // The two names must match the registered benchmark functions, so renaming one means changing it
  // here too.
  tavrin_bench::RatioReporter reporter("sealed / plain history load (5,000 entries)",
                                       "BM_HistoryLoad5000Sealed", "BM_HistoryLoad5000Plain");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.complete() ? 0 : 1;
}
