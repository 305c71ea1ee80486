/*
 * Keeps the channel list of one group and sends the requests that turn channels on, create one or
 * delete one. The group record is taken once and supplies the rights, while the enabled flag is a
 * separate copy that can change later. The list itself is not edited locally: after a successful
 * change, and after a delete whatever its result, load fetches it again and replaces the rows.
 * Loading needs a client, a group and enabled channels, so session and group must be set first.
 */
#include "groups/channels_model.hpp"

#include <utility>
#include <variant>

#include "chat/chat_values.hpp"
#include "groups/sheet_text.hpp"

namespace tavrin_app {

namespace b = binding;

ChannelsModel::ChannelsModel(QObject* parent)
    : SheetModel(parent),
      list_(new RecordList({"id", "title", "unreadCount", "isMaster", "deletable"}, this)) {
  // Live events are hooked up when the session arrives, since there is none yet during
  // construction.
  connect(this, &SheetModel::sessionChanged, this,
          [this] { connect(session(), &SessionModel::chatEvents, this, &ChannelsModel::handle); });
}

ChannelsModel::ChannelsModel(SessionModel* session, b::FfiConversation group, QObject* parent)
    : ChannelsModel(parent) {
  // The delegated constructor has connected sessionChanged by now, so setting the session here
  // also leads to the chatEvents connection.
  setSession(session);
  takeGroup(std::move(group));
}

QVariantMap ChannelsModel::groupMap() const {
  return hasGroup_ ? chat_values::conversation(group_) : QVariantMap();
}

// The first map that is not empty wins; later ones are ignored, so a binding evaluated again
// cannot swap the group under the sheet.
void ChannelsModel::setGroup(const QVariantMap& map) {
  if (hasGroup_ || map.isEmpty()) return;
  takeGroup(chat_values::conversationFromMap(map));
}

// Two signals are needed: groupChanged covers the record and the rights drawn from it,
// stateChanged covers channelsEnabled.
void ChannelsModel::takeGroup(b::FfiConversation group) {
  group_ = std::move(group);
  hasGroup_ = true;
  channelsEnabled_ = group_.channelsEnabled;
  emit groupChanged();
  emit stateChanged();
}

// A record without a role counts as no admin.
bool ChannelsModel::canEnable() const {
  return hasGroup_ && group_.myRole && *group_.myRole == "admin";
}

// get_if yields null for other kinds of event, which are skipped. load then checks itself whether
// channels are on.
void ChannelsModel::handle(const ChatEvent& event) {
  const auto* changed = std::get_if<chat_events::ChannelChanged>(&event);
  if (changed && hasGroup_ && changed->groupId == group_.id) load();
}

void ChannelsModel::setWorking(bool working) {
  working_ = working;
  emit stateChanged();
}

void ChannelsModel::load() {
  const auto client = this->client();
  if (!client || !hasGroup_ || !channelsEnabled_) return;
  isLoading_ = true;
  emit stateChanged();
  run(
      this, [client, id = group_.id] { return client->channels(id); },
      [](ChannelsModel& model, CoreResult<std::vector<b::FfiConversation>> result) {
        if (result.ok()) {
          QList<QVariantMap> rows;
          for (const auto& c : result.value()) {
            // The rights are read when the answer arrives. For a participant manager an ordinary
            // channel gets deletable true and the master channel false; for others it is false on
            // each row.
            rows.append({{"id", QVariant::fromValue<qint64>(c.id)},
                         {"title", QString::fromStdString(c.title)},
                         {"unreadCount", QVariant::fromValue<qint64>(c.unreadCount)},
                         {"isMaster", c.isMaster},
                         {"deletable", model.canManage() && !c.isMaster}});
          }
          model.list_->setRows(std::move(rows));
        } else {
          model.showError(result.error());
        }
        model.isLoading_ = false;
        emit model.stateChanged();
      });
}

void ChannelsModel::enableChannels() {
  const auto client = this->client();
  if (!client || !hasGroup_) return;
  setWorking(true);
  run(
      this, [client, id = group_.id] { client->groupEnableChannels(id); },
      [](ChannelsModel& model, CoreResult<std::monostate> result) {
        // Set before setWorking(false), whose stateChanged then announces both values, and before
        // load, which would return at once while the flag is off.
        if (result.ok()) model.channelsEnabled_ = true;
        model.setWorking(false);
        if (result.ok())
          model.load();
        else
          model.showError(result.error());
      });
}

// A blank name returns before working is set, so the view sees no flicker. The name is converted
// to a std::string up front, and the worker gets its own copy.
void ChannelsModel::create(const QString& name) {
  const QString trimmed = trimSpaces(name);
  const auto client = this->client();
  if (trimmed.isEmpty() || !client || !hasGroup_) return;
  setWorking(true);
  run(
      this,
      [client, id = group_.id, name = trimmed.toStdString()] {
        client->channelCreate(id, name, "standard");
      },
      [](ChannelsModel& model, CoreResult<std::monostate> result) {
        model.setWorking(false);
        if (result.ok())
          model.load();
        else
          model.showError(result.error());
      });
}

// The channel id is enough for this call, so no group is required here; the load that follows does
// check for one.
void ChannelsModel::deleteChannel(qint64 channelId) {
  const auto client = this->client();
  if (!client) return;
  setWorking(true);
  run(
      this, [client, channelId] { client->channelDelete(channelId); },
      [](ChannelsModel& model, CoreResult<std::monostate>) {
        model.setWorking(false);
        model.load();
      });
}

}  // namespace tavrin_app
