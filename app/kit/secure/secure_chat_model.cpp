/*
 * Copies the chat service's messages into list rows and turns a tap on a row into a signal or an
 * external opening. start() takes back or makes the service, connects to it and only then starts
 * it; after that, each messagesChanged leads to nachrichtenGeaendert(), which compares the
 * service's list with rows_ and announces the difference. data(), oeffne() and angebotenerName()
 * read rows_ and not the service, so they match what the view was told. The session and the user
 * id are fixed once the service exists, the conversation once it is set.
 */
#include "secure/secure_chat_model.hpp"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <limits>

#include "chat/chat_values.hpp"
#include "cloud/cloud_texts.hpp"
#include "media/file_names.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {

namespace {

using Msg = E2EChatService::Msg;

// Upper bound in bytes, so a large attachment is not read whole just to judge its beginning.
constexpr qint64 kKopfLaenge = 4096;

// Joins the call operators of several lambdas into one visitor for std::visit; a message kind
// without a matching lambda does not compile.
template <class... F>
struct Je : F... {
  using F::operator()...;
};

QString artName(const Msg::Kind& kind) {
  return std::visit(Je{[](const Msg::Text&) { return QStringLiteral("text"); },
                       [](const Msg::File&) { return QStringLiteral("file"); },
                       [](const Msg::Voice&) { return QStringLiteral("voice"); },
                       [](const Msg::Video&) { return QStringLiteral("video"); },
                       [](const Msg::Unlesbar&) { return QStringLiteral("unlesbar"); }},
                    kind);
}

// Kinds without a file give an empty URL, which oeffne() turns away because it is not a local
// file.
QUrl ortVon(const Msg::Kind& kind) {
  if (const auto* f = std::get_if<Msg::File>(&kind)) return f->localURL;
  if (const auto* v = std::get_if<Msg::Voice>(&kind)) return v->localURL;
  if (const auto* v = std::get_if<Msg::Video>(&kind)) return v->localURL;
  return {};
}

// The poster when its file holds a picture the views can show.
QUrl lesbaresPoster(const std::optional<QUrl>& poster) {
  if (!poster || !poster->isLocalFile()) return {};
  QImageReader reader(poster->toLocalFile());
  return reader.canRead() && reader.size().isValid() ? *poster : QUrl();
}

// A file that cannot be opened gives an empty head, which leaves looksExecutable() only the name
// to go by.
QByteArray kopfVon(const QString& pfad) {
  QFile file(pfad);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(kKopfLaenge);
}

}  // namespace

SecureChatModel::SecureChatModel(QObject* parent)
    : QAbstractListModel(parent),
      ende_(systemClock()),
      externalOpener_(&AttachmentDownloads::openOnDesktop) {}

SecureChatModel::SecureChatModel(SessionModel* session, binding::FfiConversation conversation,
                                 std::int64_t currentUserId, E2EUmgebung umgebung,
                                 std::shared_ptr<ModelClock> uhr, bool mitEreignissen,
                                 QObject* parent)
    : SecureChatModel(parent) {
  session_ = session;
  conversation_ = std::move(conversation);
  hasConversation_ = true;
  currentUserId_ = currentUserId;
  umgebung_ = std::move(umgebung);
  mitEreignissen_ = mitEreignissen;
  // Replaces the object that the delegated constructor built on the system clock.
  ende_ = EndeImBlick(std::move(uhr));
}

// Work the chat still has under way (a pass, a refill, a send) ends and is
// committed after the window; the next window takes the chat back.
SecureChatModel::~SecureChatModel() { E2EChatService::entlassen(std::move(service_)); }

// The service was made with the session of its time, so a later one is refused instead of being
// shown but not used.
void SecureChatModel::setSession(SessionModel* session) {
  if (session_ == session || service_) return;
  session_ = session;
  emit inputsChanged();
}

QVariantMap SecureChatModel::conversationMap() const {
  return hasConversation_ ? chat_values::conversation(conversation_) : QVariantMap();
}

// The first map that is not empty wins; an empty one is ignored and does not use up the single
// assignment.
void SecureChatModel::setConversation(const QVariantMap& map) {
  if (hasConversation_ || map.isEmpty()) return;
  conversation_ = chat_values::conversationFromMap(map);
  hasConversation_ = true;
  emit inputsChanged();
}

void SecureChatModel::setCurrentUserId(qint64 id) {
  if (currentUserId_ == id || service_) return;
  currentUserId_ = id;
  emit inputsChanged();
}

bool SecureChatModel::draftHasText() const {
  return service_ && !service_->draft().trimmed().isEmpty();
}

void SecureChatModel::start() {
  if (!service_) {
    // Without a session or a conversation the chat shows why, never a spinner.
    service_ = E2EChatService::zurueckholen(session_, conversation_, currentUserId_);
    if (!service_) {
      service_ = std::make_unique<E2EChatService>(session_, conversation_, currentUserId_,
                                                  mitEreignissen_, umgebung_);
    }
    // The service can outlive this model through entlassen(); with this model as the receiver, the
    // connections end when it is destroyed.
    connect(service_.get(), &E2EChatService::messagesChanged, this,
            &SecureChatModel::nachrichtenGeaendert);
    connect(service_.get(), &E2EChatService::draftChanged, this, [this] {
      // Only the step between blank and not blank is passed on: the first letter typed emits the
      // signal, the second does not.
      if (draftHasText() == draftHasText_) return;
      draftHasText_ = !draftHasText_;
      emit draftHasTextChanged();
    });
    emit serviceChanged();
    // A service taken back may already hold messages and a draft from before these connections, so
    // both are brought over by hand.
    if (!service_->messages().empty()) nachrichtenGeaendert();
    if (draftHasText()) {
      draftHasText_ = true;
      emit draftHasTextChanged();
    }
  }
  // Comes after the connections, so that nothing the service emits while starting is missed.
  service_->start();
}

void SecureChatModel::stop() {
  if (service_) service_->stop();
}

void SecureChatModel::sichtHoeheGemessen(double h) {
  if (ende_.sichtHoeheGemessen(h)) emit zumEnde();
}

// The rows follow the service's list: what both share at the front and at the
// back stays (and is updated in place), the middle is replaced, so the view
// keeps its place when messages arrive.
void SecureChatModel::nachrichtenGeaendert() {
  const auto& neu = service_->messages();
  const int alt = static_cast<int>(rows_.size());
  // Decided on the measurements as they stand before the rows change.
  const bool folgen =
      ende_.anzahlGeaendert(alt, static_cast<int>(neu.size()), !neu.empty() && neu.back().isMine);

  // Example: rows 1 2 3 5 and a new list 1 2 4 5 give vorn 2 and hinten 1, so row 2 is removed and
  // the new entry 4 is inserted at 2.
  std::size_t vorn = 0;
  while (vorn < rows_.size() && vorn < neu.size() && rows_[vorn].id == neu[vorn].id) ++vorn;
  // Only what the front run left over is compared. Otherwise an unchanged list would match in full
  // from both ends and the two ranges would overlap.
  std::size_t hinten = 0;
  while (hinten < rows_.size() - vorn && hinten < neu.size() - vorn &&
         rows_[rows_.size() - 1 - hinten].id == neu[neu.size() - 1 - hinten].id)
    ++hinten;

  // versatzNeu is the place in the new list that belongs to row von. With 4 old rows, 5 new ones
  // and hinten 1, row 3 is compared with entry 3 + 4 - 3 = 4.
  auto aktualisiere = [&](std::size_t von, std::size_t bis, std::size_t versatzNeu) {
    for (std::size_t i = von; i < bis; ++i) {
      if (rows_[i] == neu[i + versatzNeu - von]) continue;
      rows_[i] = neu[i + versatzNeu - von];
      const auto stelle = index(static_cast<int>(i));
      // Without a list of roles the view reads all roles of the row again.
      emit dataChanged(stelle, stelle);
    }
  };
  // Both updates run before the removal and the insertion, because their row numbers count in the
  // old layout.
  aktualisiere(0, vorn, 0);
  aktualisiere(rows_.size() - hinten, rows_.size(), neu.size() - hinten);

  const std::size_t wegBis = rows_.size() - hinten;
  if (wegBis > vorn) {
    // The model takes the last row inclusively while wegBis is one past it, hence the minus one.
    // rows_ may change only between the begin and end calls, or the view's indexes go wrong.
    beginRemoveRows({}, static_cast<int>(vorn), static_cast<int>(wegBis - 1));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(vorn),
                rows_.begin() + static_cast<std::ptrdiff_t>(wegBis));
    endRemoveRows();
  }
  // After the removal only the shared front and back are left, so inserting at vorn puts the new
  // entries between them.
  const std::size_t dazuBis = neu.size() - hinten;
  if (dazuBis > vorn) {
    beginInsertRows({}, static_cast<int>(vorn), static_cast<int>(dazuBis - 1));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(vorn),
                 neu.begin() + static_cast<std::ptrdiff_t>(vorn),
                 neu.begin() + static_cast<std::ptrdiff_t>(dazuBis));
    endInsertRows();
  }
  if (static_cast<int>(rows_.size()) != alt) emit countChanged();
  // Comes last, when the new rows are in place and the view has an end to go to.
  if (folgen) emit zumEnde();
}

int SecureChatModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a row has no children.
  return parent.isValid() ? 0 : rowCountOfList();
}

QHash<int, QByteArray> SecureChatModel::roleNames() const {
  return {{IdRole, "id"},
          {IsMineRole, "isMine"},
          {KindRole, "kind"},
          {TextRole, "text"},
          {LocalUrlRole, "localUrl"},
          {FilenameRole, "filename"},
          {MimeTypeRole, "mimeType"},
          {WaveformRole, "waveform"},
          {DurationRole, "durationSecs"},
          {PosterUrlRole, "posterUrl"},
          {BadgeRole, "badge"},
          {VoiceKeyRole, "voiceKey"}};
}

QVariant SecureChatModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCountOfList()) return {};
  return wert(rows_[static_cast<std::size_t>(index.row())], role);
}

// A role that does not fit the message's kind gives an empty value of that role's type; only an
// unknown role gives an invalid QVariant.
QVariant SecureChatModel::wert(const Msg& msg, int role) const {
  const auto& kind = msg.kind;
  switch (role) {
    case IdRole: return QVariant::fromValue<qint64>(msg.id);
    case IsMineRole: return msg.isMine;
    case KindRole: return artName(kind);
    case TextRole:
      if (const auto* t = std::get_if<Msg::Text>(&kind)) return t->text;
      return QString();
    case LocalUrlRole: return ortVon(kind);
    case FilenameRole:
      if (const auto* f = std::get_if<Msg::File>(&kind))
        return cloud_texts::neutralised(f->filename);
      return QString();
    case MimeTypeRole:
      if (const auto* f = std::get_if<Msg::File>(&kind)) return f->mimeType;
      return QString();
    case WaveformRole:
      if (const auto* v = std::get_if<Msg::Voice>(&kind)) return v->waveform;
      return QByteArray();
    case DurationRole:
      if (const auto* v = std::get_if<Msg::Voice>(&kind)) return v->durationSecs;
      if (const auto* v = std::get_if<Msg::Video>(&kind)) return v->durationSecs;
      return 0.0;
    case PosterUrlRole:
      if (const auto* v = std::get_if<Msg::Video>(&kind)) return lesbaresPoster(v->posterURL);
      return QUrl();
    case BadgeRole:
      if (const auto* v = std::get_if<Msg::Video>(&kind)) return badgeText(v->durationSecs);
      return QString();
    case VoiceKeyRole: return voiceKey(msg.id);
    default: return {};
  }
}

QString SecureChatModel::badgeText(double seconds) {
  // Written so that NaN also ends in the empty text.
  return seconds >= 1 ? formatVoiceDuration(seconds) : QString();
}

qint64 SecureChatModel::voiceKey(std::int64_t id) {
  // Negating the smallest 64-bit value is undefined behaviour in C++, so it is caught first; 42
  // gives -42.
  return id == std::numeric_limits<std::int64_t>::min() ? 0 : -id;
}

// Does nothing for a row out of range or a file that is not on disk. Videos and images are handed
// to the view; other files go to an external program, after a question if they look executable. A
// voice message has a file too, but ends at the test for Msg::File.
void SecureChatModel::oeffne(int row) {
  if (row < 0 || row >= rowCountOfList()) return;
  const auto& kind = rows_[static_cast<std::size_t>(row)].kind;
  const QUrl ort = ortVon(kind);
  if (!ort.isLocalFile() || !QFileInfo(ort.toLocalFile()).isFile()) return;
  if (std::holds_alternative<Msg::Video>(kind)) {
    emit zeigeVideo(ort);
    return;
  }
  const auto* datei = std::get_if<Msg::File>(&kind);
  if (!datei) return;
  if (datei->mimeType.startsWith(QLatin1String("image/"))) {
    emit zeigeBild(ort, angebotenerName(ort));
    return;
  }
  const QString pfad = ort.toLocalFile();
  // Judges the name on disk, since that file is what would be opened; the question shows the
  // sender's name for it.
  if (looksExecutable(QFileInfo(pfad).fileName(), kopfVon(pfad))) {
    emit bestaetigungNoetig(ort, cloud_texts::neutralised(datei->filename));
    return;
  }
  oeffneBestaetigt(ort);
}

void SecureChatModel::oeffneBestaetigt(const QUrl& file) {
  // Emitted before the opener answers, so it reports the attempt and not its success.
  emit geoeffnet(file);
  // The answer may come after the window has closed; the QPointer is then null and the answer is
  // dropped.
  externalOpener_(file, [self = QPointer<SecureChatModel>(this), file](bool opened) {
    if (self && !opened) emit self->keinProgramm(file, self->angebotenerName(file));
  });
}

QString SecureChatModel::angebotenerName(const QUrl& file) const {
  const QString ablage = QFileInfo(file.toLocalFile()).fileName();
  // The file is traced back to its message by URL; if that message has left the list, the stored
  // name is used.
  for (const auto& row : rows_) {
    const auto* datei = std::get_if<Msg::File>(&row.kind);
    if (datei && datei->localURL == file) return safeFileName(datei->filename, ablage);
  }
  return ablage;
}

void SecureChatModel::mikrofonFehler(const QString& text) {
  if (service_) service_->versandAbbrechen(text);
}

}  // namespace tavrin_app
