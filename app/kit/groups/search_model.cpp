/*
 * Turns edits of the query into searches. setQuery() numbers the edit and asks the clock for a
 * call after the pause; submit() skips the pause. Both end in run(), which takes the query as it
 * stands then, asks the core and publishes rows or an error on the model.
 */
#include "groups/search_model.hpp"

#include <chrono>
#include <utility>

#include "chat/server_dates.hpp"
#include "groups/sheet_text.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

using namespace std::chrono_literals;

constexpr auto kTypingPause = 350ms;

QList<QVariantMap> resultRows(const std::vector<b::FfiSearchResult>& results) {
  QList<QVariantMap> rows;
  for (const auto& r : results) {
    const QString createdAt = QString::fromStdString(r.createdAt);
    rows.append({{"messageId", QVariant::fromValue<qint64>(r.messageId)},
                 {"conversationId", QVariant::fromValue<qint64>(r.conversationId)},
                 {"userName", QString::fromStdString(r.userName)},
                 {"body", QString::fromStdString(r.body)},
                 {"convName", QString::fromStdString(r.convName.value_or(""))},
                 {"time", listenZeitLang(createdAt)}});
  }
  return rows;
}

}  // namespace

SearchModel::SearchModel(QObject* parent)
    : SheetModel(parent),
      clock_(systemClock()),
      list_(new RecordList({"messageId", "conversationId", "userName", "body", "convName", "time"},
                           this)) {}

// The delegated constructor has already put in the system clock; it is replaced here before an
// edit can use it.
SearchModel::SearchModel(SessionModel* session, std::shared_ptr<ModelClock> clock, QObject* parent)
    : SearchModel(parent) {
  setSession(session);
  clock_ = std::move(clock);
}

bool SearchModel::showsTooShortHint() const { return graphemeCount(trimSpaces(query_)) == 1; }

void SearchModel::setQuery(const QString& query) {
  if (query_ == query) return;
  query_ = query;
  const quint64 edit = ++edits_;
  emit queryChanged();
  // Too short to search, so the old hits go at once. The count in edits_ has already risen, which
  // also voids a pause still running from a longer text.
  if (graphemeCount(trimSpaces(query_)) <= 1) {
    list_->setRows({});
    if (searched_) {
      searched_ = false;
      emit stateChanged();
    }
    return;
  }
  clock_->after(kTypingPause, this, [this, edit] {
    // If "ab" is edit 2 and "abc" follows as edit 3 within the pause, the first call finds 2
    // against 3 and does nothing; the second one searches.
    if (edit == edits_) run();
  });
}

void SearchModel::submit() { run(); }

void SearchModel::run() {
  const QString text = trimSpaces(query_);
  const auto client = this->client();
  // submit() comes here without a length check, so the limit is tested again.
  if (!client || graphemeCount(text) < 2) return;
  isSearching_ = true;
  emit stateChanged();
  clearError();
  // The class name is needed because run() in this class hides the base template.
  SheetModel::run(
      this, [client, text = text.toStdString()] { return client->search(text, kLimit); },
      [](SearchModel& model, CoreResult<std::vector<b::FfiSearchResult>> result) {
        if (result.ok())
          model.list_->setRows(resultRows(result.value()));
        else
          model.showError(result.error());
        model.isSearching_ = false;
        model.searched_ = true;
        emit model.stateChanged();
      });
}

}  // namespace tavrin_app
