#include "signin/qr_code_item.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <exception>

#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace {

constexpr int kQuietModules = 4;

}  // namespace

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setOpaquePainting(false);
  // Module edges fall between pixels; smoothing them would grey the code.
  setAntialiasing(false);
  connect(this, &QQuickItem::widthChanged, this, &QrCodeItem::moduleSizeChanged);
  connect(this, &QQuickItem::heightChanged, this, &QrCodeItem::moduleSizeChanged);
  connect(this, &QrCodeItem::textChanged, this, &QrCodeItem::moduleSizeChanged);
}

void QrCodeItem::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  size_ = 0;
  dark_.clear();
  try {
    if (auto matrix = binding::loginQr(text.toStdString())) {
      size_ = matrix->size;
      dark_ = std::move(matrix->dark);
    }
  } catch (const std::exception&) {
    // Drawn as no code: the number and the typed code remain usable.
  }
  if (dark_.size() < std::size_t{size_} * size_) size_ = 0;
  emit textChanged();
  update();
}

qreal QrCodeItem::moduleSize() const {
  if (size_ == 0) return 0;
  return std::min(width(), height()) / (size_ + 2 * kQuietModules);
}

void QrCodeItem::paint(QPainter* painter) {
  const qreal module = moduleSize();
  if (module <= 0) return;
  const qreal side = module * (size_ + 2 * kQuietModules);
  // The square keeps its aspect ratio and sits in the middle of the item.
  painter->translate((width() - side) / 2, (height() - side) / 2);
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(QRectF(0, 0, side, side), Qt::white);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (std::uint32_t row = 0; row < size_; ++row) {
    for (std::uint32_t column = 0; column < size_; ++column) {
      if (!dark_[std::size_t{row} * size_ + column]) continue;
      path.addRect((column + kQuietModules) * module, (row + kQuietModules) * module, module,
                   module);
    }
  }
  painter->fillPath(path, Qt::black);
}

}  // namespace tavrin_app
