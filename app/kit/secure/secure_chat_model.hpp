#pragma once
// What the secure chat window shows of its chat: the service it owns for as
// long as it is open (created on the first start, so every opening starts a
// fresh chat, unless the chat of an earlier window still finishes its work
// or keeps a draft: that one is taken back), the messages as list rows, when
// the list follows its newest message, and what tapping a file does. Names
// from the partner are shown with control and bidirectional characters
// neutralised.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "media/attachment_downloads.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/ende_im_blick.hpp"
#include "tasks/model_clock.hpp"

namespace tavrin_app {

class SecureChatModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT

  // The inputs, set once before the first start.
  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY inputsChanged)
  Q_PROPERTY(
      QVariantMap conversation READ conversationMap WRITE setConversation NOTIFY inputsChanged)
  Q_PROPERTY(qint64 currentUserId READ currentUserId WRITE setCurrentUserId NOTIFY inputsChanged)
  // Null until the first start.
  Q_PROPERTY(tavrin_app::E2EChatService* service READ service NOTIFY serviceChanged)
  Q_PROPERTY(int count READ rowCountOfList NOTIFY countChanged)
  // The draft holds more than white space and line breaks.
  Q_PROPERTY(bool draftHasText READ draftHasText NOTIFY draftHasTextChanged)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    IsMineRole,
    // "text", "file", "voice", "video" or "unlesbar".
    KindRole,
    TextRole,
    LocalUrlRole,
    // Neutralised for one line of text.
    FilenameRole,
    MimeTypeRole,
    WaveformRole,
    DurationRole,
    // Only when the poster file holds a picture; else empty.
    PosterUrlRole,
    // The video's length for its badge; empty below one second.
    BadgeRole,
    // The key the voice bubble registers its player under: the negated id;
    // 0 (not registered) for the one id whose negation does not exist.
    VoiceKeyRole,
  };

  using ExternalOpener = AttachmentDownloads::ExternalOpener;

  explicit SecureChatModel(QObject* parent = nullptr);
  // Tests hand in the chat's surroundings and a clock of their own.
  SecureChatModel(SessionModel* session, binding::FfiConversation conversation,
                  std::int64_t currentUserId, E2EUmgebung umgebung, std::shared_ptr<ModelClock> uhr,
                  bool mitEreignissen = true, QObject* parent = nullptr);
  ~SecureChatModel() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QVariantMap conversationMap() const;
  void setConversation(const QVariantMap& map);
  qint64 currentUserId() const { return currentUserId_; }
  void setCurrentUserId(qint64 id);
  E2EChatService* service() const { return service_.get(); }
  int rowCountOfList() const { return static_cast<int>(rows_.size()); }
  bool draftHasText() const;

  void setExternalOpener(ExternalOpener opener) { externalOpener_ = std::move(opener); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The window came into view: the service is made on the first call, and
  // started on every call.
  Q_INVOKABLE void start();
  // The window went away: polling stops; work under way goes on.
  Q_INVOKABLE void stop();

  // The list's measurements, as the view reports them.
  Q_INVOKABLE void unterkanteGemessen(double y) { ende_.unterkanteGemessen(y); }
  Q_INVOKABLE void sichtHoeheGemessen(double h);

  // A file or video bubble was tapped.
  Q_INVOKABLE void oeffne(int row);
  // The user confirmed a file that may run code.
  Q_INVOKABLE void oeffneBestaetigt(const QUrl& file);
  // The microphone could not record: the chat shows the text as its error.
  Q_INVOKABLE void mikrofonFehler(const QString& text);

  static QString badgeText(double seconds);
  static qint64 voiceKey(std::int64_t id);

 signals:
  void inputsChanged();
  void serviceChanged();
  void countChanged();
  void draftHasTextChanged();
  // The list is to show its newest message at its bottom edge, unanimated.
  void zumEnde();
  void zeigeBild(const QUrl& file, const QString& name);
  // A video plays in the application's own player.
  void zeigeVideo(const QUrl& file);
  void bestaetigungNoetig(const QUrl& file, const QString& name);
  void geoeffnet(const QUrl& file);
  // No program on this computer took the file; it may be saved instead.
  void keinProgramm(const QUrl& file, const QString& name);

 private:
  void nachrichtenGeaendert();
  // The message's own file name, made safe as a chat attachment's, for the
  // notice and the save dialog; the cached file's name carries a storage
  // prefix the user never gave.
  QString angebotenerName(const QUrl& file) const;
  QVariant wert(const E2EChatService::Msg& msg, int role) const;

  QPointer<SessionModel> session_;
  binding::FfiConversation conversation_{};
  bool hasConversation_ = false;
  qint64 currentUserId_ = 0;
  E2EUmgebung umgebung_;
  bool mitEreignissen_ = true;
  EndeImBlick ende_;
  std::unique_ptr<E2EChatService> service_;
  std::vector<E2EChatService::Msg> rows_;
  bool draftHasText_ = false;
  ExternalOpener externalOpener_;
};

}  // namespace tavrin_app
