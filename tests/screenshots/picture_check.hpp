#pragma once
// A saved screen is only worth looking at when something was drawn on it.
#include <QEventLoop>
#include <QImage>
#include <QTimer>

namespace tavrin_test {

// More than `atLeast` sampled pixels differ from the top-left one.
inline bool hasContent(const QImage& image, qsizetype atLeast = 100) {
  if (image.isNull()) return false;
  const QRgb background = image.pixel(0, 0);
  qsizetype differing = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      if (image.pixel(x, y) != background) ++differing;
    }
  }
  return differing > atLeast;
}

// Lets the event loop run for `milliseconds` (loads, layouts, frames).
inline void waitFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace tavrin_test
