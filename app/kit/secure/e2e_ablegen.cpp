#include "secure/e2e_ablegen.hpp"

#include <QUrl>

#include "media/private_folder.hpp"
#include "secure/e2e_payload.hpp"

namespace tavrin_app::e2e {
namespace {

// The sealed copy at rest could not be written (the copy for opening could).
const QString kSchreibFehler = QStringLiteral("Die Datei ließ sich nicht schreiben");

QByteArray alsByteArray(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// The written file, or the system's description of the write error.
std::variant<QUrl, Platte> schreibe(PrivateFolder& ordner, const QString& name,
                                    const Bytes& bytes) {
  auto gespeichert = ordner.storeInNewFolderOrFail(sichererName(name), alsByteArray(bytes));
  if (auto* fehler = std::get_if<WriteFailure>(&gespeichert)) return Platte{fehler->description};
  return QUrl::fromLocalFile(std::get<QString>(gespeichert));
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
          if (auto* platte = std::get_if<Platte>(&url)) return *platte;
          if (!versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          return Abgelegt{
              Kind(Msg::Voice{std::get<QUrl>(url), alsByteArray(g.waveform), g.durationSecs})};
        } else if constexpr (std::is_same_v<T, gelesen::Datei>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (auto* platte = std::get_if<Platte>(&url)) return *platte;
          if (!versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          return Abgelegt{
              Kind(Msg::File{std::get<QUrl>(url), gezeigterName(QString::fromStdString(g.filename)),
                             QString::fromStdString(g.mimeType)})};
        } else if constexpr (std::is_same_v<T, gelesen::Video>) {
          const auto url = schreibe(ordner, dateiName(messageId, g.filename), g.daten);
          if (auto* platte = std::get_if<Platte>(&url)) return *platte;
          if (!versiegle(siegel, messageId, false, g.daten)) return Platte{kSchreibFehler};
          std::optional<QUrl> poster;
          // A poster that cannot be written is left out; the video still shows.
          if (g.poster && versiegle(siegel, messageId, true, *g.poster)) {
            auto bild = schreibe(ordner, dateiName(messageId, "thumb.jpg"), *g.poster);
            if (auto* ort = std::get_if<QUrl>(&bild)) poster = *ort;
          }
          return Abgelegt{Kind(Msg::Video{std::get<QUrl>(url), poster, g.durationSecs})};
        } else {
          // Neither payload nor text, or larger than any partner may send.
          return Abgelegt{std::nullopt};
        }
      },
      lies(bytes));
}

}  // namespace tavrin_app::e2e
