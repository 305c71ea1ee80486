// The search, user, blocking, activity and scheduled-message endpoints over
// loopback against the stand-in server: what each method sends, what it
// returns, how the server's state changes and how errors pass through.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "endpoint_test_support.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"
#include "server/activity_store.hpp"
#include "server/demo_data.hpp"
#include "server/message_store.hpp"
#include "server/stand_in_server.hpp"

namespace activity_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::api::responses::AdminUsersResponse;
using tavrin_core::models::Mention;
using tavrin_core::models::StagedAttachment;
using tavrin_test::Override;

// Data every record of these endpoints can be read from.
constexpr const char* kUniversalAnswer =
    R"({"success":true,"data":{"results":[],"users":[],"activities":[],"unread_count":0,"scheduled":{},"canceled":true}})";

// Adds nothing to the base fixture, which supplies client(), script(), with_state() and world_. It
// gives these tests a suite name of their own and is the common parent of the parameterised
// fixtures below.
class ActivityEndpointsTest : public tavrin_test::endpoints::EndpointTest {};

// Unix seconds, taken from the clock at run time because the server refuses a schedule time in the
// past. A fixed timestamp would start to fail as soon as that moment had gone by.
std::int64_t in_an_hour() { return static_cast<std::int64_t>(std::time(nullptr)) + 3600; }

// ---- keys sent, in their order ----

class ActivityEndpointKeys : public ActivityEndpointsTest,
                             public testing::WithParamInterface<SentCase> {};

// The calls in the table drop their results, so a case is judged by the request that went out and
// not by what was decoded from the answer.
TEST_P(ActivityEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// Positional values: file name, original name, caption, thumbnail, MIME type, size, width, height,
// waveform. A voice message has neither caption nor thumbnail, so those two keys must be missing
// from the body expected below, while its unset width and height still appear as null.
const StagedAttachment kVoice{"s/1.ogg",    "Sprachnachricht.ogg", std::nullopt,
                              std::nullopt, "audio/ogg",           5120,
                              std::nullopt, std::nullopt,          "AAEC"};
// The counterpart to the voice message: caption, thumbnail and both dimensions are set and the
// waveform is not, so waveform_b64 is the key that has to be missing.
const StagedAttachment kPhoto{"s/2.jpg", "Foto.jpg", "Gipfel", "s/2_t.jpg", "image/jpeg",
                              90,        640,        480,      std::nullopt};

// Each row holds a name, the action, the call, the HTTP method, the expected query and the
// expected body. Query keys stand in the order the method adds them (limit, before_id, filter),
// whereas body keys are sorted by name at each level. An unset optional is left out but an empty
// text is sent: no filter gives "&limit=30", an empty one "&limit=5&filter=". Empty mention and
// attachment lists are left out too. Mentions go out without their name, so Ben becomes
// {"type":"user","user_id":2} and the one for all just {"type":"all"}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityEndpointKeys,
    testing::Values(
        SentCase{"SearchQueryBeforeLimit", "search",
                 [](const ApiClient& c) { (void)api::search(c, "Grüße & mehr", 20); }, "GET",
                 "&query=Gr%C3%BC%C3%9Fe+%26+mehr&limit=20", ""},
        SentCase{"SearchEmptyTextAndZeroLimit", "search",
                 [](const ApiClient& c) { (void)api::search(c, "", 0); }, "GET", "&query=&limit=0",
                 ""},
        SentCase{"OnlineUsers", "online_users",
                 [](const ApiClient& c) { (void)api::online_users(c); }, "GET", "", ""},
        SentCase{"AdminUsersExcludeSelf", "users",
                 [](const ApiClient& c) { (void)api::admin_users(c); }, "GET", "&exclude_self=1",
                 ""},
        SentCase{"BlockedUsersThroughGet", "blocked_users",
                 [](const ApiClient& c) { (void)c.get<AdminUsersResponse>("blocked_users", {}); },
                 "GET", "", ""},
        SentCase{"BlockUser", "block_user",
                 [](const ApiClient& c) { (void)api::block_user(c, 7, "unblock"); }, "POST", "",
                 R"({"action":"unblock","user_id":7})"},
        SentCase{"ActivityLimitOnly", "activity",
                 [](const ApiClient& c) { (void)api::activity(c, std::nullopt, 30, std::nullopt); },
                 "GET", "&limit=30", ""},
        SentCase{"ActivityAllThree", "activity",
                 [](const ApiClient& c) { (void)api::activity(c, 88, 30, "mention"); }, "GET",
                 "&limit=30&before_id=88&filter=mention", ""},
        SentCase{"ActivityEmptyFilter", "activity",
                 [](const ApiClient& c) { (void)api::activity(c, std::nullopt, 5, ""); }, "GET",
                 "&limit=5&filter=", ""},
        SentCase{"MarkOneRead", "activity_mark_read",
                 [](const ApiClient& c) { (void)api::mark_activity_read(c, 12); }, "POST", "",
                 R"({"activity_id":12})"},
        SentCase{"MarkAllRead", "activity_mark_read",
                 [](const ApiClient& c) { (void)api::mark_all_activities_read(c); }, "POST", "",
                 R"({"mark_all":true})"},
        SentCase{"ScheduledAll", "scheduled_messages",
                 [](const ApiClient& c) { (void)api::scheduled_messages(c, std::nullopt); }, "GET",
                 "", ""},
        SentCase{"ScheduledOfConversation", "scheduled_messages",
                 [](const ApiClient& c) { (void)api::scheduled_messages(c, 4); }, "GET",
                 "&conversation_id=4", ""},
        SentCase{"ScheduleCreatePlain", "schedule_create",
                 [](const ApiClient& c) {
                   (void)api::schedule_create(c, 4, 1767225600, "", {}, {}, {});
                 },
                 "POST", "", R"({"body":"","conversation_id":4,"scheduled_at":1767225600})"},
        SentCase{
            "ScheduleCreateFull", "schedule_create",
            [](const ApiClient& c) {
              (void)api::schedule_create(
                  c, 4, 1767225600, "Hi @Ben", 9,
                  {Mention{.user_id = 2, .name = "Ben", .type = "user"},
                   Mention{.user_id = std::nullopt, .name = std::nullopt, .type = "all"}},
                  {kVoice, kPhoto});
            },
            "POST", "",
            R"({"attachments":[{"filename":"s/1.ogg","height":null,"mime_type":"audio/ogg","original_name":"Sprachnachricht.ogg","size":5120,"waveform_b64":"AAEC","width":null},)"
            R"({"caption":"Gipfel","filename":"s/2.jpg","height":480,"mime_type":"image/jpeg","original_name":"Foto.jpg","size":90,"thumb_filename":"s/2_t.jpg","width":640}],)"
            R"("body":"Hi @Ben","conversation_id":4,"mentions":[{"type":"user","user_id":2},{"type":"all"}],"reply_to_id":9,"scheduled_at":1767225600})"},
        SentCase{"ScheduleUpdateIdOnly", "schedule_update",
                 [](const ApiClient& c) {
                   (void)api::schedule_update(c, 3, std::nullopt, std::nullopt);
                 },
                 "POST", "", R"({"schedule_id":3})"},
        SentCase{"ScheduleUpdateBoth", "schedule_update",
                 [](const ApiClient& c) { (void)api::schedule_update(c, 3, 1767229200, ""); },
                 "POST", "", R"({"body":"","schedule_id":3,"scheduled_at":1767229200})"},
        SentCase{"ScheduleCancel", "schedule_cancel",
                 [](const ApiClient& c) { (void)api::schedule_cancel(c, 3); }, "POST", "",
                 R"({"schedule_id":3})"}),
    CaseName{});

// ---- single values taken from the answer ----

struct CancelAnswer {
  const char* name;
  // Raw JSON that is pasted unquoted behind "data":, so it has to be a complete JSON value by
  // itself, such as {} or [].
  const char* data;
  // The flag the caller must get, which is separate from whether the call itself succeeded.
  bool canceled;
};

class CancelAnswers : public ActivityEndpointsTest,
                      public testing::WithParamInterface<CancelAnswer> {};

// Keeps apart two things that are easy to mix up: a call that failed, and a call that worked and
// reports that nothing was cancelled.
TEST_P(CancelAnswers, FalseIsAResult) {
  // For the OneText case the assembled answer is {"success":true,"data":{"canceled":"1"}}.
  script("schedule_cancel",
         {.body = std::string(R"({"success":true,"data":)") + GetParam().data + "}"});
  // The result converts to true when it holds a value, even if that value is false. Writing only
  // ASSERT_TRUE(canceled) would therefore accept a wrong flag, which is why value() is compared as
  // well.
  const auto canceled = api::schedule_cancel(client(), 1);
  ASSERT_TRUE(canceled) << outcome(canceled);
  EXPECT_EQ(canceled.value(), GetParam().canceled);
}

// The flag is read leniently: the text "1" counts as true, and null, a missing key or an empty
// array all end as false without an error. PHP-style servers write an empty record as [], so that
// form has to decode like {}.
INSTANTIATE_TEST_SUITE_P(Cases, CancelAnswers,
                         testing::Values(CancelAnswer{"True", R"({"canceled":true})", true},
                                         CancelAnswer{"OneText", R"({"canceled":"1"})", true},
                                         CancelAnswer{"False", R"({"canceled":false})", false},
                                         CancelAnswer{"Null", R"({"canceled":null})", false},
                                         CancelAnswer{"Absent", R"({})", false},
                                         CancelAnswer{"EmptyArray", "[]", false}),
                         CaseName{});

// Blocking returns no payload, so the success flag alone decides. Data that is missing, null or of
// an unexpected type must not turn a successful block into a decoding error.
TEST_F(ActivityEndpointsTest, BlockUserIgnoresAnyData) {
  for (const char* answer : {R"({"success":true})", R"({"success":true,"data":null})",
                             R"({"success":true,"data":"x"})"}) {
    // Each answer is scripted for a single request, matching the one call per pass, so that the
    // next pass is served its own answer and not this one again.
    script("block_user", {.body = answer, .times = 1});
    const auto result = api::block_user(client(), world_.ben.id, "unblock");
    EXPECT_TRUE(result) << answer << ": " << outcome(result);
  }
}

// A success answer whose data doesn't fit must surface as a decoding error carrying the decoder's
// exact words, so a change to those texts shows up here as well as in the model tests.
TEST_F(ActivityEndpointsTest, UndecodableDataIsDecodingWithTheDecodersText) {
  struct Case {
    const char* action;
    // Only the data part; success_with() builds the surrounding answer when the case runs.
    const char* data;
    // The methods return different result types. Reducing each to an optional error gives them one
    // signature, which is what lets them share a table.
    std::function<std::optional<ApiError>()> call;
    const char* message;
  };
  // Covers a bad value at several depths. In the second row the first activity is readable, but
  // the number in the second one's channel_name fails the whole page instead of dropping that
  // entry. An answer of {} fails for schedule_create because its record is required, and [1,2]
  // fails for mark-read because that record has a single field.
  const std::vector<Case> cases{
      {"activity", R"({"activities":null})",
       [&] { return error_of(api::activity(client(), std::nullopt, 10, std::nullopt)); },
       "invalid type: null, expected a sequence"},
      {"activity", R"({"activities":[{"id":1},{"channel_name":7}]})",
       [&] { return error_of(api::activity(client(), std::nullopt, 10, std::nullopt)); },
       "invalid type: integer `7`, expected a string"},
      {"scheduled_messages", R"({"scheduled":[{"type":null}]})",
       [&] { return error_of(api::scheduled_messages(client(), std::nullopt)); },
       "invalid type: null, expected string or map"},
      {"schedule_create", "{}",
       [&] { return error_of(api::schedule_create(client(), 1, 2, "x", std::nullopt, {}, {})); },
       "missing field `scheduled`"},
      {"users", R"({"users":[{"name":null}]})",
       [&] { return error_of(api::admin_users(client())); },
       "invalid type: null, expected a string"},
      {"activity_mark_read", "[1,2]",
       [&] { return error_of(api::mark_activity_read(client(), 1)); },
       "invalid length 2, expected fewer elements in array"},
      {"schedule_cancel", "true", [&] { return error_of(api::schedule_cancel(client(), 1)); },
       "invalid type: boolean `true`, expected struct ScheduleCancelResponse"},
  };
  for (const auto& c : cases) {
    expect_decoding_error(c.action, success_with(c.data), c.call, c.message);
  }
}

// ---- error pass-through ----

std::vector<NamedCall> all_methods() {
  // Pairs each action with a call that reaches it, and error_of() levels the differing result
  // types. Blocked users are read through the generic get(), as elsewhere in these tests. An
  // endpoint gets its error checks only once it is entered here, and the action name must be the
  // one the call really requests.
  return {
      {"search", [](const ApiClient& c) { return error_of(api::search(c, "ab", 5)); }},
      {"online_users", [](const ApiClient& c) { return error_of(api::online_users(c)); }},
      {"users", [](const ApiClient& c) { return error_of(api::admin_users(c)); }},
      {"blocked_users",
       [](const ApiClient& c) { return error_of(c.get<AdminUsersResponse>("blocked_users", {})); }},
      {"block_user", [](const ApiClient& c) { return error_of(api::block_user(c, 2, "unblock")); }},
      {"activity",
       [](const ApiClient& c) {
         return error_of(api::activity(c, std::nullopt, 5, std::nullopt));
       }},
      {"activity_mark_read",
       [](const ApiClient& c) { return error_of(api::mark_activity_read(c, 1)); }},
      {"scheduled_messages",
       [](const ApiClient& c) { return error_of(api::scheduled_messages(c, std::nullopt)); }},
      {"schedule_create",
       [](const ApiClient& c) {
         // The schedule time of 2 lies in 1970. It is good enough for a check of error handling,
         // but a server that applied its scheduling rules to this call would refuse it.
         return error_of(api::schedule_create(c, 1, 2, "x", std::nullopt, {}, {}));
       }},
      {"schedule_update",
       [](const ApiClient& c) { return error_of(api::schedule_update(c, 1, std::nullopt, "y")); }},
      {"schedule_cancel", [](const ApiClient& c) { return error_of(api::schedule_cancel(c, 1)); }},
  };
}

// The parameter is the error, not the endpoint: one test takes a single error case through the
// whole list of methods.
class ActivityEndpointErrors : public ActivityEndpointsTest,
                               public testing::WithParamInterface<ErrorCase> {};

TEST_P(ActivityEndpointErrors, PassThroughUnchanged) {
  expect_passed_through(all_methods(), GetParam());
}

// The cases come from the shared endpoint support, so an error added there is tried against these
// methods without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ActivityEndpointErrors,
                         testing::ValuesIn(tavrin_test::endpoints::common_error_cases()),
                         CaseName{});

// ---- against the server's state ----

TEST_F(ActivityEndpointsTest, SearchFindsMessagesOfTheUsersConversationsOnly) {
  // The messages are a minute apart because the order of the results is checked further down, and
  // equal times would leave that order open.
  with_state([&](tavrin_test::StateData& data) {
    auto& messages = data.area<tavrin_test::MessageData>();
    messages.add({.conversation_id = world_.direct_anna_ben,
                  .user_id = world_.ben.id,
                  .body = "Treffen wir uns am Bahnhof?",
                  .created_at = "2024-05-01 10:00:00"});
    // Upper case on purpose: together with the lower-case search text it shows that case is
    // ignored.
    messages.add({.conversation_id = world_.group,
                  .user_id = world_.clara.id,
                  .body = "Der BAHNHOF ist gesperrt.",
                  .created_at = "2024-05-01 10:01:00"});
    // Conversation 999 is not one of the user's own. Its message is the newest of the three, so if
    // it leaked into the results it would take the first place and also break the count.
    messages.add({.conversation_id = 999,
                  .user_id = world_.clara.id,
                  .body = "Bahnhof woanders",
                  .created_at = "2024-05-01 10:02:00"});
  });
  // The limit is well above the number of matches, so it can't be the reason why the third message
  // is missing.
  const auto found = api::search(client(), "bahnhof", 10);
  ASSERT_TRUE(found) << outcome(found);
  EXPECT_EQ(found->query, "bahnhof");
  ASSERT_EQ(found->results.size(), 2u);
  // Newest first: the group message of 10:01 comes before Ben's of 10:00, although it was stored
  // after it.
  EXPECT_EQ(found->results[0].body, "Der BAHNHOF ist gesperrt.");
  EXPECT_EQ(found->results[0].conv_type, "group");
  EXPECT_EQ(found->results[0].conv_name, "Wanderfreunde");
  EXPECT_EQ(found->results[1].user_name, "Ben Keller");
  EXPECT_EQ(found->results[1].conversation_id, world_.direct_anna_ben);

  // A single character is refused by the server. The client has no such check of its own, as the
  // table above shows it sending even an empty search text.
  const auto too_short = api::search(client(), "b", 10);
  ASSERT_FALSE(too_short);
  EXPECT_TRUE(std::holds_alternative<Server>(too_short.error()));
}

TEST_F(ActivityEndpointsTest, UsersOnlineUsersAndBlocking) {
  with_state([&](tavrin_test::StateData& data) {
    // Online status is set directly in the server's state, since no one opens a live connection in
    // this test.
    data.area<tavrin_test::ActivityData>().online_user_ids = {world_.ben.id};
  });
  const auto online = api::online_users(client());
  ASSERT_TRUE(online) << outcome(online);
  ASSERT_EQ(online->size(), 1u);
  EXPECT_EQ((*online)[0].user_id, world_.ben.id);

  // The client asks with exclude_self=1, so of Anna, Ben and Clara the list holds just the last
  // two.
  const auto others = api::admin_users(client());
  ASSERT_TRUE(others) << outcome(others);
  ASSERT_EQ(others->size(), 2u);
  EXPECT_EQ((*others)[0].name, "Ben Keller");
  EXPECT_EQ((*others)[1].id, world_.clara.id);

  ASSERT_TRUE(api::block_user(client(), world_.clara.id, "block"));
  // Not const, because the same variable takes the second answer after the unblocking.
  auto blocked = client().get<AdminUsersResponse>("blocked_users", {});
  ASSERT_TRUE(blocked) << outcome(blocked);
  ASSERT_EQ(blocked->users.size(), 1u);
  EXPECT_EQ(blocked->users[0].id, world_.clara.id);
  // Reading the list again after this proves that the action text reaches the server and is
  // obeyed; a method that always blocked would pass the first half of the test.
  ASSERT_TRUE(api::block_user(client(), world_.clara.id, "unblock"));
  blocked = client().get<AdminUsersResponse>("blocked_users", {});
  ASSERT_TRUE(blocked) << outcome(blocked);
  EXPECT_TRUE(blocked->users.empty());
  // Blocking oneself is an error, not a silent success.
  EXPECT_FALSE(api::block_user(client(), world_.anna.id, "block"));
}

TEST_F(ActivityEndpointsTest, ActivityFeedPagesFiltersAndMarksRead) {
  with_state([&](tavrin_test::StateData& data) {
    auto& feed = data.area<tavrin_test::ActivityData>();
    // The message is stored first because the feed entries refer to it by id, and its text is
    // later expected back as message_body.
    const auto message = data.area<tavrin_test::MessageData>()
                             .add({.conversation_id = world_.group,
                                   .user_id = world_.ben.id,
                                   .body = "@Anna kommst du mit?",
                                   .created_at = "2024-05-01 10:00:00"})
                             .id;
    // Anna's entries get the ids 1 to 4 in this order: mention, reply, reaction, mention. The
    // expectations below count on those numbers.
    for (const char* type : {"mention", "reply", "reaction", "mention"})
      feed.add_activity({.user_id = world_.anna.id,
                         .type = type,
                         .actor_id = world_.ben.id,
                         .message_id = message,
                         .conversation_id = world_.group});
    // An entry of someone else, added last. In a feed that runs newest first it would head Anna's
    // page if the server mixed the two users up.
    feed.add_activity({.user_id = world_.ben.id, .type = "mention"});
  });
  // A variable named api can stand beside the namespace: in api::activity the name before :: is
  // looked up among namespaces and types only, so the variable does not hide it.
  const auto api = client();
  // Three of four entries fit, so the page holds the ids 4, 3 and 2 and has_more is set.
  const auto first = api::activity(api, std::nullopt, 3, std::nullopt);
  ASSERT_TRUE(first) << outcome(first);
  ASSERT_EQ(first->activities.size(), 3u);
  EXPECT_TRUE(first->has_more);
  // Counts the unread entries of the whole feed, not of the page, hence 4 with only three entries
  // returned.
  EXPECT_EQ(first->unread_count, 4);
  EXPECT_EQ(first->activities[0].id, 4);
  EXPECT_EQ(first->activities[1].actor_name, "Ben Keller");  // ids as text in this one
  EXPECT_EQ(first->activities[0].conv_name, "Wanderfreunde");
  EXPECT_EQ(first->activities[0].message_body, "@Anna kommst du mit?");
  EXPECT_FALSE(first->activities[0].read_at.has_value());

  // The last id of the page serves as the cursor. It is exclusive: before 2 leaves only entry 1,
  // with nothing repeated and nothing skipped.
  const auto older = api::activity(api, first->activities.back().id, 3, std::nullopt);
  ASSERT_TRUE(older) << outcome(older);
  ASSERT_EQ(older->activities.size(), 1u);
  EXPECT_FALSE(older->has_more);

  // The filter leaves the entries 1 and 4. The limit of 10 makes sure that neither is cut off.
  const auto mentions = api::activity(api, std::nullopt, 10, "mention");
  ASSERT_TRUE(mentions) << outcome(mentions);
  EXPECT_EQ(mentions->activities.size(), 2u);

  // Entry 2 is the reply. The call returns what is still unread, so 4 becomes 3.
  const auto after_one = api::mark_activity_read(api, 2);
  ASSERT_TRUE(after_one) << outcome(after_one);
  EXPECT_EQ(after_one.value(), 3);
  const auto after_all = api::mark_all_activities_read(api);
  ASSERT_TRUE(after_all) << outcome(after_all);
  EXPECT_EQ(after_all.value(), 0);
  // Fetched anew, since the pages above are copies from before the marking. Entry 4 is at the top
  // again and was never marked singly, so its read_at proves that marking all reached it.
  const auto read = api::activity(api, std::nullopt, 10, std::nullopt);
  ASSERT_TRUE(read) << outcome(read);
  EXPECT_TRUE(read->activities[0].read_at.has_value());
  // Ben's entry stays his own and unread.
  const auto ben =
      api::activity(client(tavrin_test::support::kBenToken), std::nullopt, 10, std::nullopt);
  ASSERT_TRUE(ben) << outcome(ben);
  EXPECT_EQ(ben->unread_count, 1);
}

TEST_F(ActivityEndpointsTest, ScheduledMessagesAreCreatedChangedListedAndCancelled) {
  const auto api = client();
  // Taken once and reused, so that later comparisons don't depend on how long the test runs.
  const auto at = in_an_hour();
  auto created = api::schedule_create(api, world_.direct_anna_ben, at, "Guten Morgen", std::nullopt,
                                      {}, {kVoice});
  ASSERT_TRUE(created) << outcome(created);
  EXPECT_EQ(created->conversation_id, world_.direct_anna_ben);
  EXPECT_EQ(created->user_id, world_.anna.id);
  EXPECT_EQ(created->scheduled_at, at);
  EXPECT_EQ(created->status, "pending");
  EXPECT_EQ(created->body, "Guten Morgen");
  ASSERT_EQ(created->attachments.size(), 1u);
  EXPECT_EQ(created->attachments[0].original_name, "Sprachnachricht.ogg");
  // The waveform was sent as the text "AAEC" and comes back as decoded bytes: a staged attachment
  // keeps base64, a stored one holds the bytes.
  EXPECT_EQ(created->attachments[0].waveform, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_TRUE(created->mentions.empty());

  auto second = api::schedule_create(api, world_.group, at + 60, "Abfahrt!", std::nullopt, {}, {});
  ASSERT_TRUE(second) << outcome(second);
  // An unset body means "leave it as it is", which the unchanged text two checks further on
  // confirms. An empty text would be sent as a new body.
  auto changed = api::schedule_update(api, created->id, at + 120, std::nullopt);
  ASSERT_TRUE(changed) << outcome(changed);
  EXPECT_EQ(changed->scheduled_at, at + 120);
  EXPECT_EQ(changed->body, "Guten Morgen");

  auto all = api::scheduled_messages(api, std::nullopt);
  ASSERT_TRUE(all) << outcome(all);
  EXPECT_EQ(all->size(), 2u);
  // The two messages were placed in different conversations so that this filter has something to
  // leave out.
  auto of_group = api::scheduled_messages(api, world_.group);
  ASSERT_TRUE(of_group) << outcome(of_group);
  ASSERT_EQ(of_group->size(), 1u);
  EXPECT_EQ((*of_group)[0].id, second->id);

  auto canceled = api::schedule_cancel(api, second->id);
  ASSERT_TRUE(canceled) << outcome(canceled);
  EXPECT_TRUE(canceled.value());
  // Cancelling again is no error: the call succeeds and reports false, because nothing was left to
  // cancel.
  canceled = api::schedule_cancel(api, second->id);
  ASSERT_TRUE(canceled) << outcome(canceled);
  EXPECT_FALSE(canceled.value());
  all = api::scheduled_messages(api, std::nullopt);
  ASSERT_TRUE(all) << outcome(all);
  // The message that was moved to a later time is still there; the cancelled one has left the
  // list.
  EXPECT_EQ(all->size(), 1u);

  // 1000 seconds after the epoch is long past, so the server refuses it although the user belongs
  // to the group.
  const auto past = api::schedule_create(api, world_.group, 1000, "zu spät", std::nullopt, {}, {});
  ASSERT_FALSE(past);
  EXPECT_TRUE(std::holds_alternative<Server>(past.error()));
  // Clara is not part of the conversation between Anna and Ben. The time is a valid one, so the
  // refusal can only come from her missing membership, and it arrives as Forbidden and not as the
  // general Server error.
  const auto outsider = api::schedule_create(client(tavrin_test::support::kClaraToken),
                                             world_.direct_anna_ben, at, "x", std::nullopt, {}, {});
  ASSERT_FALSE(outsider);
  EXPECT_TRUE(std::holds_alternative<Forbidden>(outsider.error())) << describe(outsider.error());
}

// The demo account reads as a lively messenger account through every list.
TEST(DemoAccount, DecodesThroughTheClient) {
  // A server of its own instead of the fixture's, so the lists hold the demo data and no records
  // of the test world.
  tavrin_test::StandInServer server;
  tavrin_test::seed_demo_data(server.state());
  const auto api =
      ApiClient::with_token(server.base_url(), std::string(tavrin_test::kDemoTokenAnna));

  const auto listed =
      api.get<tavrin_core::api::responses::ConversationsResponse>("conversations", {});
  ASSERT_TRUE(listed) << outcome(listed);
  int direct = 0;
  // Points into listed->conversations, so listed has to stay alive and unchanged for as long as
  // this is used.
  const tavrin_core::models::Conversation* hiking = nullptr;
  for (const auto& c : listed->conversations) {
    if (c.type == tavrin_core::models::ConversationType::Direct) ++direct;
    if (c.name == "Wanderfreunde") hiking = &c;
  }
  // Lower bounds here and for the channels let the demo data grow. The archived, scheduled and
  // blocked lists below are compared exactly and must be adjusted when the seed changes.
  EXPECT_GE(direct, 3);
  ASSERT_NE(hiking, nullptr);
  EXPECT_TRUE(hiking->channels_enabled);
  EXPECT_TRUE(hiking->last_message.has_value());
  // Channels and messages are optional in a conversation and are read from this detail answer, not
  // from the list entry.
  const auto detail = api::conversation(api, hiking->id);
  ASSERT_TRUE(detail) << outcome(detail);
  ASSERT_TRUE(detail->channels.has_value());
  EXPECT_GE(detail->channels->size(), 2u);
  // Missing messages are treated like an empty list, so both fail the check without an access to
  // an unset optional.
  EXPECT_FALSE(detail->messages.value_or(std::vector<tavrin_core::models::Message>{}).empty());

  const auto archived =
      api.get<tavrin_core::api::responses::ConversationsResponse>("archived_conversations", {});
  ASSERT_TRUE(archived) << outcome(archived);
  EXPECT_EQ(archived->conversations.size(), 1u);
  const auto feed = api::activity(api, std::nullopt, 50, std::nullopt);
  ASSERT_TRUE(feed) << outcome(feed);
  EXPECT_FALSE(feed->activities.empty());
  EXPECT_GT(feed->unread_count, 0);
  const auto scheduled = api::scheduled_messages(api, std::nullopt);
  ASSERT_TRUE(scheduled) << outcome(scheduled);
  EXPECT_EQ(scheduled->size(), 1u);
  const auto blocked = api.get<AdminUsersResponse>("blocked_users", {});
  ASSERT_TRUE(blocked) << outcome(blocked);
  EXPECT_EQ(blocked->users.size(), 1u);
  // Online is who has a live connection open: nobody here.
  const auto online = api::online_users(api);
  ASSERT_TRUE(online) << outcome(online);
  EXPECT_TRUE(online->empty());
}

}  // namespace
}  // namespace activity_endpoints_test
