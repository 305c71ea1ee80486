// The recorder's side of the video frame module: loaded once, on first use.
#include "media/on_demand_library.hpp"
#include "video/video_frame_entries.hpp"

namespace tavrin_app::video_frames {
namespace {

void* module() {
  // The static is set once, also when threads race for it, and a failed load is remembered too: it
  // is not tried again.
  static void* const loaded = on_demand::openOwnModule(kModule, TAVRIN_VIDEO_FRAMES_IN_BUILD);
  return loaded;
}

template <class Entry>
Entry entry(const char* symbol) {
  // A missing module and a missing symbol look the same to the callers: a null entry.
  void* loaded = module();
  return loaded != nullptr ? reinterpret_cast<Entry>(dlsym(loaded, symbol)) : nullptr;
}

}  // namespace

bool show(QObject* sink, const QImage& picture) {
  static const Show showPicture = entry<Show>(kShowSymbol);
  // True means that the module's entry was called, not that the sink accepted the picture.
  if (showPicture == nullptr) return false;
  showPicture(sink, picture);
  return true;
}

QObject* trueColours(QObject* parent, QObject* target) {
  static const TrueColours make = entry<TrueColours>(kTrueColoursSymbol);
  return make != nullptr ? make(parent, target) : nullptr;
}

}  // namespace tavrin_app::video_frames
