#pragma once

class QCoreApplication;

namespace tavrin_app {

// Qt's own texts (the file picker's buttons, the standard dialogs) in German,
// as the rest of the interface. Without the translations installed they stay
// English; nothing else changes.
void installQtTranslations(QCoreApplication& application);

}  // namespace tavrin_app
