// The file-cloud picker with 200 files of which 40 have thumbnails: the cost
// of one rebuild of its rows (the core's send verdict of every row included)
// against a rebuild without verdicts, and the time until the first frame of
// the list shows its rows against the same list of plain text rows.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cloud/cloud_file_rows.hpp"

// Statically linked QML plugins need this reference, or the linker may drop them and the import of
// Tavrin.Views in the list below would fail. The macro belongs outside any namespace.
Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

namespace b = tavrin_app::binding;

struct Picker {
  std::vector<b::FfiCloudFile> files;
  b::FfiCloudStatus status{};
  QHash<qint64, QImage> pictures;
};

const Picker& picker() {
  // Built on the first call; later calls only return the reference, so all benchmarks read the
  // same files.
  static const Picker instance = [] {
    Picker p;
    p.status.available = true;
    p.status.permissions.download = true;
    p.status.can.share = true;
    p.status.sendImages = true;
    p.status.sendFiles = true;
    p.status.limits = b::FfiCloudLimits{
        .cloudMaxFileBytes = 100'000'000,
        .attachMaxBytes = 25'000'000,
        .attachAllowedExts = {"pdf", "png", "jpg", "txt"},
        .attachAllowedMimes = {"application/pdf", "image/png", "image/jpeg", "text/plain"},
        .attachImageExts = {"png", "jpg"}};
    // The first two kinds are on the attachment lists above, the last two are not, so the verdicts
    // differ from row to row. Each kind gets 50 files.
    const char* kinds[][2] = {{"pdf", "application/pdf"},
                              {"png", "image/png"},
                              {"mp4", "video/mp4"},
                              {"heic", "image/heic"}};
    QImage thumbnail(88, 88, QImage::Format_RGB32);
    thumbnail.fill(QColor(60, 140, 90));
    for (int i = 0; i < 200; ++i) {
      b::FfiCloudFile file{};
      file.id = i + 1;
      const auto& kind = kinds[i % 4];
      file.name = "Datei " + std::to_string(i) + "." + kind[0];
      file.mimeType = kind[1];
      // Sizes run from 1,000 to 79,601,000 bytes. File 62 has 24,801,000 and is under the
      // attachment limit of 25,000,000, file 63 has 25,201,000 and is over it; all stay under the
      // cloud limit.
      file.size = 1'000 + static_cast<std::int64_t>(i) * 400'000;
      file.mine = i % 5 != 0;
      // Every fifth file, 40 in all. As 5 and 4 share no factor, the thumbnails spread evenly over
      // the four kinds: files 0, 5, 10 and 15 are pdf, png, mp4 and heic.
      file.hasThumbnail = i % 5 == 0;
      // QImage shares its pixels between copies, so the 40 entries hold one picture in memory.
      if (file.hasThumbnail) p.pictures.insert(file.id, thumbnail);
      p.files.push_back(std::move(file));
    }
    return p;
  }();
  return instance;
}

void BM_RowsRebuildWithVerdicts(benchmark::State& state) {
  tavrin_app::CloudFileRows rows;
  for (auto _ : state) {
    rows.rebuild(picker().files, picker().status, false, picker().pictures);
    benchmark::DoNotOptimize(rows.rows().data());
  }
}
BENCHMARK(BM_RowsRebuildWithVerdicts)->Unit(benchmark::kMicrosecond);

void BM_RowsRebuildWithoutVerdicts(benchmark::State& state) {
  tavrin_app::CloudFileRows rows;
  for (auto _ : state) {
    // The missing status is the only difference from the benchmark above, so the gap between the
    // two times is the price of the verdicts.
    rows.rebuild(picker().files, std::nullopt, false, picker().pictures);
    benchmark::DoNotOptimize(rows.rows().data());
  }
}
BENCHMARK(BM_RowsRebuildWithoutVerdicts)->Unit(benchmark::kMicrosecond);

// The picker's list as the sheet shows it, or plain text rows.
const char* kPickerList = R"(
import QtQuick
import Tavrin.Views
ListView {
    width: 560; height: 460
    model: rows
    delegate: CloudFileRow { width: 560 }
})";
const char* kPlainList = R"(
import QtQuick
ListView {
    width: 560; height: 460
    model: rows
    delegate: Text { required property var model; width: 560; height: 50; text: model.name }
})";

// From loading the list to its first frame on screen.
void firstFrame(benchmark::State& state, const char* qml) {
  // Declared before the engine, which gets only a pointer to it, so the rows are still there while
  // the engine is torn down.
  tavrin_app::CloudFileRows rows;
  rows.rebuild(picker().files, picker().status, false, picker().pictures);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.rootContext()->setContextProperty(QStringLiteral("rows"), &rows);
  for (auto _ : state) {
    // A new window each time, so that every iteration waits for a true first frame; creating the
    // window and compiling the QML count towards the time.
    QQuickWindow window;
    window.resize(560, 460);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/picker_list.qml")));
    // Declared after the window and the component, so the list is destroyed before both.
    std::unique_ptr<QObject> root(component.create());
    auto* list = qobject_cast<QQuickItem*>(root.get());
    if (!list) {
      state.SkipWithError(component.errorString().toUtf8().constData());
      return;
    }
    // Puts the list into the window's scene, without which it would not be drawn. This sets the
    // visual parent only; the unique_ptr still owns the item.
    list->setParentItem(window.contentItem());
    QEventLoop loop;
    // Connected before the window is shown, so the first swap cannot be missed.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Ends the wait after ten seconds if no frame comes. The timer is bound to the loop and goes
    // with it.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
  }
}

void BM_PickerListFirstFrame(benchmark::State& state) { firstFrame(state, kPickerList); }
BENCHMARK(BM_PickerListFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainListFirstFrame(benchmark::State& state) { firstFrame(state, kPlainList); }
BENCHMARK(BM_PlainListFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Both ratios of this program from one run.
class TwoRatios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Only plain runs are kept, since means and medians of repetitions are aggregates. With
    // repetitions the last one under a name stays.
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("rows rebuild with verdicts / without verdicts", "BM_RowsRebuildWithVerdicts",
          "BM_RowsRebuildWithoutVerdicts");
    ratio("picker list first frame / plain list first frame", "BM_PickerListFirstFrame",
          "BM_PlainListFirstFrame");
  }

 private:
  void ratio(const char* label, const std::string& numerator, const std::string& denominator) {
    double top = 0, bottom = 0;
    for (const auto& [name, time] : times_) {
      // Compared by prefix because the library adds to some names: a fixed count turns the list
      // benchmarks into names ending in "/iterations:20". No name looked up here is a prefix of
      // another.
      if (name.starts_with(numerator)) top = time;
      if (name.starts_with(denominator)) bottom = time;
    }
    // Zero means the benchmark did not run, for instance when filtered out; then no line is
    // printed and nothing is divided by zero. Times of 30 and 20 print 1.500. Both sides of a
    // ratio must use the same time unit.
    if (top > 0 && bottom > 0) std::printf("%s: %.3f\n", label, top / bottom);
  }
  std::map<std::string, double> times_;
};

int main(int argc, char** argv) {
  // Must come before the application object, which loads the platform plugin when constructed.
  // Offscreen lets the windows render without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TwoRatios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
