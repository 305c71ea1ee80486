/*
 * Checks what the application reads back from its settings file, in the plain case and with odd
 * stored values. Each test gets its own temporary directory, and settings() opens a store on the
 * one ini file in it. Values are written through one store and read through another, so they have
 * to pass between separate objects.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "session/app_appearance.hpp"

namespace stored_settings_test {
namespace {

using namespace tavrin_app;

class StoredSettingsTest : public ::testing::Test {
 protected:
  QSettings settings() const {
    // QSettings cannot be copied; returning the temporary directly builds it in the caller.
    return QSettings(dir_.filePath("settings.ini"), QSettings::IniFormat);
  }

  QTemporaryDir dir_;
};

TEST_F(StoredSettingsTest, EmptyStoreGivesTheDefaults) {
  const auto stored = readStoredSettings(settings());
  EXPECT_EQ(stored.serverURL, QString());
  EXPECT_TRUE(stored.servers.isEmpty());
  EXPECT_EQ(stored.appearance, AppAppearance::system);
  EXPECT_FALSE(stored.biometricEnabled);
}

TEST_F(StoredSettingsTest, WrittenValuesComeBackFromAFreshStore) {
  {
    // The block ends the store's life, and its destructor writes pending changes before the next
    // store reads.
    auto store = settings();
    store.setValue(kServerKey, "https://b.example");
    store.setValue(kServersKey, QStringList{"https://a.example", "https://b.example"});
    storeAppearance(store, AppAppearance::dark);
    storeBiometric(store, true);
  }
  const auto stored = readStoredSettings(settings());
  EXPECT_EQ(stored.serverURL, "https://b.example");
  EXPECT_EQ(stored.servers, (QStringList{"https://a.example", "https://b.example"}));
  EXPECT_EQ(stored.appearance, AppAppearance::dark);
  EXPECT_TRUE(stored.biometricEnabled);
  EXPECT_EQ(settings().value(kAppearanceKey).toString(), "dark");
}

// The settings file hands a list of one back as a plain text; the one saved
// server must not get lost on the way.
TEST_F(StoredSettingsTest, ASingleSavedServerSurvives) {
  settings().setValue(kServersKey, QStringList{"https://a.example"});
  EXPECT_EQ(readStoredSettings(settings()).servers, QStringList{"https://a.example"});
  settings().setValue(kServersKey, QStringList{});
  EXPECT_TRUE(readStoredSettings(settings()).servers.isEmpty());
}

TEST_F(StoredSettingsTest, UnknownAppearanceFallsBackButStaysStored) {
  settings().setValue(kAppearanceKey, "sepia");
  // Reading yields the default but must not write it back, or the unknown value would be lost.
  EXPECT_EQ(readStoredSettings(settings()).appearance, AppAppearance::system);
  EXPECT_EQ(settings().value(kAppearanceKey).toString(), "sepia");
  // Raw values are matched with their case: dark is known, Dark is not.
  EXPECT_EQ(appearanceFromRaw("Dark"), std::nullopt);
  for (const auto appearance : kAllAppearances) {
    EXPECT_EQ(appearanceFromRaw(rawValue(appearance)), appearance);
  }
}

TEST_F(StoredSettingsTest, AServerListOfOtherValuesIsNoList) {
  // One element that is no text discards the whole list, including the valid address before the 7.
  settings().setValue(kServersKey, QVariantList{"https://a.example", 7});
  EXPECT_TRUE(readStoredSettings(settings()).servers.isEmpty());
}

}  // namespace
}  // namespace stored_settings_test
