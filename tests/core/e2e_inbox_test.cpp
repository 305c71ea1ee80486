// The inbox read for one receive pass: it arrives as a stream, and only the
// partner's messages are kept, so an inbox of any size full of other chats'
// messages neither fails the read nor costs memory in proportion. Every
// answer means what it means to the whole-answer reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "api/e2e_inbox.hpp"
#include "api/e2e_relay.hpp"
#include "support/hostile_http_server.hpp"
#include "support/process_heap_probe.hpp"

namespace e2e_inbox_test {
namespace {

using tavrin_core::api::ApiClient;
using tavrin_core::api::e2e_messages;
using tavrin_core::api::e2e_messages_from;
using tavrin_core::api::InboxSelection;
using tavrin_test::HostileAnswer;
using tavrin_test::HostileHttpServer;

constexpr std::int64_t kPartner = 7;
constexpr std::size_t kMiB = 1u << 20;

std::string message(std::int64_t id, std::int64_t sender, const std::string& ciphertext) {
  return R"({"id":)" + std::to_string(id) + R"(,"sender_account_id":)" +
         std::to_string(sender * 10) + R"(,"sender_user_id":)" + std::to_string(sender) +
         R"(,"sender_identity_curve25519":"key","message_type":1,"ciphertext":")" + ciphertext +
         R"(","created_at":"2026-01-01 10:00:00"})";
}

std::unique_ptr<HostileHttpServer> answering(std::string status, std::string body) {
  return std::make_unique<HostileHttpServer>([=](const std::string&) {
    return HostileAnswer{.status_line = "HTTP/1.1 " + status,
                         .headers = "Content-Type: application/json\r\n",
                         .chunk = [body](std::size_t index) {
                           return index == 0 ? std::optional(body) : std::nullopt;
                         }};
  });
}

ApiClient clientOf(const HostileHttpServer& server) {
  return ApiClient::with_token(server.base_url(), std::string("t0k"));
}

std::string kindOf(const tavrin_core::api::ApiError& error) {
  static const char* const names[] = {"Unauthorized", "TwoFactor", "Forbidden", "NotFound",
                                      "RateLimited",  "Server",    "Network",   "Decoding"};
  return names[error.index()];
}

struct Answer {
  const char* name;
  std::string status;
  std::string body;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << a.name; }

class SameMeaning : public testing::TestWithParam<Answer> {};

// The streamed read gives the same outcome as the whole answer read at once:
// the same error case, or the partner's share of the same messages.
TEST_P(SameMeaning, AsTheWholeAnswer) {
  const auto server = answering(GetParam().status, GetParam().body);
  const ApiClient client = clientOf(*server);
  const auto whole = e2e_messages(client);
  const auto streamed = e2e_messages_from(client, {kPartner, 200, 1000});
  ASSERT_EQ(bool(whole), bool(streamed))
      << (whole ? kindOf(streamed.error()) + ": " + describe(streamed.error())
                : describe(whole.error()));
  if (!whole) {
    EXPECT_EQ(kindOf(streamed.error()), kindOf(whole.error()));
    if (std::holds_alternative<tavrin_core::net::api_client::Server>(whole.error())) {
      EXPECT_EQ(streamed.error(), whole.error());
    }
    return;
  }
  std::vector<tavrin_core::api::responses::E2eInboxMessage> partners;
  for (const auto& m : whole.value())
    if (m.sender_user_id == kPartner) partners.push_back(m);
  EXPECT_EQ(streamed->messages, partners);
  EXPECT_EQ(streamed->waiting, std::int64_t(whole->size()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SameMeaning,
    testing::Values(
        Answer{"mixed senders", "200 OK",
               R"({"success":true,"data":{"messages":[)" + message(1, 3, "QQ==") + "," +
                   message(2, kPartner, "Qg==") + "," + message(3, kPartner, "Qw==") + "]}}"},
        Answer{"success after data, as text", "200 OK",
               R"({"data":{"messages":[)" + message(4, kPartner, "RA==") +
                   R"(]},"success":"true","error":null})"},
        Answer{"message as an array", "200 OK",
               R"({"success":true,"data":{"messages":[[5,70,"7","key",1,"RQ==","x"]]}})"},
        Answer{"ids as text, extra members", "200 OK",
               R"({"success":true,"data":{"messages":[{"id":"6","sender_user_id":"7",)"
               R"("ciphertext":"Rg==","extra":{"deep":[1,[2]]}}],"more":[1]}})"},
        Answer{"no messages", "200 OK", R"({"success":true,"data":{"messages":[]}})"},
        Answer{"messages null", "200 OK", R"({"success":true,"data":{"messages":null}})"},
        Answer{"data without messages", "200 OK", R"({"success":true,"data":{}})"},
        Answer{"refused with a text", "200 OK", R"({"success":false,"error":"Not allowed"})"},
        Answer{"refused without a text", "200 OK", R"({"success":0})"},
        Answer{"no envelope", "200 OK", R"([1,2])"}, Answer{"a string", "200 OK", R"("ok")"},
        Answer{"no data", "200 OK", R"({"success":true})"},
        Answer{"data null", "200 OK", R"({"success":true,"data":null})"},
        Answer{"data not an object", "200 OK", R"({"success":true,"data":[1]})"},
        Answer{"messages not a list", "200 OK", R"({"success":true,"data":{"messages":{}}})"},
        Answer{"a message not a record", "200 OK", R"({"success":true,"data":{"messages":[3]}})"},
        Answer{"a member of the wrong type", "200 OK",
               R"({"success":true,"data":{"messages":[{"id":1,"ciphertext":{"a":1}}]}})"},
        Answer{"not JSON", "200 OK", "<html>"}, Answer{"empty", "200 OK", ""},
        Answer{"cut short", "200 OK", R"({"success":true,"data":{"messages":[{"id":1)"},
        Answer{"unauthorized", "401 Unauthorized", R"({"error":"Invalid bearer token."})"},
        Answer{"server error", "500 Internal Server Error", "kaputt"}));

// 200 MB of other chats' messages, made while they are sent, and the
// partner's message last: it arrives, and the read holds about one
// ciphertext at a time. The whole-answer reader fails on the same inbox.
TEST(E2eInbox, AnInboxOfAnySizeStillGivesThePartnersMessages) {
  constexpr std::size_t kOthers = 200;
  const std::string others(kMiB, 'A');
  HostileHttpServer server([&](const std::string&) {
    return HostileAnswer{.chunk = [&](std::size_t index) -> std::optional<std::string> {
      if (index == 0) return R"({"success":true,"data":{"messages":[)";
      if (index <= kOthers)
        return message(std::int64_t(index), 3 + std::int64_t(index % 4), others) + ",";
      if (index == kOthers + 1)
        return message(9000, kPartner, "UGFydG5lcg==") + "," +
               message(9001, kPartner, std::string(2 * kMiB, 'Z')) + "]}}";
      return std::nullopt;
    }};
  });
  const ApiClient client = clientOf(server);
  std::size_t peak = 0;
  {
    const tavrin_test::ProcessHeapProbe probe;
    const auto pass = e2e_messages_from(client, {kPartner, 200, kMiB + 4096});
    peak = probe.peakBytes();
    ASSERT_TRUE(pass) << describe(pass.error());
    EXPECT_EQ(pass->waiting, std::int64_t(kOthers + 2));
    ASSERT_EQ(pass->messages.size(), 2u);
    EXPECT_EQ(pass->messages[0].id, 9000);
    EXPECT_EQ(pass->messages[0].ciphertext, "UGFydG5lcg==");
    // Longer than any ciphertext a partner may send: kept by its id alone.
    EXPECT_EQ(pass->messages[1].id, 9001);
    EXPECT_TRUE(pass->messages[1].ciphertext.empty());
    EXPECT_EQ(pass->too_long, std::vector<std::int64_t>{9001});
  }
  if (tavrin_test::ProcessHeapProbe::available()) {
    EXPECT_LT(peak, 16 * kMiB) << peak;
  }
  EXPECT_FALSE(e2e_messages(client));
}

// A body told in parts, each made `times` times in a row (told its turn), so
// that a large answer costs the test server one part at a time.
struct Part {
  std::function<std::string(std::size_t turn)> make;
  std::size_t times = 1;
};

Part once(std::string text) {
  return {[text = std::move(text)](std::size_t) { return text; }};
}

std::unique_ptr<HostileHttpServer> serving(std::vector<Part> parts) {
  return std::make_unique<HostileHttpServer>([parts = std::move(parts)](const std::string&) {
    return HostileAnswer{.chunk = [&parts](std::size_t index) -> std::optional<std::string> {
      for (const Part& part : parts) {
        if (index < part.times) return part.make(index);
        index -= part.times;
      }
      return std::nullopt;
    }};
  });
}

constexpr std::size_t kLimit = kMiB;
constexpr const char* kInboxStart = R"({"success":true,"data":{"messages":[)";

struct HostileInbox {
  const char* name;
  std::vector<Part> parts;
  std::int64_t waiting;
  std::vector<std::int64_t> kept;
  std::vector<std::int64_t> tooLong;
};

std::ostream& operator<<(std::ostream& out, const HostileInbox& h) { return out << h.name; }

std::vector<std::int64_t> ids(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> all;
  for (std::int64_t id = from; id <= to; ++id) all.push_back(id);
  return all;
}

// Messages `from`..`to` of the partner with a ciphertext of `size` times
// `byte`, sent in pieces of 64 KiB: the test server holds next to nothing.
Part partnersMessages(std::int64_t from, std::int64_t to, std::size_t size, char byte) {
  constexpr std::size_t kPiece = 64 * 1024;
  const std::size_t pieces = (size + kPiece - 1) / kPiece;
  return {[=](std::size_t turn) {
            const std::int64_t id = from + std::int64_t(turn / (pieces + 1));
            const std::size_t piece = turn % (pieces + 1);
            if (piece == 0) {
              const std::string whole = message(id, kPartner, "");
              return whole.substr(0, whole.find(R"("ciphertext":")") + 14);
            }
            const std::size_t at = (piece - 1) * kPiece;
            std::string text(std::min(kPiece, size - at), byte);
            if (piece == pieces) text += R"(","created_at":"2026-01-01 10:00:00"})";
            return piece == pieces && id < to ? text + "," : text;
          },
          std::size_t(to - from + 1) * (pieces + 1)};
}

// 12 MB of members nobody reads, some of them nested.
Part manyMembers() {
  return {[](std::size_t turn) {
            std::string block;
            for (int i = 0; i < 4096; ++i)
              block += "\"k" + std::to_string(turn) + "_" + std::to_string(i) + "\":1,";
            return block + "\"n" + std::to_string(turn) + "\":{\"a\":[1,{\"b\":[2]}]},";
          },
          256};
}

// 8 MB of elements past the seven a message has.
Part manyElements() {
  std::string block;
  for (int i = 0; i < 32768; ++i) block += "1,";
  return {[block](std::size_t) { return block; }, 128};
}

class HostileInboxes : public testing::TestWithParam<HostileInbox> {};

// Whatever the inbox holds, a pass holds no more than its share of
// ciphertext, the message under way and a little per message; a message no
// partner sends is given up by its id, and the others still arrive.
TEST_P(HostileInboxes, APassStaysWithinItsBound) {
  const auto server = serving(GetParam().parts);
  std::size_t peak = 0;
  {
    const tavrin_test::ProcessHeapProbe probe;
    const auto pass = e2e_messages_from(clientOf(*server), {kPartner, 200, kLimit});
    peak = probe.peakBytes();
    std::printf("[ peak     ] %s: %zu bytes\n", GetParam().name, peak);
    ASSERT_TRUE(pass) << describe(pass.error());
    EXPECT_EQ(pass->waiting, GetParam().waiting);
    std::vector<std::int64_t> kept;
    for (const auto& m : pass->messages) {
      kept.push_back(m.id);
      EXPECT_LE(m.ciphertext.size(), kLimit) << m.id;
    }
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(pass->too_long, GetParam().tooLong);
  }
  if (tavrin_test::ProcessHeapProbe::available()) {
    // The pass's share, its message under way (read, growing by doubling,
    // and made valid: three times its limit) and a little for the rest.
    EXPECT_LT(peak, tavrin_core::api::kInboxPassBytes + 3 * kLimit + 2 * kMiB) << peak;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInboxes,
    testing::Values(
        HostileInbox{
            "members",
            {once(std::string(kInboxStart) + R"({"id":1,"sender_user_id":7,)"), manyMembers(),
             once(R"("ciphertext":"QQ=="},)" + message(2, kPartner, "Qg==") + "]}}")},
            2,
            {1, 2},
            {}},
        HostileInbox{"elements",
                     {once(std::string(kInboxStart) + R"([1,70,7,"key",1,"QQ==","x",)"),
                      manyElements(), once("1]," + message(2, kPartner, "Qg==") + "]}}")},
                     2,
                     {1, 2},
                     {1}},
        // Each invalid byte is kept as three: only the last but one message
        // still fits its limit once made valid.
        HostileInbox{"invalid bytes",
                     {once(kInboxStart), partnersMessages(1, 40, kLimit, '\xFF'),
                      once("," + message(41, kPartner, std::string(kLimit / 3, '\xFF')) + "," +
                           message(42, kPartner, std::string(kLimit / 3 + 1, '\xFF')) + "]}}")},
                     42,
                     ids(1, 42),
                     [] {
                       auto all = ids(1, 40);
                       all.push_back(42);
                       return all;
                     }()},
        // The reading stops at the first message past the share.
        HostileInbox{"more ciphertext than a pass holds",
                     {once(kInboxStart), partnersMessages(1, 96, kLimit, 'A'), once("]}}")},
                     std::int64_t(tavrin_core::api::kInboxPassBytes / kLimit) + 1,
                     ids(1, std::int64_t(tavrin_core::api::kInboxPassBytes / kLimit)),
                     {}}));

// The pass stops at its share and says that more of the sender's messages
// wait; it reads no further, so the count is "at least one more". An inbox
// within the share is read to its end.
TEST(E2eInbox, APassKeepsAtMostItsShare) {
  for (const int share : {3, 5}) {
    SCOPED_TRACE(share);
    std::string body = R"({"success":true,"data":{"messages":[)";
    for (int id = 1; id <= 5; ++id) body += (id > 1 ? "," : "") + message(id, kPartner, "QQ==");
    body += "," + message(6, 3, "QQ==") + "]}}";
    const auto server = answering("200 OK", body);
    const auto pass = e2e_messages_from(clientOf(*server), {kPartner, std::size_t(share), 100});
    ASSERT_TRUE(pass) << describe(pass.error());
    ASSERT_EQ(pass->messages.size(), std::size_t(share));
    EXPECT_EQ(pass->messages.back().id, share);
    EXPECT_EQ(pass->sender_has_more, share < 5);
    EXPECT_EQ(pass->waiting, share < 5 ? share + 1 : 6);
  }
}

// 20 messages of a large file in the inbox, served slowly (a slow line):
// pass after pass takes its share in order until none is left. A pass stops
// reading once its share is taken, so the bytes it reads stay near the
// share, and an answer that keeps arriving is never cut by the whole-request
// time (here 0.3 s, below the time a pass takes).
TEST(E2eInbox, ASlowInboxOfLargeMessagesArrivesOverSeveralPasses) {
  constexpr std::size_t kMessage = 512 * 1024;
  constexpr std::size_t kShare = 4 * kMessage;
  constexpr std::int64_t kCount = 20;
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::size_t kPieces = kMessage / kPiece;
  std::atomic<std::int64_t> first{1};
  HostileHttpServer server([&](const std::string&) {
    const std::int64_t from = first.load();
    return HostileAnswer{
        .chunk = [from](std::size_t index) -> std::optional<std::string> {
          if (index == 0) return R"({"success":true,"data":{"messages":[)";
          --index;
          const std::int64_t id = from + std::int64_t(index / (kPieces + 1));
          if (id > kCount)
            return index % (kPieces + 1) == 0 ? std::optional<std::string>("]}}") : std::nullopt;
          const std::size_t piece = index % (kPieces + 1);
          if (piece == 0) {
            const std::string whole = message(id, kPartner, "");
            return (id > from ? "," : "") + whole.substr(0, whole.find(R"("ciphertext":")") + 14);
          }
          std::string text(kPiece, char('A' + id % 26));
          if (piece == kPieces) text += R"(","created_at":"2026-01-01 10:00:00"})";
          return text;
        },
        // 64 KiB every 16 ms: about 4 MB a second.
        .pause = std::chrono::milliseconds(16)};
  });
  const ApiClient client = ApiClient::with_token(
      server.base_url(), std::string("t0k"),
      tavrin_core::net::AgentSettings{.whole_request = std::chrono::milliseconds(300)});
  std::vector<std::int64_t> received;
  int passes = 0;
  while (first.load() <= kCount && passes < 2 * kCount) {
    ++passes;
    const std::size_t before = server.body_bytes_sent();
    const auto pass = e2e_messages_from(client, {kPartner, 200, kMessage + 4096, kShare});
    ASSERT_TRUE(pass) << describe(pass.error());
    const std::size_t read = server.body_bytes_sent() - before;
    std::printf("[ pass     ] %d: %zu messages, %zu bytes sent\n", passes, pass->messages.size(),
                read);
    EXPECT_LE(read, kShare + 2 * kMessage + 4 * kPiece);
    for (const auto& m : pass->messages) {
      EXPECT_EQ(m.ciphertext.size(), kMessage);
      EXPECT_EQ(m.ciphertext.front(), char('A' + m.id % 26));
      received.push_back(m.id);
    }
    EXPECT_EQ(pass->sender_has_more, first.load() + std::int64_t(pass->messages.size()) <= kCount);
    first += std::int64_t(pass->messages.size());
  }
  std::vector<std::int64_t> all(kCount);
  for (std::int64_t id = 1; id <= kCount; ++id) all[std::size_t(id - 1)] = id;
  EXPECT_EQ(received, all);
  EXPECT_EQ(passes, 5);
}

}  // namespace
}  // namespace e2e_inbox_test
