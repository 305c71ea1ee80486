/*
 * Turns the stored devices and profile pictures into JSON and back, so that they can be part of a
 * saved state.
 */
#include "server/account_store.hpp"

#include "server/state_codec.hpp"

namespace tavrin_test {

TAVRIN_STATE_FIELDS(StoredDevice, id, user_id, token, device_name, platform, created_at,
                    last_used_at)
TAVRIN_STATE_AREA(DeviceData, devices, next_id)

// The picture is raw image bytes.
void to_json(nlohmann::json& j, const AvatarData& data) {
  // An array of objects, because the map's keys are numbers and JSON object keys are strings. The
  // bytes go through a text form, as JSON strings must be valid UTF-8.
  nlohmann::json pictures = nlohmann::json::array();
  for (const auto& [user_id, avatar] : data.by_user) {
    pictures.push_back({{"user_id", user_id},
                        {"file_name", avatar.file_name},
                        {"content_type", avatar.content_type},
                        {"bytes", bytes_to_text(avatar.bytes)}});
  }
  j = {{"by_user", std::move(pictures)}, {"uploads", data.uploads}};
}

// Fills `data` without emptying it first. A missing member throws.
void from_json(const nlohmann::json& j, AvatarData& data) {
  for (const auto& picture : j.at("by_user")) {
    data.by_user[picture.at("user_id").get<std::int64_t>()] = {
        .file_name = picture.at("file_name").get<std::string>(),
        .content_type = picture.at("content_type").get<std::string>(),
        .bytes = bytes_from_text(picture.at("bytes").get<std::string>())};
  }
  j.at("uploads").get_to(data.uploads);
}

}  // namespace tavrin_test
