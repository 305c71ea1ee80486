/*
 * Loads the possible targets and forwards one message, each as a task whose second function
 * publishes the result into the model. The work functions capture the client and plain values, not
 * the model; only the publishing functions touch its members. sending_ and done_ together gate
 * forward(), and stateChanged tells the views about both.
 */
#include "pickers/forward_model.hpp"

#include <QVariantMap>
#include <chrono>
#include <utility>
#include <variant>

#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

using namespace std::chrono_literals;

// How long "Weitergeleitet" shows before the sheet closes.
constexpr auto kConfirmationShown = 800ms;

}  // namespace

// For QML, which supplies the session and the message id through the setters afterwards.
ForwardModel::ForwardModel(QObject* parent) : QObject(parent), clock_(systemClock()) {}

ForwardModel::ForwardModel(SessionModel* session, qint64 messageId,
                           std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), session_(session), messageId_(messageId) {}

void ForwardModel::setSession(SessionModel* session) {
  // The first session stays: a later one is ignored as long as the first still exists.
  if (session_ || !session) return;
  session_ = session;
  emit sessionChanged();
}

void ForwardModel::setMessageId(qint64 id) {
  if (messageId_ == id) return;
  messageId_ = id;
  emit messageIdChanged();
}

std::shared_ptr<const b::FfiClient> ForwardModel::client() const {
  return session_ ? session_->client() : nullptr;
}

// Needs the session to be set: without a client it returns early and isLoading keeps its initial
// true.
void ForwardModel::load() {
  const auto client = this->client();
  if (!client) return;
  runTask([client] { return client->conversations(); },
          [](ForwardModel& model, CoreResult<std::vector<b::FfiConversation>> result) {
            QVariantList targets;
            if (result.ok()) {
              for (const auto& c : result.value())
                targets.append(QVariantMap{{"id", QVariant::fromValue<qint64>(c.id)},
                                           {"title", QString::fromStdString(c.title)},
                                           {"threadId", QVariant::fromValue<qint64>(c.threadId)}});
            }
            model.conversations_ = std::move(targets);
            model.isLoading_ = false;
            emit model.conversationsChanged();
            emit model.stateChanged();
          });
}

void ForwardModel::forward(qint64 threadId) {
  const auto client = this->client();
  if (!client || sending_ || done_) return;
  sending_ = true;
  emit stateChanged();
  // The message id is copied here, so a later setMessageId() does not change a forward already
  // started.
  runTask([client, id = messageId_, threadId] { client->forwardMessage(id, threadId); },
          [](ForwardModel& model, CoreResult<std::monostate> result) {
            if (result.ok()) {
              // The rows stay disabled until the sheet is gone.
              model.done_ = true;
              // sending_ stays true along with done_ after a success; only a failure clears it and
              // allows another try.
              model.clock_->after(kConfirmationShown, &model,
                                  [&model] { emit model.closeRequested(); });
            } else {
              model.errorMessage_ = friendlyMessage(result.error());
              model.sending_ = false;
            }
            emit model.stateChanged();
          });
}

}  // namespace tavrin_app
