// Data-column types that more than one test file declares: the files are
// compiled together in batches, and a type may be declared only once there.
#pragma once

#include <QMetaType>
#include <optional>
#include <string>

Q_DECLARE_METATYPE(std::optional<std::string>)
