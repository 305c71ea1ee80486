// The road of a 50-message page across the C boundary: the core's records
// lowered into a buffer and lifted into the application's records, against
// decoding the same page from the server's JSON with the core's own decoder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/responses/message_responses.hpp"
#include "json/record.hpp"
#include "message_page.hpp"
#include "ratio_reporter.hpp"
#include "xbind/app_converters.hpp"
#include "xbind/core_codec.hpp"

namespace {

namespace core = tavrin_core::ffi;
using tavrin_core::api::responses::MessagesResponse;

const char* kind_word(tavrin_core::models::MessageType type) {
  using tavrin_core::models::MessageType;
  switch (type) {
    case MessageType::Text: return "text";
    case MessageType::File: return "file";
    case MessageType::System: return "system";
    // Any type without a word of its own ends up here, so the function returns a valid string for
    // every value.
    default: return "unknown";
  }
}

// The core's records of the page, filled field for field from the wire records.
core::FfiMessagePage core_page(const MessagesResponse& response) {
  core::FfiMessagePage page;
  for (const auto& wire : response.messages) {
    core::FfiMessage message;
    message.id = wire.id;
    message.conversation_id = wire.conversation_id;
    message.user_id = wire.user_id;
    message.user_name = wire.user_name;
    message.kind = kind_word(wire.type);
    message.body = wire.body;
    message.created_at = wire.created_at;
    message.edited_at = wire.edited_at;
    message.reply_to_id = wire.reply_to_id;
    // The boundary record has a plain bool, so a flag absent from the wire counts as not deleted.
    message.is_deleted = wire.is_deleted.value_or(false);
    for (const auto& reaction : wire.reactions)
      message.reactions.push_back({reaction.emoji, reaction.users});
    // An absent list becomes an empty one and adds nothing. The temporary lives until the loop
    // ends, because the range keeps a reference to it.
    for (const auto& a : wire.attachments.value_or(std::vector<tavrin_core::models::Attachment>{}))
      message.attachments.push_back({a.id, a.filename, a.original_name, a.mime_type, a.size,
                                     a.width, a.height, a.duration, a.waveform, a.file_url,
                                     a.thumb_url, a.caption});
    message.thread_id = wire.thread_id;
    message.thread_count = wire.thread_reply_count.value_or(0);
    // Only whether a pin time exists crosses over, not the time itself.
    message.is_pinned = wire.pinned_at.has_value();
    page.messages.push_back(std::move(message));
  }
  page.has_more = response.has_more.value_or(false);
  return page;
}

MessagesResponse decoded_page() {
  auto decoded = tavrin_core::json::decode_text<MessagesResponse>(tavrin_bench::page_text());
  // A page that fails to decode or has another length stops the program, as the ratio would then
  // compare different work.
  if (!decoded || decoded->messages.size() != 50) std::abort();
  return std::move(*decoded);
}

void BM_BoundaryPage(benchmark::State& state) {
  // Decoding and filling the core's records happen before the loop, so only the crossing itself is
  // timed.
  const core::FfiMessagePage page = core_page(decoded_page());
  // One untimed round trip first: all 50 messages must arrive, and the fifth must still have its
  // one attachment. A codec that lost records would otherwise merely look fast.
  const auto lifted =
      tavrin_app::binding::FfiConverterTypeFfiMessagePage::lift(core::write_whole(page));
  if (lifted.messages.size() != 50 || lifted.messages[4].attachments.size() != 1) std::abort();
  for (auto _ : state) {
    // Each iteration writes a new buffer and lifts new records from it, so the time covers both
    // directions' allocations.
    auto records =
        tavrin_app::binding::FfiConverterTypeFfiMessagePage::lift(core::write_whole(page));
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_BoundaryPage);

void BM_JsonPage(benchmark::State& state) {
  // The text is made once outside the loop, which leaves only parsing and record building in the
  // measured time.
  const std::string text = tavrin_bench::page_text();
  for (auto _ : state) {
    auto page = tavrin_core::json::decode_text<MessagesResponse>(text);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_JsonPage);

}  // namespace

int main(int argc, char** argv) {
  // The first name is the numerator: a ratio below 1 means that crossing the boundary costs less
  // than decoding the JSON. The names must match the registered functions.
  return tavrin_bench::run_with_ratio(
      argc, argv,
      {"ratio boundary/JSON-decode (50-message page)", "BM_BoundaryPage", "BM_JsonPage"});
}
