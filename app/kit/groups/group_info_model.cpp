/*
 * Shows the members of one conversation and runs the operations on them and on the group picture.
 * The fetched participants are kept beside the visible rows, so the rows can be rebuilt without
 * asking the server when the current user changes. Membership changes, leaving and deleting share
 * runOperation, which handles the working flag, errors, the reload and the success callback. A
 * picture takes two steps: reading and scaling on the global pool, then the upload through the
 * client. A session and a conversation must be set before any request goes out.
 */
#include "groups/group_info_model.hpp"

#include <QThreadPool>
#include <utility>
#include <variant>

#include "chat/chat_values.hpp"
#include "media/bounded_file.hpp"
#include "media/picture_decoding.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// A chosen picture larger than this is no photo worth reading.
constexpr qint64 kLargestPicture = 64LL * 1024 * 1024;
constexpr double kAvatarSide = 1024;

// A missing role counts as not being an administrator.
bool isAdmin(const std::optional<std::string>& role) { return role && *role == "admin"; }

// Wraps a script callback as a plain function. A value that cannot be called, such as undefined,
// gives a function that does nothing, so the caller may leave the callback out.
std::function<void()> callbackOf(const QJSValue& done) {
  return [done]() mutable {
    if (done.isCallable()) done.call();
  };
}

}  // namespace

GroupInfoModel::GroupInfoModel(QObject* parent)
    : SheetModel(parent),
      list_(new RecordList(
          {"userId", "name", "role", "isSelf", "badge", "manageable", "canMakeAdmin"}, this)) {}

// Fills the fields without emitting signals, as no view can be connected during construction.
GroupInfoModel::GroupInfoModel(SessionModel* session, b::FfiConversation conversation,
                               std::int64_t currentUserId, QObject* parent)
    : GroupInfoModel(parent) {
  setSession(session);
  conversation_ = std::move(conversation);
  hasConversation_ = true;
  currentUserId_ = currentUserId;
  avatarUrl_ = QString::fromStdString(conversation_.avatarUrl.value_or(""));
}

QVariantMap GroupInfoModel::conversationMap() const {
  return hasConversation_ ? chat_values::conversation(conversation_) : QVariantMap();
}

// Only the first map that is not empty is taken. The picture address is copied into its own field
// because an upload replaces it later while the record stays as it was.
void GroupInfoModel::setConversation(const QVariantMap& map) {
  if (hasConversation_ || map.isEmpty()) return;
  conversation_ = chat_values::conversationFromMap(map);
  hasConversation_ = true;
  avatarUrl_ = QString::fromStdString(conversation_.avatarUrl.value_or(""));
  emit conversationChanged();
  emit avatarUrlChanged();
}

void GroupInfoModel::setCurrentUser(qint64 id) {
  if (currentUserId_ == id) return;
  currentUserId_ = id;
  // isSelf, manageable and canMakeAdmin all depend on this id. Rebuilding the rows here lets the
  // id arrive before or after the participants.
  showParticipants();
  emit conversationChanged();
}

// Asks for the admin role itself, where isManageable asks for canManageParticipants. A manager who
// is no admin therefore gets manageable rows but no handover. Example: for admin 7, member 9 with
// role "member" gives true, while 7 itself and any other admin give false.
bool GroupInfoModel::canMakeAdmin(const b::FfiParticipant& member) const {
  return isAdmin(conversation_.myRole) && member.userId != currentUserId_ && !isAdmin(member.role);
}

bool GroupInfoModel::isManageable(const b::FfiParticipant& member) const {
  return conversation_.canManageParticipants && member.userId != currentUserId_ &&
         !isAdmin(member.role);
}

// Empty until the first load has succeeded; the set puts the ids in ascending order and drops
// duplicates.
std::set<std::int64_t> GroupInfoModel::existingIds() const {
  std::set<std::int64_t> ids;
  for (const auto& p : participants_) ids.insert(p.userId);
  return ids;
}

// The roles the server knows, in the words of the sheet's menu; a role it
// may add later shows as it came.
QString GroupInfoModel::roleBadge(const QString& role) {
  if (role.isEmpty() || role == u"member") return {};
  if (role == u"admin") return QStringLiteral("Admin");
  if (role == u"moderator") return QStringLiteral("Moderator");
  if (role == u"viewer") return QStringLiteral("Betrachter");
  return role;
}

QVariantList GroupInfoModel::existingIdList() const {
  QVariantList ids;
  for (const auto id : existingIds()) ids.append(QVariant::fromValue<qint64>(id));
  return ids;
}

// Rebuilds the whole list from participants_, working out the per-row rights again from the record
// and the current user.
void GroupInfoModel::showParticipants() {
  QList<QVariantMap> rows;
  for (const auto& p : participants_) {
    rows.append({{"userId", QVariant::fromValue<qint64>(p.userId)},
                 {"name", QString::fromStdString(p.name)},
                 {"role", chat_values::optionalText(p.role)},
                 {"isSelf", p.userId == currentUserId_},
                 {"badge", roleBadge(chat_values::optionalText(p.role).toString())},
                 {"manageable", isManageable(p)},
                 {"canMakeAdmin", canMakeAdmin(p)}});
  }
  list_->setRows(std::move(rows));
}

// Takes one of the busy flags by reference and signals only a real change, so setting the same
// value twice wakes no binding.
void GroupInfoModel::setBusy(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  emit stateChanged();
}

void GroupInfoModel::load() {
  const auto client = this->client();
  if (!client || !hasConversation_) return;
  setBusy(isLoading_, true);
  clearError();
  run(
      this, [client, id = conversation_.id] { return client->participants(id); },
      [](GroupInfoModel& model, CoreResult<std::vector<b::FfiParticipant>> result) {
        if (result.ok()) {
          // Stored before showParticipants, which reads this field. On a failure both the
          // participants and the rows stay as they were.
          model.participants_ = std::move(result.value());
          model.showParticipants();
        } else {
          model.showError(result.error());
        }
        model.setBusy(model.isLoading_, false);
      });
}

// The shared path of the membership operations. The worker gets its own copies of the client
// handle and the conversation id, so it does not depend on the model staying alive. With reload
// set, a success fetches the members again, as the rows are not adjusted locally. onSuccess may be
// empty.
void GroupInfoModel::runOperation(bool reload, std::function<void()> onSuccess,
                                  Operation operation) {
  const auto client = this->client();
  if (!client || !hasConversation_) return;
  setBusy(working_, true);
  runOutliving(
      this,
      [client, id = conversation_.id, operation = std::move(operation)] { operation(*client, id); },
      [reload, onSuccess = std::move(onSuccess)](GroupInfoModel* model,
                                                 CoreResult<std::monostate> result) {
        if (!result.ok()) {
          // With the sheet gone there is nowhere to show the error, and onSuccess is not called
          // after a failure.
          if (!model) return;
          model->setBusy(model->working_, false);
          model->showError(result.error());
          return;
        }
        if (model) {
          model->setBusy(model->working_, false);
          if (reload) model->load();
        }
        // Runs last and outside the model check: the callback may close the sheet and destroy the
        // model, so nothing here may use the model after it.
        if (onSuccess) onSuccess();
      });
}

void GroupInfoModel::add(qint64 userId) {
  runOperation(true, {}, [userId](const b::FfiClient& client, std::int64_t group) {
    client.addParticipant(group, userId);
  });
}

void GroupInfoModel::setRole(qint64 userId, const QString& role) {
  runOperation(true, {},
               [userId, role = role.toStdString()](const b::FfiClient& client, std::int64_t group) {
                 client.updateRole(group, userId, role);
               });
}

void GroupInfoModel::makeAdmin(qint64 userId) {
  runOperation(true, {}, [userId](const b::FfiClient& client, std::int64_t group) {
    client.transferAdmin(group, userId);
  });
}

void GroupInfoModel::remove(qint64 userId) {
  runOperation(true, {}, [userId](const b::FfiClient& client, std::int64_t group) {
    client.removeParticipant(group, userId);
  });
}

// No reload, because the user is no longer a member once this succeeds. done runs only on success.
void GroupInfoModel::leave(std::function<void()> done) {
  runOperation(false, std::move(done), [](const b::FfiClient& client, std::int64_t group) {
    client.leaveConversation(group);
  });
}

void GroupInfoModel::deleteGroup(std::function<void()> done) {
  runOperation(false, std::move(done),
               [](const b::FfiClient& client, std::int64_t group) { client.deleteGroup(group); });
}

// callbackOf returns a std::function, so this picks the other overload and does not call itself.
void GroupInfoModel::leave(const QJSValue& done) { leave(callbackOf(done)); }

void GroupInfoModel::deleteGroup(const QJSValue& done) { deleteGroup(callbackOf(done)); }

void GroupInfoModel::uploadAvatar(QByteArray jpeg) {
  const auto client = this->client();
  if (!client || !hasConversation_) return;
  setBusy(uploadingAvatar_, true);
  run(
      this,
      [client, id = conversation_.id, jpeg = std::move(jpeg)] {
        // The copy into unsigned bytes is made on the worker. A byte 0xFF, which is -1 where char
        // is signed, becomes 255 again, so the data stays the same.
        const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
        return client->conversationAvatar(id, bytes, "group.jpg", "image/jpeg");
      },
      [](GroupInfoModel& model, CoreResult<std::string> result) {
        if (result.ok()) {
          // An empty address still counts as success, but the picture shown so far is kept and no
          // change is signalled.
          if (!result.value().empty()) {
            model.avatarUrl_ = QString::fromStdString(result.value());
            emit model.avatarUrlChanged();
          }
        } else {
          model.showError(result.error());
        }
        model.setBusy(model.uploadingAvatar_, false);
      });
}

void GroupInfoModel::uploadAvatarFrom(const QUrl& file) {
  if (!file.isLocalFile()) return;
  // Scaling is work for the processor, not for the network: the global pool.
  runCoreTask(
      *QThreadPool::globalInstance(), this,
      [path = file.toLocalFile()]() -> std::optional<QByteArray> {
        // readPickedFile receives the size limit and returns a variant; anything in it other than
        // the bytes ends the task with nullopt.
        auto read = readPickedFile(path, kLargestPicture);
        if (!std::holds_alternative<QByteArray>(read)) return std::nullopt;
        return downscaledJPEG(std::get<QByteArray>(read), kAvatarSide, kAvatarQuality);
      },
      [](GroupInfoModel& model, CoreResult<std::optional<QByteArray>> result) {
        // Two things can be missing: the task may have failed, or it finished without a picture.
        // ok is tested first because only then is there a value to look into. uploadingAvatar
        // turns true in uploadAvatar, so it does not cover the scaling.
        if (result.ok() && result.value()) model.uploadAvatar(std::move(*result.value()));
      });
}

}  // namespace tavrin_app
