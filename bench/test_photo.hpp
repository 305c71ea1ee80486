#pragma once
// A 24-megapixel JPEG for the picture benchmarks.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

// 6000 × 4000 with gradients and lines, so the JPEG is of a real photo's size.
inline bool writeTestPhoto(const QString& path) {
  QImage picture(6000, 4000, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 6000, 4000);
  sky.setColorAt(0, QColor(30, 90, 200));
  sky.setColorAt(1, QColor(240, 180, 90));
  painter.fillRect(picture.rect(), sky);
  for (int i = 0; i < 4000; ++i) {
    painter.setPen(QColor::fromHsv(i % 360, 200, 220));
    painter.drawLine((i * 37) % 6000, (i * 91) % 4000, (i * 53) % 6000, (i * 17) % 4000);
  }
  painter.end();
  return picture.save(path, "JPEG", 90);
}
