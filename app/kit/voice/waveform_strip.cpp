#include "voice/waveform_strip.hpp"

#include <QPainter>
#include <algorithm>

namespace tavrin_app {

namespace {
constexpr qreal kGap = 2;
constexpr qreal kMinimumBarHeight = 2;
}  // namespace

bool waveformBarPlayed(int index, int count, double progress) {
  return progress >= static_cast<double>(index) / std::max(count, 1);
}

WaveformStrip::WaveformStrip(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void WaveformStrip::setLevels(const QList<qreal>& levels) {
  // Not QList's ==: Qt 6.4 hands memcmp a null pointer for empty lists.
  if (std::equal(levels.begin(), levels.end(), levels_.begin(), levels_.end())) return;
  levels_ = levels;
  emit levelsChanged();
  update();
}

void WaveformStrip::setForeground(const QColor& colour) {
  if (colour == foreground_) return;
  foreground_ = colour;
  emit coloursChanged();
  update();
}

void WaveformStrip::setBackground(const QColor& colour) {
  if (colour == background_) return;
  background_ = colour;
  emit coloursChanged();
  update();
}

void WaveformStrip::setProgress(double progress) {
  if (progress == progress_) return;
  const int before = playedBars();
  progress_ = progress;
  emit progressChanged();
  // Only a bar that changes colour needs a new picture.
  if (playedBars() != before) update();
}

int WaveformStrip::playedBars() const {
  const int count = barCount();
  int played = 0;
  for (int i = 0; i < count; ++i) played += waveformBarPlayed(i, count, progress_) ? 1 : 0;
  return played;
}

void WaveformStrip::paint(QPainter* painter) {
  const int count = barCount();
  const qreal w = width();
  const qreal h = height();
  const qreal barWidth = std::max((w - (count - 1) * kGap) / count, 1.0);
  const qreal rowWidth = count * barWidth + (count - 1) * kGap;
  qreal x = (w - rowWidth) / 2;
  painter->setPen(Qt::NoPen);
  painter->setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < count; ++i, x += barWidth + kGap) {
    const qreal level = i < levels_.size() ? levels_[i] : 0.0;
    const qreal barHeight = std::max(h * level, kMinimumBarHeight);
    painter->setBrush(waveformBarPlayed(i, count, progress_) ? foreground_ : background_);
    const QRectF bar(x, (h - barHeight) / 2, barWidth, barHeight);
    const qreal radius = std::min(barWidth, barHeight) / 2;
    // A capsule a pixel or two wide looks as its rectangle does, at a
    // fraction of the cost of a rounded path (a chat draws many strips).
    if (radius < 1.5) {
      painter->drawRect(bar);
    } else {
      painter->drawRoundedRect(bar, radius, radius);
    }
  }
}

}  // namespace tavrin_app
