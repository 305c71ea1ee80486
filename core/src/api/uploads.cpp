// Chunk workers share nothing but the read-only client, file and upload id,
// the next index and the first failure; no lock is held during a request.
#include "api/uploads.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "api/uploads_testing.hpp"
#include "base64.hpp"
#include "uploads/checksum.hpp"
#include "uploads/chunk_plan.hpp"

namespace tavrin_core::api {

namespace {

using responses::ScheduleUploadFinalizeResponse;
using responses::UploadChunkResponse;
using responses::UploadInitResponse;
using responses::UploadResponse;

// The body shared by both finishing actions and the abort, which name the upload and nothing else.
Json upload_id_body(std::string_view upload_id) { return {{"upload_id", upload_id}}; }

// None and an empty vector are treated alike: the key is left out instead of being sent as an
// empty text.
void add_bytes(Json& body, const char* key, const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (bytes && !bytes->empty()) body[key] = base64::encode(*bytes, base64::Form::StandardPadded);
}

// Zero and below count as not known: a width of 0 adds no key, a width of 640 adds 640.
void add_positive(Json& body, const char* key, std::optional<std::int64_t> value) {
  if (value && *value > 0) body[key] = *value;
}

// The next chunk index and the first failure, shared by the workers of one call.
class ChunkWork {
 public:
  // With a count of 0 or below the first take() already returns none, so no chunk is sent.
  explicit ChunkWork(std::int64_t count) : count_(count) {}

  // The next index to send, or none once all are taken or something failed.
  std::optional<std::int64_t> take() {
    // Checked before an index is claimed. A worker that has passed this check when another one
    // fails still sends its chunk.
    if (stopped_.load()) return std::nullopt;
    // The atomic step gives each index to one worker only. The counter may run past the count:
    // with 5 chunks and 3 workers it hands out 0 to 4, then 5, 6 and 7, which end the workers one
    // by one.
    const std::int64_t index = next_.fetch_add(1);
    if (index >= count_) return std::nullopt;
    return index;
  }

  // Keeps the first error and drops later ones, also those that come after an exception. The flag
  // is set in either case, so take() stops handing out indexes.
  void failed(ApiError error) {
    const std::lock_guard lock(mutex_);
    if (!error_ && !exception_) error_ = std::move(error);
    stopped_.store(true);
  }

  // An exception is kept even when an error was stored before it, because outcome() looks at the
  // exception first.
  void threw(std::exception_ptr exception) {
    const std::lock_guard lock(mutex_);
    if (!exception_) exception_ = std::move(exception);
    stopped_.store(true);
  }

  // Called once every worker has ended.
  ApiResult<Unit> outcome() {
    // Read without the lock, which is sound only because the workers have been joined. The stored
    // error is moved out, so this is to be called once.
    if (exception_) std::rethrow_exception(exception_);
    if (error_) return fail(std::move(*error_));
    return Unit{};
  }

 private:
  const std::int64_t count_;
  std::atomic<std::int64_t> next_{0};
  // Atomic so that take() can read it without the mutex.
  std::atomic<bool> stopped_{false};
  // Guards error_ and exception_ while workers are running.
  std::mutex mutex_;
  std::optional<ApiError> error_;
  std::exception_ptr exception_;
};

// The loop of one worker, run by the helper threads and by the calling thread alike. After a
// failed chunk it needs no break: failed() has set the stop flag, so the next take() returns none.
void run_chunks(ChunkWork& work, const ApiClient& client, std::string_view upload_id,
                FileBytes file, std::int64_t chunk_size, const internal::ChunkStep& step) {
  try {
    while (const auto index = work.take()) {
      auto sent = step(client, upload_id, file, *index, chunk_size);
      if (!sent) work.failed(std::move(sent).error());
    }
  } catch (...) {
    // An exception leaving a thread's function would end the whole program, so it is stored here
    // and rethrown on the calling thread by outcome().
    work.threw(std::current_exception());
  }
}

// Steps shared by both kinds of upload; `finish` is the finishing action.
template <class Finish>
auto run_upload(const ApiClient& client, std::int64_t conversation_id, FileBytes file,
                std::string_view filename, std::string_view mime_type,
                const std::optional<std::string>& caption, const models::UploadMedia& media,
                const internal::ChunkStep& step, Finish finish)
    -> decltype(finish(client, std::string_view{})) {
  // Announce, settle the plan, send the chunks, finish: each step needs the one before it. The two
  // public uploads differ only in `finish`, whose result type is also the type returned here.
  const auto length = static_cast<std::int64_t>(file.size());
  // The chunk count sent here is the client's proposal; the cut that is really used is settled
  // from the server's answer below. The checksum covers the whole file, while each chunk later
  // carries its own.
  auto announced =
      upload_init(client, conversation_id, filename, length, uploads::announced_chunk_count(length),
                  uploads::sha256_hex(file), mime_type, caption, media);
  // No abort on this path, as there is no upload id to name yet.
  if (!announced) return fail(std::move(announced).error());
  const UploadInitResponse& answer = announced.value();

  // Ends the upload on the server and returns the error that caused it, not the outcome of the
  // abort.
  const auto abandon = [&](ApiError error) {
    (void)upload_abort(client, answer.upload_id);  // its own failure changes nothing
    return fail(std::move(error));
  };
  // The return type is spelled out because the branches return different types, a bare failure and
  // the finished result, from which none could be deduced.
  const auto send_and_finish = [&]() -> decltype(finish(client, std::string_view{})) {
    // Settled before the first chunk goes out, so an answer that gives no usable plan costs no
    // chunk requests. Its error is wrapped as Decoding, since the fault lies in what the server
    // answered.
    auto plan = uploads::settle_chunk_plan(length, answer.chunk_size, answer.total_chunks);
    if (!plan) return abandon(net::api_client::Decoding{std::move(plan).error()});
    auto sent = internal::upload_chunks_parallel_with_step(
        client, answer.upload_id, file, plan->chunk_size, plan->chunk_count, step);
    if (!sent) return abandon(std::move(sent).error());
    // Reached only when every chunk was accepted. A refused finish also aborts, so the upload is
    // not left open.
    auto finished = finish(client, answer.upload_id);
    if (!finished) return abandon(std::move(finished).error());
    return finished;
  };
  try {
    return send_and_finish();
  } catch (...) {
    // A chunk that threw (no random bytes for its boundary, no memory) must not
    // leave the upload open on the server; every chunk has ended by now.
    (void)upload_abort(client, answer.upload_id);
    // Passes the original exception on; errors returned as values have been handled by abandon()
    // and do not come through here.
    throw;
  }
}

}  // namespace

ApiResult<responses::UploadInitResponse> upload_init(
    const ApiClient& client, std::int64_t conversation_id, std::string_view filename,
    std::int64_t total_size, std::int64_t total_chunks, std::string_view checksum,
    std::string_view mime_type, const std::optional<std::string>& caption,
    const models::UploadMedia& media) {
  // These six fields go out whatever their value; the ones added below are left out when they hold
  // nothing.
  Json body = {
      {"conversation_id", conversation_id}, {"filename", filename}, {"total_size", total_size},
      {"total_chunks", total_chunks},       {"checksum", checksum}, {"mime_type", mime_type}};
  if (caption && !caption->empty()) body["caption"] = *caption;
  add_bytes(body, "waveform", media.waveform);
  add_bytes(body, "poster", media.poster);
  add_positive(body, "duration", media.duration);
  add_positive(body, "width", media.width);
  add_positive(body, "height", media.height);
  return client.post<UploadInitResponse>("upload_init", body);
}

ApiResult<responses::UploadChunkResponse> upload_chunk(const ApiClient& client,
                                                       std::string_view upload_id,
                                                       std::int64_t chunk_index,
                                                       std::string_view chunk_checksum,
                                                       FileBytes chunk) {
  // Used both as a form field and in the file name: index 2 gives "2" and "chunk_2".
  const std::string index = std::to_string(chunk_index);
  const MultipartField fields[] = {{"upload_id", std::string(upload_id)},
                                   {"chunk_index", index},
                                   {"chunk_checksum", std::string(chunk_checksum)}};
  const MultipartFile file{"chunk", "chunk_" + index, "application/octet-stream", chunk};
  auto data = client.call_multipart("upload_chunk", fields, file);
  if (!data) return fail(std::move(data).error());
  // An answer that does not decode is a failure as well, so a chunk counts as sent only if the
  // server's reply could be read.
  return net::api_client::decode<UploadChunkResponse>(data.value());
}

ApiResult<models::Message> upload_finalize(const ApiClient& client, std::string_view upload_id) {
  auto answer = client.post<UploadResponse>("upload_finalize", upload_id_body(upload_id));
  if (!answer) return fail(std::move(answer).error());
  // Unwraps the answer: callers get the message itself, moved out of a wrapper that is about to go
  // away.
  return std::move(answer).value().message;
}

ApiResult<models::StagedAttachment> schedule_upload_finalize(const ApiClient& client,
                                                             std::string_view upload_id) {
  auto answer = client.post<ScheduleUploadFinalizeResponse>("schedule_upload_finalize",
                                                            upload_id_body(upload_id));
  if (!answer) return fail(std::move(answer).error());
  return std::move(answer).value().attachment;
}

// Reports its own failure, but run_upload ignores that, since the error worth returning there is
// the earlier one.
ApiResult<Unit> upload_abort(const ApiClient& client, std::string_view upload_id) {
  return client.post_unit("upload_abort", upload_id_body(upload_id));
}

ApiResult<models::Message> upload_file(const ApiClient& client, std::int64_t conversation_id,
                                       FileBytes file, std::string_view filename,
                                       std::string_view mime_type,
                                       const std::optional<std::string>& caption,
                                       const models::UploadMedia& media) {
  // Finishing with upload_finalize is what makes the file a sent message.
  return run_upload(client, conversation_id, file, filename, mime_type, caption, media,
                    &upload_single_chunk, &upload_finalize);
}

ApiResult<models::StagedAttachment> upload_file_staged(const ApiClient& client,
                                                       std::int64_t conversation_id, FileBytes file,
                                                       std::string_view filename,
                                                       std::string_view mime_type,
                                                       const std::optional<std::string>& caption,
                                                       const models::UploadMedia& media) {
  // Same path as upload_file up to the last step, which stages the file instead of sending it.
  return run_upload(client, conversation_id, file, filename, mime_type, caption, media,
                    &upload_single_chunk, &schedule_upload_finalize);
}

ApiResult<Unit> upload_chunks_parallel(const ApiClient& client, std::string_view upload_id,
                                       FileBytes file, std::int64_t chunk_size,
                                       std::int64_t chunk_count) {
  return internal::upload_chunks_parallel_with_step(client, upload_id, file, chunk_size,
                                                    chunk_count, &upload_single_chunk);
}

ApiResult<Unit> upload_single_chunk(const ApiClient& client, std::string_view upload_id,
                                    FileBytes file, std::int64_t chunk_index,
                                    std::int64_t chunk_size) {
  // The last chunk may be shorter than chunk_size. subspan does no bounds check, so the index must
  // belong to the plan made for this same file and chunk size.
  const auto range = uploads::chunk_range(file.size(), chunk_size, chunk_index);
  const FileBytes chunk = file.subspan(range.offset, range.size);
  // The checksum covers this chunk's bytes alone, and is worked out on the worker's thread just
  // before sending.
  auto answer = upload_chunk(client, upload_id, chunk_index, uploads::sha256_hex(chunk), chunk);
  if (!answer) return fail(std::move(answer).error());
  return Unit{};
}

namespace internal {

ApiResult<Unit> upload_chunks_parallel_with_step(const ApiClient& client,
                                                 std::string_view upload_id, FileBytes file,
                                                 std::int64_t chunk_size, std::int64_t chunk_count,
                                                 const ChunkStep& step) {
  // Declared before the threads on purpose: if something throws below, the threads are destroyed
  // first, and so joined, while the work they refer to still exists.
  ChunkWork work(chunk_count);
  // The calling thread is one of the workers, hence the minus one: 1 chunk needs no helper, 2
  // chunks need one, 10 chunks get two. A count of 0 is raised to 1 and also gives no helper.
  const auto helpers = std::clamp<std::int64_t>(chunk_count, 1, kChunksInFlight) - 1;
  std::vector<std::jthread> threads;
  // With the room set aside, adding a thread does not have to grow the vector, which leaves the
  // start of the thread as the step expected to fail.
  threads.reserve(static_cast<std::size_t>(helpers));
  for (std::int64_t i = 0; i < helpers; ++i) {
    try {
      // Capturing by reference is fine because every thread is joined before this function
      // returns.
      threads.emplace_back([&] { run_chunks(work, client, upload_id, file, chunk_size, step); });
    } catch (const std::system_error&) {
      break;  // fewer threads only slow the upload down; the calling thread still works
    }
  }
  // Works through the chunks even when no helper could be started, so the upload still gets done.
  run_chunks(work, client, upload_id, file, chunk_size, step);
  // Must come before outcome(), which reads the stored failure without a lock.
  threads.clear();  // joins
  return work.outcome();
}

ApiResult<models::Message> upload_file_with_step(const ApiClient& client,
                                                 std::int64_t conversation_id, FileBytes file,
                                                 std::string_view filename, const ChunkStep& step) {
  // Takes the same path as upload_file with the step supplied by the caller, a fixed MIME type, no
  // caption and no media details.
  return run_upload(client, conversation_id, file, filename, "application/octet-stream",
                    std::nullopt, {}, step, &upload_finalize);
}

ApiResult<models::StagedAttachment> upload_file_staged_with_step(const ApiClient& client,
                                                                 std::int64_t conversation_id,
                                                                 FileBytes file,
                                                                 std::string_view filename,
                                                                 const ChunkStep& step) {
  // The staged counterpart: the same fixed values, finished by schedule_upload_finalize.
  return run_upload(client, conversation_id, file, filename, "application/octet-stream",
                    std::nullopt, {}, step, &schedule_upload_finalize);
}

}  // namespace internal

}  // namespace tavrin_core::api
