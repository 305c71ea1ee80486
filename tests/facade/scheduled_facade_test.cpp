// Scheduled messages and their staged files as the application handles them:
// the generated proxy, the exported entries of libtavrin_core.so, the facade
// and the stand-in server, whose schedule clock the tests move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/message_test_support.hpp"
#include "server/action_values.hpp"
#include "server/activity_store.hpp"
#include "server/message_store.hpp"
#include "server/schedule_delivery.hpp"
#include "server/upload_store.hpp"
#include "xbind/app_proxies.hpp"

namespace scheduled_facade_test {
namespace {

namespace binding = tavrin_app::binding;
using binding::FfiApiError;
using binding::FfiClient;
using binding::FfiScheduledMessage;
using binding::FfiStagedAttachment;
using binding::FfiUploadMedia;
using tavrin_test::StateData;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::kClaraToken;
using tavrin_test::support::MessagingWorld;

// Unix seconds, 2026-01-01 00:00:00 UTC. A fixed start makes due times exact and independent of
// the machine's clock.
constexpr std::int64_t kNow = 1'767'225'600;  // the server's schedule clock
constexpr std::int64_t kInAnHour = kNow + 3'600;

// Fills the file with a repeatable pattern, 7, 38, 69 and so on, cut to one byte. As 31 is odd,
// the first 256 bytes are all different, so the content is not uniform. Size 0 gives an empty
// file.
std::vector<std::uint8_t> file_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

// Which case of FfiApiError `call` ends in; -1 when it succeeds.
int error_case(const std::function<void()>& call) {
  // Only FfiApiError is turned into a number; another exception leaves the function and fails the
  // test by itself.
  try {
    call();
  } catch (const FfiApiError& error) {
    // The error holds a variant, and the index of the alternative it holds is what ErrorCase
    // names.
    return static_cast<int>(error.value().index());
  }
  return -1;
}

// These numbers have to follow the order of the alternatives in FfiApiError. Index 1 has no name
// here, so the count restarts at 2 and runs on to kDecoding = 7. Inserting an alternative there
// shifts the ones behind it and needs the same change here.
enum ErrorCase {
  kUnauthorized = 0,
  kForbidden = 2,
  kNotFound,
  kRateLimited,
  kServer,
  kNetwork,
  kDecoding
};

// Googletest builds a new fixture for each test, so schedules, uploads and recorded requests do
// not carry over from one test to the next.
class ScheduledFacadeTest : public ::testing::Test {
 protected:
  // The clock is set before the test body runs, because the server judges by it whether a due time
  // lies in the past; kInAnHour is then 3600 seconds ahead.
  void SetUp() override {
    world_.seed();
    move_clock(kNow);
  }

  // A new client for each call, so tests can switch between users by token without touching a
  // client they already hold.
  FfiClient client(const char* token) const {
    return FfiClient::withToken(world_.server.base_url(), token);
  }

  // How many scheduled messages went out on the way to `unix_seconds`.
  int move_clock(std::int64_t unix_seconds) {
    // Setting the time also handles what has become due by then, so a test needs no waiting. An
    // entry that ends as "failed" is counted too.
    return tavrin_test::set_schedule_time(world_.server.state(), world_.server, unix_seconds);
  }

  // Reads as Ben, the receiving side, so a message seen here has really reached the conversation
  // and is not just the sender's own view. At most 50 messages are asked for, far more than a test
  // creates.
  std::vector<binding::FfiMessage> messages_of(std::int64_t conversation_id) const {
    return client(kBenToken).messages(conversation_id, 50, std::nullopt).messages;
  }

  // Holds the server, the seeded users and the conversations. Clients made by client() talk to
  // this server, so they must not be used after the fixture is gone.
  MessagingWorld world_;
};

// Follows two entries through their whole life: one is changed twice and goes out, the other is
// cancelled and must not.
TEST_F(ScheduledFacadeTest, CreateChangeListAndCancel) {
  const auto anna = client(kAnnaToken);
  const auto root = anna.sendMessage(world_.group, "Wer fährt?", std::nullopt);
  const FfiScheduledMessage morning =
      anna.scheduleCreate(world_.direct_anna_ben, kInAnHour, "Guten Morgen", std::nullopt, {});
  // Due one minute after the other entry and tied to the message sent above, to check that the
  // reply target is kept.
  const FfiScheduledMessage reply =
      anna.scheduleCreate(world_.group, kInAnHour + 60, "Ich fahre", root.id, {});
  EXPECT_EQ(morning.conversationId, world_.direct_anna_ben);
  EXPECT_EQ(morning.userId, world_.anna.id);
  EXPECT_EQ(morning.kind, "text");
  EXPECT_EQ(morning.body, "Guten Morgen");
  EXPECT_EQ(morning.scheduledAt, kInAnHour);
  EXPECT_EQ(morning.status, "pending");
  EXPECT_EQ(morning.sentMessageId, std::nullopt);
  EXPECT_TRUE(morning.attachments.empty());
  EXPECT_FALSE(morning.createdAt.empty());
  EXPECT_EQ(reply.replyToId, root.id);

  // An absent value is not sent and stays as it was.
  const auto later = anna.scheduleUpdate(morning.id, kInAnHour + 600, std::nullopt);
  EXPECT_EQ(later.scheduledAt, kInAnHour + 600);
  EXPECT_EQ(later.body, "Guten Morgen");
  // The new time from the update before must survive this one, which changes just the text.
  const auto reworded = anna.scheduleUpdate(morning.id, std::nullopt, "Moin");
  EXPECT_EQ(reworded.scheduledAt, kInAnHour + 600);
  EXPECT_EQ(reworded.body, "Moin");
  // An update with nothing to change is still sent to the server and has to return the entry as it
  // stands.
  const auto untouched = anna.scheduleUpdate(morning.id, std::nullopt, std::nullopt);
  EXPECT_EQ(untouched, reworded);
  const auto sent = world_.server.requests().for_action("messenger-external", "schedule_update");
  ASSERT_EQ(sent.size(), 3u);
  // Comparing the whole object shows that absent values are left out of the request; a null for
  // either of them would make the objects differ.
  EXPECT_EQ(nlohmann::json::parse(sent[2].body), nlohmann::json({{"schedule_id", morning.id}}));

  const auto all = anna.scheduledMessages(std::nullopt);
  ASSERT_EQ(all.size(), 2u);
  // The first entry is now due at kInAnHour + 600 and the reply at kInAnHour + 60, yet the first
  // still leads: the list is not ordered by due time.
  EXPECT_EQ(all[0].id, morning.id);
  EXPECT_EQ(all[1].id, reply.id);
  EXPECT_EQ(all[0], reworded);
  const auto of_group = anna.scheduledMessages(world_.group);
  ASSERT_EQ(of_group.size(), 1u);
  EXPECT_EQ(of_group[0].id, reply.id);
  // Ben belongs to both conversations and still sees nothing, because scheduled messages are
  // listed for their author.
  EXPECT_TRUE(client(kBenToken).scheduledMessages(std::nullopt).empty());

  EXPECT_TRUE(anna.scheduleCancel(reply.id));
  EXPECT_FALSE(anna.scheduleCancel(reply.id)) << "a second cancel changes nothing";
  // A cancelled entry leaves the list, unlike a sent or failed one, which stays with its new
  // status.
  ASSERT_EQ(anna.scheduledMessages(std::nullopt).size(), 1u);
  // This time lies behind both due times, kInAnHour + 60 and kInAnHour + 600, so a count of 1 can
  // only come from the entry that was not cancelled.
  EXPECT_EQ(move_clock(kInAnHour + 3'600), 1) << "the cancelled one is not sent";
}

// Follows one file from staging through scheduling to delivery and checks the same record at each
// stop: the upload result, the request, the listed entry, the delivered message and the live
// event.
TEST_F(ScheduledFacadeTest, AStagedFileIsSentWithItsMessageAtItsTime) {
  const auto anna = client(kAnnaToken);
  const auto pdf = file_of(700'000);  // two chunks
  // Staging returns a record of the stored file. The application has to keep it and pass it to
  // scheduleCreate, which is what ties the file to a message.
  const FfiStagedAttachment staged =
      anna.scheduleUploadFile(world_.direct_anna_ben, pdf, "Plan.pdf", "application/pdf",
                              "Der Plan", FfiUploadMedia{.width = 640, .height = 480});
  EXPECT_EQ(staged.originalName, "Plan.pdf");
  EXPECT_FALSE(staged.filename.empty());
  EXPECT_EQ(staged.mimeType, "application/pdf");
  EXPECT_EQ(staged.size, 700'000);
  EXPECT_EQ(staged.caption, "Der Plan");
  EXPECT_EQ(staged.width, 640);
  EXPECT_EQ(staged.height, 480);
  // The media argument above carries just width and height, so the other optional fields have to
  // come back absent and not as empty texts.
  EXPECT_EQ(staged.thumbFilename, std::nullopt);
  EXPECT_EQ(staged.waveformB64, std::nullopt);
  EXPECT_TRUE(messages_of(world_.direct_anna_ben).empty()) << "staging sends nothing";

  const auto scheduled =
      anna.scheduleCreate(world_.direct_anna_ben, kInAnHour, "Anbei", std::nullopt, {staged});
  // The call passes no kind: with an attachment the entry becomes "file", without one it is
  // "text", as in the test before.
  EXPECT_EQ(scheduled.kind, "file");
  ASSERT_EQ(scheduled.attachments.size(), 1u);
  EXPECT_EQ(scheduled.attachments[0].filename, staged.filename);
  EXPECT_EQ(scheduled.attachments[0].originalName, "Plan.pdf");
  EXPECT_EQ(scheduled.attachments[0].size, 700'000);
  // The staged record goes back to the server exactly as it came.
  const auto create = world_.server.requests().for_action("messenger-external", "schedule_create");
  ASSERT_EQ(create.size(), 1u);
  // The whole list is compared, so an extra key, such as a null thumb_filename, would fail as much
  // as a missing one. The outer braces make a list with one object.
  EXPECT_EQ(nlohmann::json::parse(create[0].body)["attachments"],
            nlohmann::json::array({{{"filename", staged.filename},
                                    {"original_name", "Plan.pdf"},
                                    {"caption", "Der Plan"},
                                    {"mime_type", "application/pdf"},
                                    {"size", 700'000},
                                    {"width", 640},
                                    {"height", 480}}}));

  // Checks both sides of the edge: one second early nothing goes out, and at exactly the due time
  // the message does.
  EXPECT_EQ(move_clock(kInAnHour - 1), 0);
  EXPECT_TRUE(messages_of(world_.direct_anna_ben).empty());
  EXPECT_EQ(move_clock(kInAnHour), 1);

  // After delivery the entry stays in the list and names the message it became, which links it to
  // what Ben receives below.
  const auto listed = anna.scheduledMessages(world_.direct_anna_ben);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].status, "sent");
  // Stops the test here if the id is absent, as it is dereferenced a few steps further down.
  ASSERT_TRUE(listed[0].sentMessageId.has_value());
  const auto arrived = messages_of(world_.direct_anna_ben);
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].id, *listed[0].sentMessageId);
  EXPECT_EQ(arrived[0].userId, world_.anna.id);
  EXPECT_EQ(arrived[0].kind, "file");
  EXPECT_EQ(arrived[0].body, "Anbei");
  ASSERT_EQ(arrived[0].attachments.size(), 1u);
  EXPECT_EQ(arrived[0].attachments[0].filename, staged.filename);
  EXPECT_EQ(arrived[0].attachments[0].originalName, "Plan.pdf");
  EXPECT_EQ(arrived[0].attachments[0].size, 700'000);
  EXPECT_EQ(arrived[0].attachments[0].caption, "Der Plan");
  // The bytes the server keeps under that name are the file's.
  world_.server.state().with([&](StateData& data) {
    const auto& finished = data.area<tavrin_test::UploadData>().finished;
    // Inside a lambda a failed ASSERT leaves just the lambda, which is enough to protect the
    // access to finished[0]; the test itself goes on.
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].stored_name, staged.filename);
    EXPECT_EQ(finished[0].checksum, tavrin_test::sha256_hex(std::string(pdf.begin(), pdf.end())));
  });
  // Ben's live connection hears of it like of any other message.
  const auto events = world_.server.live_events().all();
  // Searches by type and message id instead of taking the last event, so other events around the
  // delivery do not matter.
  const auto announced = std::find_if(events.begin(), events.end(), [&](const auto& event) {
    return event.type == "messenger-message" && event.data["message_id"] == arrived[0].id;
  });
  // Has to stop the test, since the iterator is dereferenced next.
  ASSERT_NE(announced, events.end());
  // The live event carries a single "attachment" object, while the message read over the API has a
  // list.
  EXPECT_EQ(announced->data["attachment"]["original_name"], "Plan.pdf");
  // The clock moves on past the due time; an entry already marked as sent must not be picked up
  // again.
  EXPECT_EQ(move_clock(kInAnHour + 60), 0) << "sent once";
}

// Membership counts at the time of delivery, not when the message is scheduled: Anna may create
// the entry and is gone before it is due.
TEST_F(ScheduledFacadeTest, WhoLeftTheConversationMeanwhileSendsNothing) {
  const auto anna = client(kAnnaToken);
  const auto scheduled = anna.scheduleCreate(world_.group, kInAnHour, "Tschüss", std::nullopt, {});
  world_.server.state().with([&](StateData& data) {
    auto& members = data.area<tavrin_test::ConversationData>().find(world_.group)->members;
    // Removes Anna directly in the server's data, so no request or event of a regular departure
    // plays a part in the result.
    std::erase_if(members, [&](const auto& member) { return member.user_id == world_.anna.id; });
  });
  // The count is 1 although no message arrives: the due entry was handled, and its outcome is the
  // "failed" status checked below.
  EXPECT_EQ(move_clock(kInAnHour), 1);
  EXPECT_TRUE(messages_of(world_.group).empty());
  // Anna can still list her entry after leaving, which is how she learns that it failed.
  const auto listed = anna.scheduledMessages(world_.group);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, scheduled.id);
  EXPECT_EQ(listed[0].status, "failed");
  EXPECT_EQ(listed[0].sentMessageId, std::nullopt);
}

// The caller's file name is a label: whatever it holds, the server's staged
// name is the one that travels as the file's name.
TEST_F(ScheduledFacadeTest, TheCallersFileNameIsOnlyALabel) {
  const auto anna = client(kAnnaToken);
  // Relative paths, an absolute path and a bare parent directory. Each must come back unchanged as
  // the label and leave no trace in the stored name.
  for (const std::string name : {"../../etc/passwd", "/tmp/evil.sh", "a/../../b.txt", ".."}) {
    SCOPED_TRACE(name);
    const auto staged = anna.scheduleUploadFile(world_.direct_anna_ben, file_of(10), name,
                                                "text/plain", std::nullopt, std::nullopt);
    EXPECT_EQ(staged.originalName, name);
    // Without a slash the stored name cannot point into another directory. The name ".." has no
    // slash itself, so the check that follows is needed for it.
    EXPECT_EQ(staged.filename.find('/'), std::string::npos) << staged.filename;
    EXPECT_EQ(staged.filename.find(name), std::string::npos) << staged.filename;
  }
}

// Finalizing depends on the upload id and its owner alone, so it also works for a client that did
// not send the chunks itself.
TEST_F(ScheduledFacadeTest, AnUploadStartedElsewhereIsFinishedAsAStagedFile) {
  const std::string bytes = "Hallo Welt";
  world_.server.state().with([&](StateData& data) {
    // Puts a complete upload into the server's data, as if its chunks had already come. The parts
    // have to agree with each other: "Hallo Welt" is 10 bytes long, the checksum is taken from the
    // same text, and chunk 0 holds all of it. The id is also the key, and its non-ASCII letter has
    // to reach the server intact.
    data.area<tavrin_test::UploadData>().pending.emplace(
        "upload-draußen", tavrin_test::PendingUpload{.id = "upload-draußen",
                                                     .user_id = world_.anna.id,
                                                     .conversation_id = world_.group,
                                                     .filename = "gruss.txt",
                                                     .mime_type = "text/plain",
                                                     .checksum = tavrin_test::sha256_hex(bytes),
                                                     .total_size = 10,
                                                     .chunks = {{0, bytes}}});
  });
  // Has to run before Anna's call. It shows that the refusal leaves the upload in place, and the
  // answer is the same as for an unknown id, so it does not tell Ben that the upload exists.
  EXPECT_EQ(error_case([&] { client(kBenToken).scheduleUploadFinalize("upload-draußen"); }),
            kNotFound)
      << "another user's upload";
  const auto staged = client(kAnnaToken).scheduleUploadFinalize("upload-draußen");
  EXPECT_EQ(staged.originalName, "gruss.txt");
  EXPECT_EQ(staged.mimeType, "text/plain");
  EXPECT_EQ(staged.size, 10);
  EXPECT_EQ(staged.caption, std::nullopt);
  // The first finalize used the upload up, so the same id is now unknown even to its owner.
  EXPECT_EQ(error_case([&] { client(kAnnaToken).scheduleUploadFinalize("upload-draußen"); }),
            kNotFound)
      << "finished once";
}

// The server's upload limit is the core's; a file at it is staged, one byte
// more is refused before any chunk goes out.
TEST_F(ScheduledFacadeTest, TheUploadLimitHoldsAtItsEdge) {
  const std::int64_t limit = binding::uploadMaxBytes();
  world_.server.state().with([&](StateData& data) {
    auto& settings = data.area<tavrin_test::UploadData>().settings;
    // Sets the server's limit to the core's value, so both sides have their edge at the same byte.
    settings.max_total_size = limit;
    settings.chunk_size = 4 << 20;  // few requests for the large file
  });
  const auto anna = client(kAnnaToken);
  auto file = file_of(static_cast<std::size_t>(limit));
  const auto staged =
      anna.scheduleUploadFile(world_.direct_anna_ben, file, "gross.bin", "application/octet-stream",
                              std::nullopt, std::nullopt);
  EXPECT_EQ(staged.size, limit);

  // The same file with one byte added, now exactly limit + 1.
  file.push_back(0);
  EXPECT_EQ(error_case([&] {
              anna.scheduleUploadFile(world_.direct_anna_ben, file, "zu-gross.bin",
                                      "application/octet-stream", std::nullopt, std::nullopt);
            }),
            kServer);
  // Rounds up to whole chunks: 26,214,400 bytes in chunks of 4,194,304 are 6.25, so 7 requests.
  // The total covers both uploads, and as the first needs all 7, the refused one has added none.
  EXPECT_EQ(world_.server.requests().for_action("messenger-external", "upload_chunk").size(),
            static_cast<std::size_t>((limit + (4 << 20) - 1) / (4 << 20)));

  // Above the limit the verdict depends on the type, since a video may be shrunk. The loop
  // therefore checks just that it is no longer ok, for a video and for another type.
  for (const std::string mime : {"application/pdf", "video/mp4"}) {
    SCOPED_TRACE(mime);
    EXPECT_EQ(binding::sizeVerdict(limit, mime), binding::FfiSizeVerdict::ok);
    EXPECT_NE(binding::sizeVerdict(limit + 1, mime), binding::FfiSizeVerdict::ok);
    EXPECT_EQ(binding::e2eSizeVerdict(binding::e2eMaxBytes(), mime), binding::FfiSizeVerdict::ok);
    EXPECT_NE(binding::e2eSizeVerdict(binding::e2eMaxBytes() + 1, mime),
              binding::FfiSizeVerdict::ok);
  }
  // The two limits are separate: a file between them can be staged here but is too big for the
  // end-to-end path.
  EXPECT_LT(binding::e2eMaxBytes(), limit);
}

TEST_F(ScheduledFacadeTest, AFailedChunkAbortsTheStagedUpload) {
  // Chunks count from 0, so the first one is accepted and the second fails. The file must need at
  // least two chunks, or the failure would not happen.
  world_.server.state().with(
      [](StateData& data) { data.area<tavrin_test::UploadData>().settings.fail_chunk_index = 1; });
  EXPECT_EQ(error_case([&] {
              client(kAnnaToken)
                  .scheduleUploadFile(world_.direct_anna_ben, file_of(700'000), "Plan.pdf",
                                      "application/pdf", std::nullopt, std::nullopt);
            }),
            kServer);
  // The error alone is not enough: the upload begun on the server has to be given up, so that it
  // neither stays pending nor ends as a finished file.
  world_.server.state().with([](StateData& data) {
    const auto& uploads = data.area<tavrin_test::UploadData>();
    EXPECT_EQ(uploads.aborted.size(), 1u);
    EXPECT_TRUE(uploads.pending.empty());
    EXPECT_TRUE(uploads.finished.empty());
  });
}

// Every failure on the way arrives as its case of the error.
TEST_F(ScheduledFacadeTest, FailuresArriveAsTheirErrorCase) {
  const auto anna = client(kAnnaToken);
  const auto first = anna.scheduleCreate(world_.group, kInAnHour, "Abfahrt", std::nullopt, {});
  const auto second = anna.scheduleCreate(world_.group, kInAnHour + 1, "Weg", std::nullopt, {});
  // The clock now stands at kInAnHour + 1, so the next entry, due at kInAnHour + 60, is still
  // pending when the cases run.
  move_clock(kInAnHour + 1);  // both are sent
  const auto fresh = anna.scheduleCreate(world_.group, kInAnHour + 60, "Neu", std::nullopt, {});
  // Answers one request and is then used up. The "RateLimited" case has to take it, so that case
  // must stay ahead of "Unauthorized", which calls the same action.
  world_.server.script_action("messenger-external", "scheduled_messages",
                              {.status = 429, .times = 1});
  // Points at a loopback port instead of the test server, so the call fails before there is any
  // answer to read.
  const auto nobody = FfiClient::withToken("http://127.0.0.1:9", kAnnaToken);
  struct Case {
    const char* name;
    std::function<void()> call;
    int expected;
  };
  // The calls run later, in the loop, in this order. "InThePast" uses kNow, which the moved clock
  // has left 3601 seconds behind. Another user's entry gives the same case as an unknown one.
  // Cancelling a sent entry is an error, whereas cancelling an already cancelled one just returns
  // false.
  const std::vector<Case> cases = {
      {"InThePast", [&] { anna.scheduleCreate(world_.group, kNow, "x", std::nullopt, {}); },
       kServer},
      {"MovedIntoThePast", [&] { anna.scheduleUpdate(fresh.id, kNow - 1, std::nullopt); }, kServer},
      {"Outsider",
       [&] {
         // Clara is not in this conversation. Scheduling into it is forbidden and not "not found",
         // unlike the calls on someone else's entry or upload.
         client(kClaraToken)
             .scheduleCreate(world_.direct_anna_ben, kInAnHour + 60, "x", std::nullopt, {});
       },
       kForbidden},
      {"UnknownSchedule", [&] { anna.scheduleUpdate(987654, std::nullopt, "x"); }, kNotFound},
      {"SomeoneElses", [&] { client(kBenToken).scheduleCancel(fresh.id); }, kNotFound},
      {"AlreadySent", [&] { anna.scheduleCancel(second.id); }, kServer},
      {"EditAfterSending", [&] { anna.scheduleUpdate(first.id, std::nullopt, "y"); }, kServer},
      {"RateLimited", [&] { anna.scheduledMessages(std::nullopt); }, kRateLimited},
      {"Unauthorized", [&] { client("falsch").scheduledMessages(std::nullopt); }, kUnauthorized},
      {"UnknownUploadId", [&] { anna.scheduleUploadFinalize("upload-999"); }, kNotFound},
      {"Network", [&] { nobody.scheduleCancel(1); }, kNetwork},
  };
  for (const auto& c : cases) {
    // Adds the case name to a failure, which would otherwise show two bare numbers.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_case(c.call), c.expected);
  }
}

// What the server may answer and how it reaches the application.
TEST_F(ScheduledFacadeTest, ServerAnswersConvertAsTheyCome) {
  const auto anna = client(kAnnaToken);
  // Wraps the data in the server's success envelope and serves it for one request. Each answer has
  // to be set just before the call that should get it.
  auto answer = [&](const char* action, const std::string& data) {
    world_.server.script_action("messenger-external", action,
                                {.body = R"({"success":true,"data":)" + data + "}", .times = 1});
  };
  answer("scheduled_messages", R"({"scheduled":[
      {"id":"9","conversation_id":4,"user_id":2,"type":"poll","scheduled_at":"1767229200",
       "status":"queued","created_at":"2026-01-01 00:00:00",
       "mentions":[{"type":"all"}],
       "attachments":[{"id":5,"filename":"b.bin","original_name":"B","mime_type":"x/y","size":2},
                      {"id":3,"filename":"a.bin","original_name":"A","mime_type":"x/y","size":1,
                       "waveform":"AAEC"}]},
      {"id":8,"conversation_id":4,"user_id":2,"type":"system","body":"Hallo",
       "scheduled_at":1,"status":"failed","created_at":"x","sent_message_id":"77",
       "reply_to_id":12,"attachments":null}]})");
  // The entries mix forms the reader must accept: ids and times as text or number, a missing body,
  // a null list and a "mentions" field that must not disturb the rest.
  const auto listed = anna.scheduledMessages(std::nullopt);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, 9);
  // "poll" is not a kind the core knows here, so it arrives as "unknown" instead of failing the
  // whole list. The status is treated differently: "queued" is passed on as plain text.
  EXPECT_EQ(listed[0].kind, "unknown");
  EXPECT_EQ(listed[0].body, "") << "no body reads as the empty text";
  EXPECT_EQ(listed[0].scheduledAt, 1'767'229'200);
  EXPECT_EQ(listed[0].status, "queued");
  ASSERT_EQ(listed[0].attachments.size(), 2u);
  // Attachments keep the server's order, 5 before 3, and are not sorted by id.
  EXPECT_EQ(listed[0].attachments[0].id, 5);
  EXPECT_EQ(listed[0].attachments[1].id, 3);
  // The base64 text "AAEC" arrives decoded as the bytes 0, 1, 2. A staged attachment, further
  // down, keeps the same value as text.
  EXPECT_EQ(listed[0].attachments[1].waveform, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(listed[1].id, 8);
  EXPECT_EQ(listed[1].kind, "system");
  EXPECT_EQ(listed[1].sentMessageId, 77);
  EXPECT_EQ(listed[1].replyToId, 12);
  // A null list reads as an empty one, so the application needs no separate check.
  EXPECT_TRUE(listed[1].attachments.empty());
  const auto request = world_.server.requests().last();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->param("conversation_id"), std::nullopt) << "no filter when absent";

  answer("schedule_cancel", "{}");
  EXPECT_FALSE(anna.scheduleCancel(1)) << "no flag reads as not cancelled";
  // The flag comes as the text "1" and still has to count as true.
  answer("schedule_cancel", R"({"canceled":"1"})");
  EXPECT_TRUE(anna.scheduleCancel(1));

  answer("schedule_upload_finalize",
         R"({"attachment":{"filename":"s.ogg","original_name":"Sprachnachricht.ogg",
             "mime_type":"audio/ogg","size":"12","thumb_filename":"s.jpg","waveform_b64":"AAEC",
             "width":null,"height":null}})");
  // The answer is scripted, so the upload id need not exist. The size "12" becomes a number, and
  // fields that are null or missing, such as width and caption, stay absent, as the unnamed
  // members of the expected record are.
  const auto staged = anna.scheduleUploadFinalize("upload-1");
  EXPECT_EQ(staged, (FfiStagedAttachment{.filename = "s.ogg",
                                         .originalName = "Sprachnachricht.ogg",
                                         .thumbFilename = "s.jpg",
                                         .mimeType = "audio/ogg",
                                         .size = 12,
                                         .waveformB64 = "AAEC"}));
  // The envelope reports success, but a number stands where the list belongs. That has to end in
  // the decoding case and not in an empty list.
  answer("scheduled_messages", R"({"scheduled":7})");
  EXPECT_EQ(error_case([&] { anna.scheduledMessages(4); }), kDecoding);
}

}  // namespace
}  // namespace scheduled_facade_test
