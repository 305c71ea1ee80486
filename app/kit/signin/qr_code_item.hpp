#pragma once
// Paints the QR code of a text as the core encodes it: black modules on white
// with a quiet zone of four modules on every side, in the largest square that
// fits the item. A text the encoder cannot take leaves the item empty.
#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QString>
#include <cstdint>
#include <vector>

namespace tavrin_app {

class QrCodeItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  // Modules per side of the code, 0 without one.
  Q_PROPERTY(int modules READ modules NOTIFY textChanged)
  // The side of one module in the current size, 0 without a code.
  Q_PROPERTY(qreal moduleSize READ moduleSize NOTIFY moduleSizeChanged)

 public:
  explicit QrCodeItem(QQuickItem* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  int modules() const { return static_cast<int>(size_); }
  qreal moduleSize() const;

  void paint(QPainter* painter) override;

 signals:
  void textChanged();
  void moduleSizeChanged();

 private:
  QString text_;
  std::uint32_t size_ = 0;
  std::vector<bool> dark_;
};

}  // namespace tavrin_app
