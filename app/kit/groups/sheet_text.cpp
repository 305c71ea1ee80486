/*
 * Prepares users for matching and filters them by id and text, in one pass over the list.
 */
#include "groups/sheet_text.hpp"

#include <QTextBoundaryFinder>

namespace tavrin_app {

int graphemeCount(const QString& text) {
  // The finder starts at 0 and gives -1 past the end: "abc" yields 1, 2, 3, -1 and so counts 3, an
  // empty text 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

std::vector<PickableUser> pickableUsers(const std::vector<binding::FfiUser>& users) {
  std::vector<PickableUser> pickable;
  pickable.reserve(users.size());
  for (const auto& user : users) {
    pickable.push_back(
        {user.id, QString::fromStdString(user.name),
         user.email ? std::optional(QString::fromStdString(*user.email)) : std::nullopt});
  }
  return pickable;
}

std::vector<const PickableUser*> filterUsers(const std::vector<PickableUser>& users,
                                             const std::set<std::int64_t>& excluded,
                                             const QString& search) {
  const QString needle = trimSpaces(search);
  // The pointers lead into `users`, so the result holds only while that vector lives unchanged.
  std::vector<const PickableUser*> kept;
  for (const auto& user : users) {
    if (excluded.count(user.id)) continue;
    // A user without an e-mail is matched by name alone.
    if (!needle.isEmpty() && !user.name.contains(needle, Qt::CaseInsensitive) &&
        !(user.email && user.email->contains(needle, Qt::CaseInsensitive)))
      continue;
    kept.push_back(&user);
  }
  return kept;
}

}  // namespace tavrin_app
