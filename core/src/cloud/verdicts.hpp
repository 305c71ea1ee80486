#pragma once
// How a cloud file may go into a chat, and whether a chat attachment may be
// saved into the cloud. Pure decisions, so every screen gives the same answer;
// the server's own per-file opinion (sendable_copy) plays no part.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/cloud_item.hpp"
#include "models/cloud_status.hpp"
#include "uploads/size_rules.hpp"

namespace tavrin_core::cloud {

// The largest copy sent into an end-to-end encrypted chat, whatever the server
// allows: the relay's payload bound.
inline constexpr std::int64_t kEncryptedCopyMaxBytes = uploads::kE2eMaxBytes;
// The largest copy sent into another chat when the server names no positive limit.
inline constexpr std::int64_t kDefaultCopyMaxBytes = uploads::kUploadMaxBytes;

// Numbered as the application's records number them.
enum class CloudSendMode { Copy = 1, Share = 2, Blocked = 3 };

enum class CloudSendReason {
  BridgeUnavailable = 1,
  NoCloudRight = 2,
  NoMessengerRight = 3,
  TooLarge = 4,
  Extension = 5,
  MimeType = 6,
  Unknown = 7,
};

struct CloudSendVerdict {
  CloudSendMode mode = CloudSendMode::Blocked;
  std::optional<CloudSendReason> reason;  // absent exactly for Copy
  bool leaves_encryption = false;         // a share out of an encrypted chat
  friend bool operator==(const CloudSendVerdict&, const CloudSendVerdict&) = default;
};

enum class CloudSaveVerdict {
  Ok = 1,
  ConfirmLeavesE2e = 2,
  NoPermission = 3,
  TooLarge = 4,
  QuotaExceeded = 5,
  Unavailable = 6,
};

// The file's extension as the attachment lists spell it: the text after the
// last "." in ASCII small letters; empty for a name without one, a leading or
// trailing ".", or a "/" after the dot.
std::string cloud_file_extension(std::string_view name);

// Whether an entry has the text's length and equals it up to ASCII case.
// Entries are used as stored: no trimming, no dots removed, no wildcards.
bool cloud_list_matches(const std::vector<std::string>& entries, std::string_view text);

CloudSendVerdict cloud_send_mode(const models::CloudFile& file, const models::CloudStatus& status,
                                 bool chat_encrypted);

// `bytes`: the attachment's size. `already_confirmed`: the user agreed that
// the file leaves the chat's end-to-end encryption.
CloudSaveVerdict cloud_save_verdict(std::int64_t bytes, bool chat_encrypted,
                                    const models::CloudStatus& status, bool already_confirmed);

}  // namespace tavrin_core::cloud
