/*
 * Answers two questions from a cloud status: how a cloud file may go into a chat, and whether an
 * attachment may be saved to the cloud. For sending, a copy comes first; copy_obstacle names the
 * first reason against it, and only then is a share considered, with that reason kept in the
 * verdict. Saving runs through a fixed order of checks and returns the first that fails. Nothing
 * is stored, so an answer is only as current as the status passed in.
 */
#include "cloud/verdicts.hpp"

#include <limits>

namespace tavrin_core::cloud {
namespace {

// Bytes outside A to Z stay as they are, whatever the locale, so the bytes of UTF-8 letters are
// compared exactly.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Sizes from the server may be anything; the sum must not wrap into "fits".
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both numbers have the same sign, so the sign of `b` tells which end
  // was passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// The encrypted limit wins over the server's, even if that is smaller. A server limit of zero or
// less counts as none.
std::int64_t copy_limit(const models::CloudStatus& status, bool chat_encrypted) {
  if (chat_encrypted) return kEncryptedCopyMaxBytes;
  if (status.limits && status.limits->attach_max_bytes && *status.limits->attach_max_bytes > 0)
    return *status.limits->attach_max_bytes;
  return kDefaultCopyMaxBytes;
}

// Why the file cannot go as a copy, if it cannot.
std::optional<CloudSendReason> copy_obstacle(const models::CloudFile& file,
                                             const models::CloudStatus& status,
                                             bool chat_encrypted) {
  // The order decides which reason is reported: a file that is too large and has a forbidden
  // extension gives TooLarge. A size equal to the limit still passes.
  if (!status.permissions.download) return CloudSendReason::NoCloudRight;
  if (file.size > copy_limit(status, chat_encrypted)) return CloudSendReason::TooLarge;
  const auto& limits = status.limits;
  // A missing list cannot be checked, so it rules out the copy. A list that is present but empty
  // matches nothing and gives its own reason instead.
  if (!limits || !limits->attach_allowed_exts || !limits->attach_allowed_mimes ||
      !limits->attach_image_exts)
    return CloudSendReason::Unknown;
  const std::string extension = cloud_file_extension(file.name);
  if (!cloud_list_matches(*limits->attach_allowed_exts, extension))
    return CloudSendReason::Extension;
  if (!cloud_list_matches(*limits->attach_allowed_mimes, file.mime_type))
    return CloudSendReason::MimeType;
  // The extension alone decides whether the image or the file right applies; the MIME type has no
  // part in it.
  const bool image = cloud_list_matches(*limits->attach_image_exts, extension);
  const bool allowed = image ? status.messenger.send_images : status.messenger.send_files;
  if (!allowed) return CloudSendReason::NoMessengerRight;
  return std::nullopt;
}

}  // namespace

std::string cloud_file_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // "archive.tar.gz" goes on to give "gz", while ".profile" and "name." end here.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  const std::string_view after = name.substr(dot + 1);
  if (after.find('/') != std::string_view::npos) return {};
  std::string extension(after);
  for (char& c : extension) c = ascii_lower(c);
  return extension;
}

bool cloud_list_matches(const std::vector<std::string>& entries, std::string_view text) {
  for (const auto& entry : entries)
    if (equals_ignoring_ascii_case(entry, text)) return true;
  return false;
}

CloudSendVerdict cloud_send_mode(const models::CloudFile& file, const models::CloudStatus& status,
                                 bool chat_encrypted) {
  if (!status.available) return {CloudSendMode::Blocked, CloudSendReason::BridgeUnavailable, false};
  const auto obstacle = copy_obstacle(file, status, chat_encrypted);
  if (!obstacle) return {CloudSendMode::Copy, std::nullopt, false};
  const bool share = status.can.share;
  // The reason stays set for a share too, where it tells why no copy was possible. A blocked file
  // never counts as leaving encryption.
  return {share ? CloudSendMode::Share : CloudSendMode::Blocked, obstacle, share && chat_encrypted};
}

CloudSaveVerdict cloud_save_verdict(std::int64_t bytes, bool chat_encrypted,
                                    const models::CloudStatus& status, bool already_confirmed) {
  if (!status.available) return CloudSaveVerdict::Unavailable;
  if (!status.can.save) return CloudSaveVerdict::NoPermission;
  // Asked before the size checks, so a file that is too large for the cloud gives ConfirmLeavesE2e
  // first and TooLarge only on the call after the user agreed.
  if (chat_encrypted && !already_confirmed) return CloudSaveVerdict::ConfirmLeavesE2e;
  if (status.limits && status.limits->cloud_max_file_bytes > 0 &&
      bytes > status.limits->cloud_max_file_bytes)
    return CloudSaveVerdict::TooLarge;
  // A quota of zero or less sets no bound. With 90 of 100 bytes used, 10 more are Ok and 11 give
  // QuotaExceeded.
  if (status.quota && status.quota->quota_bytes > 0 &&
      saturating_add(status.quota->used_bytes, bytes) > status.quota->quota_bytes)
    return CloudSaveVerdict::QuotaExceeded;
  return CloudSaveVerdict::Ok;
}

}  // namespace tavrin_core::cloud
