/*
 * Reads and replaces the desktop clipboard's text through QGuiApplication, so both calls need a
 * running application object.
 */
#include "chat/text_clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace tavrin_app {

void TextClipboard::putText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

QString TextClipboard::text() { return QGuiApplication::clipboard()->text(); }

}  // namespace tavrin_app
