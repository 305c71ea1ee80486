#include "shell/closed_network.hpp"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace tavrin_app {
namespace {

// A reply that has failed before it began: no connection, no bytes.
class RefusedReply final : public QNetworkReply {
 public:
  RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
               QObject* parent)
      : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    setError(ContentAccessDenied, QStringLiteral("Die Ansicht lädt nichts aus dem Netz."));
    open(QIODevice::ReadOnly);
    setFinished(true);
    // Reported once the caller has connected to the reply.
    QMetaObject::invokeMethod(
        this,
        [this] {
          emit errorOccurred(error());
          emit finished();
        },
        Qt::QueuedConnection);
  }

  void abort() override {}

 protected:
  qint64 readData(char*, qint64) override { return -1; }
};

class RefusingAccess final : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice*) override {
    return new RefusedReply(operation, request, this);
  }
};

// Stateless; the engine calls it from its loader threads as well.
class RefusingFactory final : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override { return new RefusingAccess(parent); }
};

}  // namespace

void closeEngineNetwork(QQmlEngine& engine) {
  // The engine keeps the factory without owning it; one for every engine of
  // the process, alive until its end.
  static RefusingFactory factory;
  engine.setNetworkAccessManagerFactory(&factory);
}

}  // namespace tavrin_app
