// The chunked-upload actions: announce, chunk, finish (as a file message or a
// staged attachment) and abort. Every chunk's checksum is checked when it
// arrives and the whole file's when it is finished.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "server/action_values.hpp"
#include "server/conversation_store.hpp"
#include "server/default_handlers.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"
#include "server/state_codec.hpp"
#include "server/upload_store.hpp"

namespace tavrin_test {

// Gives 64 lower-case hex digits. Checksums are compared with this text exactly, so a client's
// upper-case digest does not match.
std::string sha256_hex(const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4U];
    text += kHex[digest[i] & 0x0FU];
  }
  return text;
}

namespace upload_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";
// Used to work out the expected chunk count when the configured chunk size is zero or negative.
constexpr std::int64_t kClientChunkSize = 524'288;  // what clients use when told nothing

ActionResult missing_upload_id() { return ActionResult::error(400, "Missing upload_id."); }
ActionResult upload_not_found() { return ActionResult::error(404, "Upload not found."); }

// Rounds up: 524,288 bytes in chunks of that size make 1, one byte more makes 2. An empty file
// still counts as one chunk. `chunk_size` must be positive.
std::int64_t chunks_for(std::int64_t size, std::int64_t chunk_size) {
  if (size <= 0) return 1;
  return (size + chunk_size - 1) / chunk_size;
}

// The upload of this user, or none.
PendingUpload* find_upload(StateData& data, const std::string& id, std::int64_t user_id) {
  auto& pending = data.area<UploadData>().pending;
  const auto it = pending.find(id);
  // Another user's upload looks the same as an unknown id, so the caller answers 404 for both. The
  // returned pointer leads into the map and is good only inside the same `with` call, until the
  // entry is erased.
  if (it == pending.end() || it->second.user_id != user_id) return nullptr;
  return &it->second;
}

// With both answer flags off the client gets just the id and has to choose its own chunk size. A
// configured total is sent as set, even where it differs from the real count.
json answer_json(const UploadSettings& settings, const PendingUpload& upload) {
  json answer = {{"upload_id", upload.id}};
  if (settings.answer_chunk_size) answer["chunk_size"] = settings.chunk_size;
  if (settings.answer_total_chunks)
    answer["total_chunks"] = settings.total_chunks.value_or(upload.expected_chunks);
  return answer;
}

ActionResult upload_init(ActionContext& ctx) {
  const auto conversation_id = body_int(ctx, "conversation_id");
  const auto filename = body_text(ctx, "filename");
  const auto total_size = body_int(ctx, "total_size");
  const auto checksum = body_text(ctx, "checksum");
  if (!conversation_id) return ActionResult::error(400, "Invalid conversation.");
  // A size of 0 is allowed. Only the checksum's length is tested here; its value matters when the
  // file is assembled.
  if (!filename || filename->empty() || !total_size || *total_size < 0 || !checksum ||
      checksum->size() != 64)
    return ActionResult::error(400, "Upload failed.");
  return ctx.state.with([&](StateData& data) -> ActionResult {
    if (!is_participant(data, *conversation_id, ctx.user->id))
      return ActionResult::error(403, "Cannot send message to this conversation.");
    auto& uploads = data.area<UploadData>();
    const UploadSettings& settings = uploads.settings;
    if (settings.max_total_size && *total_size > *settings.max_total_size)
      return ActionResult::error(413, "File too large.");
    // The number is taken inside `with`, so simultaneous announcements get different ids.
    PendingUpload upload{.id = "upload-" + std::to_string(uploads.next_id++),
                         .user_id = ctx.user->id,
                         .conversation_id = *conversation_id,
                         .filename = *filename,
                         .mime_type = body_text(ctx, "mime_type").value_or(""),
                         .checksum = *checksum,
                         .total_size = *total_size,
                         .caption = body_text(ctx, "caption"),
                         .waveform = body_text(ctx, "waveform"),
                         .has_poster = body_text(ctx, "poster").has_value(),
                         .poster = body_text(ctx, "poster"),
                         .duration = body_int(ctx, "duration"),
                         .width = body_int(ctx, "width"),
                         .height = body_int(ctx, "height")};
    const std::int64_t cut = settings.chunk_size > 0 ? settings.chunk_size : kClientChunkSize;
    // A positive configured total overrides the computed count, and upload_chunk and assembled()
    // then hold the client to it. Otherwise 1,000,000 bytes at the default cut expect 2 chunks.
    upload.expected_chunks = settings.total_chunks && *settings.total_chunks > 0
                                 ? *settings.total_chunks
                                 : chunks_for(*total_size, cut);
    // The answer and the id are taken before the upload is moved into the map, since the move may
    // leave its strings empty.
    json answer = answer_json(settings, upload);
    const std::string id = upload.id;
    uploads.pending.emplace(id, std::move(upload));
    return ActionResult::ok(std::move(answer));
  });
}

// Counts a chunk request for as long as its handler runs.
class InFlight {
 public:
  // Raises the current count and the peak in one `with` call, so no overlap is missed between the
  // two. The state is free again while the handler works.
  explicit InFlight(ServerState& state) : state_(state) {
    state_.with([](StateData& data) {
      auto& uploads = data.area<UploadData>();
      ++uploads.chunks_in_flight;
      uploads.max_chunks_in_flight =
          std::max(uploads.max_chunks_in_flight, uploads.chunks_in_flight);
    });
  }
  ~InFlight() {
    state_.with([](StateData& data) { --data.area<UploadData>().chunks_in_flight; });
  }
  // A copy would lower the counter a second time when destroyed.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

 private:
  ServerState& state_;
};

ActionResult upload_chunk(ActionContext& ctx) {
  // Declared first, so refused requests count too and every return path lowers the counter again.
  const InFlight counted(ctx.state);
  const MultipartPart* id = ctx.part("upload_id");
  const MultipartPart* index_part = ctx.part("chunk_index");
  const MultipartPart* checksum = ctx.part("chunk_checksum");
  const MultipartPart* chunk = ctx.part("chunk");
  if (!id) return missing_upload_id();
  // Form parts arrive as text, so the bytes are wrapped in a JSON string for int_value to read. A
  // missing part and an unreadable number end in the same 400.
  const auto index = index_part ? int_value(json(index_part->bytes)) : std::nullopt;
  if (!index || *index < 0) return ActionResult::error(400, "Invalid chunk_index.");
  if (!chunk) return ActionResult::error(400, "No file uploaded.");
  const std::string digest = sha256_hex(chunk->bytes);  // outside the lock: chunks overlap
  // The chunk meant to fail answers at once: the others are still on the way
  // when the client learns of the failure.
  const auto hold = ctx.state.with([&](StateData& data) {
    const UploadSettings& settings = data.area<UploadData>().settings;
    return settings.fail_chunk_index == *index ? std::chrono::milliseconds{0} : settings.chunk_hold;
  });
  // The wait happens between two `with` calls, so other chunks can come in and overlap with this
  // one. A zero hold skips it.
  if (hold.count() > 0) std::this_thread::sleep_for(hold);
  return ctx.state.with([&](StateData& data) -> ActionResult {
    // The upload is looked up only after the wait, because it may have been aborted or finished in
    // the meantime.
    PendingUpload* upload = find_upload(data, id->bytes, ctx.user->id);
    if (!upload) return upload_not_found();
    if (*index >= upload->expected_chunks) return ActionResult::error(400, "Invalid chunk_index.");
    // The planned failure comes before the checksum test, so it hits even a chunk with a bad
    // checksum, and nothing is stored for it.
    if (data.area<UploadData>().settings.fail_chunk_index == *index)
      return ActionResult::error(500, "Chunk upload failed (code 7).");
    if (!checksum || checksum->bytes != digest)
      return ActionResult::error(400, "Chunk checksum mismatch.");
    // Keyed by index, so chunks may arrive in any order and a repeated one replaces the earlier
    // bytes.
    upload->chunks[*index] = chunk->bytes;
    return ActionResult::ok(
        {{"chunk_index", *index}, {"chunk_size", chunk->bytes.size()}, {"status", "received"}});
  });
}

// The file from its chunks, when every chunk is there and size and checksum
// match the announcement.
std::optional<std::string> assembled(const PendingUpload& upload) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(upload.total_size));
  // Joins by index, not by arrival. If two chunks are expected and only index 1 came, the search
  // for 0 fails and there is no file.
  for (std::int64_t i = 0; i < upload.expected_chunks; ++i) {
    const auto it = upload.chunks.find(i);
    if (it == upload.chunks.end()) return std::nullopt;
    bytes += it->second;
  }
  // The sizes of single chunks are never compared with the announced cut, so this total catches a
  // short or overlong one before the file is hashed.
  if (static_cast<std::int64_t>(bytes.size()) != upload.total_size) return std::nullopt;
  if (sha256_hex(bytes) != upload.checksum) return std::nullopt;
  return bytes;
}

// Stored under the upload's id with the sent name's extension, as servers keep
// it ("upload-3.jpg"); an extension that is not 1 to 8 letters or digits
// gives ".bin".
std::string stored_name_of(const PendingUpload& upload) {
  // Only the part after the last dot counts: "a.tar.gz" gives "gz". A name without a dot or ending
  // in one gives an empty extension and so ".bin".
  const auto dot = upload.filename.rfind('.');
  std::string extension = dot == std::string::npos ? "" : upload.filename.substr(dot + 1);
  // The lambda takes unsigned char because isalnum is undefined for negative values, and the 0x80
  // limit keeps out letters that only some locales know.
  const bool plain = !extension.empty() && extension.size() <= 8 &&
                     std::all_of(extension.begin(), extension.end(),
                                 [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; });
  if (!plain) return upload.id + ".bin";
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return upload.id + "." + extension;
}

// The names depend only on the upload, so separate calls for one upload agree; finish() stores the
// files under the same names that its callers put in their answers.
StoredAttachment attachment_of(const PendingUpload& upload) {
  return {
      .filename = stored_name_of(upload),
      .original_name = upload.filename,
      .thumb_filename = upload.has_poster ? std::optional(upload.id + "_poster.jpg") : std::nullopt,
      .mime_type = upload.mime_type,
      .size = upload.total_size,
      .width = upload.width,
      .height = upload.height,
      .duration = upload.duration,
      .waveform = upload.waveform,
      .caption = upload.caption};
}

// Takes the upload out of the pending ones once its bytes check out and hands
// its attachment to `make`, which builds the answer.
template <class Make>
ActionResult finish(ActionContext& ctx, Make&& make) {
  const auto id = body_text(ctx, "upload_id");
  if (!id) return missing_upload_id();
  // Events are gathered while the state is held and sent after it is released. On an error return
  // nothing has been added.
  PendingEvents pending;
  ActionResult result = ctx.state.with([&](StateData& data) -> ActionResult {
    auto& uploads = data.area<UploadData>();
    PendingUpload* upload = find_upload(data, *id, ctx.user->id);
    if (!upload) return upload_not_found();
    // This and the next failure leave the upload pending, so the client can send missing chunks
    // and finish again, or abort.
    if (uploads.settings.fail_finish)
      return ActionResult::error(500, "Failed to store uploaded file.");
    const auto bytes = assembled(*upload);
    if (!bytes) return ActionResult::error(400, "Upload failed.");
    // The file and its poster download like any attachment afterwards.
    const StoredAttachment stored = attachment_of(*upload);
    auto& files = data.area<FileData>().files;
    // Filed under the stored name, not the client's, so two uploads called "photo.jpg" do not
    // overwrite each other.
    files[stored.filename] = stored_file(upload->mime_type, *bytes);
    // The thumbnail name is set only when upload_init found a poster, so the poster can be
    // dereferenced below.
    if (stored.thumb_filename) {
      try {
        files["thumbs/" + *stored.thumb_filename] =
            stored_file("image/jpeg", bytes_from_text(*upload->poster));
      } catch (const std::invalid_argument&) {
        // A poster that is no base64 stays without download, as on a server.
      }
    }
    // Built before `make` runs, so that `make` can add the message id to the record.
    FinishedUpload done{.id = upload->id,
                        .size = upload->total_size,
                        .checksum = sha256_hex(*bytes),
                        .stored_name = stored_name_of(*upload)};
    ActionResult answer = make(data, *upload, done, pending);
    uploads.finished.push_back(std::move(done));
    // Erased last, because `upload` points into this map and `make` still reads it.
    uploads.pending.erase(*id);
    return answer;
  });
  pending.emit(ctx.events);
  return result;
}

// Finishes the upload as a file message. The message is stored first, because its id goes into the
// finished record and both the live event and the answer are built from the stored copy.
ActionResult upload_finalize(ActionContext& ctx) {
  return finish(ctx, [&](StateData& data, const PendingUpload& upload, FinishedUpload& done,
                         PendingEvents& pending) {
    auto& store = data.area<MessageData>();
    const StoredMessage& stored = store.add({.conversation_id = upload.conversation_id,
                                             .user_id = upload.user_id,
                                             .type = "file",
                                             .created_at = server_time_now(),
                                             .attachments = {attachment_of(upload)}});
    // `done` is a reference to the record in finish(), which saves it after this lambda returns.
    done.message_id = stored.id;
    pending.add("messenger-message", live_message_json(stored, data));
    return ActionResult::ok({{"message", message_json(stored, data)}});
  });
}

// Finishes the upload without creating a message: the file becomes downloadable and the client
// gets its description to attach later. No event is queued and the finished record gets no message
// id.
ActionResult schedule_upload_finalize(ActionContext& ctx) {
  return finish(ctx, [&](StateData&, const PendingUpload& upload, FinishedUpload&, PendingEvents&) {
    const StoredAttachment a = attachment_of(upload);
    // Absent values become explicit nulls, so the answer has the same keys for every file.
    auto optional = [](const auto& value) { return value ? json(*value) : json(nullptr); };
    return ActionResult::ok({{"attachment",
                              {{"filename", a.filename},
                               {"original_name", a.original_name},
                               {"caption", optional(a.caption)},
                               {"thumb_filename", optional(a.thumb_filename)},
                               {"mime_type", a.mime_type},
                               {"size", a.size},
                               {"width", optional(a.width)},
                               {"height", optional(a.height)},
                               {"waveform_b64", optional(a.waveform)}}}});
  });
}

ActionResult upload_abort(ActionContext& ctx) {
  const auto id = body_text(ctx, "upload_id");
  if (!id) return missing_upload_id();
  return ctx.state.with([&](StateData& data) -> ActionResult {
    auto& uploads = data.area<UploadData>();
    // Recorded before the lookup, so the list also shows aborts of unknown, foreign or already
    // finished ids.
    uploads.aborted.push_back(*id);
    if (!find_upload(data, *id, ctx.user->id)) return upload_not_found();
    // Drops the received chunks with the entry; a chunk that was still waiting in upload_chunk
    // then gets a 404.
    uploads.pending.erase(*id);
    return ActionResult::ok({{"aborted", true}});
  });
}

}  // namespace
}  // namespace upload_actions

// The true in each entry requires a signed-in user. The handlers dereference ctx.user without
// testing it, so they depend on that flag.
void register_upload_actions(ActionRegistry& actions) {
  using namespace upload_actions;
  actions.add(kModule, "upload_init", {true, upload_init});
  actions.add(kModule, "upload_chunk", {true, upload_chunk});
  actions.add(kModule, "upload_finalize", {true, upload_finalize});
  actions.add(kModule, "schedule_upload_finalize", {true, schedule_upload_finalize});
  actions.add(kModule, "upload_abort", {true, upload_abort});
}

}  // namespace tavrin_test
