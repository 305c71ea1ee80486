/*
 * Reads client and user from the session at each call instead of keeping them, so a session that
 * is gone counts as none.
 */
#include "groups/sheet_model.hpp"

#include "session/friendly_message.hpp"

namespace tavrin_app {

void SheetModel::setSession(SessionModel* session) {
  // Null, or another session while the first one lives, is ignored without a signal.
  if (session_ || !session) return;
  session_ = session;
  emit sessionChanged();
}

std::shared_ptr<const binding::FfiClient> SheetModel::client() const {
  return session_ ? session_->client() : nullptr;
}

std::optional<std::int64_t> SheetModel::currentUserId() const {
  if (!session_ || !session_->user()) return std::nullopt;
  return session_->user()->id;
}

void SheetModel::showError(const std::exception_ptr& error) {
  errorMessage_ = friendlyMessage(error);
  emit errorMessageChanged();
}

void SheetModel::clearError() {
  if (!errorMessage_) return;
  errorMessage_.reset();
  emit errorMessageChanged();
}

}  // namespace tavrin_app
