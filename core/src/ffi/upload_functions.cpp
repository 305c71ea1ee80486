// Uploads through the facade (sent at once, or staged for a scheduled message)
// and the media rules the application asks before and after one: attachment kinds, size verdicts,
// the two limits, video formats, size texts and the voice waveform.
#include <string>
#include <utility>

#include "api/uploads.hpp"
#include "audio/waveform.hpp"
#include "ffi/message_records.hpp"
#include "ffi/scheduled_records.hpp"
#include "ffi/server_call.hpp"
#include "uploads/size_rules.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

// The switch has no default, which lets a compiler warn when a new verdict is not handled.
// TooLarge leaves through the final return, and so would any unlisted value, so the unknown case
// ends at the strictest verdict.
FfiSizeVerdict to_ffi(uploads::SizeVerdict verdict) {
  switch (verdict) {
    case uploads::SizeVerdict::Ok: return FfiSizeVerdict::ok;
    case uploads::SizeVerdict::ShrinkVideo: return FfiSizeVerdict::shrinkVideo;
    case uploads::SizeVerdict::TooLarge: break;
  }
  return FfiSizeVerdict::tooLarge;
}

// Absent media becomes a default-constructed UploadMedia, so the upload calls have one type to
// deal with. The five values are set by position, and only the waveform and poster are moved.
models::UploadMedia media_of(std::optional<FfiUploadMedia> media) {
  if (!media) return {};
  return models::UploadMedia{std::move(media->waveform), std::move(media->poster), media->duration,
                             media->width, media->height};
}

}  // namespace

Result<FfiMessage, FfiApiError> fficlient::upload_file(FfiClient& self,
                                                       std::int64_t conversation_id,
                                                       std::span<const std::uint8_t> file_data,
                                                       std::string filename, std::string mime_type,
                                                       std::optional<std::string> caption,
                                                       std::optional<FfiUploadMedia> media) {
  // Converted before the exchange and const, so the lambda only reads it.
  const auto upload_media = media_of(std::move(media));
  return server_call(
      self,
      [&](const net::api_client::ApiClient& client) {
        // file_data is a span and is not copied here: the caller's buffer must stay valid and
        // unchanged until this call returns.
        return api::upload_file(client, conversation_id, file_data, filename, mime_type, caption,
                                upload_media);
      },
      [](models::Message message) { return to_ffi(std::move(message)); });
}

// Takes the same inputs as upload_file but yields a staged attachment instead of a message. The
// application passes that record to schedule_create, which turns it back with from_ffi.
Result<FfiStagedAttachment, FfiApiError> fficlient::schedule_upload_file(
    FfiClient& self, std::int64_t conversation_id, std::span<const std::uint8_t> file_data,
    std::string filename, std::string mime_type, std::optional<std::string> caption,
    std::optional<FfiUploadMedia> media) {
  const auto upload_media = media_of(std::move(media));
  return server_call(
      self,
      [&](const net::api_client::ApiClient& client) {
        return api::upload_file_staged(client, conversation_id, file_data, filename, mime_type,
                                       caption, upload_media);
      },
      [](models::StagedAttachment staged) { return to_ffi(std::move(staged)); });
}

Result<FfiStagedAttachment, FfiApiError> fficlient::schedule_upload_finalize(
    FfiClient& self, std::string upload_id) {
  // The upload is identified by upload_id alone; no file bytes pass through this call. The result
  // has the same form as that of schedule_upload_file.
  return server_call(
      self,
      [&](const net::api_client::ApiClient& client) {
        return api::schedule_upload_finalize(client, upload_id);
      },
      [](models::StagedAttachment staged) { return to_ffi(std::move(staged)); });
}

// Raw bytes of the MIME type, exact letter case, the first rule that applies.
FfiAttachmentKind func::attachment_kind(std::string mime_type,
                                        std::optional<std::vector<std::uint8_t>> waveform) {
  // Each prefix tested below is six characters long, so a shorter type cannot match and would end
  // as file anyway.
  if (mime_type.size() < 6) return FfiAttachmentKind::file;
  // "image/png" is an image, and so is the bare "image/"; "Image/png" matches no prefix and
  // becomes a file.
  if (mime_type.starts_with("image/")) return FfiAttachmentKind::image;
  // Audio counts as voice only with a non-empty waveform. "audio/ogg" with two waveform bytes is
  // voice; with none, or with an empty list, it falls through to file. For images and videos the
  // waveform plays no part.
  if (mime_type.starts_with("audio/") && waveform && !waveform->empty()) {
    return FfiAttachmentKind::voice;
  }
  if (mime_type.starts_with("video/")) return FfiAttachmentKind::video;
  return FfiAttachmentKind::file;
}

// This and e2e_size_verdict share the same mapping to the boundary enum; they differ only in which
// size rule they ask, so a verdict from one says nothing about the other.
FfiSizeVerdict func::size_verdict(std::int64_t bytes, std::string mime_type) {
  return to_ffi(uploads::size_verdict(bytes, mime_type));
}

FfiSizeVerdict func::e2e_size_verdict(std::int64_t bytes, std::string mime_type) {
  return to_ffi(uploads::e2e_size_verdict(bytes, mime_type));
}

std::int64_t func::upload_max_bytes() { return uploads::upload_max_bytes(); }

std::int64_t func::e2e_max_bytes() { return uploads::e2e_max_bytes(); }

bool func::server_accepts_video(std::string mime_type) {
  return uploads::server_accepts_video(mime_type);
}

bool func::server_accepts_video_file(std::string mime_type, std::string filename) {
  return uploads::server_accepts_video_file(mime_type, filename);
}

std::string func::size_text(std::int64_t bytes) { return uploads::size_text(bytes); }

std::vector<std::uint8_t> func::audio_reduce_peaks(std::vector<float> samples,
                                                   std::uint32_t target) {
  // The samples arrive by value and stay owned by this call, so the returned bytes are independent
  // of the caller's audio buffer.
  return audio::reduce_peaks(samples, target);
}

}  // namespace tavrin_core::ffi
