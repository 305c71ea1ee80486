// The file name a partner's attachment gets on disk: whatever the partner
// sends, the result is one non-empty path component of at most 200 bytes;
// the shown name is capped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "secure/e2e_dateiname.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString name =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString sicher = tavrin_app::e2e::sichererName(name);
  const QByteArray utf8 = sicher.toUtf8();
  if (sicher.isEmpty() || utf8.size() > 200 || sicher.contains(u'/') || sicher.contains(QChar(0)) ||
      sicher == QLatin1String(".") || sicher == QLatin1String(".."))
    std::abort();
  const QString gezeigt = tavrin_app::e2e::gezeigterName(name);
  if (gezeigt.contains(QChar(0x202E)) || gezeigt.contains(QChar(0x2066)) ||
      gezeigt.size() > tavrin_app::e2e::kGezeigteLaenge + 1)
    std::abort();
  return 0;
}
