#pragma once
// The safety numbers of a secure chat: one per device account of the partner,
// computed from this device's identity key and the device's key, for the
// user to compare with what the partner's devices show. Reads the chat's
// service and changes nothing of it; the busy flag is not needed.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "secure/e2e_chat_service.hpp"

namespace tavrin_app {

class SafetyNumberModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(
      tavrin_app::E2EChatService* service READ service WRITE setService NOTIFY serviceChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed)
  // {deviceLabel, safetyNumber} per partner device, in the server's order.
  Q_PROPERTY(QVariantList entries READ entriesList NOTIFY changed)

 public:
  struct Eintrag {
    QString deviceLabel;
    QString safetyNumber;
    friend bool operator==(const Eintrag&, const Eintrag&) = default;
  };

  explicit SafetyNumberModel(QObject* parent = nullptr);

  E2EChatService* service() const { return service_; }
  void setService(E2EChatService* service);
  bool loading() const { return loading_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  const std::vector<Eintrag>& entries() const { return entries_; }
  QVariantList entriesList() const;

  // Runs once per showing of the sheet.
  Q_INVOKABLE void load();

 signals:
  void serviceChanged();
  void changed();

 private:
  void fertig(std::optional<QString> fehler, std::vector<Eintrag> eintraege);

  QPointer<E2EChatService> service_;
  bool loading_ = true;
  std::optional<QString> errorMessage_;
  std::vector<Eintrag> entries_;
};

}  // namespace tavrin_app
