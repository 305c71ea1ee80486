/*
 * Builds the JSON object a request carries for one staged attachment, under the same keys its
 * Record reads.
 */
#include "models/scheduled.hpp"

namespace tavrin_core::models {

json::Json to_json(const StagedAttachment& attachment) {
  // std::map-backed objects put the keys out in ascending byte order.
  json::Json object = json::Json::object();
  object["filename"] = attachment.filename;
  object["original_name"] = attachment.original_name;
  // Tests the optional, not the text: a present but empty caption is still written.
  if (attachment.caption) object["caption"] = *attachment.caption;
  if (attachment.thumb_filename) object["thumb_filename"] = *attachment.thumb_filename;
  object["mime_type"] = attachment.mime_type;
  object["size"] = attachment.size;
  // Both branches need the explicit Json, since an integer and nullptr share no common type.
  object["width"] = attachment.width ? json::Json(*attachment.width) : json::Json(nullptr);
  object["height"] = attachment.height ? json::Json(*attachment.height) : json::Json(nullptr);
  if (attachment.waveform_b64) object["waveform_b64"] = *attachment.waveform_b64;
  return object;
}

}  // namespace tavrin_core::models
