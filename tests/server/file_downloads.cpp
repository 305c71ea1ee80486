// Raw downloads of stored files under "/files/": the bytes with their type,
// 401 without a valid token, 404 for a name nobody stored.
#include <array>
#include <cstdint>
#include <string>

#include "server/default_handlers.hpp"
#include "server/demo_media.hpp"
#include "server/file_store.hpp"
#include "server/png_image.hpp"

namespace tavrin_test {
namespace {

constexpr std::string_view kPrefix = "/files/";

// The rest of the path is the key in the file map, slashes included: "/files/thumbs/a.jpg" looks
// up "thumbs/a.jpg". The path must begin with the prefix, which holds because the handler is
// registered for it; substr throws on a path shorter than that.
RawResponse download(ActionContext& ctx) {
  const std::string name = ctx.request.path.substr(kPrefix.size());
  return ctx.state.with([&](StateData& data) {
    const auto& files = data.area<FileData>().files;
    const auto found = files.find(name);
    if (found == files.end()) return RawResponse{404, "text/plain", "Not found", {}};
    return RawResponse{200, found->second.content_type, *found->second.bytes, {}};
  });
}

}  // namespace

// The bytes are shared and const, so copies of a StoredFile point to one buffer.
StoredFile stored_file(std::string content_type, std::string bytes) {
  return {std::move(content_type), std::make_shared<const std::string>(std::move(bytes))};
}

// A file already stored under the name is replaced.
void store_file(ServerState& state, std::string name, std::string content_type, std::string bytes) {
  state.with([&](StateData& data) {
    data.area<FileData>().files[std::move(name)] =
        stored_file(std::move(content_type), std::move(bytes));
  });
}

// Builds the uncompressed rows that encode_png takes: one filter byte, then three bytes per pixel.
// At 320 by 240 that is 961 bytes a row and 230640 in all.
std::string png_picture(int width, int height) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>((width * 3 + 1) * height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    // The lower third gets the meadow colours. With height 240 these are rows 161 to 239.
    const bool meadow = y > height * 2 / 3;
    for (int x = 0; x < width; ++x) {
      // Grows from 0 at the top but stays below 255, so the sky's red ends at 174 at most and its
      // green at 213; each sum fits in a byte.
      const int shade = 255 * y / std::max(1, height);
      raw += static_cast<char>(meadow ? 60 : 90 + shade / 3);
      raw += static_cast<char>(meadow ? 140 + (x * 40 / std::max(1, width)) : 150 + shade / 4);
      raw += static_cast<char>(meadow ? 70 : 230);
    }
  }
  return encode_png(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    PngColour::rgb, raw);
}

void seed_demo_files(ServerState& state) {
  // Made only when missing: the big picture takes a moment to encode.
  using Make = std::string (*)();
  struct DemoFile {
    const char* name;
    const char* content_type;
    Make make;
  };
  // The lambdas capture nothing and so convert to plain function pointers; a picture is made only
  // when its entry is called. The content type served is the one given here, whatever the name
  // ends in.
  static constexpr DemoFile kDemoFiles[] = {
      {"b7f2c1e0.jpg", "image/png", [] { return png_picture(1200, 900); }},
      {"thumbs/b7f2c1e0_thumb.jpg", "image/png", [] { return png_picture(320, 240); }},
      {"thumbs/9e0f11aa_poster.jpg", "image/jpeg", [] { return std::string(demo_video_poster()); }},
      {"9e0f11aa.mp4", "video/mp4", [] { return std::string(demo_video_bytes()); }},
      {"5d1e9a44.m4a", "audio/mp4", [] { return std::string(demo_voice_bytes()); }},
      {"4411aa02.gpx", "application/gpx+xml", [] { return std::string(demo_route_gpx()); }},
      {"0c9ad2f1.pdf", "application/pdf",
       [] {
         return std::string(
             "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
             "trailer<</Root 1 0 R>>\n%%EOF\n");
       }},
  };
  for (const DemoFile& file : kDemoFiles) {
    // The state is held for the check and again for the store, but not while make() runs between
    // them.
    const bool stored = state.with(
        [&](StateData& data) { return data.area<FileData>().files.contains(file.name); });
    if (!stored) store_file(state, file.name, file.content_type, file.make());
  }
}

// One route covers the whole prefix, so files stored later are served without being registered.
void register_file_downloads(PathRegistry& paths) {
  paths.add_prefix(std::string(kPrefix), {true, download});
}

}  // namespace tavrin_test
