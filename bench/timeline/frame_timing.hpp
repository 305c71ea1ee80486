#pragma once
// What the scrolling measurements share: rows of message records as a list
// model (one role per key, the names the chat timeline gives), a window with
// its list, one measured frame, and the figures printed at the end.
#include <time.h>
#include <QAbstractListModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tavrin_bench {

class RecordRows : public QAbstractListModel {
 public:
  explicit RecordRows(std::vector<QVariantMap> rows) : rows_(std::move(rows)) {
    int role = Qt::UserRole + 1;
    for (const auto& key : rows_.front().keys()) roles_[role++] = key.toLatin1();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || !roles_.contains(role)) return {};
    return rows_[static_cast<std::size_t>(index.row())].value(QString::fromLatin1(roles_[role]));
  }
  QHash<int, QByteArray> roleNames() const override { return roles_; }

 private:
  std::vector<QVariantMap> rows_;
  QHash<int, QByteArray> roles_;
};

struct Timeline {
  QQuickWindow window;
  QQuickItem* list = nullptr;
  std::vector<double> frames;     // wall clock, ms
  std::vector<double> cpuFrames;  // this thread's processor time, ms
};

// Processor time of the calling thread: what a frame costs, without the time
// the shared machine gives to other programs meanwhile.
inline double threadMillis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One frame: `before` (changes a running application makes meanwhile), move
// by `step` pixels (turning at the end) and render.
inline void frame(Timeline& timeline, double step, const std::function<void()>& before = {}) {
  const double contentHeight = timeline.list->property("contentHeight").toDouble();
  double y = timeline.list->property("contentY").toDouble() + step;
  if (y > contentHeight - timeline.window.height()) y = 0;
  QElapsedTimer timer;
  timer.start();
  const double cpuStart = threadMillis();
  if (before) before();
  timeline.list->setProperty("contentY", y);
  const QImage image = timeline.window.grabWindow();
  timeline.cpuFrames.push_back(threadMillis() - cpuStart);
  timeline.frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  if (image.isNull()) std::abort();
  // What the event loop does between two frames of a running application:
  // objects dropped by the list are deleted there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// Warm-up, then alternating blocks of `frames` in all, so that both lists see
// the same machine. `frameOf(timeline)` renders one frame of it.
template <class Measured, class FrameOf>
void measureSideBySide(Measured& first, Measured& second, int frames, FrameOf frameOf) {
  for (int i = 0; i < 50; ++i) {
    frameOf(first);
    frameOf(second);
  }
  for (auto* timeline : {&first, &second}) {
    timeline->frames.clear();
    timeline->cpuFrames.clear();
  }
  constexpr int kBlock = 20;
  for (int done = 0; done < frames; done += kBlock) {
    for (int i = 0; i < kBlock; ++i) frameOf(first);
    for (int i = 0; i < kBlock; ++i) frameOf(second);
  }
}

// The median and 99th percentile of both, and their ratios, by one clock:
// "<clock>: <first> median …; <second> median …" and "<clock> <ratio> median: …".
inline void printRatios(const char* clock, const char* firstName, const std::vector<double>& first,
                        const char* secondName, const std::vector<double>& second,
                        const char* ratioName) {
  const double firstMedian = percentile(first, 0.5);
  const double firstP99 = percentile(first, 0.99);
  const double secondMedian = percentile(second, 0.5);
  const double secondP99 = percentile(second, 0.99);
  std::printf("%s: %s median %.3f ms, p99 %.3f ms; %s median %.3f ms, p99 %.3f ms\n", clock,
              firstName, firstMedian, firstP99, secondName, secondMedian, secondP99);
  std::printf("%s %s median: %.3f\n", clock, ratioName, firstMedian / secondMedian);
  std::printf("%s %s p99: %.3f\n", clock, ratioName, firstP99 / secondP99);
}

}  // namespace tavrin_bench
