// The demo account's conversations, activity feed, scheduled message and
// blocked user.
#include <ctime>
#include <string>

#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace {

// Builds the demo's chats, group pictures and activity feed in three passes over the server state.
// The first adds users and conversations, the second gives a picture to groups that name one, and
// the third reads the stored messages back and derives feed entries from them, so it has to run
// after the messages are seeded. People are looked up by username, with 0 standing for a name not
// found. The first and third pass stop on a 0 for someone they need, before any chat or entry is
// stored under an id that belongs to nobody.
std::int64_t id_of(StateData& data, const char* username) {
  const User* user = data.find_user_by_username(username);
  return user ? user->id : 0;
}

// Hands back the id, not the reference: conversations live in a vector, so the next add may move
// them and leave a kept reference dangling. A second call for the same two users, in either order,
// gives the same chat.
std::int64_t direct(StateData& data, std::int64_t a, std::int64_t b) {
  return find_or_add_direct(data, a, b).id;
}

void add_demo_users(ServerState& state) {
  state.add_user({.username = "david",
                  .display_name = "David Lang",
                  .token = "demo-token-david",
                  .email = "david@example.org",
                  .status_text = "Unterwegs"});
  state.add_user({.username = "emma",
                  .display_name = "Emma Fischer",
                  .token = "demo-token-emma",
                  .email = "emma@example.org"});
  state.add_user({.username = "jonas",
                  .display_name = "Jonas Weber",
                  .token = "demo-token-jonas",
                  .email = "jonas@example.org"});
}

// The group of anna, ben, clara and david, with a master channel and a second
// channel.
void add_hiking_group(StateData& data, std::int64_t anna, std::int64_t ben, std::int64_t clara,
                      std::int64_t david) {
  auto& store = data.area<ConversationData>();
  // The group goes in first because both channels store its id. The channels list no members;
  // member_holder leads from them to this list.
  const std::int64_t group = store
                                 .add({.type = "group",
                                       .name = "Wanderfreunde",
                                       .description = "Touren, Termine und Fotos",
                                       .members = {{anna, "admin"},
                                                   {ben, "moderator"},
                                                   {clara, "member"},
                                                   {david, "viewer"}}})
                                 .id;
  const std::int64_t master = store
                                  .add({.type = "channel",
                                        .name = "Allgemein",
                                        .channel_type = "text",
                                        .group_id = group,
                                        .is_master = true})
                                  .id;
  // The master channel points to itself, which can only be set once add has given it an id.
  store.find(master)->master_channel_id = master;
  store.add({.type = "channel",
             .name = "Tourenplanung",
             .description = "Vorschläge und Routen",
             .channel_type = "text",
             .group_id = group,
             .master_channel_id = master});
  // Looked up only now, since a pointer taken before the channels were added could dangle once the
  // vector grows. In an empty store the four direct chats take ids 1 to 4, the group 5 and the
  // master channel 6, so message_thread_id answers 6 for the group.
  StoredConversation* stored = store.find(group);
  stored->channels_enabled = true;
  stored->master_channel_id = master;
  // The prefix is a string_view and has to become a string before + can join it. Group 5 gets a
  // name ending in conversation_5.jpg.
  stored->avatar_url =
      std::string(kGroupPicturePrefix) + "conversation_" + std::to_string(group) + ".jpg";
}

}  // namespace

void seed_demo_conversations(ServerState& state) {
  add_demo_users(state);
  state.with([](StateData& data) {
    const auto anna = id_of(data, "anna");
    const auto ben = id_of(data, "ben");
    const auto clara = id_of(data, "clara");
    const auto david = id_of(data, "david");
    const auto emma = id_of(data, "emma");
    // All five must exist or no conversation is made; the users added above stay either way.
    if (!anna || !ben || !clara || !david || !emma) return;
    auto& store = data.area<ConversationData>();
    const auto anna_ben = direct(data, anna, ben);
    direct(data, anna, clara);
    direct(data, anna, david);
    const auto anna_emma = direct(data, anna, emma);
    add_hiking_group(data, anna, ben, clara, david);
    const auto project = store
                             .add({.type = "group",
                                   .name = "Projekt Nordlicht",
                                   .members = {{emma, "admin"}, {anna, "member"}, {ben, "member"}}})
                             .id;
    // These settings belong to anna alone. The other members of the three chats keep the defaults.
    store.view(anna_ben, anna).pinned_at = server_time_now();
    store.view(project, anna).muted = true;
    store.view(anna_emma, anna).archived = true;
  });
}

void seed_demo_group_pictures(ServerState& state) {
  state.with([](StateData& data) {
    auto& pictures = data.area<ConversationAvatars>().pictures;
    // A picture already stored is kept, so a second run changes nothing. A group without an
    // avatar_url, such as the project group, is passed over.
    for (const auto& c : data.area<ConversationData>().conversations)
      if (c.type == "group" && c.avatar_url && !pictures.contains(c.id))
        pictures[c.id] = png_picture(256, 256);
  });
}

void seed_demo_activity(ServerState& state) {
  state.with([](StateData& data) {
    const auto anna = id_of(data, "anna");
    const auto ben = id_of(data, "ben");
    const auto david = id_of(data, "david");
    const auto emma = id_of(data, "emma");
    const auto jonas = id_of(data, "jonas");
    // jonas may be missing, as only the block at the end depends on him.
    if (!anna || !ben || !david || !emma) return;
    auto& messages = data.area<MessageData>();
    const auto anna_david = direct(data, anna, david);
    messages.add({.conversation_id = anna_david,
                  .user_id = david,
                  .body = "Bin gerade am Bahnhof, komme in 20 Minuten.",
                  .created_at = server_time_now()});
    const auto anna_emma = direct(data, anna, emma);
    messages.add({.conversation_id = anna_emma,
                  .user_id = emma,
                  .body = "Danke für die Unterlagen!",
                  .created_at = server_time_now()});

    // Feed entries from what others wrote to anna: mentions and replies.
    auto& activity = data.area<ActivityData>();
    for (const auto& m : messages.messages) {
      if (m.user_id == anna || m.deleted) continue;
      bool mentions_anna = false;
      // A mention of type "all" counts as one of anna.
      for (const auto& mention : m.mentions)
        mentions_anna = mentions_anna || mention.user_id == anna || mention.type == "all";
      const StoredMessage* answered = m.reply_to_id ? messages.find(*m.reply_to_id) : nullptr;
      std::string type;
      // The first match decides, so a message gives at most one entry: one that both mentions anna
      // and answers her is a mention. The message that opens a thread carries its own id as
      // thread_id and is no thread reply; message 12 in thread 10 is one.
      if (mentions_anna)
        type = "mention";
      else if (answered && answered->user_id == anna)
        type = "reply";
      else if (m.thread_id && *m.thread_id != m.id)
        type = "thread_reply";
      if (type.empty()) continue;
      activity.add_activity({.user_id = anna,
                             .type = type,
                             .actor_id = m.user_id,
                             .message_id = m.id,
                             .conversation_id = m.conversation_id,
                             .created_at = m.created_at});
    }
    // A reaction of ben to anna's newest message in a chat they share, already read.
    for (auto it = messages.messages.rbegin(); it != messages.messages.rend(); ++it) {
      // The walk runs from the back of the list and ends at the first match, so there is at most
      // one reaction. In a channel, ben counts as present when he is a member of its group.
      if (it->user_id != anna || it->deleted || !is_participant(data, it->conversation_id, ben))
        continue;
      auto& entry = activity.add_activity({.user_id = anna,
                                           .type = "reaction",
                                           .actor_id = ben,
                                           .message_id = it->id,
                                           .conversation_id = it->conversation_id,
                                           .created_at = it->created_at});
      // Set through the reference straight away, before anything else is added to the activity
      // store.
      entry.read_at = server_time_now();
      break;
    }

    // This is 86400 seconds after the seeding, whatever the hour.
    const std::time_t tomorrow_morning = std::time(nullptr) + 24 * 3600;
    // find_direct makes no chat, unlike direct above; without one nothing is scheduled.
    if (const StoredConversation* anna_ben = find_direct(data, anna, ben)) {
      activity.add_scheduled({.conversation_id = anna_ben->id,
                              .user_id = anna,
                              .body = "Alles Gute zum Geburtstag, Ben! 🎉",
                              .scheduled_at = static_cast<std::int64_t>(tomorrow_morning),
                              .created_at = server_time(std::time(nullptr))});
    }
    if (jonas) activity.blocked.insert({anna, jonas});
  });
}

}  // namespace tavrin_test
