// The inbox read for one receive pass: it arrives as a stream, and only the
// partner's messages are kept, so an inbox of any size full of other chats'
// messages neither fails the read nor costs memory in proportion. Every
// answer means what it means to the whole-answer reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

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

// The count stops at the pass's share; the rest waits for the next pass.
TEST(E2eInbox, APassKeepsAtMostItsShare) {
  std::string body = R"({"success":true,"data":{"messages":[)";
  for (int id = 1; id <= 5; ++id) body += (id > 1 ? "," : "") + message(id, kPartner, "QQ==");
  body += "]}}";
  const auto server = answering("200 OK", body);
  const auto pass = e2e_messages_from(clientOf(*server), {kPartner, 3, 100});
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->waiting, 5);
  ASSERT_EQ(pass->messages.size(), 3u);
  EXPECT_EQ(pass->messages.back().id, 3);
}

}  // namespace
}  // namespace e2e_inbox_test
