#pragma once
// The view model of one open conversation: its paged timeline, the live
// events of the conversation, the typing line, the delivery and read ticks of
// own messages, and the user's own actions (send, edit, delete, react, pin).
//
// State changes on the main thread only; every core call runs on the
// session's pool and comes back through tasks/core_task.hpp, dropped when the
// model is gone. Every call and every event filter uses the conversation's
// threadId, never its id.
//
// The operations live in files of their own: loading and paging here, live
// events and typing in chat_model_live.cpp, ticks in chat_model_ticks.cpp,
// the user's actions in chat_model_actions.cpp.
#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "chat/chat_timeline.hpp"
#include "chat/message_record.hpp"
#include "chat/read_ticks.hpp"
#include "session/chat_event.hpp"
#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "tasks/model_clock.hpp"
#include "voice/voice_recorder.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class OwnedFile;

class ChatModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Set once each from QML; the model starts when both are there.
  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY startedChanged)
  Q_PROPERTY(
      QVariantMap conversation READ conversationMap WRITE setConversationMap NOTIFY startedChanged)
  Q_PROPERTY(qint64 currentUserId READ currentUserId NOTIFY startedChanged)
  Q_PROPERTY(QString baseURL READ baseURL NOTIFY startedChanged)

  Q_PROPERTY(tavrin_app::ChatTimeline* messages READ timeline CONSTANT)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  // The newest page could not be fetched: the timeline lacks the history.
  // Tried again when the live connection comes back, when a message of the
  // conversation arrives, or by load().
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
  Q_PROPERTY(
      QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
  // The message the next send answers or edits, as a map of its fields, or
  // undefined.
  Q_PROPERTY(QVariant replyingTo READ replyingToValue NOTIFY contextChanged)
  Q_PROPERTY(QVariant editingMessage READ editingMessageValue NOTIFY contextChanged)
  // {title, body, isEdit} of the line above the composer, or undefined.
  Q_PROPERTY(QVariant contextBanner READ contextBannerValue NOTIFY contextChanged)
  Q_PROPERTY(QString typingText READ typingText NOTIFY typingTextChanged)
  Q_PROPERTY(bool hasTypingText READ hasTypingText NOTIFY typingTextChanged)
  Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY isLoadingOlderChanged)
  Q_PROPERTY(bool hasMoreOlder READ hasMoreOlder NOTIFY hasMoreOlderChanged)
  // Message ids, or undefined.
  Q_PROPERTY(QVariant firstUnreadId READ firstUnreadIdValue NOTIFY firstUnreadIdChanged)
  Q_PROPERTY(QVariant verankereAn READ verankereAnValue WRITE setVerankereAnValue NOTIFY
                 verankereAnChanged)
  Q_PROPERTY(qint64 lastReadMessageId READ lastReadMessageId NOTIFY ticksChanged)
  Q_PROPERTY(qint64 lastDeliveredMessageId READ lastDeliveredMessageId NOTIFY ticksChanged)
  Q_PROPERTY(QStringList quickEmojis READ quickEmojis CONSTANT)

  // The file cloud (chat_model_cloud.cpp): the status as a map, or undefined
  // until it is loaded; the notice of a share or save; card thumbnails.
  Q_PROPERTY(QVariant cloudStatus READ cloudStatusValue NOTIFY cloudStatusChanged)
  Q_PROPERTY(QString cloudMeldung READ cloudMeldung NOTIFY cloudMeldungChanged)
  Q_PROPERTY(bool hasCloudMeldung READ hasCloudMeldung NOTIFY cloudMeldungChanged)
  Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
  // Uploads (chat_model_uploads.cpp): the hint while a video is shrunk or
  // converted; the recorded voice message not sent yet ({url, waveform,
  // duration} or undefined); whether the recording runs hands-free.
  Q_PROPERTY(QString uploadHinweis READ uploadHinweis NOTIFY uploadHinweisChanged)
  Q_PROPERTY(bool hasUploadHinweis READ hasUploadHinweis NOTIFY uploadHinweisChanged)
  Q_PROPERTY(QVariant pendingVoice READ pendingVoiceValue NOTIFY pendingVoiceChanged)
  Q_PROPERTY(bool voiceLocked READ voiceLocked WRITE setVoiceLocked NOTIFY voiceLockedChanged)
  // A recorded video whose upload failed is kept until it is sent again or
  // the error is dismissed: the user need not record it anew.
  Q_PROPERTY(bool canRetryVideo READ canRetryVideo NOTIFY canRetryVideoChanged)
  Q_PROPERTY(tavrin_app::VoiceRecorder* voiceRecorder READ voiceRecorder CONSTANT)
  Q_PROPERTY(int kartenVorschauStand READ kartenVorschauStand NOTIFY kartenVorschauChanged)

  // Scheduled messages (chat_model_schedule.cpp): rows as maps, ascending by
  // their time; the attachments staged for the next one.
  Q_PROPERTY(QVariantList scheduled READ scheduledValue NOTIFY scheduledChanged)
  Q_PROPERTY(QVariantList scheduleStaged READ scheduleStagedValue NOTIFY scheduleStagedChanged)
  Q_PROPERTY(bool isStaging READ isStaging NOTIFY isStagingChanged)
  Q_PROPERTY(bool canSchedule READ canSchedule NOTIFY canScheduleChanged)

 public:
  // For QML: session and conversation follow as properties.
  explicit ChatModel(QObject* parent = nullptr);
  ChatModel(SessionModel* session, binding::FfiConversation conversation,
            std::shared_ptr<ModelClock> clock = systemClock(), QObject* parent = nullptr);
  ~ChatModel() override;

  // The six quick reactions every message menu offers first.
  static QStringList quickEmojis();

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  const binding::FfiConversation& conversation() const { return conversation_; }
  QVariantMap conversationMap() const;
  void setConversationMap(const QVariantMap& conversation);
  qint64 currentUserId() const { return currentUserId_; }
  QString baseURL() const { return baseURL_; }

  ChatTimeline* timeline() { return &timeline_; }
  QString draft() const { return draft_; }
  void setDraft(const QString& draft);
  bool isLoading() const { return isLoading_; }
  bool loadFailed() const { return loadError_.has_value(); }
  const std::optional<QString>& errorMessageValue() const { return errorMessage_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  void setErrorMessage(const QString& text) { setErrorMessageValue(text); }
  Q_INVOKABLE void clearErrorMessage();
  const std::optional<binding::FfiMessage>& replyingTo() const { return replyingTo_; }
  const std::optional<binding::FfiMessage>& editingMessage() const { return editingMessage_; }
  QVariant replyingToValue() const;
  QVariant editingMessageValue() const;
  QVariant contextBannerValue() const;
  const std::optional<QString>& typingTextValue() const { return typingText_; }
  QString typingText() const { return typingText_.value_or(QString()); }
  bool hasTypingText() const { return typingText_.has_value(); }
  bool isLoadingOlder() const { return isLoadingOlder_; }
  bool hasMoreOlder() const { return hasMoreOlder_; }
  std::optional<std::int64_t> firstUnreadId() const { return firstUnreadId_; }
  QVariant firstUnreadIdValue() const;
  std::optional<std::int64_t> verankereAn() const { return verankereAn_; }
  QVariant verankereAnValue() const;
  void setVerankereAnValue(const QVariant& id);
  qint64 lastReadMessageId() const { return lastReadMessageId_; }
  qint64 lastDeliveredMessageId() const { return lastDeliveredMessageId_; }

  // ---- state, loading and paging ----
  // The newest page; then marks the conversation delivered and read.
  Q_INVOKABLE void load();
  // The page before the oldest shown message.
  Q_INVOKABLE void loadOlder();

  // ---- live events and typing ----
  // Called whenever the draft changes to a text that is not empty; sends at
  // most one typing signal per three seconds.
  Q_INVOKABLE void noteTyping();

  // ---- delivery and read ticks ----
  Q_INVOKABLE void loadReadState();
  // "none", "sent", "delivered" or "read" for the shown message with that id.
  Q_INVOKABLE QString deliveryState(qint64 messageId) const;

  // ---- sending, editing, deleting, reactions and pins ----
  struct ContextBanner {
    QString title;
    QString body;
    bool isEdit = false;
  };
  std::optional<ContextBanner> contextBanner() const;
  // {messageId, userName, body} of the quote above a reply, or undefined.
  Q_INVOKABLE QVariant replyPreview(qint64 messageId) const;
  Q_INVOKABLE void send();
  // The menu's "Antworten": the next send answers this message.
  Q_INVOKABLE void replyTo(qint64 messageId);
  Q_INVOKABLE void startEdit(qint64 messageId);
  Q_INVOKABLE void cancelContext();
  Q_INVOKABLE void deleteMessage(qint64 messageId);
  Q_INVOKABLE void react(qint64 messageId, const QString& emoji);
  Q_INVOKABLE void pin(qint64 messageId);
  // Takes a failed send off the timeline.
  Q_INVOKABLE void discardFailed(qint64 localId);
  // Sends a failed send again, as the answer it was.
  Q_INVOKABLE void retryFailed(qint64 localId);

  // ---- the message menu and the sheets ----
  // The message menu's entries for the row showing `messageId` (see
  // message_menu.hpp).
  Q_INVOKABLE QVariantList menuEntries(qint64 messageId) const;
  // The shown message as an opaque record, for a sheet's model; undefined when
  // it is not shown.
  Q_INVOKABLE QVariant messageRecord(qint64 messageId) const;
  // Whether this build has the named sheet (chat_sheets.hpp).
  Q_INVOKABLE static bool hasSheet(const QString& name);

  // ---- the file cloud ----
  const std::optional<binding::FfiCloudStatus>& cloudStatus() const { return cloudStatus_; }
  QVariant cloudStatusValue() const;
  QString cloudMeldung() const { return cloudMeldung_.value_or(QString()); }
  bool hasCloudMeldung() const { return cloudMeldung_.has_value(); }
  Q_INVOKABLE void clearCloudMeldung();
  bool isUploading() const { return isUploading_; }
  Q_INVOKABLE void ladeCloudStatus();
  // Posts a copy of the cloud file into the chat; `caption` empty: none.
  void cloudAttach(const binding::FfiCloudFile& file, std::optional<QString> caption);
  Q_INVOKABLE void cloudAttachFile(const QVariant& file, const QVariant& caption);
  // `itemType` "file" or "folder"; the name serves the notice only.
  Q_INVOKABLE void cloudShare(const QString& itemType, qint64 itemId, const QString& name);
  // The first attachment of the shown message, saved into the user's cloud.
  Q_INVOKABLE void cloudSaveMessage(qint64 messageId);
  void cloudSave(const binding::FfiAttachment& attachment);
  Q_INVOKABLE void ladeKartenVorschau(qint64 fileId);
  // Whether bytes are stored for the card's file; the decoded picture (null
  // when the bytes are no picture).
  bool hasKartenVorschau(qint64 fileId) const { return kartenVorschau_.contains(fileId); }
  Q_INVOKABLE QVariant kartenVorschau(qint64 fileId) const;
  int kartenVorschauStand() const { return kartenVorschauStand_; }

  // ---- uploads ----
  struct PendingVoice {
    QString path;
    QByteArray waveform;
    double duration = 0;
  };
  const std::optional<QString>& uploadHinweisValue() const { return uploadHinweis_; }
  QString uploadHinweis() const { return uploadHinweis_.value_or(QString()); }
  bool hasUploadHinweis() const { return uploadHinweis_.has_value(); }
  const std::optional<PendingVoice>& pendingVoice() const { return pendingVoice_; }
  QVariant pendingVoiceValue() const;
  bool voiceLocked() const { return voiceLocked_; }
  void setVoiceLocked(bool locked);
  VoiceRecorder* voiceRecorder();
  Q_INVOKABLE void uploadFile(const QUrl& file);
  // `ownsFile`: the file is the application's own (a recording) and goes
  // when the upload ends, whatever its outcome.
  // `owned`: the file is the model's own (a recording), deleted once sent.
  void uploadPath(const QString& path, std::shared_ptr<OwnedFile> owned = nullptr);
  Q_INVOKABLE void uploadRecordedVideo(const QUrl& file);
  Q_INVOKABLE void retryRecordedVideo();
  bool canRetryVideo() const { return retryVideo_ != nullptr; }
  Q_INVOKABLE void voiceRecorded(const QUrl& file, const QByteArray& waveform, double duration);
  Q_INVOKABLE void voiceStopFromLock();
  Q_INVOKABLE void discardPendingVoice();
  Q_INVOKABLE void sendPendingVoice();

  // ---- scheduled messages ----
  const std::vector<binding::FfiScheduledMessage>& scheduled() const { return scheduled_; }
  const std::vector<binding::FfiStagedAttachment>& scheduleStaged() const { return staged_; }
  QVariantList scheduledValue() const;
  QVariantList scheduleStagedValue() const;
  bool isStaging() const { return isStaging_; }
  bool canSchedule() const;
  Q_INVOKABLE void loadScheduled();
  Q_INVOKABLE void scheduleSend(const QDateTime& at);
  Q_INVOKABLE void stageScheduleAttachment(const QUrl& file);
  Q_INVOKABLE void removeStaged(int index);
  Q_INVOKABLE void clearStaged();
  Q_INVOKABLE void cancelScheduled(qint64 id);
  // `at` a date or undefined, `body` a text or undefined: undefined leaves
  // that part as it is.
  Q_INVOKABLE void rescheduleOrEdit(qint64 id, const QVariant& at, const QVariant& body);
  void rescheduleOrEditValues(std::int64_t id, std::optional<QDateTime> at,
                              std::optional<QString> body);

 signals:
  void startedChanged();
  void draftChanged();
  void isLoadingChanged();
  void loadFailedChanged();
  void errorMessageChanged();
  void canRetryVideoChanged();
  void contextChanged();
  void typingTextChanged();
  void isLoadingOlderChanged();
  void hasMoreOlderChanged();
  void firstUnreadIdChanged();
  void verankereAnChanged();
  void ticksChanged();
  void cloudStatusChanged();
  void cloudMeldungChanged();
  void isUploadingChanged();
  void kartenVorschauChanged();
  void uploadHinweisChanged();
  void pendingVoiceChanged();
  void voiceLockedChanged();
  void scheduledChanged();
  void scheduleStagedChanged();
  void isStagingChanged();
  void canScheduleChanged();

 private:
  void startWhenReady();
  bool ready() const { return client_ != nullptr; }
  // Runs a blocking core call on the session's pool; `publish` gets the
  // outcome on the main thread while this model exists.
  template <class Work, class Publish>
  void runTask(Work work, Publish publish);
  // A call whose outcome nobody waits for (marks, typing).
  template <class Work>
  void runBestEffort(Work work);

  void setErrorMessageValue(std::optional<QString> text);
  // What the user reads for a failed request: a refused sign-in is checked.
  QString fehlerText(const std::exception_ptr& error);
  // The owner of this composer's text: its server, user and chat.
  QString entwurfsBesitzer() const;
  void setIsLoading(bool loading);
  void setIsLoadingOlder(bool loading);
  void setHasMoreOlder(bool more);
  void setFirstUnreadId(std::optional<std::int64_t> id);
  void setVerankereAn(std::optional<std::int64_t> id);
  void setTypingText(std::optional<QString> text);
  void setContext(std::optional<binding::FfiMessage> replyingTo,
                  std::optional<binding::FfiMessage> editing);

  // loading and paging
  // `anyError`: clears whatever error shows; otherwise only the text of the
  // failed load, so a send's failure the user has not seen yet stays.
  void loadNewest(bool anyError);
  // The first page failed with this text; none once a page came.
  void setLoadError(std::optional<QString> text);
  // Fetches what the chat could not fetch while the server was unreachable;
  // what it shows meanwhile (sends, draft) stays.
  void reloadAfterFailure();
  void connectionChanged();
  void applyFirstPage(CoreResult<binding::FfiMessagePage> result);
  void applyOlderPage(CoreResult<binding::FfiMessagePage> result);
  void refreshLatest();
  void upsert(binding::FfiMessage message, ChatTimeline::Source source);
  std::optional<std::int64_t> computeFirstUnreadId() const;

  // live events and typing
  void handle(const ChatEvent& event);
  void handleIncoming(const binding::FfiWsMessage& message);
  void showTyping(const std::string& name);
  // Blocking: marks the conversation delivered, then read; failures are dropped.
  static void markDeliveredAndRead(const binding::FfiClient& client, std::int64_t thread);

  // ticks
  void holeLeseStandGebuendelt();
  void merkeZustellung(std::int64_t userId, std::int64_t at);
  void hakenNeuRechnen();

  // the user's actions
  void applyEdit(std::int64_t messageId, const std::string& body);
  void applyDelete(std::int64_t messageId);
  void applyReaction(std::int64_t messageId, std::int64_t userId, const std::string& emoji,
                     const std::string& action);
  void sendNew(const QString& text);
  // Shows `body` as a send in flight and sends it; a failure marks the row
  // failed and, when `draftBack`, puts the text into an empty composer.
  void startSend(const std::string& body, std::optional<std::int64_t> replyTarget, bool draftBack);
  const ChatTimeline::Entry* sendEntry(std::int64_t localId) const;
  // The server's copy of an own send arrived (its answer or its live echo):
  // the send's row goes, and with the last failed send its error line.
  void sendArrived(std::int64_t localId);
  void saveEdit(const binding::FfiMessage& edited, const QString& text);

  // the file cloud
  void setCloudStatus(std::optional<binding::FfiCloudStatus> status);
  void setCloudMeldung(std::optional<QString> text);
  void setIsUploading(bool uploading);

  // uploads: the sent message, a refusal text, or what the core threw
  using UploadOutcome = std::variant<binding::FfiMessage, QString>;
  void applyUploadOutcome(CoreResult<UploadOutcome> result);
  void setUploadHinweis(std::optional<QString> text);
  void setPendingVoice(std::optional<PendingVoice> voice);
  void takeRecording(PendingVoice voice);

  // scheduled messages
  void setScheduled(std::vector<binding::FfiScheduledMessage> list);
  void setStaged(std::vector<binding::FfiStagedAttachment> list);
  void setIsStaging(bool staging);

  std::shared_ptr<ModelClock> clock_;
  QPointer<SessionModel> session_;
  std::optional<binding::FfiConversation> conversationGiven_;
  binding::FfiConversation conversation_{};
  std::shared_ptr<const binding::FfiClient> client_;
  qint64 currentUserId_ = 0;
  std::string currentUserName_;
  QString baseURL_;

  ChatTimeline timeline_;
  QString draft_;
  bool isLoading_ = false;
  // The error text the failed load set.
  std::optional<QString> loadError_;
  std::optional<QString> errorMessage_;
  std::shared_ptr<OwnedFile> retryVideo_;
  std::optional<binding::FfiMessage> replyingTo_;
  std::optional<binding::FfiMessage> editingMessage_;
  std::optional<QString> typingText_;
  bool isLoadingOlder_ = false;
  bool hasMoreOlder_ = false;
  std::optional<std::int64_t> firstUnreadId_;
  std::optional<std::int64_t> verankereAn_;
  std::int64_t unreadOnOpen_ = 0;
  // Raised by every typing event; a pending clear of an older one does nothing.
  int typingClearRun_ = 0;
  std::optional<ModelClock::TimePoint> lastTypingSent_;
  qint64 lastReadMessageId_ = 0;
  qint64 lastDeliveredMessageId_ = 0;
  ReadTicks ticks_;
  int leseStandLauf_ = 0;
  bool leseStandNachzug_ = false;
  // Local ids of sends in flight count down from -1.
  std::int64_t lastLocalId_ = 0;
  // The error line a failed send set, while it still shows.
  std::optional<QString> sendError_;

  std::optional<binding::FfiCloudStatus> cloudStatus_;
  std::optional<QString> cloudMeldung_;
  bool isUploading_ = false;
  QHash<qint64, QImage> kartenVorschau_;
  int kartenVorschauStand_ = 0;

  std::optional<QString> uploadHinweis_;
  std::optional<PendingVoice> pendingVoice_;
  bool voiceLocked_ = false;
  VoiceRecorder* voiceRecorder_ = nullptr;  // made on first use, child of the model

  std::vector<binding::FfiScheduledMessage> scheduled_;
  std::vector<binding::FfiStagedAttachment> staged_;
  bool isStaging_ = false;
};

template <class Work, class Publish>
void ChatModel::runTask(Work work, Publish publish) {
  if (!session_) return;
  runCoreTask(session_->tasks(), this, std::move(work), std::move(publish));
}

template <class Work>
void ChatModel::runBestEffort(Work work) {
  runTask(std::move(work), [](ChatModel&, auto) {});
}

}  // namespace tavrin_app
