#pragma once
// The file cloud's words and symbols: why a file goes only as a share or not
// at all, why the cloud is not there, and the symbol of a file by its type.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "xbind/app_types.hpp"

namespace tavrin_app::cloud_texts {

QString reasonText(binding::FfiCloudSendReason reason);
// The not-available view's text for the status's reason.
QString unavailableText(const std::optional<std::string>& reason);
// The symbol's name by MIME type ("photo", "film", "waveform",
// "doc.richtext", "doc"); case-sensitive, as the server writes types.
QString symbolForMime(const QString& mimeType);

// A server's name or date for one line of text: control characters and
// bidirectional marks, embeddings, overrides and isolates each become U+FFFD,
// so a name can neither reorder the text around it nor fake a file ending.
QString neutralised(const QString& text);

}  // namespace tavrin_app::cloud_texts

namespace tavrin_app {

// The texts above for the views.
class CloudTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString neutralised(const QString& text) {
    return cloud_texts::neutralised(text);
  }
};

}  // namespace tavrin_app
