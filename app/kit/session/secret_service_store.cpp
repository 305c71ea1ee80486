// The secret store over libsecret, built as the module the keychain loads on
// first use.
#include "session/secret_store_entries.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace tavrin_app::keychain {
namespace {

// Items carry exactly the service name and the caller's account key.
const SecretSchema kSchema = {.name = "de.tavrin.messenger.Secret",
                              .flags = SECRET_SCHEMA_NONE,
                              .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              // libsecret's reserved words, zero as it requires.
                              .reserved = 0,
                              .reserved1 = nullptr,
                              .reserved2 = nullptr,
                              .reserved3 = nullptr,
                              .reserved4 = nullptr,
                              .reserved5 = nullptr,
                              .reserved6 = nullptr,
                              .reserved7 = nullptr};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, TableUnref>;

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// A search result: the items, owned.
class Items {
 public:
  explicit Items(GList* list) : list_(list) {}
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  ~Items() { g_list_free_full(list_, g_object_unref); }

  bool empty() const { return list_ == nullptr; }
  template <class F>
  void each(F&& f) const {
    for (GList* node = list_; node != nullptr; node = node->next) f(SECRET_ITEM(node->data));
  }
  SecretItem* first() const { return SECRET_ITEM(list_->data); }

 private:
  GList* list_;
};

// libsecret's proxies leave the clean-up of their signal subscriptions to idle
// callbacks on the calling thread's default main context. A pool thread never
// runs its own, so that memory would pile up with every call: each operation
// brings a context of its own and drains it before it returns.
class OwnMainContext {
 public:
  OwnMainContext() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
  }
  OwnMainContext(const OwnMainContext&) = delete;
  OwnMainContext& operator=(const OwnMainContext&) = delete;
  ~OwnMainContext() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

 private:
  GMainContext* context_;
};

// A fresh connection per operation: no shared state survives a daemon restart,
// and the store keeps nothing for us between calls.
GPtr<SecretService> open_service() {
  GError* raw = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                    SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return nullptr;
  return GPtr<SecretService>(service);
}

Attributes attributes_of(std::optional<std::string_view> key) {
  Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("service"), g_strndup(kDienst.data(), kDienst.size()));
  if (key)
    g_hash_table_insert(table.get(), g_strdup("account"), g_strndup(key->data(), key->size()));
  return table;
}

// Items of the service (and of `key` when given). Never unlocks: locked items
// come back locked, without their secret. Absent when the store failed.
std::optional<Items> search(SecretService* service, std::optional<std::string_view> key,
                            bool load_secrets) {
  auto flags = static_cast<SecretSearchFlags>(
      SECRET_SEARCH_ALL | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
  GError* raw = nullptr;
  GList* found =
      secret_service_search_sync(service, &kSchema, attributes_of(key).get(), flags, nullptr, &raw);
  ErrorPtr error(raw);
  if (error) {
    g_list_free_full(found, g_object_unref);
    return std::nullopt;
  }
  return std::optional<Items>(std::in_place, found);
}

// Every item of `key` but `keep` (none: every item).
void delete_items(SecretService* service, std::string_view key, const char* keep = nullptr) {
  auto items = search(service, key, false);
  if (!items) return;
  items->each([keep](SecretItem* item) {
    if (keep != nullptr && g_strcmp0(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)), keep) == 0)
      return;
    GError* raw = nullptr;
    secret_item_delete_sync(item, nullptr, &raw);
    ErrorPtr ignored(raw);
  });
}

// The collection new items go to, when the store can name it unlocked. A
// locked one is never unlocked here: that would wait for a password prompt.
GPtr<SecretCollection> open_collection(SecretService* service, bool& locked) {
  GError* raw = nullptr;
  GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  locked = error != nullptr || (collection && secret_collection_get_locked(collection.get()));
  return locked ? nullptr : std::move(collection);
}

// Locked items need not show up in a search, so an empty answer from a locked
// store proves nothing.
bool store_locked(SecretService* service) {
  bool locked = false;
  open_collection(service, locked);
  return locked;
}

// With SECRET_ITEM_CREATE_REPLACE the store overwrites the item of the same
// attributes in one call, so no moment exists in which the key has no item.
GPtr<SecretItem> create_item(SecretService* service, std::string_view value, std::string_view key,
                             SecretItemCreateFlags flags) {
  bool locked = false;
  auto collection = open_collection(service, locked);
  if (!collection) return nullptr;
  std::unique_ptr<SecretValue, ValueUnref> secret(
      secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  // The Secret Service requires a label; the account key is all it shows.
  const std::string label(key);
  GError* raw = nullptr;
  GPtr<SecretItem> item(secret_item_create_sync(collection.get(), &kSchema,
                                                attributes_of(key).get(), label.c_str(),
                                                secret.get(), flags, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return nullptr;
  return item;
}

Lesung read_item(SecretItem* item) {
  if (secret_item_get_locked(item)) return Gesperrt{};
  std::unique_ptr<SecretValue, ValueUnref> secret(secret_item_get_secret(item));
  if (!secret) return Fehlt{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  if (bytes == nullptr || !g_utf8_validate_len(bytes, length, nullptr)) return Fehlt{};
  return Wert{std::string(bytes, length)};
}

}  // namespace

// The keychain's operations, reached through the module's entries only.
namespace secret_service {

Lesung lies(std::string_view key) {
  const OwnMainContext context;
  auto service = open_service();
  if (!service) return Gesperrt{};
  auto items = search(service.get(), key, true);
  if (!items) return Gesperrt{};
  if (items->empty()) return store_locked(service.get()) ? Lesung{Gesperrt{}} : Lesung{Fehlt{}};
  return read_item(items->first());
}

bool set(std::string_view value, std::string_view key) {
  const OwnMainContext context;
  auto service = open_service();
  if (!service) return false;
  auto item = create_item(service.get(), value, key, SECRET_ITEM_CREATE_REPLACE);
  if (!item) return false;
  // Copies that other writers added beside it go only once the new value stands.
  delete_items(service.get(), key, g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get())));
  return true;
}

Auskunft auskunft(std::string_view key) {
  const OwnMainContext context;
  auto service = open_service();
  if (!service) return Auskunft::fehler;
  auto items = search(service.get(), key, false);
  if (!items) return Auskunft::fehler;
  if (items->empty()) return store_locked(service.get()) ? Auskunft::fehler : Auskunft::fehlt;
  // A locked item exists, but a locked store answers nothing for certain.
  return secret_item_get_locked(items->first()) ? Auskunft::fehler : Auskunft::vorhanden;
}

bool legeAnWennFrei(std::string_view value, std::string_view key) {
  const OwnMainContext context;
  if (auskunft(key) != Auskunft::fehlt) return false;
  auto service = open_service();
  return service && create_item(service.get(), value, key, SECRET_ITEM_CREATE_NONE) != nullptr;
}

std::optional<std::vector<std::string>> kontenMitPraefix(std::string_view prefix) {
  const OwnMainContext context;
  auto service = open_service();
  if (!service || store_locked(service.get())) return std::nullopt;
  auto items = search(service.get(), std::nullopt, false);
  if (!items) return std::nullopt;
  std::vector<std::string> accounts;
  bool readable = true;
  items->each([&](SecretItem* item) {
    if (secret_item_get_locked(item)) readable = false;
    Attributes attributes(secret_item_get_attributes(item));
    const auto* account =
        static_cast<const gchar*>(g_hash_table_lookup(attributes.get(), "account"));
    if (account == nullptr) return;
    std::string_view name(account);
    if (name.starts_with(prefix)) accounts.emplace_back(name);
  });
  if (!readable) return std::nullopt;
  return accounts;
}

void loesche(std::string_view key) {
  const OwnMainContext context;
  auto service = open_service();
  if (service) delete_items(service.get(), key);
}

}  // namespace secret_service

}  // namespace tavrin_app::keychain

extern "C" __attribute__((visibility("default"))) const tavrin_app::keychain::SecretStoreEntries*
tavrin_secret_store_entries() {
  namespace store = tavrin_app::keychain::secret_service;
  static constexpr tavrin_app::keychain::SecretStoreEntries kEntries{&store::lies,
                                                                     &store::set,
                                                                     &store::auskunft,
                                                                     &store::legeAnWennFrei,
                                                                     &store::kontenMitPraefix,
                                                                     &store::loesche};
  return &kEntries;
}
