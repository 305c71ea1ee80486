// A 20 MiB file through upload_file against a bare libcurl uploader doing the
// same exchange by hand: the same announcement, the same multipart chunk
// requests three at a time with the same SHA-256 checksums (of the file and of
// each chunk) and the same finish, against the same stand-in server in the
// same run. The bare uploader also runs with its checksums hashed before the
// clock starts, libcurl's share alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/uploads.hpp"
#include "ratio_reporter.hpp"
#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"
#include "server/upload_store.hpp"

namespace {

using tavrin_core::api::ApiClient;
using Json = nlohmann::json;

constexpr std::size_t kFileSize = 20u << 20;
constexpr std::size_t kChunkSize = 524'288;
constexpr int kInFlight = 3;
constexpr const char* kToken = "tok";

struct World {
  tavrin_test::StandInServer server{tavrin_test::ServerOptions{.threads = 4}};
  std::int64_t conversation = 0;
  std::vector<std::uint8_t> file;

  World() {
    const auto me = server.state().add_user({.username = "bench", .token = kToken});
    const auto peer = server.state().add_user({.username = "peer", .token = "peer"});
    conversation = server.state().with([&](tavrin_test::StateData& data) {
      return data.area<tavrin_test::ConversationData>()
          .add({.type = "direct", .members = {{me.id, "member"}, {peer.id, "member"}}})
          .id;
    });
    // The fixed seed makes each run upload the same bytes; only the low eight bits of each number
    // are kept.
    std::mt19937 random(7);
    file.resize(kFileSize);
    for (auto& byte : file) byte = static_cast<std::uint8_t>(random());
  }

  // Keeps the server's memory flat between iterations.
  void forget_requests() {
    server.requests().clear();
    server.state().with([](tavrin_test::StateData& data) {
      data.area<tavrin_test::UploadData>().finished.clear();
    });
  }
};

// The first call builds the world, server start and random bytes included. Each benchmark calls
// this ahead of its timed loop, so that cost stays out of the measurement.
World& world() {
  static World instance;
  return instance;
}

void BM_UploadFile(benchmark::State& state) {
  World& w = world();
  const ApiClient client = ApiClient::with_token(w.server.base_url(), std::string(kToken));
  for (auto _ : state) {
    auto message = tavrin_core::api::upload_file(client, w.conversation, w.file, "bench.bin",
                                                 "application/octet-stream", std::nullopt, {});
    if (!message) state.SkipWithError("upload failed");
    state.PauseTiming();
    w.forget_requests();
    state.ResumeTiming();
  }
  // Counts the file's bytes only, without multipart text or JSON: ten iterations report
  // 209,715,200 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
// Real time is needed because by default the library goes by the main thread's CPU time, which
// would leave out waiting on the network and work done in other threads.
BENCHMARK(BM_UploadFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the bare uploader ----

std::string hex_sha256(const std::uint8_t* data, std::size_t size) {
  // The buffer fits the longest digest OpenSSL has; SHA-256 fills 32 bytes of it and sets length
  // to 32, giving 64 hex digits.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4U];
    text += kHex[digest[i] & 0x0FU];
  }
  return text;
}

// libcurl may call this several times for one answer, so each piece is appended. Returning fewer
// than the bytes received would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Keeping one handle across posts lets libcurl reuse its connection. A handle must not be used by
// two threads at once, which is why each sender thread gets its own.
struct Easy {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{curl_easy_init(), curl_easy_cleanup};

  // POSTs `body` and returns the envelope's data; null when it did not succeed.
  Json post(const std::string& url, const std::string& content_type, const std::string& body) {
    CURL* curl = handle.get();
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Accept-Language: de");
    headers = curl_slist_append(headers, (std::string("Authorization: Bearer ") + kToken).c_str());
    headers = curl_slist_append(headers, ("Content-Type: " + content_type).c_str());
    // An empty value removes the Expect header libcurl would otherwise add to large HTTP/1.1
    // posts, where it waits for the server's go-ahead before sending the body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer, so body must live until the transfer ends. The explicit size
    // matters because chunk bytes can contain zeros, which would otherwise end the text early.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(curl);
    // The list has to last through the transfer, and is freed ahead of the early returns so that a
    // failed post doesn't leak it.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) return nullptr;
    const Json envelope = Json::parse(answer, nullptr, false);
    if (envelope.is_discarded() || envelope.value("success", false) != true) return nullptr;
    return envelope.value("data", Json(nullptr));
  }
};

std::string action_url(const char* action) {
  return world().server.action_url("messenger-external", action);
}

// The boundary must be the one named in the request's Content-Type header, or the server can't
// split the parts.
std::string chunk_body(const std::string& boundary, const std::string& upload_id, std::size_t index,
                       const std::string& checksum, const std::uint8_t* bytes, std::size_t size) {
  const std::string number = std::to_string(index);
  std::string body;
  body.reserve(size + 600);
  auto field = [&](const char* name, const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  };
  field("upload_id", upload_id);
  field("chunk_index", number);
  field("chunk_checksum", checksum);
  body += "--" + boundary +
          "\r\nContent-Disposition: form-data; name=\"chunk\"; filename=\"chunk_" + number +
          "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  body.append(reinterpret_cast<const char*>(bytes), size);
  body += "\r\n--" + boundary + "--\r\n";
  return body;
}

// Where the checksums come from: hashed in the timed exchange as upload_file
// must, or hashed before the clock starts (libcurl's part alone).
enum class Hashing { Timed, Beforehand };

void bare_upload(benchmark::State& state, Hashing hashing) {
  World& w = world();
  // Rounds up so that a partial last chunk would count: (20,971,520 + 524,287) / 524,288 gives 40.
  const std::size_t chunks = (kFileSize + kChunkSize - 1) / kChunkSize;
  const std::string boundary = "----tavrboundary0123456789abcdef01234567";
  const auto chunk_at = [&](std::size_t i) {
    const std::size_t offset = i * kChunkSize;
    // The last chunk takes whatever is left; here chunk 39 starts at 20,447,232 and is still a
    // full one.
    return std::pair{w.file.data() + offset, std::min(kChunkSize, kFileSize - offset)};
  };
  const auto file_checksum = [&] { return hex_sha256(w.file.data(), w.file.size()); };
  const auto chunk_checksum = [&](std::size_t i) {
    const auto [bytes, size] = chunk_at(i);
    return hex_sha256(bytes, size);
  };
  std::string hashed_file;
  std::vector<std::string> hashed_chunks;
  if (hashing == Hashing::Beforehand) {
    hashed_file = file_checksum();
    for (std::size_t i = 0; i < chunks; ++i) hashed_chunks.push_back(chunk_checksum(i));
  }
  // Made outside the loop so that connections can carry over from one iteration to the next.
  Easy control;
  std::array<Easy, kInFlight> senders;
  for (auto _ : state) {
    // In Timed mode file_checksum runs while this body is built, inside the timed part.
    const Json init =
        control.post(action_url("upload_init"), "application/json",
                     Json{{"conversation_id", w.conversation},
                          {"filename", "bench.bin"},
                          {"total_size", kFileSize},
                          {"total_chunks", chunks},
                          {"checksum", hashing == Hashing::Timed ? file_checksum() : hashed_file},
                          {"mime_type", "application/octet-stream"}}
                         .dump());
    const std::string upload_id = init.is_object() ? init.value("upload_id", "") : "";
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (Easy& sender : senders) {
      // The references captured here stay valid because the threads are joined before this
      // iteration's variables go away.
      threads.emplace_back([&] {
        // Each increment hands out a different index, so a thread that finishes early takes the
        // next chunk. With 40 chunks and three threads the counter ends at 43, as each thread
        // draws one index past the end before it stops.
        for (std::size_t i = next++; i < chunks; i = next++) {
          const auto [bytes, size] = chunk_at(i);
          const std::string checksum =
              hashing == Hashing::Timed ? chunk_checksum(i) : hashed_chunks[i];
          const Json answer =
              sender.post(action_url("upload_chunk"), "multipart/form-data; boundary=" + boundary,
                          chunk_body(boundary, upload_id, i, checksum, bytes, size));
          if (!answer.is_object()) failed = true;
        }
      });
    }
    // The finish may go out only once all chunks have been answered, so the join comes first.
    for (auto& thread : threads) thread.join();
    const Json done = control.post(action_url("upload_finalize"), "application/json",
                                   Json{{"upload_id", upload_id}}.dump());
    if (failed || !done.is_object()) state.SkipWithError("bare upload failed");
    state.PauseTiming();
    w.forget_requests();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_BareCurl(benchmark::State& state) { bare_upload(state, Hashing::Timed); }
BENCHMARK(BM_BareCurl)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareCurlPrehashed(benchmark::State& state) { bare_upload(state, Hashing::Beforehand); }
BENCHMARK(BM_BareCurlPrehashed)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must run before the sender threads exist, as global setup isn't thread-safe in every libcurl
  // build.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // The names have to match the registered benchmark functions; renaming one means changing it
  // here too.
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter(
          {{"ratio upload_file/bare with hashing (20 MiB)", "BM_UploadFile", "BM_BareCurl"},
           {"ratio upload_file/bare libcurl alone (20 MiB)", "BM_UploadFile",
            "BM_BareCurlPrehashed"}}));
}
