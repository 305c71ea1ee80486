// The recorder's side of the video frame module: loaded once, on first use.
#include <dlfcn.h>

#include "video/video_frame_entries.hpp"

namespace tavrin_app::video_frames {
namespace {

void* loadModule() {
  if (void* module = dlopen(kModule, RTLD_NOW | RTLD_LOCAL)) return module;
  // A program of the build tree (and the sanitizers' runtime, on whose behalf
  // dlopen runs there) has no run path to it: it names the path.
  return dlopen(TAVRIN_VIDEO_FRAMES_IN_BUILD, RTLD_NOW | RTLD_LOCAL);
}

Show entry() {
  static const Show loaded = []() -> Show {
    void* module = loadModule();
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
