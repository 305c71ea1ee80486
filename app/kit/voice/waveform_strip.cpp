#include "voice/waveform_strip.hpp"

#include <QPainter>
#include <algorithm>

namespace tavrin_app {

namespace {
constexpr qreal kGap = 2;
constexpr qreal kMinimumBarHeight = 2;
constexpr qreal kMinimumBarWidth = 1;
// Capsules narrower than twice this look as their rectangles do.
constexpr qreal kThinRadius = 1.5;
}  // namespace

bool waveformBarPlayed(int index, int count, double progress) {
  return progress >= static_cast<double>(index) / std::max(count, 1);
}

int waveformPlayedBars(int count, double progress) {
  int played = 0;
  for (int i = 0; i < count; ++i) played += waveformBarPlayed(i, count, progress) ? 1 : 0;
  return played;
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

int WaveformStrip::playedBars() const { return waveformPlayedBars(barCount(), progress_); }

void WaveformStrip::paint(QPainter* painter) {
  paintWaveformBars(*painter, QRectF(0, 0, width(), height()), levels_, progress_, foreground_,
                    background_);
}

void paintWaveformBars(QPainter& painter, const QRectF& area, const QList<qreal>& levels,
                       double progress, const QColor& played, const QColor& unplayed) {
  const int count = std::max<int>(static_cast<int>(levels.size()), 1);
  const qreal w = area.width();
  const qreal h = area.height();
  // The gaps narrow when that is the only way for every bar to show: a
  // bubble's strip is too narrow for 64 bars 2 apart, and bars cut off at
  // the ends would hide where playing starts.
  const qreal gap =
      count > 1 ? std::clamp((w - count * kMinimumBarWidth) / (count - 1), 0.0, kGap) : kGap;
  const qreal barWidth = std::max((w - (count - 1) * gap) / count, kMinimumBarWidth);
  const qreal rowWidth = count * barWidth + (count - 1) * gap;
  qreal x = area.x() + (w - rowWidth) / 2;
  painter.save();
  // More bars than fit (64 in a narrow bubble) are cut at the ends.
  painter.setClipRect(area, Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  // Bars a pixel or two wide are drawn as whole-pixel rectangles: crisp, and
  // the raster engine's fast path (a chat repaints a strip per reused row).
  const bool thin = barWidth < 2 * kThinRadius;
  painter.setRenderHint(QPainter::Antialiasing, !thin);
  for (int i = 0; i < count; ++i, x += barWidth + gap) {
    const qreal level = i < levels.size() ? levels[i] : 0.0;
    const qreal barHeight = std::max(h * level, kMinimumBarHeight);
    const QColor& colour = waveformBarPlayed(i, count, progress) ? played : unplayed;
    const QRectF bar(x, area.y() + (h - barHeight) / 2, barWidth, barHeight);
    if (thin) {
      painter.fillRect(bar.toRect(), colour);
      continue;
    }
    painter.setBrush(colour);
    const qreal radius = std::min(barWidth, barHeight) / 2;
    painter.drawRoundedRect(bar, radius, radius);
  }
  painter.restore();
}

}  // namespace tavrin_app
