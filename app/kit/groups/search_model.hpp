#pragma once
// Message search: a search runs 350 ms after the last edit that leaves at
// least two characters (as the user sees them), or at once on Return. Answers
// are not matched to the text: when searches overlap, the last to finish sets
// the hits. A failed search keeps the hits shown before.
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "groups/record_list.hpp"
#include "groups/sheet_model.hpp"
#include "tasks/model_clock.hpp"

namespace tavrin_app {

class SearchModel : public SheetModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  // Rows: messageId, conversationId, userName, body, convName ("" when
  // absent), time.
  Q_PROPERTY(tavrin_app::RecordList* results READ resultList CONSTANT)
  Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
  Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)
  // Exactly one character typed.
  Q_PROPERTY(bool showsTooShortHint READ showsTooShortHint NOTIFY queryChanged)

 public:
  static constexpr std::int64_t kLimit = 50;

  explicit SearchModel(QObject* parent = nullptr);
  SearchModel(SessionModel* session, std::shared_ptr<ModelClock> clock, QObject* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);
  RecordList* resultList() const { return list_; }
  bool isSearching() const { return isSearching_; }
  bool searched() const { return searched_; }
  bool showsTooShortHint() const;

  // Return in the search field.
  Q_INVOKABLE void submit();

 signals:
  void queryChanged();
  void stateChanged();

 private:
  void run();

  std::shared_ptr<ModelClock> clock_;
  RecordList* list_;
  QString query_;
  // Each edit makes the pause of the one before void.
  quint64 edits_ = 0;
  bool isSearching_ = false;
  bool searched_ = false;
};

}  // namespace tavrin_app
