#include "secure/e2e_ablegen.hpp"

#include <QTextBoundaryFinder>
#include <QUrl>

#include "media/private_folder.hpp"
#include "secure/e2e_payload.hpp"

namespace tavrin_app::e2e {
namespace {

constexpr qsizetype kNamensGrenze = 200;
const QString kErsatzName = QStringLiteral("datei");
const QString kSchreibFehler = QStringLiteral("Die Datei ließ sich nicht schreiben");

// The user-perceived characters of a text.
QStringList zeichen(const QString& text) {
  QStringList teile;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype von = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype bis = finder.position();
    teile.append(text.mid(von, bis - von));
    von = bis;
  }
  return teile;
}

bool horizontalOderPunkt(const QString& z) {
  if (z == QLatin1String(".") || z == QLatin1String("\t")) return true;
  return z.size() == 1 && z[0].category() == QChar::Separator_Space;
}

QByteArray alsBytes(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

std::optional<QUrl> schreibe(PrivateFolder& ordner, const QString& name, const Bytes& bytes) {
  const auto pfad = ordner.storeInNewFolder(sichererName(name), alsBytes(bytes));
  if (!pfad) return std::nullopt;
  return QUrl::fromLocalFile(*pfad);
}

QString dateiName(std::int64_t id, const std::string& name) {
  return QStringLiteral("e2e-") + QString::number(id) + '-' + QString::fromStdString(name);
}

}  // namespace

QString sichererName(const QString& name) {
  QStringList teile = zeichen(name);
  for (auto& z : teile) {
    if (z == QLatin1String("/") || z == QLatin1String(":") || z == QString(QChar(0)))
      z = QStringLiteral("_");
  }
  while (!teile.isEmpty() && horizontalOderPunkt(teile.front())) teile.removeFirst();
  while (!teile.isEmpty() && horizontalOderPunkt(teile.back())) teile.removeLast();
  QString ergebnis;
  qsizetype laenge = 0;
  for (const auto& z : teile) {
    const qsizetype mehr = z.toUtf8().size();
    if (laenge + mehr > kNamensGrenze) break;
    ergebnis += z;
    laenge += mehr;
  }
  // Also a first character longer than the limit on its own.
  return ergebnis.isEmpty() ? kErsatzName : ergebnis;
}

QString gezeigterName(const QString& name) {
  QString gezeigt;
  for (const char32_t c : name.toUcs4()) {
    const bool steuer =
        QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format;
    gezeigt += steuer ? QString(QChar(0xFFFD)) : QString::fromUcs4(&c, 1);
  }
  return gezeigt;
}

Ablegung ablegen(std::string_view bytes, std::int64_t messageId, PrivateFolder& ordner) {
  using Kind = E2EChatService::Msg::Kind;
  using Msg = E2EChatService::Msg;
  return std::visit(
      [&](auto&& g) -> Ablegung {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, gelesen::Text>) {
          return Abgelegt{Kind(Msg::Text{QString::fromStdString(g.text)})};
        } else if constexpr (std::is_same_v<T, gelesen::Sprache>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url) return Platte{kSchreibFehler};
          return Abgelegt{Kind(Msg::Voice{*url, alsBytes(g.waveform), g.durationSecs})};
        } else if constexpr (std::is_same_v<T, gelesen::Datei>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url) return Platte{kSchreibFehler};
          return Abgelegt{Kind(Msg::File{*url, gezeigterName(QString::fromStdString(g.filename)),
                                         QString::fromStdString(g.mimeType)})};
        } else if constexpr (std::is_same_v<T, gelesen::Video>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url) return Platte{kSchreibFehler};
          std::optional<QUrl> poster;
          // A poster that cannot be written is left out; the video still shows.
          if (g.poster) poster = schreibe(ordner, dateiName(messageId, "thumb.jpg"), *g.poster);
          return Abgelegt{Kind(Msg::Video{*url, poster, g.durationSecs})};
        } else {
          // Neither payload nor text, or larger than any partner may send.
          return Abgelegt{std::nullopt};
        }
      },
      lies(bytes));
}

}  // namespace tavrin_app::e2e
