/*
 * Keeps the sheet's choices (mode, name, picked ids) and turns them into one core call. The
 * setters announce what changed and, where the rows depend on it, have the base class build them
 * again through excluded() and isSelected(). create() copies the choices, runs the call through
 * runOutliving() and passes a created conversation to the callback.
 */
#include "groups/new_chat_model.hpp"

#include <QJSEngine>
#include <utility>
#include <vector>

#include "chat/chat_values.hpp"

namespace tavrin_app {

namespace b = binding;

NewChatModel::NewChatModel(SessionModel* session, std::set<std::int64_t> existingDirectPartnerIds,
                           QObject* parent)
    : UserPickerModel(parent), partners_(std::move(existingDirectPartnerIds)) {
  setSession(session);
}

void NewChatModel::setPartnerIds(const QVariantList& ids) {
  partners_ = idSetOf(ids);
  emit modeChanged();
  refilter();
}

void NewChatModel::setIsGroup(bool group) {
  if (isGroup_ == group) return;
  isGroup_ = group;
  emit modeChanged();
  emit canCreateChanged();
  refilter();
}

void NewChatModel::setGroupName(const QString& name) {
  if (groupName_ == name) return;
  groupName_ = name;
  emit modeChanged();
  emit canCreateChanged();
}

// A group may include people who already have a direct chat, so partners_ counts in direct mode
// only.
std::set<std::int64_t> NewChatModel::excluded() const {
  return isGroup_ ? std::set<std::int64_t>() : partners_;
}

// Switching the mode keeps the picks. Two picks made for a group therefore give false in direct
// mode until toggle() brings them down to one; a group named "  " gives false too.
bool NewChatModel::canCreate() const {
  if (!isGroup_) return selected_.size() == 1;
  return !selected_.empty() && !trimSpaces(groupName_).isEmpty();
}

void NewChatModel::toggle(qint64 id) {
  if (isGroup_) {
    // erase() returns the number removed, so 0 means the id was not picked yet.
    if (!selected_.erase(id)) selected_.insert(id);
  } else if (selected_.count(id)) {
    selected_.clear();
  } else {
    // Replaces instead of adding: with {3} picked, toggling 5 gives {5}, and toggling 5 again
    // gives {}.
    selected_ = {id};
  }
  emit selectionChanged();
  emit canCreateChanged();
  refilter();
}

void NewChatModel::create(std::function<void(b::FfiConversation)> onCreated) {
  const auto client = this->client();
  if (!client || !canCreate() || isCreating_) return;
  isCreating_ = true;
  emit isCreatingChanged();
  clearError();
  // Copied because the work must not read the model, which may change or go while the call runs.
  // canCreate() has made sure that front() exists.
  const std::vector<std::int64_t> ids(selected_.begin(), selected_.end());
  runOutliving(
      this,
      [client, group = isGroup_, name = groupName_.toStdString(), ids] {
        return group ? client->createGroup(name, ids) : client->createDirect(ids.front());
      },
      [onCreated = std::move(onCreated)](NewChatModel* model,
                                         CoreResult<b::FfiConversation> result) {
        // Null once the sheet is gone: a failure then shows nowhere, while a success still reaches
        // the callback below.
        if (model) {
          model->isCreating_ = false;
          emit model->isCreatingChanged();
          if (!result.ok()) model->showError(result.error());
        }
        if (result.ok() && onCreated) onCreated(std::move(result.value()));
      });
}

void NewChatModel::create(const QJSValue& onCreated) {
  // The engine of the view that asked; it outlives the sheet.
  create([onCreated,
          engine = QPointer<QJSEngine>(qjsEngine(this))](b::FfiConversation conversation) mutable {
    if (!onCreated.isCallable() || !engine) return;
    onCreated.call(
        QJSValueList{engine->toScriptValue(QVariant(chat_values::conversation(conversation)))});
  });
}

}  // namespace tavrin_app
