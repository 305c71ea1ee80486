#pragma once
// Typed text as the forms test it: blanks and tabs at either end do not
// count, a line break does (it is part of what was typed or pasted).
#include <QString>

namespace tavrin_app {

inline QString trimmedBlanks(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

}  // namespace tavrin_app
