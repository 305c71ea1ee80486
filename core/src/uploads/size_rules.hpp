#pragma once
// What may be uploaded as it is, what must be shrunk first and what the server
// refuses, decided before any byte goes out. Pure functions, no failure.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin_core::uploads {

// The largest file the server's upload takes (25 MiB).
inline constexpr std::int64_t kUploadMaxBytes = 26'214'400;
// The largest file sent through the end-to-end encrypted chat (a decimal count).
inline constexpr std::int64_t kE2eMaxBytes = 3'400'000;

constexpr std::int64_t upload_max_bytes() { return kUploadMaxBytes; }
constexpr std::int64_t e2e_max_bytes() { return kE2eMaxBytes; }

enum class SizeVerdict {
  Ok,
  ShrinkVideo,  // too large as it is, but a video can be re-encoded smaller
  TooLarge,
};

// Judged against kUploadMaxBytes; a size at the limit is still ok.
SizeVerdict size_verdict(std::int64_t bytes, std::string_view mime_type);
// Judged against kE2eMaxBytes.
SizeVerdict e2e_size_verdict(std::int64_t bytes, std::string_view mime_type);

// "video/mp4" or "video/webm", byte for byte (no parameters, no case folding).
bool server_accepts_video(std::string_view mime_type);
// The type as above and a file extension (ASCII case-insensitive) of mp4 or
// webm; a name without "." counts whole as its extension.
bool server_accepts_video_file(std::string_view mime_type, std::string_view filename);

// A short size text in decimal units with a decimal comma: "1 byte",
// "999 KB", "1,2 MB", "1,01 GB"; "Zero KB" for 0 and below.
std::string size_text(std::int64_t bytes);

}  // namespace tavrin_core::uploads
