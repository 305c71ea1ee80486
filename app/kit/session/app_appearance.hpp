#pragma once
// The colour-scheme choice and where the session's switches are stored.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tavrin_app {

enum class AppAppearance { system, light, dark };

inline constexpr std::array kAllAppearances{AppAppearance::system, AppAppearance::light,
                                            AppAppearance::dark};

QString rawValue(AppAppearance appearance);
// None for any text but the three raw values.
std::optional<AppAppearance> appearanceFromRaw(const QString& raw);

// Settings keys of the session.
inline constexpr auto kServerKey = "tavr.serverURL";
inline constexpr auto kServersKey = "tavr.servers";
inline constexpr auto kAppearanceKey = "tavr.appearance";
inline constexpr auto kBiometricKey = "tavr.biometric";

// What the session starts from. Missing or unusable values give the defaults:
// empty server, no saved servers, appearance "system", biometric lock off.
struct StoredSettings {
  QString serverURL;
  QStringList servers;
  AppAppearance appearance = AppAppearance::system;
  bool biometricEnabled = false;
};

StoredSettings readStoredSettings(const QSettings& settings);
void storeAppearance(QSettings& settings, AppAppearance appearance);
void storeBiometric(QSettings& settings, bool enabled);

}  // namespace tavrin_app
