/*
 * Tests the keychain functions against a real keyring daemon, started anew for each KeychainTest,
 * and once against a bus address that leads nowhere. Values go in through set or legeAnWennFrei
 * and come back through lies, which answers with a value, as missing or as locked; auskunft
 * reports presence, absence or an error. The helpers talk to libsecret directly to set up what the
 * tests need, such as duplicate items, bytes that are not UTF-8 or a locked keyring. Their shared
 * libsecret connection must be dropped after each test, since the next one runs another daemon.
 */
#include "session/keychain.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keychain/keyring_daemon.hpp"

namespace {

namespace keychain = tavrin_app::keychain;
using keychain::Auskunft;
using keychain::Fehlt;
using keychain::Gesperrt;
using keychain::Lesung;
using keychain::Wert;

// The item format other versions of the application rely on: these attributes
// under this schema name.
const SecretSchema kStoredForm = {.name = "de.tavrin.messenger.Secret",
                                  .flags = SECRET_SCHEMA_NONE,
                                  .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                                 {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                  .reserved = 0,
                                  .reserved1 = nullptr,
                                  .reserved2 = nullptr,
                                  .reserved3 = nullptr,
                                  .reserved4 = nullptr,
                                  .reserved5 = nullptr,
                                  .reserved6 = nullptr,
                                  .reserved7 = nullptr};

// Adds an item as some other writer would: raw bytes, any service name, and
// no removal of an existing item of the same account.
void add_raw(const std::string& service_name, const std::string& account,
             const std::string& bytes) {
  GError* error = nullptr;
  // The session is requested up front because a secret value is handed over here. The other
  // helpers transfer no secrets and pass no flags.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // The table has no destroy functions, so it only borrows its keys and values. The strings behind
  // them must live until the table is released.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(service_name.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  SecretValue* value =
      secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
  // Without the replace flag an existing item with equal attributes stays, so two calls for one
  // account leave two items.
  SecretItem* item = secret_item_create_sync(collection, &kStoredForm, attributes, account.c_str(),
                                             value, SECRET_ITEM_CREATE_NONE, nullptr, &error);
  // Not fatal, so the releases below still run when the item could not be created.
  EXPECT_NE(item, nullptr) << (error ? error->message : "");
  g_clear_error(&error);
  if (item) g_object_unref(item);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  g_object_unref(collection);
  g_object_unref(service);
}

// Locks the login keyring as the desktop does on screen lock.
void lock_store() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  // The result is the number of objects locked, so 1 means the one collection in the list.
  const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  EXPECT_EQ(locked, 1) << (error ? error->message : "");
  g_clear_error(&error);
  // Frees only the list nodes; the reference to the collection is given back separately.
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

// The D-Bus object paths of the service's items of `account`.
std::vector<std::string> item_paths(const std::string& account) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  EXPECT_NE(service, nullptr);
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  // A named copy, because the table keeps the pointer from c_str() and a temporary would be gone
  // before the search.
  const std::string dienst(keychain::kDienst);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(dienst.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  // SECRET_SEARCH_ALL is needed to see duplicates: without it the search stops at one match and a
  // leftover second item would go unnoticed.
  GList* found = secret_service_search_sync(service, &kStoredForm, attributes, SECRET_SEARCH_ALL,
                                            nullptr, &error);
  g_clear_error(&error);
  std::vector<std::string> paths;
  for (GList* node = found; node != nullptr; node = node->next)
    paths.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(node->data)));
  // Unlike the list in lock_store, this one owns a reference to each item, so the items are
  // released together with the nodes.
  g_list_free_full(found, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  return paths;
}

// Takes its argument by value so the caller's list stays as it was. It lets tests compare account
// lists without relying on their order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class KeychainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The shared libsecret connection of the helpers above belongs to this daemon.
    secret_service_disconnect();
  }

  // Created with the fixture and destroyed after TearDown, so the shared connection is closed
  // while its daemon is still running.
  tavrin_test::keyring::KeyringDaemon daemon_;
};

TEST_F(KeychainTest, ReadsBackWhatWasStoredAndTellsMissingApart) {
  EXPECT_EQ(keychain::lies("token.https://nie.example"), Lesung{Fehlt{}});
  // The three values share one key, so the second and third also test overwriting. The empty
  // string must come back as an empty value, not as missing.
  for (const std::string value : {"abc", "", "Grüße, 🙂 und\nZeilen"}) {
    ASSERT_TRUE(keychain::set(value, "token.https://srv.example"));
    EXPECT_EQ(keychain::lies("token.https://srv.example"), Lesung{Wert{value}});
  }
}

TEST_F(KeychainTest, SetLeavesExactlyOneItemWithTheNewValue) {
  // Two items for one account are the starting point; set has to reduce them to one, and the
  // account may then be listed only once.
  add_raw(std::string(keychain::kDienst), "widerruf.offen", "alt-1");
  add_raw(std::string(keychain::kDienst), "widerruf.offen", "alt-2");
  ASSERT_TRUE(keychain::set("[]", "widerruf.offen"));
  EXPECT_EQ(keychain::lies("widerruf.offen"), Lesung{Wert{"[]"}});
  EXPECT_EQ(keychain::kontenMitPraefix("widerruf."), std::vector<std::string>{"widerruf.offen"});
}

// A crash in the middle of a rewrite must never leave the key without an item:
// the item is replaced where it is, never deleted and added anew.
TEST_F(KeychainTest, SetReplacesTheItemWhereItIs) {
  ASSERT_TRUE(keychain::set("erste Fassung", "e2e.account_pickle.x"));
  const auto before = item_paths("e2e.account_pickle.x");
  // Without this check, two empty path lists would compare equal and the test would pass with
  // nothing stored.
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(keychain::set("zweite Fassung", "e2e.account_pickle.x"));
  EXPECT_EQ(item_paths("e2e.account_pickle.x"), before);
  EXPECT_EQ(keychain::lies("e2e.account_pickle.x"), Lesung{Wert{"zweite Fassung"}});
}

TEST_F(KeychainTest, DataThatIsNotUtf8ReadsAsMissing) {
  // The byte 0xff cannot occur in UTF-8. The item exists but has no readable text, so lies reports
  // it as missing while auskunft still finds it present.
  add_raw(std::string(keychain::kDienst), "token.https://kaputt.example", "\xff\xfe\x80");
  EXPECT_EQ(keychain::lies("token.https://kaputt.example"), Lesung{Fehlt{}});
  EXPECT_EQ(keychain::auskunft("token.https://kaputt.example"), Auskunft::vorhanden);
}

TEST_F(KeychainTest, AddsOnlyWhenTheKeyIsFree) {
  EXPECT_EQ(keychain::auskunft("e2e.konto"), Auskunft::fehlt);
  EXPECT_TRUE(keychain::legeAnWennFrei("erster", "e2e.konto"));
  EXPECT_EQ(keychain::auskunft("e2e.konto"), Auskunft::vorhanden);
  // A taken key is refused and keeps its first value, as the read below confirms.
  EXPECT_FALSE(keychain::legeAnWennFrei("zweiter", "e2e.konto"));
  EXPECT_EQ(keychain::lies("e2e.konto"), Lesung{Wert{"erster"}});
}

TEST_F(KeychainTest, ListsAccountsOfTheServiceByPrefix) {
  // An empty list means the store was read and nothing matched; a failure would be nullopt, as the
  // test with the locked store shows.
  EXPECT_EQ(keychain::kontenMitPraefix("token."), std::vector<std::string>{});
  ASSERT_TRUE(keychain::set("a", "token.https://a.example"));
  ASSERT_TRUE(keychain::set("b", "token.https://b.example"));
  ASSERT_TRUE(keychain::set("[]", "widerruf.offen"));
  // Same schema and a matching prefix but another service name, so it must not show up in the
  // lists below.
  add_raw("de.andere.anwendung", "token.https://fremd.example", "x");

  const auto tokens = keychain::kontenMitPraefix("token.");
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(sorted(*tokens),
            (std::vector<std::string>{"token.https://a.example", "token.https://b.example"}));
  // An empty prefix matches each account of the service: two tokens and "widerruf.offen" make 3,
  // without the foreign item.
  const auto all = keychain::kontenMitPraefix("");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 3u);
  // Prefixes are compared with regard to case.
  EXPECT_EQ(keychain::kontenMitPraefix("Token."), std::vector<std::string>{});
}

TEST_F(KeychainTest, DeletesWhatIsThereAndIgnoresWhatIsNot) {
  ASSERT_TRUE(keychain::set("a", "token.https://a.example"));
  keychain::loesche("token.https://a.example");
  // Deleting a key that was never stored must pass quietly.
  keychain::loesche("token.https://nie.example");
  EXPECT_EQ(keychain::lies("token.https://a.example"), Lesung{Fehlt{}});
}

TEST_F(KeychainTest, LockedStoreIsNeverTakenForAnEmptyOne) {
  ASSERT_TRUE(keychain::set("geheim", "token.https://a.example"));
  lock_store();
  EXPECT_EQ(keychain::lies("token.https://a.example"), Lesung{Gesperrt{}});
  // A key that was never stored must also read as locked. If it read as missing, a caller could
  // take the locked store for an empty one and create new data over what is still there.
  EXPECT_EQ(keychain::lies("token.https://nie.example"), Lesung{Gesperrt{}});
  EXPECT_EQ(keychain::auskunft("token.https://a.example"), Auskunft::fehler);
  EXPECT_EQ(keychain::auskunft("token.https://nie.example"), Auskunft::fehler);
  EXPECT_FALSE(keychain::set("neu", "token.https://b.example"));
  // The result is false here just as for a taken key; auskunft tells the two cases apart.
  EXPECT_FALSE(keychain::legeAnWennFrei("neu", "token.https://c.example"));
  EXPECT_EQ(keychain::kontenMitPraefix("token."), std::nullopt);
}

// Without a reachable store every operation reports failure, none blocks.
TEST(KeychainWithoutDaemon, EveryOperationReportsTheStoreAsUnavailable) {
  // In this style the child process runs the test program anew, so it does not inherit a bus
  // connection opened by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The address is changed only in the child and before the first keychain call, so the parent
  // keeps its real bus. loesche gives no result to check; it only has to return. The child reports
  // the outcome through its exit code, and the empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-bus", 1);
        const bool right = keychain::lies("token.x") == Lesung{Gesperrt{}} &&
                           keychain::auskunft("token.x") == Auskunft::fehler &&
                           !keychain::set("v", "token.x") &&
                           !keychain::legeAnWennFrei("v", "token.x") &&
                           !keychain::kontenMitPraefix("").has_value();
        keychain::loesche("token.x");
        std::exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
