/*
 * Hands out the demo's compiled-in byte arrays and an inline GPX text as string views. The arrays
 * pass through one helper that takes the length from the array type, so a zero byte inside binary
 * data does not cut the view short.
 */
#include "server/demo_media.hpp"

#include "server/demo_media_bytes.hpp"

namespace tavrin_test {
namespace {

template <std::size_t N>
std::string_view bytes_of(const unsigned char (&bytes)[N]) {
  return {reinterpret_cast<const char*>(bytes), N};
}

}  // namespace

std::string_view demo_video_bytes() { return bytes_of(kDemoVideoBytes); }
std::string_view demo_video_poster() { return bytes_of(kDemoPosterBytes); }
std::string_view demo_voice_bytes() { return bytes_of(kDemoVoiceBytes); }

std::string_view demo_route_gpx() {
  // The text starts directly after the opening parenthesis because an XML declaration must be the
  // very first thing in a document.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="Wanderfreunde" xmlns="http://www.topografix.com/GPX/1/1">
  <trk>
    <name>Panoramaroute</name>
    <trkseg>
      <trkpt lat="47.4210" lon="10.9850"><ele>1020</ele></trkpt>
      <trkpt lat="47.4262" lon="10.9931"><ele>1164</ele></trkpt>
      <trkpt lat="47.4318" lon="11.0047"><ele>1302</ele></trkpt>
      <trkpt lat="47.4275" lon="11.0159"><ele>1218</ele></trkpt>
      <trkpt lat="47.4203" lon="11.0094"><ele>1075</ele></trkpt>
    </trkseg>
  </trk>
</gpx>
)";
}

}  // namespace tavrin_test
