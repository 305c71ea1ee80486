#pragma once
// The demo's media: a short portrait video clip with its poster and a voice
// message, real files the application plays, and the group's route file;
// views of bytes the program carries, so reading a size copies nothing.
#include <string_view>

namespace tavrin_test {

struct DemoVideo {
  int width = 360;
  int height = 640;
  int seconds = 18;
};
inline constexpr DemoVideo kDemoVideo{};
inline constexpr int kDemoVoiceSeconds = 12;

std::string_view demo_video_bytes();
// The clip's first frame, as JPEG.
std::string_view demo_video_poster();
std::string_view demo_voice_bytes();
std::string_view demo_route_gpx();

}  // namespace tavrin_test
