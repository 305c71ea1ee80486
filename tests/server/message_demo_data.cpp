// The demo account's messages: lively direct chats, a group with channels and
// a thread, pinned, edited and deleted messages, attachments of every kind,
// reactions, mentions, a forward and read receipts. Times lie in the last two
// days, so the client shows them as recent.
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "server/conversation_store.hpp"
#include "server/demo_media.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace {

// 64 bytes of a voice message's waveform, base64.
constexpr const char* kWaveform =
    "BQoUHi08S1pqeYiXpbK+ydPc5Ovx9fn8/v/+/"
    "Pn18evk3NPJvrKll4h5alpLPC0eFAoFAwUKFB4tPEtaanmIl6WyvsnT3OTr"
    "8fU=";

// Reads the system clock once, so each time from one clock counts from the same second however
// long the seeding takes. Minute 60 lies 47 hours back, and minute 2880 is the moment the clock
// was built; anything larger would be in the future.
class DemoClock {
 public:
  DemoClock()
      : start_(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) -
               2 * 24 * 3600) {}
  // `minutes` after the start of the demo's two days.
  std::string at(int minutes) const {
    return server_time(start_ + static_cast<std::time_t>(minutes) * 60);
  }

 private:
  std::time_t start_;
};

// The demo group of the three users (the conversation demo may have made it);
// its messages travel under the master channel when channels are on.
StoredConversation& demo_group(StateData& data, std::int64_t anna, std::int64_t ben,
                               std::int64_t clara) {
  auto& store = data.area<ConversationData>();
  for (auto& conversation : store.conversations) {
    // All three must take part. A group with only two of them is passed over, while a fourth
    // member does no harm.
    if (conversation.type == "group" && is_participant(data, conversation.id, anna) &&
        is_participant(data, conversation.id, ben) && is_participant(data, conversation.id, clara))
      return conversation;
  }
  return store.add({.type = "group",
                    .name = "Wanderfreunde",
                    .description = "Touren, Termine und Fotos",
                    .members = {{anna, "admin"}, {ben, "moderator"}, {clara, "member"}}});
}

// A second channel of the group, when it has channels.
std::optional<std::int64_t> other_channel(StateData& data, const StoredConversation& group) {
  // The first match in stored order wins. Without one the result is empty, and seed_group() then
  // leaves out the second channel's messages.
  for (const auto& conversation : data.area<ConversationData>().conversations) {
    if (conversation.type == "channel" && conversation.group_id == group.id &&
        !conversation.is_master)
      return conversation.id;
  }
  return std::nullopt;
}

// Holds references only, so a Writer must not outlive the `with` call that supplied the data. The
// helpers that add a message return the stored element, so that callers can set the less common
// fields right away.
struct Writer {
  StateData& data;
  MessageData& store;
  const DemoClock& clock;

  // Ids follow the order of the calls, not the minutes. Since timelines come back in id order,
  // calls for one conversation have to go in rising minutes to read in the right order.
  StoredMessage& say(std::int64_t conversation, std::int64_t user, int minute, std::string body) {
    return store.add({.conversation_id = conversation,
                      .user_id = user,
                      .body = std::move(body),
                      .created_at = clock.at(minute)});
  }

  StoredMessage& file(std::int64_t conversation, std::int64_t user, int minute,
                      StoredAttachment attachment) {
    // The body stays empty, as text that goes with a file belongs in the attachment's caption. The
    // attachment's id is left at 0, which makes add() number it.
    return store.add({.conversation_id = conversation,
                      .user_id = user,
                      .type = "file",
                      .created_at = clock.at(minute),
                      .attachments = {std::move(attachment)}});
  }

  void react(StoredMessage& message, std::string emoji, std::vector<std::int64_t> users) {
    // Does not look for an earlier entry with the same emoji, so one call has to name all users of
    // that emoji.
    message.reactions.push_back({std::move(emoji), std::move(users)});
  }

  // References into the store die with the next add(), so threads go by id.
  StoredMessage& reply_in_thread(std::int64_t root_id, std::int64_t user, int minute,
                                 std::string body) {
    // `root_id` must belong to a stored message.
    StoredMessage* root = store.find(root_id);
    // A root points at itself once it has a reply. Doing this again for later replies changes
    // nothing.
    root->thread_id = root_id;
    // Copied before say(), which may move the stored messages and leave `root` dangling.
    const std::int64_t conversation = root->conversation_id;
    StoredMessage& reply = say(conversation, user, minute, std::move(body));
    reply.thread_id = root_id;
    // Keeps the reply out of timeline(); the caller can switch it back on through the returned
    // reference.
    reply.shown_in_channel = false;
    return reply;
  }

  void receipts(std::int64_t conversation, std::int64_t user, int read_minute,
                int delivered_minute) {
    // The read time comes first, then the delivery time, as in ReceiptTimes. A second call for the
    // same conversation and user replaces the first.
    store.receipts[{conversation, user}] = {clock.at(read_minute), clock.at(delivered_minute)};
  }
};

void seed_direct_anna_ben(Writer& w, std::int64_t chat, std::int64_t anna, std::int64_t ben) {
  w.say(chat, ben, 60, "Hey Anna, steht Samstag noch?");
  auto& yes = w.say(chat, anna, 62, "Klar! Treffpunkt wie immer am Bahnhof?");
  w.react(yes, "👍", {ben});
  auto& address = w.say(chat, ben, 63, "Genau, Gleis 4, 8:15 Uhr. Ich bringe die Karte mit.");
  // The only pin set in this chat. seed_demo_messages() finds the message to forward by it, so a
  // later pin here would change what gets forwarded.
  address.pinned_at = w.clock.at(64);
  address.pinned_by = anna;
  // The link equals a row of default_link_previews(), the one that has a title but neither
  // description nor image.
  auto& weather =
      w.say(chat, anna, 70, "Schau mal, das Wetter soll gut werden: https://wetter.example/berlin");
  weather.edited_at = w.clock.at(71);
  w.file(chat, ben, 600,
         {.filename = "b7f2c1e0.jpg",
          .original_name = "Gipfelblick.jpg",
          .thumb_filename = "b7f2c1e0_thumb.jpg",
          .mime_type = "image/jpeg",
          .size = 2483112,
          .width = 4032,
          .height = 3024,
          .caption = "Vom letzten Mal 🏔️"});
  auto& wow = w.say(chat, anna, 602, "Wow, wie schön!");
  w.react(wow, "❤️", {ben});
  auto& oops = w.say(chat, anna, 603, "Falscher Chat, sorry");
  // The text stays in the store; message_json() blanks it when the message is written out.
  oops.deleted = true;
  // The size is measured from the demo recording, so it stays right if the recording changes. The
  // waveform is a fixed text and would not follow.
  w.file(chat, ben, 1500,
         {.filename = "5d1e9a44.m4a",
          .original_name = "Sprachnachricht.m4a",
          .mime_type = "audio/mp4",
          .size = static_cast<std::int64_t>(demo_voice_bytes().size()),
          .duration = kDemoVoiceSeconds,
          .waveform = kWaveform});
  // Only the id is kept, because a reference would not survive the next say().
  const auto question = w.say(chat, ben, 2700, "Hast du noch eine zweite Trinkflasche?").id;
  w.say(chat, anna, 2702, "Ja, bringe ich mit.").reply_to_id = question;
  w.say(chat, ben, 2750, "Super, bis morgen! 🙌");
  // Anna read at 2705, after her own answer of 2702 but before Ben's message of 2750, which
  // reached her at 2751.
  w.receipts(chat, anna, 2705, 2751);  // Ben's last message is still unread
  // Ben's reading at 2760 covers the whole chat; 2703 is just after Anna's last message, sent at
  // 2702.
  w.receipts(chat, ben, 2760, 2703);
}

void seed_direct_anna_clara(Writer& w, std::int64_t chat, std::int64_t anna, std::int64_t clara,
                            std::int64_t forwarded_from) {
  w.say(chat, clara, 300, "Hallo Anna, hast du die Abrechnung für März schon?");
  w.file(chat, anna, 320,
         {.filename = "0c9ad2f1.pdf",
          .original_name = "Abrechnung März.pdf",
          .mime_type = "application/pdf",
          .size = 184320,
          .caption = "Hier ist sie"});
  auto& thanks = w.say(chat, clara, 325, "Danke dir! Ich schau sie mir heute Abend an.");
  w.react(thanks, "🙏", {anna});
  auto& forward = w.say(chat, anna, 1400, "Gleis 4, 8:15 Uhr. Ich bringe die Karte mit.");
  // The forward has its own body, one word shorter than the original. message_json() looks up the
  // full original by this id.
  forward.forwarded_from = forwarded_from;
  w.say(chat, clara, 1410, "Perfekt, ich bin dabei!");
  // This link matches the preview row with title, description and image.
  w.say(chat, anna, 1415, "Kennst du schon das neue Release? https://tavrin.example/blog/release");
  // Both users read at 1416, after the last message of 1415, so nothing in this chat is unread.
  w.receipts(chat, anna, 1416, 1416);
  w.receipts(chat, clara, 1416, 1415);
}

void seed_group(Writer& w, std::int64_t timeline, std::optional<std::int64_t> second_channel,
                std::int64_t anna, std::int64_t ben, std::int64_t clara) {
  auto& joined = w.say(timeline, clara, 10, "Clara Wolf ist der Gruppe beigetreten");
  // say() leaves the type at "text", so the notice about joining is turned into a system message
  // afterwards.
  joined.type = "system";
  auto& welcome = w.say(timeline, anna, 12, "Willkommen, Clara! 🎉");
  w.react(welcome, "🎉", {ben, clara});
  auto& rules =
      w.say(timeline, anna, 15,
            "Bitte tragt euch bis Donnerstag in die Liste ein, damit ich die Hütte buchen "
            "kann.");
  rules.pinned_at = w.clock.at(16);
  rules.pinned_by = anna;
  auto& question = w.say(timeline, ben, 400, "@Anna @Clara welche Route nehmen wir am Samstag?");
  // The body holds the names as plain text only; these ids are what message_json() resolves to
  // display names.
  question.mentions = {{anna, "user"}, {clara, "user"}};
  // Taken before the replies are added, after which `question` may dangle.
  const auto plan = question.id;
  // The three replies give the root a summary with a count of 3, the time of minute 415 and the
  // participants Anna, Clara and Ben in that order.
  w.reply_in_thread(plan, anna, 405, "Ich wäre für die Panoramaroute, ca. 14 km.");
  w.reply_in_thread(plan, clara, 410, "Klingt gut, aber nicht zu schnell bitte 😅");
  auto& last = w.reply_in_thread(plan, ben, 415, "Abgemacht: Panoramaroute, gemütliches Tempo.");
  last.shown_in_channel = true;  // also sent to the channel
  w.file(timeline, clara, 900,
         {.filename = "9e0f11aa.mp4",
          .original_name = "Wasserfall.mp4",
          .thumb_filename = "9e0f11aa_poster.jpg",
          .mime_type = "video/mp4",
          .size = static_cast<std::int64_t>(demo_video_bytes().size()),
          .width = kDemoVideo.width,
          .height = kDemoVideo.height,
          .duration = kDemoVideo.seconds});
  auto& typo = w.say(timeline, ben, 905, "Wunderschön, da müssen wir hin!");
  typo.edited_at = w.clock.at(906);
  auto& all = w.say(timeline, anna, 2000, "@alle Abfahrt ist um 8:15 Uhr, bitte pünktlich sein!");
  // Without a user id the mention stands for everybody, and both its id and its name are written
  // as null.
  all.mentions = {{std::nullopt, "all"}};
  w.receipts(timeline, anna, 2001, 2001);
  w.receipts(timeline, ben, 2005, 2002);
  // Clara last read at 1000, after Ben's message of 905, so the announcement of 2000 has reached
  // her but is unread.
  w.receipts(timeline, clara, 1000, 2003);
  // Minutes 1200 and 1210 come after 2000 in id order. That does no harm, as a timeline holds one
  // conversation and the minutes rise within it.
  if (second_channel) {
    w.say(*second_channel, ben, 1200, "Hier sammeln wir die Tourenvorschläge für den Sommer.");
    w.file(*second_channel, anna, 1210,
           {.filename = "4411aa02.gpx",
            .original_name = "Panoramaroute.gpx",
            .mime_type = "application/gpx+xml",
            .size = static_cast<std::int64_t>(demo_route_gpx().size())});
  }
}

}  // namespace

// Adds nothing unless all three demo users exist. It does not look for messages from an earlier
// run, so a second run would add the whole set again.
void seed_demo_messages(ServerState& state) {
  state.with([](StateData& data) {
    const User* anna = data.find_user_by_username("anna");
    const User* ben = data.find_user_by_username("ben");
    const User* clara = data.find_user_by_username("clara");
    if (!anna || !ben || !clara) return;
    const DemoClock clock;
    Writer writer{data, data.area<MessageData>(), clock};
    const std::int64_t anna_ben = find_or_add_direct(data, anna->id, ben->id).id;
    const std::int64_t anna_clara = find_or_add_direct(data, anna->id, clara->id).id;
    StoredConversation& group = demo_group(data, anna->id, ben->id, clara->id);
    const std::int64_t group_timeline = message_thread_id(group);
    const auto second_channel = other_channel(data, group);

    seed_group(writer, group_timeline, second_channel, anna->id, ben->id, clara->id);
    // Has to run before Clara's chat is filled, which forwards a message from this one.
    seed_direct_anna_ben(writer, anna_ben, anna->id, ben->id);
    // These pointers hold only until the next message is added, so just the id is carried on.
    const auto pinned = writer.store.timeline(anna_ben);
    std::int64_t address_id = 0;
    // With several pins the one with the highest id wins. With none the id stays 0, which add()
    // does not hand out because numbering starts at 1.
    for (const auto* message : pinned)
      if (message->pinned_at) address_id = message->id;
    seed_direct_anna_clara(writer, anna_clara, anna->id, clara->id, address_id);
  });
}

}  // namespace tavrin_test
