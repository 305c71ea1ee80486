#pragma once
// The file cloud's words and symbols: why a file goes only as a share or not
// at all, why the cloud is not there, the symbol of a file by its type, and
// byte counts as the cloud's screens write them.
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
// Decimal units as file sizes are written: "0 Byte", "950 Byte", "48 KB",
// "3,1 MB", "1,25 GB".
QString byteCount(std::int64_t bytes);

}  // namespace tavrin_app::cloud_texts
