#include "video/true_colour_frames.hpp"

#include <QVariant>

#include "video/video_frame_entries.hpp"

namespace tavrin_app {

void TrueColourFrames::setOutput(QObject* output) {
  if (output_ == output) return;
  output_ = output;
  emit outputChanged();
  // Only a sink made here is ours to let go; the output's own is the output's.
  if (input_ && input_->parent() == this) input_->deleteLater();
  QObject* shown = output ? output->property("videoSink").value<QObject*>() : nullptr;
  // Without the module the player draws into the output as it would alone.
  input_ = shown ? video_frames::trueColours(this, shown) : nullptr;
  if (!input_) input_ = shown;
  emit inputChanged();
}

}  // namespace tavrin_app
