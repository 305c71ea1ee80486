#pragma once
// A QML warning at run time is a fault: the tests that load views keep every
// warning their engines report and fail on them.
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

class QmlWarnings : public QObject {
 public:
  using QObject::QObject;

  void watch(QQmlEngine* engine) {
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
      for (const auto& warning : warnings) seen_.push_back(warning.toString());
    });
  }

  // The warnings since the last call, one per line; empty: none.
  QString take() {
    const QString text = seen_.join(QLatin1Char('\n'));
    seen_.clear();
    return text;
  }

 private:
  QStringList seen_;
};
