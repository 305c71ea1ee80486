#pragma once
// Stands between the video player and the view that shows its pictures:
// each picture is turned into RGB by the matrix and range it is tagged with
// (untagged: BT.709 above 576 lines, else BT.601) before it is shown. Qt
// 6.4's video output draws YUV pictures with the wrong colours (red as
// orange, cyan as sky blue), tagged or not; RGB it draws as it is.
//
//   TrueColourFrames { id: frames; output: videoOutput }
//   MediaPlayer { videoOutput: frames.input }
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

namespace tavrin_app {

class TrueColourFrames : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // The VideoOutput that shows the pictures.
  Q_PROPERTY(QObject* output READ output WRITE setOutput NOTIFY outputChanged)
  // Where the player puts its pictures (a video sink); none until there is
  // an output.
  Q_PROPERTY(QObject* input READ input NOTIFY inputChanged)

 public:
  using QObject::QObject;

  QObject* output() const { return output_; }
  void setOutput(QObject* output);
  QObject* input() const { return input_; }

 signals:
  void outputChanged();
  void inputChanged();

 private:
  QPointer<QObject> output_;
  QPointer<QObject> input_;
};

}  // namespace tavrin_app
