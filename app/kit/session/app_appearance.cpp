#include "session/app_appearance.hpp"

#include <QVariant>

namespace tavrin_app {

QString rawValue(AppAppearance appearance) {
  switch (appearance) {
    case AppAppearance::light: return QStringLiteral("light");
    case AppAppearance::dark: return QStringLiteral("dark");
    case AppAppearance::system: break;
  }
  return QStringLiteral("system");
}

std::optional<AppAppearance> appearanceFromRaw(const QString& raw) {
  for (const auto appearance : kAllAppearances) {
    if (rawValue(appearance) == raw) return appearance;
  }
  return std::nullopt;
}

namespace {

// Only a stored list of texts counts. The settings file gives a list of one
// back as a plain text, so a text is a list of one (an empty text none).
QStringList storedServers(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) return value.toStringList();
  if (value.typeId() == QMetaType::QString) {
    return value.toString().isEmpty() ? QStringList{} : QStringList{value.toString()};
  }
  if (value.typeId() != QMetaType::QVariantList) return {};
  QStringList servers;
  for (const auto& entry : value.toList()) {
    if (entry.typeId() != QMetaType::QString) return {};
    servers.push_back(entry.toString());
  }
  return servers;
}

}  // namespace

StoredSettings readStoredSettings(const QSettings& settings) {
  StoredSettings stored;
  stored.serverURL = settings.value(kServerKey).toString();
  stored.servers = storedServers(settings.value(kServersKey));
  stored.appearance =
      appearanceFromRaw(settings.value(kAppearanceKey, QStringLiteral("system")).toString())
          .value_or(AppAppearance::system);
  stored.biometricEnabled = settings.value(kBiometricKey, false).toBool();
  return stored;
}

void storeAppearance(QSettings& settings, AppAppearance appearance) {
  settings.setValue(kAppearanceKey, rawValue(appearance));
}

void storeBiometric(QSettings& settings, bool enabled) {
  settings.setValue(kBiometricKey, enabled);
}

}  // namespace tavrin_app
