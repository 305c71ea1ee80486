#pragma once
// The secure chat's test world for QML: the messaging world on the stand-in
// server with Anna signed in, the organisation the application names (the
// secure chat stores its keys in the settings), optionally a device of Ben's
// running the project's own Olm, and messages put straight into a window's
// chat as if received.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <memory>

#include "chat/chat_values.hpp"
#include "core/message_test_support.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"
#include "view_models/e2e_partner.hpp"
#include "view_models/server_refusal.hpp"
#include "view_models/signed_in_session.hpp"

class SecureFixture : public QObject {
  Q_OBJECT

 public:
  using Msg = tavrin_app::E2EChatService::Msg;

  ~SecureFixture() override { close(); }

  // A fresh world; returns Anna's session, kept by the fixture. With
  // `partnerDevice` Ben has a device with published keys.
  Q_INVOKABLE QObject* open(bool partnerDevice) {
    close();
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QSettings().clear();
    world_ = std::make_unique<tavrin_test::support::MessagingWorld>();
    world_->seed();
    session_ = std::make_unique<tavrin_test::support::SignedInSession>(
        world_->server.base_url(), tavrin_test::support::kAnnaToken);
    QJSEngine::setObjectOwnership(session_.get(), QJSEngine::CppOwnership);
    if (partnerDevice) {
      world_->server.state().with([&](tavrin_test::StateData& data) {
        data.area<tavrin_test::E2eData>().device_tokens["tok-ben-a"] = world_->ben.id;
      });
      ben_ = std::make_unique<e2e_test::Geraet>(world_->server.base_url(), "tok-ben-a", 1);
    }
    return session_.get();
  }

  Q_INVOKABLE void close() {
    ben_.reset();
    session_.reset();
    world_.reset();
  }

  Q_INVOKABLE QVariantMap conversation() const {
    return tavrin_app::chat_values::conversation(
        session_->client()->conversation(world_->direct_anna_ben));
  }
  Q_INVOKABLE qint64 annaId() const { return world_->anna.id; }

  // What Ben's device read, in order.
  Q_INVOKABLE QStringList benReads() {
    QStringList texte;
    for (const auto& t : ben_->lies()) texte << QString::fromStdString(t);
    return texte;
  }

  // Messages as if received, each {id, isMine, kind, text, file, filename,
  // mimeType, waveform (byte values), duration, poster}.
  Q_INVOKABLE void inject(QObject* chat, const QVariantList& messages) {
    std::vector<Msg> liste;
    for (const auto& entry : messages) liste.push_back(message(entry.toMap()));
    service(chat)->uebernimmNachrichten(std::move(liste));
  }

  // Every inbox fetch from now on is refused, and a receive pass runs into
  // it. Refusing only the next one would race the window's own first pass:
  // the empty fetch right after it clears the hint before a test sees it.
  Q_INVOKABLE void refuseReceiving(QObject* chat) {
    auto refusal = tavrin_test::support::refused(500);
    refusal.times.reset();
    world_->server.script_action("messenger-external", "e2e_messages", std::move(refusal));
    service(chat)->empfangsfolge();
  }

  Q_INVOKABLE void setUploadHint(QObject* chat, const QString& text) {
    service(chat)->setUploadHinweis(text.isEmpty() ? std::nullopt : std::optional(text));
  }

  // A file of this run with the given text; its URL.
  Q_INVOKABLE QUrl file(const QString& name, const QString& content) {
    const QString path = files_.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(content.toUtf8());
    return QUrl::fromLocalFile(path);
  }

  // A picture of this run (a poster): a dusk sky over a dark hill.
  Q_INVOKABLE QUrl picture(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool hill = y > height * 0.62 + 18 * std::sin(x / 23.0);
        image.setPixel(x, y, hill ? qRgb(38, 52, 44) : qRgb(90 + y * 120 / height, 110, 170));
      }
    }
    const QString path = files_.filePath(name);
    image.save(path);
    return QUrl::fromLocalFile(path);
  }

 private:
  static tavrin_app::E2EChatService* service(QObject* chat) {
    return qobject_cast<tavrin_app::SecureChatModel*>(chat)->service();
  }

  static Msg message(const QVariantMap& m) {
    const auto text = [&](const char* key) { return m.value(QString::fromLatin1(key)).toString(); };
    const QUrl file = m.value(QStringLiteral("file")).toUrl();
    const double duration = m.value(QStringLiteral("duration")).toDouble();
    Msg msg{.id = m.value(QStringLiteral("id")).toLongLong(),
            .isMine = m.value(QStringLiteral("isMine")).toBool(),
            .kind = Msg::Unlesbar{}};
    const QString kind = text("kind");
    if (kind == QLatin1String("text")) {
      msg.kind = Msg::Text{text("text")};
    } else if (kind == QLatin1String("file")) {
      msg.kind = Msg::File{file, text("filename"), text("mimeType")};
    } else if (kind == QLatin1String("voice")) {
      QByteArray waveform;
      for (const auto& value : m.value(QStringLiteral("waveform")).toList())
        waveform.append(static_cast<char>(value.toInt()));
      msg.kind = Msg::Voice{file, waveform, duration};
    } else if (kind == QLatin1String("video")) {
      const QUrl poster = m.value(QStringLiteral("poster")).toUrl();
      msg.kind =
          Msg::Video{file, poster.isEmpty() ? std::nullopt : std::optional(poster), duration};
    }
    return msg;
  }

  QTemporaryDir files_;
  std::unique_ptr<tavrin_test::support::MessagingWorld> world_;
  std::unique_ptr<tavrin_test::support::SignedInSession> session_;
  std::unique_ptr<e2e_test::Geraet> ben_;
};
