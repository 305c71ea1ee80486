/*
 * Works out one safety number for each of the partner's devices from this side's identity key and
 * the device's own. Setting a service only signals the change; load does the fetching, as a task
 * on the session's pool. Its early exits and the task's result all end in fertig, which sets error
 * and entries together and signals once.
 */
#include "secure/safety_number_model.hpp"

#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

SafetyNumberModel::SafetyNumberModel(QObject* parent) : QObject(parent) {}

void SafetyNumberModel::setService(E2EChatService* service) {
  if (service_ == service) return;
  service_ = service;
  emit serviceChanged();
}

QVariantList SafetyNumberModel::entriesList() const {
  QVariantList liste;
  for (const auto& e : entries_) {
    liste.append(QVariantMap{{"deviceLabel", e.deviceLabel}, {"safetyNumber", e.safetyNumber}});
  }
  return liste;
}

// Callers with an error pass no entries, so a failed reload also clears the numbers shown before.
void SafetyNumberModel::fertig(std::optional<QString> fehler, std::vector<Eintrag> eintraege) {
  loading_ = false;
  errorMessage_ = std::move(fehler);
  entries_ = std::move(eintraege);
  emit changed();
}

// Every way out of loading ends it: the sheet never spins without a chat,
// a session or a client behind it.
void SafetyNumberModel::load() {
  // No service gives an empty key as well, so the return below also guards the later uses of
  // service_.
  const std::string eigener = service_ ? service_->stand().myIdentityCurve25519 : std::string();
  if (eigener.empty()) {
    fertig(QStringLiteral("Eigener Identity-Schlüssel nicht verfügbar."), {});
    return;
  }
  auto* session = service_->session();
  const auto client = service_->client();
  if (!session || !client) {
    fertig(E2EChatService::kOhneAnmeldungText, {});
    return;
  }
  runCoreTask(
      session->tasks(), this,
      [client, partner = service_->partnerId(), eigener] {
        const auto geraete = client->e2eGetIdentity(partner);
        std::vector<Eintrag> eintraege;
        for (std::size_t i = 0; i < geraete.size(); ++i) {
          QString nummer;
          // A key that yields no number costs only its own row, which shows a dash; a throw from
          // e2eGetIdentity is not caught here.
          try {
            nummer = QString::fromStdString(
                binding::e2eSafetyNumber(eigener, geraete[i].identityKeyCurve25519));
          } catch (...) {
            nummer = QStringLiteral("—");
          }
          // Counted from one in the order fetched: the first device with account id 7 reads "Gerät
          // 1 (#7)".
          eintraege.push_back({QStringLiteral("Gerät %1 (#%2)")
                                   .arg(static_cast<qulonglong>(i + 1))
                                   .arg(static_cast<qlonglong>(geraete[i].accountId)),
                               nummer});
        }
        return eintraege;
      },
      [](SafetyNumberModel& self, CoreResult<std::vector<Eintrag>> result) {
        if (!result.ok()) return self.fertig(friendlyMessage(result.error()), {});
        self.fertig(std::nullopt, std::move(result.value()));
      });
}

}  // namespace tavrin_app
