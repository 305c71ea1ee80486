// The message and thread endpoints over loopback against the stand-in server:
// what each method sends, what it returns, and how errors pass through.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/server_msg.hpp"
#include "endpoint_test_support.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"
#include "server/message_store.hpp"
#include "server/stand_in_server.hpp"

namespace message_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::models::Mention;
using tavrin_core::models::Message;
using tavrin_test::Override;

// Data every record of these endpoints can be read from.
constexpr const char* kUniversalAnswer =
    R"({"success":true,"data":{"messages":[],"message":{},"root_message":{},"statuses":[],"preview":null}})";

// The body is empty: the test world and the helpers come from the shared base. The two
// parameterised fixtures below derive from this class as well, so they run in the same
// surroundings.
class MessageEndpointsTest : public tavrin_test::endpoints::EndpointTest {};

// Turns an error into text for the messages that follow a failed comparison.
std::string error_text(const ApiError& error) { return describe(error); }

// ---- keys sent, in their order ----

class MessageEndpointKeys : public MessageEndpointsTest,
                            public testing::WithParamInterface<SentCase> {};

// One answer serves every case because it holds the keys that the various records need, and a
// record skips the keys it doesn't know. The fixture adds only WithParamInterface, since its base
// already is a test class; TestWithParam would bring in a second testing::Test.
TEST_P(MessageEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// Query parameters are expected in the order given, but body keys in alphabetical order, as in
// also_send_to_channel, body, message_id. An absent before_id or reply_to_id is left out rather
// than sent as null, while 0 and negative numbers go out unchanged. A mention sends its type and,
// if present, its user_id, but not its name. In the form-encoded address a space becomes + and ä
// becomes its two UTF-8 bytes, %C3%A4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageEndpointKeys,
    testing::Values(
        SentCase{"MessagesFirstPage", "messages",
                 [](const ApiClient& c) { (void)api::messages(c, 12, 20, std::nullopt); }, "GET",
                 "&conversation_id=12&limit=20", ""},
        SentCase{"MessagesBeforeId", "messages",
                 [](const ApiClient& c) { (void)api::messages(c, 12, 20, 480); }, "GET",
                 "&conversation_id=12&limit=20&before_id=480", ""},
        SentCase{"MessagesNegativeBeforeId", "messages",
                 [](const ApiClient& c) { (void)api::messages(c, 12, 0, -5); }, "GET",
                 "&conversation_id=12&limit=0&before_id=-5", ""},
        SentCase{"PinnedMessagesThroughGet", "pinned_messages",
                 [](const ApiClient& c) {
                   (void)c.get<tavrin_core::api::responses::MessagesResponse>(
                       "pinned_messages", {{"conversation_id", "12"}});
                 },
                 "GET", "&conversation_id=12", ""},
        SentCase{
            "SendPlain", "send",
            [](const ApiClient& c) { (void)api::send_message(c, 12, "Hallo", std::nullopt, {}); },
            "POST", "", R"({"body":"Hallo","conversation_id":12})"},
        SentCase{"SendEmptyBody", "send",
                 [](const ApiClient& c) { (void)api::send_message(c, 12, "", std::nullopt, {}); },
                 "POST", "", R"({"body":"","conversation_id":12})"},
        SentCase{
            "SendReplyWithMentions", "send",
            [](const ApiClient& c) {
              (void)api::send_message(c, 12, "Hi @Ben", 7,
                                      {Mention{.user_id = 2, .name = "Ben", .type = "user"},
                                       Mention{.user_id = std::nullopt, .type = "all"}});
            },
            "POST", "",
            R"({"body":"Hi @Ben","conversation_id":12,"mentions":[{"type":"user","user_id":2},{"type":"all"}],"reply_to_id":7})"},
        SentCase{"ThreadReplyAlwaysSendsFlag", "thread_reply",
                 [](const ApiClient& c) { (void)api::thread_reply(c, 5, "Ja", false); }, "POST", "",
                 R"({"also_send_to_channel":false,"body":"Ja","message_id":5})"},
        SentCase{"ThreadReplyToChannel", "thread_reply",
                 [](const ApiClient& c) { (void)api::thread_reply(c, 5, "Ja", true); }, "POST", "",
                 R"({"also_send_to_channel":true,"body":"Ja","message_id":5})"},
        SentCase{"ThreadRepliesFirstPage", "thread_replies",
                 [](const ApiClient& c) { (void)api::thread_replies(c, 5, 30, std::nullopt); },
                 "GET", "&message_id=5&limit=30", ""},
        SentCase{"ThreadRepliesBeforeId", "thread_replies",
                 [](const ApiClient& c) { (void)api::thread_replies(c, 5, 30, 9); }, "GET",
                 "&message_id=5&limit=30&before_id=9", ""},
        SentCase{"Forward", "forward",
                 [](const ApiClient& c) { (void)api::forward_message(c, 5, 13); }, "POST", "",
                 R"({"conversation_id":13,"message_id":5})"},
        SentCase{"Edit", "edit", [](const ApiClient& c) { (void)api::edit_message(c, 5, "neu"); },
                 "POST", "", R"({"body":"neu","message_id":5})"},
        SentCase{"Delete", "delete", [](const ApiClient& c) { (void)api::delete_message(c, -1); },
                 "POST", "", R"({"message_id":-1})"},
        SentCase{"Pin", "pin_message",
                 [](const ApiClient& c) { (void)api::pin_message(c, 5, "unpin"); }, "POST", "",
                 R"({"action":"unpin","message_id":5})"},
        SentCase{"Reaction", "reaction",
                 [](const ApiClient& c) { (void)api::send_reaction(c, 5, "👍", "add"); }, "POST", "",
                 R"({"action":"add","emoji":"👍","message_id":5})"},
        SentCase{"MarkRead", "mark_read", [](const ApiClient& c) { (void)api::mark_read(c, 12); },
                 "POST", "", R"({"conversation_id":12})"},
        SentCase{"MarkDelivered", "mark_delivered",
                 [](const ApiClient& c) { (void)api::mark_delivered(c, 12); }, "POST", "",
                 R"({"conversation_id":12})"},
        SentCase{"Typing", "typing", [](const ApiClient& c) { (void)api::send_typing(c, 12); },
                 "POST", "", R"({"conversation_id":12})"},
        SentCase{"ReadStatus", "read_status",
                 [](const ApiClient& c) { (void)api::read_status(c, 12); }, "GET",
                 "&conversation_id=12", ""},
        SentCase{
            "LinkPreviewFormEncoded", "link_preview",
            [](const ApiClient& c) { (void)api::link_preview(c, "https://example.org/a b?x=ä"); },
            "GET", "&url=https%3A%2F%2Fexample.org%2Fa+b%3Fx%3D%C3%A4", ""}),
    CaseName{});

// ---- actions whose answer carries nothing ----

using UnitCall = std::function<ApiResult<tavrin_core::Unit>(const ApiClient&)>;

// Pairs a call with the action name under which its answer is scripted. The two must agree, or the
// scripted answer would be set up for a different action than the one called.
struct UnitMethod {
  const char* action;
  UnitCall call;
};

// This list feeds both the test of ignored data and the list of all methods further down, so an
// action added here is covered by both. The ids are arbitrary, because these calls meet scripted
// answers.
const std::vector<UnitMethod>& unit_methods() {
  static const std::vector<UnitMethod> methods{
      {"edit", [](const ApiClient& c) { return api::edit_message(c, 5, "x"); }},
      {"delete", [](const ApiClient& c) { return api::delete_message(c, 5); }},
      {"pin_message", [](const ApiClient& c) { return api::pin_message(c, 5, "pin"); }},
      {"reaction", [](const ApiClient& c) { return api::send_reaction(c, 5, "👍", "remove"); }},
      {"mark_read", [](const ApiClient& c) { return api::mark_read(c, 12); }},
      {"mark_delivered", [](const ApiClient& c) { return api::mark_delivered(c, 12); }},
      {"typing", [](const ApiClient& c) { return api::send_typing(c, 12); }},
  };
  // The vector is static, built on the first call, so the returned reference stays valid for the
  // rest of the run.
  return methods;
}

// Seven actions meet five bodies, which makes 35 calls. The success flag may come as true, "1" or
// 1, and the data may be missing, null, a string, a list or an object that would not decode as a
// record.
TEST_F(MessageEndpointsTest, UnitActionsIgnoreWhateverDataComes) {
  const char* bodies[] = {R"({"success":true})", R"({"success":true,"data":null})",
                          R"({"success":"1","data":"ok"})", R"({"success":1,"data":[1,2]})",
                          R"({"success":true,"data":{"messages":null}})"};
  for (const auto& method : unit_methods()) {
    for (const char* body : bodies) {
      // The answer is scripted anew for one use before each call, so each action meets each body
      // exactly in turn.
      script(method.action, {.body = body, .times = 1});
      const auto result = method.call(client());
      EXPECT_TRUE(result) << method.action << " with " << body << ": " << outcome(result);
    }
  }
}

// ---- error pass-through: every method, every kind of failure ----

std::vector<NamedCall> all_methods() {
  // The methods return different result types, so as_any_call wraps each into one common callable
  // type that fits into a single vector. The seven calls listed here return records.
  std::vector<NamedCall> methods{
      {"messages",
       as_any_call([](const ApiClient& c) { return api::messages(c, 12, 20, std::nullopt); })},
      {"send",
       as_any_call([](const ApiClient& c) { return api::send_message(c, 12, "x", {}, {}); })},
      {"thread_reply",
       as_any_call([](const ApiClient& c) { return api::thread_reply(c, 5, "x", true); })},
      {"thread_replies",
       as_any_call([](const ApiClient& c) { return api::thread_replies(c, 5, 20, std::nullopt); })},
      {"forward", as_any_call([](const ApiClient& c) { return api::forward_message(c, 5, 13); })},
      {"read_status", as_any_call([](const ApiClient& c) { return api::read_status(c, 12); })},
      {"link_preview", as_any_call([](const ApiClient& c) { return api::link_preview(c, "u"); })},
  };
  // The seven actions without data join the seven above, so each error case runs against fourteen
  // methods.
  for (const auto& unit : unit_methods()) methods.push_back({unit.action, as_any_call(unit.call)});
  return methods;
}

class MessageEndpointErrors : public MessageEndpointsTest,
                              public testing::WithParamInterface<ErrorCase> {};

// Each of the eight error cases goes through the whole list, so a method that handled a failure in
// its own way would stand out here.
TEST_P(MessageEndpointErrors, PassThroughUnchanged) {
  expect_passed_through(all_methods(), GetParam());
}

// The status picks the kind of error: 401, 403, 404 and 429 have their own, and 500 becomes Server
// with the number in its text. Where the case sets no status, the envelope decides: success false
// gives Server, and a body that isn't JSON gives Decoding. A known server text is translated. An
// unknown one is not shown: with 401 the detail stays absent, and in a refused envelope a general
// German sentence takes its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageEndpointErrors,
    testing::Values(
        ErrorCase{"NotFoundTranslated",
                  {.status = 404, .body = R"({"success":false,"error":"Message not found."})"},
                  NotFound{translated("Message not found.")}},
        ErrorCase{"Unauthorized",
                  {.status = 401, .body = R"({"error":"x-unknown"})"},
                  Unauthorized{std::nullopt}},
        ErrorCase{"Forbidden", {.status = 403, .body = "{}"}, Forbidden{std::nullopt}},
        ErrorCase{"RateLimited", {.status = 429, .body = ""}, RateLimited{std::nullopt}},
        ErrorCase{"ServerHtml",
                  {.status = 500, .body = "<html>oops</html>"},
                  Server{"Server-Fehler (500)"}},
        ErrorCase{"EnvelopeRefused",
                  {.body = R"({"success":false,"error":"Invalid message ID."})"},
                  Server{translated("Invalid message ID.")}},
        ErrorCase{"EnvelopeRefusedUnknownText",
                  {.body = R"({"success":false,"error":"no such thing"})"},
                  Server{"Der Server hat die Anfrage abgelehnt."}},
        ErrorCase{"BodyNotJson", {.body = "<html></html>"}, Decoding{""}}),
    CaseName{});

// ---- decoding failures of record answers ----

struct DecodeFailure {
  // Names the endpoint whose answer is replaced, and has to match the one that call uses.
  const char* action;
  // The complete answer including the envelope. Success is true in each case, so the failure can
  // only come from the data.
  const char* body;
  // The wrapped type lets calls with different results share one table.
  AnyCall call;
  // The decoder's own text, which the caller is expected to receive.
  const char* message;
};

// These are the calls that need a record. An answer such as {"success":true} is enough for the
// actions without data, but here the missing data is read as null and fails.
TEST_F(MessageEndpointsTest, UndecodableDataIsDecodingWithTheDecodersText) {
  // The first case shows that one bad message spoils the whole page, even though the message
  // before it is readable. In the thread_reply case the empty list is taken as the array form of
  // the record: it has 0 elements where 1 is needed, hence the length in the message instead of a
  // wrong type.
  const std::vector<DecodeFailure> cases{
      {"messages", R"({"success":true,"data":{"messages":[{"id":1},{"body":null}]}})",
       as_any_call([](const ApiClient& c) { return api::messages(c, 12, 20, std::nullopt); }),
       "invalid type: null, expected a string"},
      {"messages", R"({"success":true})",
       as_any_call([](const ApiClient& c) { return api::messages(c, 12, 20, std::nullopt); }),
       "invalid type: null, expected struct MessagesResponse"},
      {"send", R"({"success":true,"data":{"message":null}})",
       as_any_call([](const ApiClient& c) { return api::send_message(c, 12, "x", {}, {}); }),
       "invalid type: null, expected struct Message"},
      {"send", R"({"success":true,"data":{}})",
       as_any_call([](const ApiClient& c) { return api::send_message(c, 12, "x", {}, {}); }),
       "missing field `message`"},
      {"thread_reply", R"({"success":true,"data":[]})",
       as_any_call([](const ApiClient& c) { return api::thread_reply(c, 5, "x", false); }),
       "invalid length 0, expected struct SendMessageResponse with 1 element"},
      {"forward", R"({"success":true,"data":{"message":{"type":null}}})",
       as_any_call([](const ApiClient& c) { return api::forward_message(c, 5, 13); }),
       "invalid type: null, expected string or map"},
      {"thread_replies", R"({"success":true,"data":{"replies":[]}})",
       as_any_call([](const ApiClient& c) { return api::thread_replies(c, 5, 20, std::nullopt); }),
       "missing field `root_message`"},
      {"read_status", R"({"success":true,"data":{"statuses":null}})",
       as_any_call([](const ApiClient& c) { return api::read_status(c, 12); }),
       "invalid type: null, expected a sequence"},
      {"link_preview", R"({"success":true,"data":{"preview":"x"}})",
       as_any_call([](const ApiClient& c) { return api::link_preview(c, "u"); }),
       "invalid type: string \"x\", expected struct LinkPreview"},
  };
  // Each case runs the scripted answer and its call together, so the cases do not depend on each
  // other's order.
  for (const auto& c : cases) {
    expect_decoding_error(
        c.action, c.body, [&] { return c.call(client()); }, c.message);
  }
}

// ---- results from the server's real state ----

TEST_F(MessageEndpointsTest, SendReturnsTheStoredMessageAndPushesIt) {
  // This test follows one message through three views: the answer to the sender, the live event
  // and the stored page.
  const auto direct = world_.direct_anna_ben;
  auto sent = api::send_message(client(), direct, "Bis gleich!", std::nullopt, {});
  // The result has to be checked before it is dereferenced, since a failed one holds an error and
  // no message. The assertion ends the test in that case.
  ASSERT_TRUE(sent) << outcome(sent);
  EXPECT_GT(sent->id, 0);
  EXPECT_EQ(sent->conversation_id, direct);
  // The request carries only the text and the conversation, so the sender's id and name must have
  // been filled in by the server from the client's token. The default client is Anna.
  EXPECT_EQ(sent->user_id, world_.anna.id);
  EXPECT_EQ(sent->user_name, world_.anna.display_name);
  EXPECT_EQ(sent->type, tavrin_core::models::MessageType::Text);
  EXPECT_EQ(sent->body, "Bis gleich!");
  EXPECT_FALSE(sent->created_at.empty());

  const auto events = world_.server.live_events().all();
  // back() on an empty list is undefined, so this check must stop the test first.
  ASSERT_FALSE(events.empty());
  // The newest event has to be the one for this message, so nothing else may be sent between the
  // call and this point.
  EXPECT_EQ(events.back().type, "messenger-message");
  EXPECT_EQ(events.back().data["message_id"], sent->id);
  EXPECT_EQ(events.back().data["body"], "Bis gleich!");

  // With a limit of 1 the page holds just the newest message.
  auto page = api::messages(client(), direct, 1, std::nullopt);
  ASSERT_TRUE(page) << outcome(page);
  ASSERT_EQ(page->messages.size(), 1u);
  // The whole records are compared, so the answer to sending and the later listing must agree in
  // every compared field, not only in the id.
  EXPECT_EQ(page->messages.front(), *sent);
}

TEST_F(MessageEndpointsTest, PagesBackWithBeforeId) {
  const auto direct = world_.direct_anna_ben;
  // Collects the ids in sending order, oldest first; the positions in this list are what the page
  // checks below refer to.
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 5; ++i) {
    auto sent =
        api::send_message(client(), direct, "Nachricht " + std::to_string(i), std::nullopt, {});
    // ASSERT leaves the test on the first failed send; otherwise the list would be short and the
    // indexes below would run past its end.
    ASSERT_TRUE(sent) << outcome(sent);
    ids.push_back(sent->id);
  }
  auto newest = api::messages(client(), direct, 2, std::nullopt);
  ASSERT_TRUE(newest) << outcome(newest);
  ASSERT_EQ(newest->messages.size(), 2u);
  // A page starts from the newest messages but lists them oldest first: with five sent and a limit
  // of 2, it holds the fourth and then the fifth.
  EXPECT_EQ(newest->messages[0].id, ids[3]);
  EXPECT_EQ(newest->messages[1].id, ids[4]);
  // has_more is optional, so this comparison fails for an absent value as well as for false.
  EXPECT_EQ(newest->has_more, true);

  // before_id is exclusive. Starting from the fourth message, the page ends with the third, so the
  // oldest id of one page can be passed on to fetch the next without a repeat.
  auto older = api::messages(client(), direct, 10, ids[3]);
  ASSERT_TRUE(older) << outcome(older);
  // At least the three earlier messages must be there. The check allows more, so the chat may
  // already hold messages from before the test.
  ASSERT_GE(older->messages.size(), 3u);
  EXPECT_EQ(older->messages.back().id, ids[2]);
  // The limit of 10 reaches the start of the chat, so nothing is left to load.
  EXPECT_EQ(older->has_more, false);
}

TEST_F(MessageEndpointsTest, ThreadReplyAndForwardComeBackAsMessages) {
  auto root = api::send_message(client(), world_.group, "Wer bringt Kuchen mit?", std::nullopt, {});
  ASSERT_TRUE(root) << outcome(root);
  // The reply comes from a second client with Ben's token, while the root and the later reading
  // use Anna's. This shows that the thread is shared between users.
  auto reply = api::thread_reply(client(tavrin_test::support::kBenToken), root->id, "Ich!", false);
  ASSERT_TRUE(reply) << outcome(reply);
  // A reply points to its thread through the id of the root message.
  EXPECT_EQ(reply->thread_id, root->id);
  EXPECT_EQ(reply->user_id, world_.ben.id);

  // Has to run after the reply, because both the counter on the root and the list are checked for
  // exactly one entry.
  auto thread = api::thread_replies(client(), root->id, 10, std::nullopt);
  ASSERT_TRUE(thread) << outcome(thread);
  EXPECT_EQ(thread->root_message.id, root->id);
  EXPECT_EQ(thread->root_message.thread_reply_count, 1);
  ASSERT_EQ(thread->replies.size(), 1u);
  // Ben's answer to his own call and Anna's view of the thread must be the same record.
  EXPECT_EQ(thread->replies.front(), *reply);
  EXPECT_EQ(thread->has_more, false);

  // The forwarded message is a new one in the direct chat, and it keeps a link to its source in
  // the group along with a copy of the text.
  auto forwarded = api::forward_message(client(), root->id, world_.direct_anna_ben);
  ASSERT_TRUE(forwarded) << outcome(forwarded);
  EXPECT_EQ(forwarded->conversation_id, world_.direct_anna_ben);
  EXPECT_EQ(forwarded->forwarded_from, root->id);
  // The original is optional and must be present before its body is read.
  ASSERT_TRUE(forwarded->forwarded_original.has_value());
  EXPECT_EQ(forwarded->forwarded_original->body, "Wer bringt Kuchen mit?");
}

TEST_F(MessageEndpointsTest, ReadStatusAndLinkPreviews) {
  // Ben's two marks have to come before the status is read; they are what sets both of his times.
  ASSERT_TRUE(api::mark_delivered(client(tavrin_test::support::kBenToken), world_.direct_anna_ben));
  ASSERT_TRUE(api::mark_read(client(tavrin_test::support::kBenToken), world_.direct_anna_ben));
  auto statuses = api::read_status(client(), world_.direct_anna_ben);
  ASSERT_TRUE(statuses) << outcome(statuses);
  // Anna asks about a chat with Ben and gets one entry, his; her own status is not part of the
  // answer.
  ASSERT_EQ(statuses->size(), 1u);
  EXPECT_EQ(statuses->front().user_id, world_.ben.id);
  EXPECT_EQ(statuses->front().name, world_.ben.display_name);
  EXPECT_TRUE(statuses->front().last_read_at.has_value());
  EXPECT_TRUE(statuses->front().delivered_at.has_value());

  // The result has two layers: the outer one says whether the call worked, the inner one whether
  // there is a preview. Hence the second check and the double dereference.
  auto known = api::link_preview(client(), "https://example.org/");
  ASSERT_TRUE(known) << outcome(known);
  ASSERT_TRUE(known->has_value());
  EXPECT_EQ((*known)->title, "Example Domain");
  // A preview may lack an image and still be present.
  EXPECT_EQ((*known)->image_url, std::nullopt);

  // An address without a preview is a successful call with an empty inner value, not an error.
  auto unknown = api::link_preview(client(), "https://nirgendwo.example/");
  ASSERT_TRUE(unknown) << outcome(unknown);
  EXPECT_FALSE(unknown->has_value());
}

TEST_F(MessageEndpointsTest, ServerRefusalsReachTheCallerTranslated) {
  // Clara is no member of the direct chat.
  auto foreign =
      api::messages(client(tavrin_test::support::kClaraToken), world_.direct_anna_ben, 20, {});
  ASSERT_FALSE(foreign);
  // The comparison covers the kind of error and its text, which is the translated form of what the
  // server said.
  EXPECT_EQ(foreign.error(), ApiError{Forbidden{translated("No access.")}});

  auto sent = api::send_message(client(), world_.direct_anna_ben, "Meins", std::nullopt, {});
  ASSERT_TRUE(sent) << outcome(sent);
  // Ben belongs to this chat, so the refusal here is about who wrote the message, not about access
  // to the conversation as in Clara's case.
  auto edited = api::edit_message(client(tavrin_test::support::kBenToken), sent->id, "Deins");
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error(), ApiError{Forbidden{translated("You can only edit your own messages.")}})
      << error_text(edited.error());

  // The id lies far above those the test creates, so no message is found.
  auto missing = api::delete_message(client(), 999999);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ApiError{NotFound{translated("Message not found.")}})
      << error_text(missing.error());
}

}  // namespace
}  // namespace message_endpoints_test
