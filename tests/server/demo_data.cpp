/*
 * Builds the whole demo state in one run, from the users up to the cloud archive. The order
 * matters, since later steps look up by name or id what earlier ones stored.
 */
#include "server/demo_data.hpp"

#include "server/activity_store.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"
#include "server/federation_store.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {

void seed_demo_data(ServerState& state) {
  state.add_user({.id = 0,
                  .username = "anna",
                  .display_name = "Anna Berger",
                  .token = kDemoTokenAnna,
                  .email = "anna@example.org",
                  .avatar = std::nullopt,
                  .status_text = "Im Büro"});
  state.add_user({.id = 0,
                  .username = "ben",
                  .display_name = "Ben Keller",
                  .token = "demo-token-ben",
                  .email = "ben@example.org",
                  .avatar = std::nullopt,
                  .status_text = std::nullopt});
  state.add_user({.id = 0,
                  .username = "clara",
                  .display_name = "Clara Wolf",
                  .token = "demo-token-clara",
                  .email = std::nullopt,
                  .avatar = std::nullopt,
                  .status_text = std::nullopt});
  // Needs anna, ben and clara from above, and returns without adding chats if one is missing.
  seed_demo_conversations(state);
  seed_demo_messages(state);
  seed_demo_media(state);
  // Comes after the messages because it derives feed entries from them.
  seed_demo_activity(state);
  seed_federation_directory(state);
  seed_demo_signin(state);
  seed_demo_cloud(state);
  seed_demo_cloud_archive(state);
}

// Can run by itself on a state that already has its conversations; the group pictures are found
// through the avatar_url stored there.
void seed_demo_media(ServerState& state) {
  seed_demo_files(state);
  seed_demo_group_pictures(state);
}

}  // namespace tavrin_test
