#pragma once
// How the sheets read what the user typed: filter, search and name fields
// lose the space separators and tabs at their ends (never line breaks), and
// lengths count characters as the user sees them.
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "signin/sign_in_text.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

// trimSpaces comes from the sign-in texts: the same rule.

// Characters as the user sees them: "é" written with a combining accent is one.
int graphemeCount(const QString& text);

// A user as the pickers match them, converted once per load so that a
// keystroke only compares.
struct PickableUser {
  std::int64_t id = 0;
  QString name;
  std::optional<QString> email;
};

std::vector<PickableUser> pickableUsers(const std::vector<binding::FfiUser>& users);

// The users not in `excluded` whose name or e-mail contains the trimmed
// `search`, letter case ignored; all of them for a blank search. Order kept.
std::vector<const PickableUser*> filterUsers(const std::vector<PickableUser>& users,
                                             const std::set<std::int64_t>& excluded,
                                             const QString& search);

}  // namespace tavrin_app
