#pragma once
// The file cloud's records as QML sees them (maps keyed by the records' own
// field names, absent values undefined), and back where a view hands a
// record to a model.
#include <QVariantMap>

#include "xbind/app_types.hpp"

namespace tavrin_app::cloud_values {

QVariantMap status(const binding::FfiCloudStatus& status);
QVariantMap file(const binding::FfiCloudFile& file);
QVariantMap folder(const binding::FfiCloudFolder& folder);
// Missing keys take the record's defaults.
binding::FfiCloudFile fileFromMap(const QVariantMap& map);

}  // namespace tavrin_app::cloud_values
