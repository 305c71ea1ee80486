// Chunked uploads against the stand-in server over loopback: what goes out in
// which order, what arrives, and what happens when the server fails or answers
// something no sane server would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "api/uploads.hpp"
#include "api/uploads_testing.hpp"
#include "endpoint_test_support.hpp"
#include "server/upload_store.hpp"
#include "uploads/chunk_plan.hpp"

namespace tavrin_test::endpoints::upload_endpoints_test {
namespace {

using tavrin_core::models::MessageType;
using tavrin_core::models::UploadMedia;
using tavrin_core::net::api_client::Decoding;
using tavrin_core::net::api_client::Server;
using Bytes = std::vector<std::uint8_t>;

// The size doubles as the seed, so two calls with the same size give identical bytes and a failing
// case can be repeated. Each byte is the low eight bits of one generator step; size 0 gives an
// empty file.
Bytes file_of(std::size_t size) {
  std::mt19937 random(static_cast<std::uint32_t>(size));
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// One chunk request as the server received it.
struct SentChunk {
  std::string upload_id;
  // Position of the chunk in the file, counted from 0; -1 cannot be mistaken for one of these.
  std::int64_t index = -1;
  std::string checksum;
  std::string file_name;
  std::string content_type;
  std::string bytes;
};

// Accepts a request only if it holds exactly four parts in the order upload_id, chunk_index,
// chunk_checksum, chunk. A missing boundary, an unparsable body, or an extra, missing or reordered
// part gives nullopt, which chunks_sent reports as a test failure.
std::optional<SentChunk> read_chunk(const HttpRequest& request) {
  const auto boundary = multipart_boundary(request.header("Content-Type").value_or(""));
  const auto parts = boundary ? parse_multipart(request.body, *boundary) : std::nullopt;
  if (!parts || parts->size() != 4) return std::nullopt;
  const auto& p = *parts;
  if (p[0].name != "upload_id" || p[1].name != "chunk_index" || p[2].name != "chunk_checksum" ||
      p[3].name != "chunk")
    return std::nullopt;
  // The index travels as decimal text in its own part, so it is converted here. File name and
  // content type are taken from the fourth part, the one with the data.
  return SentChunk{p[0].bytes,        std::stoll(p[1].bytes),
                   p[2].bytes,        p[3].filename.value_or(""),
                   p[3].content_type, p[3].bytes};
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own server,
// settings and request log. Tests change the settings first, then upload, then read back what the
// server recorded.
class UploadTest : public testing::Test {
 protected:
  void SetUp() override { world_.seed(); }

  ApiClient client() const {
    return ApiClient::with_token(world_.server.base_url(), std::string(support::kAnnaToken));
  }

  // Edits the upload settings inside the server's state. Call it before the upload whose answers
  // it should shape; assigning a whole UploadSettings in the callback replaces whatever was set
  // earlier.
  void configure(const std::function<void(UploadSettings&)>& change) {
    world_.server.state().with([&](StateData& data) { change(data.area<UploadData>().settings); });
  }

  // Hands the server's upload records to the callback and returns its result by value: the plain
  // auto return type drops references, so a test gets a copy to inspect and no reference into the
  // state.
  template <class F>
  auto uploads(F&& read) {
    return world_.server.state().with(
        [&](StateData& data) { return read(data.area<UploadData>()); });
  }

  // File name and content type are fixed here, and the expected bodies in the announcement cases
  // spell out both. Change them together.
  auto upload(const Bytes& file, std::optional<std::string> caption = std::nullopt,
              const UploadMedia& media = {}) {
    return api::upload_file(client(), world_.direct_anna_ben, file, "notes.bin",
                            "application/octet-stream", caption, media);
  }

  std::vector<HttpRequest> sent(const char* action) {
    return world_.server.requests().for_action(kModule, action);
  }

  // Chunk requests in index order; every one must be well formed.
  std::vector<SentChunk> chunks_sent() {
    std::vector<SentChunk> chunks;
    // A malformed request is a non-fatal failure and is left out of the result, so the test goes
    // on and its own count of chunks comes up short as well.
    for (const auto& request : sent("upload_chunk")) {
      auto chunk = read_chunk(request);
      EXPECT_TRUE(chunk.has_value()) << "malformed chunk request";
      if (chunk) chunks.push_back(std::move(*chunk));
    }
    // Several chunks are under way at once, so their arrival order may differ from their index
    // order. Sorting lets the tests address chunk i as element i.
    std::sort(chunks.begin(), chunks.end(),
              [](const SentChunk& a, const SentChunk& b) { return a.index < b.index; });
    return chunks;
  }

  // Reads total_chunks from the body of the latest upload_init. -1 stands for no announcement or
  // one without that key, so it cannot match an expected count.
  std::int64_t announced_count() {
    const auto init = sent("upload_init");
    if (init.empty()) return -1;
    return nlohmann::json::parse(init.back().body).value("total_chunks", std::int64_t{-1});
  }

  // The actions of the requests so far, in arrival order.
  std::vector<std::string> actions_sent() {
    std::vector<std::string> actions;
    for (const auto& request : world_.server.requests().all()) {
      const auto mod = request.param("mod").value_or("");
      // Keeps what follows the slash: "messenger-external/upload_chunk" becomes "upload_chunk".
      // Without a slash, find returns npos, npos + 1 wraps around to 0 and the whole text is kept.
      actions.push_back(mod.substr(mod.find('/') + 1));
    }
    return actions;
  }

  // Six threads are more than the three chunks the client may have running. With too few, the
  // server itself could limit how many chunks overlap, and max_chunks_in_flight would say little
  // about the client.
  support::MessagingWorld world_{ServerOptions{.threads = 6}};
};

// ---- chunk geometry ----

struct GeometryCase {
  const char* name;
  std::size_t file_size;
  UploadSettings server;
  // The count the client states in upload_init, before it has seen the server's chunk size. It can
  // therefore differ from the number of chunks sent: 2'500 bytes are announced as 1 chunk and go
  // out as 3 when the server answers 1'000.
  std::int64_t announced;
  std::vector<std::size_t> chunk_sizes;  // by index
  bool finishes;                         // false: the finish fails and the upload is aborted
};

// Separates a value that is absent from one that is zero or negative. nullopt turns the matching
// answer_ flag off, while answer(0, {}) turns the chunk size flag on and stores 0. The remaining
// settings keep their defaults.
UploadSettings answer(std::optional<std::int64_t> chunk_size, std::optional<std::int64_t> count) {
  UploadSettings settings;
  settings.answer_chunk_size = chunk_size.has_value();
  settings.chunk_size = chunk_size.value_or(0);
  settings.answer_total_chunks = count.has_value();
  settings.total_chunks = count;
  return settings;
}

class UploadGeometry : public UploadTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(UploadGeometry, CutsTheFileAsTheServerSays) {
  const GeometryCase& c = GetParam();
  configure([&](UploadSettings& settings) { settings = c.server; });
  const Bytes file = file_of(c.file_size);
  const auto result = upload(file);
  // Not fatal, since the cases whose finish fails must still go through the chunk checks below.
  EXPECT_EQ(result.has_value(), c.finishes) << outcome(result);
  EXPECT_EQ(announced_count(), c.announced);

  const auto chunks = chunks_sent();
  // Fatal, because the loop uses the same index for both lists and would otherwise run past the
  // shorter one.
  ASSERT_EQ(chunks.size(), c.chunk_sizes.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // The list is sorted, so index i at place i for every element rules out gaps, duplicates and a
    // start other than 0.
    EXPECT_EQ(chunks[i].index, static_cast<std::int64_t>(i));
    EXPECT_EQ(chunks[i].bytes.size(), c.chunk_sizes[i]) << "chunk " << i;
    // The checksum covers the chunk's own bytes, not the whole file, and is recomputed from what
    // arrived. An empty chunk needs the matching checksum of zero bytes too.
    EXPECT_EQ(chunks[i].checksum, sha256_hex(chunks[i].bytes)) << "chunk " << i;
  }
  // The finishing request is expected in the failing case as well: there the server refuses it,
  // and that refusal brings the one abort.
  EXPECT_EQ(sent("upload_finalize").size(), 1U);
  EXPECT_EQ(sent("upload_abort").size(), c.finishes ? 0U : 1U);
}

// The default chunk is 524'288 bytes, so 600'000 bytes leave 600'000 - 524'288 = 75'712 for the
// second. A count answered by the server overrides the computed one in both directions: 1'500
// bytes with count 5 give 1'000, 500 and three empty chunks, while 2'500 bytes with count 1 send
// just the first 1'000, and the finish fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadGeometry,
    testing::Values(
        GeometryCase{"ExactlyOneDefaultChunk", 524'288, answer({}, {}), 1, {524'288}, true},
        GeometryCase{"OneByteOver", 524'289, answer({}, {}), 2, {524'288, 1}, true},
        GeometryCase{"EmptyFileSendsOneEmptyChunk", 0, answer({}, {}), 1, {0}, true},
        GeometryCase{"ServerChunkSize", 2'500, answer(1'000, {}), 1, {1'000, 1'000, 500}, true},
        GeometryCase{"ZeroChunkSizeIsDefault", 600'000, answer(0, {}), 2, {524'288, 75'712}, true},
        GeometryCase{
            "NegativeChunkSizeIsDefault", 600'000, answer(-1, {}), 2, {524'288, 75'712}, true},
        GeometryCase{
            "SurplusChunksGoEmpty", 1'500, answer(1'000, 5), 1, {1'000, 500, 0, 0, 0}, true},
        GeometryCase{"SmallerCountLeavesTheTail", 2'500, answer(1'000, 1), 1, {1'000}, false}),
    CaseName{});

// ---- whole uploads ----

TEST_F(UploadTest, MultiMebibyteFileArrivesIntactWithAtMostThreeChunksInFlight) {
  // Holding each chunk for 15 ms makes the requests overlap. Without the hold, a chunk could be
  // answered before the next one arrives, and the lower bound of two in flight would depend on
  // luck.
  configure([](UploadSettings& settings) { settings.chunk_hold = std::chrono::milliseconds(15); });
  // 6 << 20 is 6'291'456 bytes, exactly 12 default chunks; the extra 123 bytes need a 13th, which
  // is the count checked below.
  const Bytes file = file_of((6 << 20) + 123);
  const auto message = upload(file, std::string("Protokoll"));
  ASSERT_TRUE(message.has_value()) << outcome(message);

  EXPECT_EQ(message->type, MessageType::File);
  ASSERT_TRUE(message->attachments.has_value());
  ASSERT_EQ(message->attachments->size(), 1U);
  EXPECT_EQ(message->attachments->front().original_name, "notes.bin");
  EXPECT_EQ(message->attachments->front().size, static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(message->attachments->front().caption, "Protokoll");

  const auto finished = uploads([](UploadData& data) { return data.finished; });
  ASSERT_EQ(finished.size(), 1U);
  // This is the checksum of the whole file as the server put it together, so a chunk lost,
  // repeated or stored in the wrong place would change it.
  EXPECT_EQ(finished[0].checksum, sha256_hex(std::string(file.begin(), file.end())));
  EXPECT_EQ(finished[0].message_id, message->id);
  // Three at most, and more than one: a sender that slid into one chunk at a
  // time would still keep the upper bound.
  const int in_flight = uploads([](UploadData& data) { return data.max_chunks_in_flight; });
  EXPECT_LE(in_flight, api::kChunksInFlight);
  EXPECT_GE(in_flight, 2);
  EXPECT_EQ(chunks_sent().size(), 13U);

  // The finished upload is a message of the conversation like any other.
  const auto page = api::messages(client(), world_.direct_anna_ben, 50, std::nullopt);
  ASSERT_TRUE(page.has_value()) << outcome(page);
  ASSERT_FALSE(page->messages.empty());
  // The upload is expected at the end of the page, behind whatever messages the conversation
  // already had.
  EXPECT_EQ(page->messages.back().id, message->id);
  EXPECT_EQ(page->messages.back().type, MessageType::File);
}

TEST_F(UploadTest, StagedUploadReturnsTheAttachmentAndSendsNoMessage) {
  const Bytes file = file_of(3'000);
  const auto staged = api::upload_file_staged(client(), world_.direct_anna_ben, file, "plan.pdf",
                                              "application/pdf", std::string("Plan"), {});
  ASSERT_TRUE(staged.has_value()) << outcome(staged);
  EXPECT_EQ(staged->original_name, "plan.pdf");
  EXPECT_EQ(staged->mime_type, "application/pdf");
  EXPECT_EQ(staged->size, 3'000);
  EXPECT_EQ(staged->caption, "Plan");
  EXPECT_FALSE(staged->filename.empty());
  // A staged upload shares the announcement and the chunks with a normal one and differs in the
  // finishing action. Sending upload_finalize here would create the message at once.
  EXPECT_EQ(sent("schedule_upload_finalize").size(), 1U);
  EXPECT_TRUE(sent("upload_finalize").empty());
  // A message_id of 0 marks a finished upload that belongs to no message.
  EXPECT_EQ(uploads([](UploadData& data) { return data.finished.at(0).message_id; }), 0);
}

struct AnnouncementCase {
  const char* name;
  std::optional<std::string> caption;
  UploadMedia media;
  const char* body;  // %s: the checksum of "abc"
};

class UploadAnnouncement : public UploadTest,
                           public testing::WithParamInterface<AnnouncementCase> {};

// Compares the announcement as text, not as parsed JSON, so key order, spacing and the absence of
// empty members all count.
TEST_P(UploadAnnouncement, WritesMembersInKeyOrderLeavingOutEmptyOnes) {
  const AnnouncementCase& c = GetParam();
  const Bytes file{'a', 'b', 'c'};
  ASSERT_TRUE(upload(file, c.caption, c.media).has_value());
  std::string expected = c.body;
  // Plain text replacement, not printf formatting: each marker is two characters long and its
  // first occurrence is replaced. A body without the marker makes replace throw std::out_of_range,
  // so every case needs both %s and %d.
  expected.replace(expected.find("%s"), 2,
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  expected.replace(expected.find("%d"), 2, std::to_string(world_.direct_anna_ben));
  const auto init = sent("upload_init");
  ASSERT_EQ(init.size(), 1U);
  EXPECT_EQ(init[0].body, expected);
  EXPECT_EQ(init[0].header("Authorization"), std::string("Bearer ") + support::kAnnaToken);
}

// The first case passes an empty caption, empty waveform and poster, duration 0, width -1 and
// height 0, and none of them may appear. In the second, waveform and poster are sent as base64:
// the bytes 0, 1, 2, 255 become "AAEC/w==" and the single byte 'P' becomes "UA==". Keys stand in
// alphabetical order.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadAnnouncement,
    testing::Values(
        AnnouncementCase{"EmptyOnesLeftOut", std::string(), UploadMedia{Bytes{}, Bytes{}, 0, -1, 0},
                         R"({"checksum":"%s","conversation_id":%d,"filename":"notes.bin",)"
                         R"("mime_type":"application/octet-stream","total_chunks":1,)"
                         R"("total_size":3})"},
        AnnouncementCase{"AllPresent", std::string("Hör mal"),
                         UploadMedia{Bytes{0, 1, 2, 255}, Bytes{'P'}, 12, 640, 480},
                         R"({"caption":"Hör mal","checksum":"%s","conversation_id":%d,)"
                         R"("duration":12,"filename":"notes.bin","height":480,)"
                         R"("mime_type":"application/octet-stream","poster":"UA==",)"
                         R"("total_chunks":1,"total_size":3,"waveform":"AAEC/w==","width":640})"}),
    CaseName{});

TEST_F(UploadTest, ChunkRequestIsMultipartWithTheTokenAndNumberedFileName) {
  // With two bytes per chunk, "abc" is cut into "ab" and "c", the smallest file that shows both
  // the numbering and a shorter last chunk.
  configure([](UploadSettings& settings) { settings.chunk_size = 2; });
  ASSERT_TRUE(upload(Bytes{'a', 'b', 'c'}).has_value());
  const auto requests = sent("upload_chunk");
  ASSERT_EQ(requests.size(), 2U);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    // The action is named in the query string even though the request is a POST; the body holds
    // just the multipart parts.
    EXPECT_EQ(request.raw_query, "mod=messenger-external/upload_chunk&area=frontend");
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + support::kAnnaToken);
    EXPECT_TRUE(request.header("Content-Type")
                    .value_or("")
                    .starts_with("multipart/form-data; boundary=----tavrboundary"));
  }
  const auto chunks = chunks_sent();
  ASSERT_EQ(chunks.size(), 2U);
  EXPECT_EQ(chunks[0].file_name, "chunk_0");
  EXPECT_EQ(chunks[1].file_name, "chunk_1");
  EXPECT_EQ(chunks[1].content_type, "application/octet-stream");
  EXPECT_EQ(chunks[1].bytes, "c");
  // Both chunks and the finishing request must carry the one id handed out by upload_init, or the
  // server could not join them.
  EXPECT_EQ(chunks[0].upload_id, chunks[1].upload_id);
  EXPECT_EQ(sent("upload_finalize").at(0).body,
            R"({"upload_id":")" + chunks[0].upload_id + R"("})");
}

// ---- failures ----

TEST_F(UploadTest, FailedChunkStopsTheRestAndAbortsOnceAfterTheRunningChunks) {
  // Chunks 0 and 1 are held on the server while chunk 2 fails at once: no
  // chunk after it may start, and the abort waits for the two held ones.
  configure([](UploadSettings& settings) {
    // 20'000 bytes make 20 chunks, so 17 are still waiting when chunk 2 fails. A client that kept
    // going would show up as extra indices below.
    settings.chunk_size = 1'000;
    settings.fail_chunk_index = 2;
    // The hold has to be long enough for the refusal of chunk 2 to reach the client before chunk 0
    // or 1 completes and frees a place for chunk 3.
    settings.chunk_hold = std::chrono::milliseconds(150);
  });
  const auto result = upload(file_of(20'000));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ApiError{Server{translated("Chunk upload failed (code 7).")}});

  std::vector<std::int64_t> indices;
  for (const auto& chunk : chunks_sent()) indices.push_back(chunk.index);
  EXPECT_EQ(indices, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_TRUE(sent("upload_finalize").empty());
  const auto actions = actions_sent();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "upload_abort"), 1);
  EXPECT_EQ(actions.back(), "upload_abort");
  // The abort has cleared the server's record of the upload, so nothing stays pending.
  EXPECT_EQ(uploads([](UploadData& data) { return data.pending.size(); }), 0U);
}

// ---- every way an upload fails ends with one abort ----

enum class Fault { ChunkRefused, ChunkThrows, FinishRefused };

// One way of failing combined with one way of finishing. The list of actions shows where the
// sequence breaks off and that the abort comes last.
struct AbortCase {
  const char* name;
  bool staged;  // finished as an attachment for a scheduled message
  Fault fault;
  std::vector<std::string> actions;  // in arrival order
};

class UploadAbort : public UploadTest, public testing::WithParamInterface<AbortCase> {};

TEST_P(UploadAbort, LeavesNoUploadOpenOnTheServer) {
  const AbortCase& c = GetParam();
  // Three chunks; the last one fails, so the first two always go out.
  configure([&](UploadSettings& settings) {
    // Ten bytes in chunks of 4 give 4, 4 and 2, so index 2 is the last chunk. It fits beside the
    // first two within the limit of three in flight.
    settings.chunk_size = 4;
    if (c.fault == Fault::ChunkRefused) settings.fail_chunk_index = 2;
    settings.fail_finish = c.fault == Fault::FinishRefused;
  });
  // Stands in for the client's own chunk step, so that a failure can arise inside the client,
  // which no server answer could cause. Apart from the thrown case it passes everything on to
  // upload_single_chunk.
  const api::internal::ChunkStep step = [&](const ApiClient& sender, std::string_view id,
                                            api::FileBytes file, std::int64_t index,
                                            std::int64_t chunk_size) {
    // Thrown before the request is made, so the ChunkThrows cases list two upload_chunk entries
    // where ChunkRefused lists three.
    if (c.fault == Fault::ChunkThrows && index == 2) throw std::bad_alloc();
    return api::upload_single_chunk(sender, id, file, index, chunk_size);
  };
  const Bytes file = file_of(10);
  // The staged and the normal upload return different result types; error_of reduces both to an
  // optional error, so one set of checks serves the two.
  const auto run = [&]() -> std::optional<ApiError> {
    if (c.staged) {
      return error_of(api::internal::upload_file_staged_with_step(client(), world_.direct_anna_ben,
                                                                  file, "a.bin", step));
    }
    return error_of(api::internal::upload_file_with_step(client(), world_.direct_anna_ben, file,
                                                         "a.bin", step));
  };
  if (c.fault == Fault::ChunkThrows) {
    // The exception must reach the caller unchanged, yet the abort has to be sent first: the
    // checks after this branch expect it in the log already.
    EXPECT_THROW(run(), std::bad_alloc);
  } else {
    const auto error = run();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(std::holds_alternative<Server>(*error)) << describe(*error);
  }
  EXPECT_EQ(actions_sent(), c.actions);
  // A new server names its first upload "upload-1". Comparing the whole list proves both the right
  // id and that there was a single abort.
  EXPECT_EQ(uploads([](UploadData& data) { return data.aborted; }),
            std::vector<std::string>{"upload-1"});
  EXPECT_EQ(uploads([](UploadData& data) { return data.pending.size(); }), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadAbort,
    testing::Values(
        AbortCase{"ChunkRefused",
                  false,
                  Fault::ChunkRefused,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_chunk", "upload_abort"}},
        AbortCase{"ChunkThrows",
                  false,
                  Fault::ChunkThrows,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_abort"}},
        AbortCase{"FinishRefused",
                  false,
                  Fault::FinishRefused,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_chunk", "upload_finalize",
                   "upload_abort"}},
        AbortCase{"StagedChunkRefused",
                  true,
                  Fault::ChunkRefused,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_chunk", "upload_abort"}},
        AbortCase{"StagedChunkThrows",
                  true,
                  Fault::ChunkThrows,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_abort"}},
        AbortCase{"StagedFinishRefused",
                  true,
                  Fault::FinishRefused,
                  {"upload_init", "upload_chunk", "upload_chunk", "upload_chunk",
                   "schedule_upload_finalize", "upload_abort"}}),
    CaseName{});

// Ten bytes fit into one default chunk, hence one upload_chunk in the list. The abort that follows
// succeeds, and its result must not replace the error of the finish.
TEST_F(UploadTest, FailedFinishAbortsAndReturnsTheFinishError) {
  configure([](UploadSettings& settings) { settings.fail_finish = true; });
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ApiError{Server{translated("Failed to store uploaded file.")}});
  EXPECT_EQ(actions_sent(), (std::vector<std::string>{"upload_init", "upload_chunk",
                                                      "upload_finalize", "upload_abort"}));
}

// Without a successful announcement there is no upload id, so there is nothing to abort and the
// log ends after one request. The body "{}" carries no error text, and the client falls back to a
// message with the HTTP status.
TEST_F(UploadTest, FailedAnnouncementSendsNothingMore) {
  world_.server.script_action(kModule, "upload_init", {.status = 500, .body = "{}", .times = 1});
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ApiError{Server{"Server-Fehler (500)"}});
  EXPECT_EQ(actions_sent(), std::vector<std::string>{"upload_init"});
}

// Two requests fail here, first the chunk and then the abort. The caller gets the first error,
// which explains the failure, and the abort is not tried again.
TEST_F(UploadTest, FailedAbortKeepsTheChunkError) {
  configure([](UploadSettings& settings) { settings.fail_chunk_index = 0; });
  world_.server.script_action(kModule, "upload_abort", {.status = 500, .body = "{}"});
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ApiError{Server{translated("Chunk upload failed (code 7).")}});
  EXPECT_EQ(sent("upload_abort").size(), 1U);
}

// The answer reports success but has a number where the status text belongs. An unreadable
// acknowledgement counts as a failed chunk, so the upload is aborted like any other.
TEST_F(UploadTest, ChunkAnswerWithNumericStatusFailsAsDecoding) {
  world_.server.script_action(kModule, "upload_chunk",
                              {.body = success_with(R"({"status":5})"), .times = 1});
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ApiError{Decoding{"invalid type: integer `5`, expected a string"}});
  EXPECT_EQ(sent("upload_abort").size(), 1U);
}

TEST_F(UploadTest, ChunkAnswerWithoutObjectFailsTheUpload) {
  // The payload is a bare true instead of an object. Just the kind of error is checked below, not
  // its wording.
  world_.server.script_action(kModule, "upload_chunk", {.body = success_with("true")});
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(std::holds_alternative<Decoding>(result.error())) << outcome(result);
  EXPECT_EQ(sent("upload_abort").size(), 1U);
}

TEST_F(UploadTest, AnswerWithoutUploadIdSendsTheEmptyIdEverywhere) {
  // A successful answer without an id does not stop the client: it carries on with "" as the id,
  // and the chunk, the finish and the abort must all repeat it.
  world_.server.script_action(kModule, "upload_init", {.body = success_with("{}"), .times = 1});
  // The chunk is acknowledged, so the finishing request goes out too.
  world_.server.script_action(kModule, "upload_chunk",
                              {.body = success_with(R"({"status":"received"})"), .times = 1});
  const auto result = upload(file_of(10));
  ASSERT_FALSE(result.has_value());  // the server knows no upload ""
  const auto chunks = chunks_sent();
  ASSERT_EQ(chunks.size(), 1U);
  EXPECT_EQ(chunks[0].upload_id, "");
  const auto finish = sent("upload_finalize");
  ASSERT_EQ(finish.size(), 1U);
  EXPECT_EQ(finish[0].body, R"({"upload_id":""})");
  EXPECT_EQ(sent("upload_abort").at(0).body, R"({"upload_id":""})");
}

// A server answer that would make the client send an absurd number of chunks, together with the
// file size it is applied to.
struct HostileCase {
  const char* name;
  std::size_t file_size;
  UploadSettings server;
};

class UploadBounds : public UploadTest, public testing::WithParamInterface<HostileCase> {};

// The refusal comes after upload_init has succeeded, so the server already holds an open upload.
// That is why one abort with its id is expected although no chunk was sent.
TEST_P(UploadBounds, RefusesTheAnswerBeforeAnyChunk) {
  configure([&](UploadSettings& settings) { settings = GetParam().server; });
  const auto result = upload(file_of(GetParam().file_size));
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<Decoding>(result.error())) << outcome(result);
  EXPECT_NE(std::get<Decoding>(result.error()).message.find("upload refused"), std::string::npos)
      << outcome(result);
  EXPECT_TRUE(sent("upload_chunk").empty());
  EXPECT_TRUE(sent("upload_finalize").empty());
  const auto aborts = sent("upload_abort");
  ASSERT_EQ(aborts.size(), 1U);
  EXPECT_EQ(aborts[0].body, R"({"upload_id":"upload-1"})");
}

// kMaxChunkCount + 1 is the first count above the bound. 1 << 20 bytes in one-byte chunks would
// need 1'048'576 of them, and the last case shows that an answered count of 1 does not make such a
// chunk size acceptable.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadBounds,
    testing::Values(HostileCase{"TrillionChunks", 10, answer(0, 1'000'000'000'000)},
                    HostileCase{"OneOverTheBound", 10,
                                answer(0, tavrin_core::uploads::kMaxChunkCount + 1)},
                    HostileCase{"OneByteChunks", 1 << 20, answer(1, {})},
                    HostileCase{"OneByteChunksCountOne", 1 << 20, answer(1, 1)}),
    CaseName{});

// ---- the single actions pass server errors through unchanged ----

class UploadActionErrors : public EndpointTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(UploadActionErrors, PassThrough) {
  // Static storage lets the lambda below use the chunk without capturing it, and keeps the bytes
  // alive for as long as the call object may be used.
  static const Bytes chunk{'x'};
  // Calls the five actions one by one, outside the upload sequence, so no abort or finish of a
  // surrounding upload mixes with the error under test.
  expect_passed_through(
      {{"upload_init", as_any_call([](const ApiClient& c) {
          return api::upload_init(c, 1, "a", 1, 1, "00", "text/plain", {}, {});
        })},
       {"upload_chunk",
        as_any_call([](const ApiClient& c) { return api::upload_chunk(c, "u", 0, "00", chunk); })},
       {"upload_finalize",
        as_any_call([](const ApiClient& c) { return api::upload_finalize(c, "u"); })},
       {"schedule_upload_finalize",
        as_any_call([](const ApiClient& c) { return api::schedule_upload_finalize(c, "u"); })},
       {"upload_abort", as_any_call([](const ApiClient& c) { return api::upload_abort(c, "u"); })}},
      GetParam());
}

// Every shared error case runs against all five actions, so a case added to common_error_cases is
// covered here without further changes.
INSTANTIATE_TEST_SUITE_P(Cases, UploadActionErrors, testing::ValuesIn(common_error_cases()),
                         CaseName{});

}  // namespace
}  // namespace tavrin_test::endpoints::upload_endpoints_test
