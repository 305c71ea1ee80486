#pragma once
// A row of rounded bars, one per level, filling the item: gaps of 2 (less
// where all bars would not fit otherwise), bars sharing the rest (never
// narrower than 1), each max(height × level, 2) tall
// and centred; bar i is played (foreground colour) when progress ≥ i / n. An
// empty list still draws one flat bar. One item per strip, however many bars,
// so a chat of many voice messages stays light.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>

namespace tavrin_app {

// Whether bar `index` of `count` shows as played at `progress`.
bool waveformBarPlayed(int index, int count, double progress);
// How many of `count` bars show as played at `progress`.
int waveformPlayedBars(int count, double progress);

// The strip's bars filling `area` of `painter`.
void paintWaveformBars(QPainter& painter, const QRectF& area, const QList<qreal>& levels,
                       double progress, const QColor& played, const QColor& unplayed);

class WaveformStrip : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QList<qreal> levels READ levels WRITE setLevels NOTIFY levelsChanged)
  Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY coloursChanged)
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY coloursChanged)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
  Q_PROPERTY(int playedBars READ playedBars NOTIFY progressChanged)

 public:
  explicit WaveformStrip(QQuickItem* parent = nullptr);

  QList<qreal> levels() const { return levels_; }
  void setLevels(const QList<qreal>& levels);
  QColor foreground() const { return foreground_; }
  void setForeground(const QColor& colour);
  QColor background() const { return background_; }
  void setBackground(const QColor& colour);
  double progress() const { return progress_; }
  void setProgress(double progress);
  int barCount() const { return std::max<int>(static_cast<int>(levels_.size()), 1); }
  int playedBars() const;

  void paint(QPainter* painter) override;

 signals:
  void levelsChanged();
  void coloursChanged();
  void progressChanged();

 private:
  QList<qreal> levels_;
  QColor foreground_{0x0a, 0x84, 0xff};
  QColor background_{0x8e, 0x8e, 0x93, 115};
  double progress_ = 1.0;
};

}  // namespace tavrin_app
