#pragma once
// A message record travels through QML unchanged, as an opaque value: a sheet
// opened for a message gets exactly the record the pane shows.
#include <QMetaType>

#include "xbind/app_types.hpp"

Q_DECLARE_METATYPE(tavrin_app::binding::FfiMessage)
