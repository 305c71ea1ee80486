/*
 * Sets up a server with known users and conversations, so that a test can act through the API and
 * check results against ids it already holds. A new MessagingWorld holds only empty users and zero
 * ids until seed() runs, which adds the users first because the conversations list their ids as
 * members.
 */
#pragma once
// A small messaging world on the stand-in server for the message tests: three
// users, a direct chat of Anna and Ben, and a group of all three.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_test::support {

// seed() registers the users under these tokens; a client given the same constant acts as that
// user.
inline constexpr const char* kAnnaToken = "tok-anna";
inline constexpr const char* kBenToken = "tok-ben";
inline constexpr const char* kClaraToken = "tok-clara";

struct MessagingWorld {
  MessagingWorld() = default;
  explicit MessagingWorld(ServerOptions options) : server(std::move(options)) {}

  StandInServer server;
  User anna, ben, clara;
  // Both ids stay 0 until seed() stores what the conversation store assigned.
  std::int64_t direct_anna_ben = 0;
  std::int64_t group = 0;

  void seed() {
    anna = server.state().add_user(
        {.username = "anna", .display_name = "Anna Berger", .token = kAnnaToken});
    ben = server.state().add_user(
        {.username = "ben", .display_name = "Ben Keller", .token = kBenToken});
    clara = server.state().add_user(
        {.username = "clara", .display_name = "Clara Wolf", .token = kClaraToken});
    server.state().with([&](StateData& data) {
      auto& conversations = data.area<ConversationData>();
      direct_anna_ben = conversations
                            .add({.type = "direct",
                                  .members = {{anna.id, "member"}, {ben.id, "member"}},
                                  .created_at = "2024-05-01 09:00:00"})
                            .id;
      // Created five minutes after the direct chat (09:05 against 09:00), so the two differ in
      // creation time.
      group = conversations
                  .add({.type = "group",
                        .name = "Wanderfreunde",
                        .members = {{anna.id, "admin"}, {ben.id, "member"}, {clara.id, "member"}},
                        .created_at = "2024-05-01 09:05:00"})
                  .id;
    });
  }
};

}  // namespace tavrin_test::support
