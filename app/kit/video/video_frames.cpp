// The recorder's side of the video frame module: loaded once, on first use.
#include "media/on_demand_library.hpp"
#include "video/video_frame_entries.hpp"

namespace tavrin_app::video_frames {
namespace {

Show entry() {
  static const Show loaded = []() -> Show {
    void* module = on_demand::openOwnModule(kModule, TAVRIN_VIDEO_FRAMES_IN_BUILD);
    return module != nullptr ? reinterpret_cast<Show>(dlsym(module, kShowSymbol)) : nullptr;
  }();
  return loaded;
}

}  // namespace

bool show(QObject* sink, const QImage& picture) {
  const Show showPicture = entry();
  if (showPicture == nullptr) return false;
  showPicture(sink, picture);
  return true;
}

}  // namespace tavrin_app::video_frames
