#include "secure/e2e_ablegen.hpp"

#include <QUrl>

#include "media/private_folder.hpp"
#include "secure/e2e_payload.hpp"

namespace tavrin_app::e2e {
namespace {

const QString kSchreibFehler = QStringLiteral("Die Datei ließ sich nicht schreiben");

QByteArray alsByteArray(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

std::optional<QUrl> schreibe(PrivateFolder& ordner, const QString& name, const Bytes& bytes) {
  const auto pfad = ordner.storeInNewFolder(sichererName(name), alsByteArray(bytes));
  if (!pfad) return std::nullopt;
  return QUrl::fromLocalFile(*pfad);
}

// Sealed before the message is acknowledged: once the server has let it go,
// its file is at rest.
bool versiegle(const Siegel& siegel, std::int64_t id, bool poster, const Bytes& bytes) {
  return !siegel.anhangOrdner.isEmpty() &&
         verlauf::versiegle(siegel.schluessel, alsByteArray(bytes),
                            verlauf::anhangDatei(siegel.anhangOrdner, id, false, poster));
}

QString dateiName(std::int64_t id, const std::string& name) {
  return QStringLiteral("e2e-") + QString::number(id) + '-' + QString::fromStdString(name);
}

}  // namespace

Ablegung ablegen(std::string_view bytes, std::int64_t messageId, PrivateFolder& ordner,
                 const Siegel& siegel) {
  using Kind = E2EChatService::Msg::Kind;
  using Msg = E2EChatService::Msg;
  return std::visit(
      [&](auto&& g) -> Ablegung {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, gelesen::Text>) {
          return Abgelegt{Kind(Msg::Text{QString::fromStdString(g.text)})};
        } else if constexpr (std::is_same_v<T, gelesen::Sprache>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url || !versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          return Abgelegt{Kind(Msg::Voice{*url, alsByteArray(g.waveform), g.durationSecs})};
        } else if constexpr (std::is_same_v<T, gelesen::Datei>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url || !versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          return Abgelegt{Kind(Msg::File{*url, gezeigterName(QString::fromStdString(g.filename)),
                                         QString::fromStdString(g.mimeType)})};
        } else if constexpr (std::is_same_v<T, gelesen::Video>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (!url || !versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          std::optional<QUrl> poster;
          // A poster that cannot be written is left out; the video still shows.
          if (g.poster && versiegle(siegel, messageId, true, *g.poster))
            poster = schreibe(ordner, dateiName(messageId, "thumb.jpg"), *g.poster);
          return Abgelegt{Kind(Msg::Video{*url, poster, g.durationSecs})};
        } else {
          // Neither payload nor text, or larger than any partner may send.
          return Abgelegt{std::nullopt};
        }
      },
      lies(bytes));
}

}  // namespace tavrin_app::e2e
