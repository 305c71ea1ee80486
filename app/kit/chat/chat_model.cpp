/*
 * Starts a chat as soon as it has both a session and a conversation, then fills its timeline page
 * by page. Fetches run as tasks that hold their own copies of the client and thread id; their
 * results come back to applyFirstPage, applyOlderPage or upsert, which alter the timeline and the
 * paging state. The setters compare before they store, so a repeated value raises no signal. Until
 * startWhenReady has set the client, load and loadOlder do nothing.
 */
#include "chat/chat_model.hpp"

#include <QFile>

#include <algorithm>
#include <utility>

#include "chat/chat_values.hpp"
#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

constexpr std::int64_t kPageSize = 50;

// Ascending by id, so the oldest message of a page comes first: loadOlder pages back from the
// front row, and computeFirstUnreadId counts from the end.
void sortById(std::vector<b::FfiMessage>& messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const b::FfiMessage& l, const b::FfiMessage& r) { return l.id < r.id; });
}

QVariant optionalId(const std::optional<std::int64_t>& id) {
  return chat_values::optionalNumber(id);
}

}  // namespace

ChatModel::ChatModel(QObject* parent) : QObject(parent), clock_(systemClock()), timeline_(clock_) {
  connect(&timeline_, &ChatTimeline::messagesChanged, this, &ChatModel::hakenNeuRechnen);
}

// The timeline is built from the member clock_, not the parameter, which has been moved from by
// then. This relies on clock_ being declared before timeline_ in the class.
ChatModel::ChatModel(SessionModel* session, b::FfiConversation conversation,
                     std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), timeline_(clock_) {
  connect(&timeline_, &ChatTimeline::messagesChanged, this, &ChatModel::hakenNeuRechnen);
  session_ = session;
  conversationGiven_ = std::move(conversation);
  startWhenReady();
}

// A recorded voice message nobody sent goes with the chat.
ChatModel::~ChatModel() {
  if (pendingVoice_) QFile::remove(pendingVoice_->path);
}

QStringList ChatModel::quickEmojis() {
  return {QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"),
          QStringLiteral("😮"), QStringLiteral("😢"),      QStringLiteral("🙏")};
}

void ChatModel::setSession(SessionModel* session) {
  if (session_ || !session) return;  // one session per model
  session_ = session;
  startWhenReady();
}

QVariantMap ChatModel::conversationMap() const { return chat_values::conversation(conversation_); }

void ChatModel::setConversationMap(const QVariantMap& conversation) {
  if (conversationGiven_) return;  // the snapshot of the opening stays
  conversationGiven_ = chat_values::conversationFromMap(conversation);
  startWhenReady();
}

// The client, user and event source are taken once: a chat belongs to the
// session it was opened in.
void ChatModel::startWhenReady() {
  // Reached from the constructor and from both setters, in whichever order QML assigns the
  // properties. The ready() test lets the start happen once, so the connections below are never
  // made twice.
  if (ready() || !session_ || !conversationGiven_) return;
  const auto client = session_->client();
  const auto& user = session_->user();
  if (!client || !user) return;
  conversation_ = *conversationGiven_;
  client_ = client;
  currentUserId_ = user->id;
  currentUserName_ = user->name;
  baseURL_ = QString::fromStdString(client_->baseUrl());
  timeline_.setCurrentUserId(currentUserId_);
  connect(session_, &SessionModel::chatEvents, this, &ChatModel::handle);
  connect(session_, &SessionModel::wsConnectedChanged, this, &ChatModel::connectionChanged);
  // The text the end of an earlier session took from this composer.
  if (draft_.isEmpty()) setDraft(session_->entwurfZurueck(entwurfsBesitzer()));
  // On this signal the unsent text is handed to the session under the same key that the restore
  // above reads.
  connect(session_, &SessionModel::entwuerfeRetten, this, [this] {
    if (session_) session_->entwurfRetten(entwurfsBesitzer(), draft_);
  });
  // Replaces the line only while it still shows the notice that the sign-in is being checked;
  // another error that came up meanwhile stays.
  connect(session_, &SessionModel::anmeldungBestaetigt, this, [this] {
    if (errorMessage_ && *errorMessage_ == SessionModel::kAnmeldungWirdGeprueft)
      setErrorMessageValue(SessionModel::kAnmeldungGilt);
  });
  // Comes last because this one signal announces session, conversation, user id and base URL
  // together: bindings that read them now find all of them set.
  emit startedChanged();
}

// The key joins server, user and chat, so the same chat number under another account gets its own
// draft. Conversation 12 contributes "chat#12"; this is the conversation's id, not its threadId.
QString ChatModel::entwurfsBesitzer() const {
  return SessionModel::entwurfsBesitzer(
      baseURL_, currentUserId_, QStringLiteral("chat#") + QString::number(conversation_.id));
}

QString ChatModel::fehlerText(const std::exception_ptr& error) {
  return SessionModel::anfrageFehler(session_, error);
}

void ChatModel::setDraft(const QString& draft) {
  if (draft_ == draft) return;
  draft_ = draft;
  emit draftChanged();
  emit canScheduleChanged();
}

QVariant ChatModel::replyingToValue() const {
  return replyingTo_ ? QVariant(chat_values::message(*replyingTo_)) : QVariant();
}

QVariant ChatModel::editingMessageValue() const {
  return editingMessage_ ? QVariant(chat_values::message(*editingMessage_)) : QVariant();
}

QVariant ChatModel::firstUnreadIdValue() const { return optionalId(firstUnreadId_); }

QVariant ChatModel::verankereAnValue() const { return optionalId(verankereAn_); }

// Undefined and null from QML both clear the anchor; anything else is read as a message id.
void ChatModel::setVerankereAnValue(const QVariant& id) {
  setVerankereAn(id.isValid() && !id.isNull() ? std::optional<std::int64_t>(id.toLongLong())
                                              : std::nullopt);
}

// No error and an empty error text are different states: an empty string still makes
// hasErrorMessage true, and only nullopt removes the line.
void ChatModel::setErrorMessageValue(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

void ChatModel::setIsLoading(bool loading) {
  if (isLoading_ == loading) return;
  isLoading_ = loading;
  emit isLoadingChanged();
}

// Signals only when the failed state flips. A second failure with another text replaces the stored
// text silently, since QML sees loadFailed and not the text.
void ChatModel::setLoadError(std::optional<QString> text) {
  const bool failed = text.has_value();
  const bool changed = failed != loadFailed();
  loadError_ = std::move(text);
  if (changed) emit loadFailedChanged();
}

void ChatModel::setIsLoadingOlder(bool loading) {
  if (isLoadingOlder_ == loading) return;
  isLoadingOlder_ = loading;
  emit isLoadingOlderChanged();
}

void ChatModel::setHasMoreOlder(bool more) {
  if (hasMoreOlder_ == more) return;
  hasMoreOlder_ = more;
  emit hasMoreOlderChanged();
}

// The timeline is told even when the id is unchanged; the comparison below only spares the signal.
void ChatModel::setFirstUnreadId(std::optional<std::int64_t> id) {
  timeline_.setFirstUnreadId(id);
  if (firstUnreadId_ == id) return;
  firstUnreadId_ = id;
  emit firstUnreadIdChanged();
}

void ChatModel::setVerankereAn(std::optional<std::int64_t> id) {
  if (verankereAn_ == id) return;
  verankereAn_ = id;
  emit verankereAnChanged();
}

void ChatModel::setTypingText(std::optional<QString> text) {
  if (typingText_ == text) return;
  typingText_ = std::move(text);
  emit typingTextChanged();
}

// Sets both parts at once, so whichever argument is nullopt is cleared, and reply, edit and banner
// change with a single signal.
void ChatModel::setContext(std::optional<b::FfiMessage> replyingTo,
                           std::optional<b::FfiMessage> editing) {
  if (replyingTo_ == replyingTo && editingMessage_ == editing) return;
  replyingTo_ = std::move(replyingTo);
  editingMessage_ = std::move(editing);
  emit contextChanged();
}

// ---- loading and paging ----

void ChatModel::load() { loadNewest(true); }

void ChatModel::loadNewest(bool anyError) {
  if (!ready()) return;
  setIsLoading(true);
  // The shown error belongs to the load when it equals the load's text and is not also the text of
  // a failed send. If both failed with the same words, the line stays. With no error at all both
  // sides are empty, and this is false.
  const bool loadsOwn = errorMessage_ == loadError_ && errorMessage_ != sendError_;
  if (anyError || loadsOwn) setErrorMessageValue(std::nullopt);
  // Kept from the start of the load, because applyFirstPage needs it later to place the first
  // unread message.
  unreadOnOpen_ = conversation_.unreadCount;
  // The marks follow the page even when the chat has been closed meanwhile,
  // so this task publishes the page itself and then marks.
  QPointer<ChatModel> owner(this);
  runBestEffort([client = client_, thread = conversation_.threadId, owner] {
    auto fetch = [&] {
      auto page = client->messages(thread, kPageSize, std::nullopt);
      sortById(page.messages);
      return page;
    };
    auto result = runCaught(fetch);
    // Read before the result is moved into the closure below; afterwards it could no longer be
    // asked.
    const bool fetched = result.ok();
    publishToMain(owner, [result = std::move(result)](ChatModel& model) mutable {
      model.applyFirstPage(std::move(result));
    });
    // Only a fetched page counts as delivered and read; after a failed fetch the messages stay
    // unmarked. Running this after publishing keeps the rows from waiting for two more server
    // calls.
    if (fetched) markDeliveredAndRead(*client, thread);
  });
}

void ChatModel::markDeliveredAndRead(const b::FfiClient& client, std::int64_t thread) {
  try {
    client.markDelivered(thread);
  } catch (...) {
    // best effort; the read mark still goes out
  }
  try {
    client.markRead(thread);
  } catch (...) {
    // best effort
  }
}

void ChatModel::reloadAfterFailure() {
  // Does nothing unless the newest page is missing, nor while a load is running, so repeated
  // triggers do not stack up fetches.
  if (!loadFailed() || isLoading_) return;
  loadNewest(false);
  // Whatever else the opening fetched failed alike.
  loadReadState();
  ladeCloudStatus();
  loadScheduled();
}

void ChatModel::connectionChanged() {
  if (session_ && session_->wsConnected()) reloadAfterFailure();
}

void ChatModel::applyFirstPage(CoreResult<b::FfiMessagePage> result) {
  if (!result.ok()) {
    const QString text = fehlerText(result.error());
    // The same text goes into the error line and into loadError_; that match is how
    // loadNewest(false) later recognises the line as its own. Rows already shown are left alone.
    setErrorMessageValue(text);
    setLoadError(text);
    setIsLoading(false);
    return;
  }
  // Before the rows: the view aligns a timeline that was loaded anew.
  setLoadError(std::nullopt);
  auto& page = result.value();
  timeline_.replaceAll(std::move(page.messages));
  setIsLoading(false);
  setHasMoreOlder(page.hasMore);
  // Has to follow replaceAll, because the id is worked out from the rows now in the timeline.
  setFirstUnreadId(computeFirstUnreadId());
}

// Counts back over other people's messages only, as own ones are never unread. With 2 unread and
// others' ids 10, 12, 15, the index is 3 - 2 = 1, giving 12; with 5 unread the result is 10.
std::optional<std::int64_t> ChatModel::computeFirstUnreadId() const {
  if (unreadOnOpen_ < 1) return std::nullopt;
  std::vector<std::int64_t> others;
  for (const auto& entry : timeline_.messages())
    if (entry.message.userId != currentUserId_) others.push_back(entry.message.id);
  if (others.empty()) return std::nullopt;
  const auto unread = static_cast<std::size_t>(unreadOnOpen_);
  // Fewer than unread: the unread run starts before the loaded page.
  if (others.size() < unread) return others.front();
  return others[others.size() - unread];
}

void ChatModel::loadOlder() {
  // One older page at a time: a second call during a fetch would ask for the same page again. An
  // empty timeline has no oldest id to page back from.
  if (!ready() || !hasMoreOlder_ || isLoadingOlder_ || timeline_.messages().empty()) return;
  const std::int64_t beforeId = timeline_.messages().front().message.id;
  setIsLoadingOlder(true);
  runTask(
      [client = client_, thread = conversation_.threadId, beforeId] {
        auto page = client->messages(thread, kPageSize, beforeId);
        sortById(page.messages);
        return page;
      },
      [](ChatModel& model, CoreResult<b::FfiMessagePage> result) {
        model.applyOlderPage(std::move(result));
      });
}

void ChatModel::applyOlderPage(CoreResult<b::FfiMessagePage> result) {
  if (!result.ok()) {
    // hasMoreOlder_ keeps its value on failure, so the same page can be asked for again.
    setIsLoadingOlder(false);
    setErrorMessageValue(fehlerText(result.error()));
    return;
  }
  auto& page = result.value();
  // Messages the timeline already holds are skipped, so an overlapping page neither doubles a row
  // nor overwrites the copy shown.
  std::vector<b::FfiMessage> kept;
  for (auto& message : page.messages)
    if (!timeline_.find(message.id)) kept.push_back(std::move(message));
  // Taken before the older rows go in, while the front is still the row that was oldest until now.
  // If 51 to 100 are shown and 1 to 50 arrive, the anchor is 51; taken afterwards it would be 1.
  const auto anchor = timeline_.messages().empty()
                          ? std::nullopt
                          : std::optional<std::int64_t>(timeline_.messages().front().message.id);
  const bool added = !kept.empty();
  timeline_.putInFront(std::move(kept));
  setHasMoreOlder(page.hasMore);
  setIsLoadingOlder(false);
  // A page that brought nothing new moves no rows, so the anchor stays as it was.
  if (added) setVerankereAn(anchor);
}

// Merges the newest page message by message instead of replacing the timeline, so older pages
// already loaded remain, and the paging flag and first unread id are not touched.
void ChatModel::refreshLatest() {
  runTask(
      [client = client_, thread = conversation_.threadId] {
        return client->messages(thread, kPageSize, std::nullopt);
      },
      [](ChatModel& model, CoreResult<b::FfiMessagePage> result) {
        if (!result.ok()) return;  // the live copy stays
        for (auto& message : result.value().messages)
          model.upsert(std::move(message), ChatTimeline::Source::server);
      });
}

void ChatModel::upsert(b::FfiMessage message, ChatTimeline::Source source) {
  timeline_.upsert(std::move(message), source);
}

}  // namespace tavrin_app
