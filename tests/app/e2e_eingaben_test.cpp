// A hostile partner's payloads and file names cost what a message may cost:
// deep nesting is refused where it starts, a name of megabytes is looked at
// only as far as a name can reach, and the shown name is capped.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <variant>

#include "secure/e2e_dateiname.hpp"
#include "secure/e2e_payload.hpp"
#include "support/process_heap_probe.hpp"

namespace e2e_eingaben_test {
namespace {

namespace e2e = tavrin_app::e2e;
namespace g = tavrin_app::e2e::gelesen;
using tavrin_test::ProcessHeapProbe;

constexpr std::size_t kMiB = 1u << 20;

std::string verschachtelt(std::size_t tiefe) {
  return R"({"kind":"text","body":"x","extra":)" + std::string(tiefe, '[') +
         std::string(tiefe, ']') + "}";
}

TEST(E2eEingaben, NestingIsRefusedBeforeItCostsMemory) {
  // Shallow extras are still read; the limit is far above any real payload.
  EXPECT_TRUE(e2e::dekodiere(verschachtelt(10)));
  EXPECT_FALSE(e2e::dekodiere(verschachtelt(20)));
  // A member that holds a container is of no known member's type.
  EXPECT_FALSE(e2e::dekodiere(R"({"kind":"text","body":"x","filename":{"a":1}})"));
  EXPECT_FALSE(e2e::dekodiere(R"([{"kind":"text","body":"x"}])"));

  const std::string tief = verschachtelt(e2e::kKlartextGrenze / 2 - 64);
  ASSERT_LE(tief.size(), e2e::kKlartextGrenze);
  if (!ProcessHeapProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  std::size_t spitze = 0;
  {
    const ProcessHeapProbe probe;
    // Not an object a partner may send: shown as its text, nothing built.
    EXPECT_TRUE(std::holds_alternative<g::Text>(e2e::lies(tief)));
    spitze = probe.peakBytes();
  }
  // The text shown is a copy of the input; nothing in proportion beyond that.
  EXPECT_LT(spitze, tief.size() + kMiB) << spitze;
}

TEST(E2eEingaben, AHugeNameIsBoundedBeforeTheWork) {
  const QString riesig = QString(4 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral(".pdf");
  const QString schwer = QString(2 * 1024 * 1024, QChar(0x0301));
  if (!ProcessHeapProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  std::size_t spitze = 0;
  QString sicher, gezeigt, gezeigtSchwer;
  {
    const ProcessHeapProbe probe;
    sicher = e2e::sichererName(riesig);
    e2e::sichererName(schwer);
    gezeigt = e2e::gezeigterName(riesig);
    gezeigtSchwer = e2e::gezeigterName(schwer);
    spitze = probe.peakBytes();
  }
  EXPECT_LT(spitze, kMiB) << spitze;
  EXPECT_EQ(sicher, QString(200, QLatin1Char('a')));
  EXPECT_EQ(gezeigt, QString(e2e::kGezeigteLaenge, QLatin1Char('a')) + QChar(0x2026));
  EXPECT_EQ(gezeigtSchwer.size(), e2e::kGezeigteLaenge + 1);
}

TEST(E2eEingaben, ShortNamesAreShownWhole) {
  const QString name = QString(e2e::kGezeigteLaenge, QLatin1Char('b'));
  EXPECT_EQ(e2e::gezeigterName(name), name);
  // A cut never splits a surrogate pair.
  const QString emoji =
      QString(e2e::kGezeigteLaenge - 1, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString gezeigt = e2e::gezeigterName(emoji);
  EXPECT_EQ(gezeigt, QString(e2e::kGezeigteLaenge - 1, QLatin1Char('b')) + QChar(0x2026));
}

}  // namespace
}  // namespace e2e_eingaben_test
