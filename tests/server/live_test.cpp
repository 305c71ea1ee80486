// The live endpoint through a small Beast client: handshake and token check,
// greeting, subscribe, replay after a sequence number, pushed batches and the
// fault switches; presence following the connections.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/form_codec.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_http.hpp"

namespace tavrin_test {
namespace live_test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using namespace std::chrono_literals;

// Names both topics the tests emit on, because the server drops an event whose topic the client
// has not subscribed to.
const std::string kSubscribe = R"({"action":"subscribe","topics":["messenger","user"]})";

// Every operation runs to completion on the test thread; the websocket's own
// time-outs turn a hang into an error instead of a stuck test.
class LiveClient {
 public:
  // Only stores the port; nothing connects until open(), so a test can first script what the
  // handshake will meet.
  explicit LiveClient(std::uint16_t port) : port_(port) {}

  // Connects and upgrades, returning the first error. A refused upgrade comes back as
  // upgrade_declined, with the server's HTTP answer kept for handshake_status().
  beast::error_code open(const std::string& target) {
    auto& tcp = beast::get_lowest_layer(ws_);
    // This one limit of 5 seconds covers both the TCP connect and the handshake.
    tcp.expires_after(5s);
    const net::ip::tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port_);
    beast::error_code ec = run([&](auto done) { tcp.async_connect(endpoint, done); });
    if (ec) return ec;
    ec = run(
        [&](auto done) { ws_.async_handshake(handshake_response_, "127.0.0.1", target, done); });
    // The TCP stream's own timer has to be off before the websocket's time-outs take over; left
    // on, it would end the connection 5 seconds after open() began, however busy it was.
    tcp.expires_never();
    ws_.set_option(websocket::stream_base::timeout{5s, 10s, true});
    return ec;
  }

  // Meaningful only after open() got as far as an HTTP answer, for example 401 for an unknown
  // token.
  unsigned handshake_status() const { return handshake_response_.result_int(); }

  // The next text frame parsed, or nothing when the connection ended.
  std::optional<nlohmann::json> read() {
    beast::flat_buffer buffer;
    // Only reads set last_error_, so after a failed read it tells a proper Close (error::closed)
    // from a broken connection.
    last_error_ = run([&](auto done) { ws_.async_read(buffer, done); });
    if (last_error_) return std::nullopt;
    // Throws parse_error when the frame is not JSON. The frame has been taken off the connection
    // by then, so the next read() goes on with the one after it.
    return nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
  }

  // The ASSERT only leaves this function: a failed send marks the test as failed, but the caller
  // carries on.
  void send(const std::string& text) {
    const beast::error_code ec = run([&](auto done) { ws_.async_write(net::buffer(text), done); });
    ASSERT_FALSE(ec) << ec.message();
  }

  beast::error_code last_error() const { return last_error_; }
  std::optional<websocket::close_reason> close_reason() const { return ws_.reason(); }

 private:
  // Runs until this operation completes; time-out timers left pending stay
  // queued instead of holding the test up.
  template <class Start>
  beast::error_code run(const Start& start) {
    // The handler writes to these locals by reference, which works because the loop below normally
    // returns only after the handler has run.
    beast::error_code result;
    bool finished = false;
    // The trailing pack lets one handler serve connect, handshake, read and write, which pass
    // different extra arguments after the error code.
    start([&](beast::error_code ec, auto&&...) {
      result = ec;
      finished = true;
    });
    // An io_context that ran out of work stays stopped, and run_one() would then return 0 at once
    // without running the new operation.
    io_.restart();
    // Runs one handler at a time and stops as soon as the operation is done. Using run() instead
    // would also wait for the timers that are still pending.
    while (!finished && io_.run_one() > 0) {
    }
    return result;
  }

  std::uint16_t port_;
  // Declared before ws_ because the stream is built on it and must be destroyed first.
  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_{io_};
  websocket::response_type handshake_response_;
  beast::error_code last_error_;
};

// Gives each test its own server with one user, so sequence numbers start from zero and the tests
// can state exact values.
class StandInLive : public testing::Test {
 protected:
  StandInLive() {
    // The token holds a space, a slash and a plus sign on purpose, so that each connection also
    // checks the server's decoding of the query string.
    anna_ = server_.state().add_user(
        {.id = 0, .username = "anna", .display_name = "A", .token = "a b/c+"});
  }

  std::string target(const std::string& token = "a b/c+") const {
    return "/ws?token=" + encoded(token);
  }

  // Percent-encodes everything but letters, digits and - . _ ~, so "a b/c+" becomes
  // "a%20b%2Fc%2B". A bare plus sign could be read as a space by a form decoder.
  static std::string encoded(const std::string& token) {
    std::string out;
    // The bytes are taken as unsigned because isalnum() is undefined for negative values and the
    // shifts below index kHex.
    for (const unsigned char c : token) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // The high four bits come first: a space is 0x20, which gives '2' and then '0'.
        out += {'%', kHex[c >> 4], kHex[c & 15]};
      }
    }
    return out;
  }

  // An open, subscribed client; the greeting is returned through `greeting`.
  std::unique_ptr<LiveClient> subscribed_client(nlohmann::json* greeting = nullptr,
                                                const std::string& token = "a b/c+") {
    auto client = std::make_unique<LiveClient>(server_.port());
    EXPECT_FALSE(client->open(target(token)));
    auto first = client->read();
    EXPECT_TRUE(first);
    if (greeting && first) *greeting = *first;
    // Taken before the subscribe is sent, so the wait below sees this client's own subscription
    // even when others are subscribed already.
    const std::size_t before = server_.live_log().subscribed();
    client->send(kSubscribe);
    // Without this wait an event emitted next could reach the session while it is still
    // unsubscribed and be skipped. Once subscribed, the session may hold pushes for 250 ms to see
    // whether a replay follows, so the first batch can arrive late and can join several emits.
    EXPECT_TRUE(server_.live_log().wait_for_subscribed(before + 1, 5s));
    return client;
  }

  StandInServer server_;
  User anna_;
};

// Both events are logged before anyone connects, so the greeting must carry 2. The returned client
// is dropped at once, as only the greeting matters.
TEST_F(StandInLive, GreetsWithTheCurrentSequence) {
  server_.emit_event("messenger-typing", {{"conversation_id", 1}});
  server_.emit_event("messenger-typing", {{"conversation_id", 2}});
  nlohmann::json greeting;
  subscribed_client(&greeting);
  EXPECT_EQ(greeting, nlohmann::json({{"type", "welcome"}, {"seq", 2}}));
}

TEST_F(StandInLive, RefusesUnknownTokensWith401) {
  // "a+b/c+" is sent as "a%2Bb%2Fc%2B", so it must stay a different token from "a b/c+"; a server
  // that decoded twice would let it in. The empty string checks a token parameter without a value.
  for (const std::string& token : {std::string("nobody"), std::string("a+b/c+"), std::string()}) {
    LiveClient client(server_.port());
    EXPECT_EQ(client.open(target(token)), websocket::error::upgrade_declined) << token;
    EXPECT_EQ(client.handshake_status(), 401u) << token;
  }
  // Here the parameter is missing altogether, not just empty.
  LiveClient no_token(server_.port());
  EXPECT_EQ(no_token.open("/ws"), websocket::error::upgrade_declined);
}

TEST_F(StandInLive, RecordsSubscribeAndReplaysAfterSinceSeq) {
  // The events get numbers 1 to 4, equal to their n, so a replay after 2 must bring exactly n 3
  // and 4 in one batch.
  for (int i = 1; i <= 4; ++i) server_.emit_event("messenger-read", {{"n", i}});
  auto client = subscribed_client();
  client->send(R"({"action":"replay","since_seq":2})");
  const auto batch = client->read();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["seq"], 4);
  ASSERT_EQ((*batch)["events"].size(), 2u);
  EXPECT_EQ((*batch)["events"][0]["type"], "messenger-read");
  EXPECT_EQ((*batch)["events"][0]["data"], nlohmann::json({{"n", 3}}));
  EXPECT_EQ((*batch)["events"][1]["data"], nlohmann::json({{"n", 4}}));

  // The session acts on a frame before it records it, so the batch can be here before the replay
  // frame is in the log.
  ASSERT_TRUE(server_.live_log().wait_for_frames(2, 5s));
  const auto frames = server_.live_log().frames();
  EXPECT_EQ(frames[0].text, kSubscribe);
  EXPECT_EQ(frames[0].topics, (std::vector<std::string>{"messenger", "user"}));
  EXPECT_EQ(frames[1].action, "replay");
  EXPECT_EQ(frames[1].since_seq, 2);
}

TEST_F(StandInLive, PushesNewEventsAsBatchesOnlyToSubscribedClients) {
  LiveClient silent(server_.port());
  ASSERT_FALSE(silent.open(target()));
  // Once the greeting is taken, any further frame this client reads is one the server sent it
  // later.
  ASSERT_TRUE(silent.read());  // greeting
  auto client = subscribed_client();
  // One event per topic, and both must arrive in a single frame whose seq is that of the last
  // event. The zeros are placeholders that the log overwrites with 1 and 2.
  server_.emit_batch({{"messenger-message", {{"id", 1}}, "messenger", 0},
                      {"messenger-user-online", {{"user_id", 2}}, "user", 0}});
  const auto batch = client->read();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["seq"], 2);
  ASSERT_EQ((*batch)["events"].size(), 2u);
  EXPECT_EQ((*batch)["events"][1]["type"], "messenger-user-online");

  // The unsubscribed client got nothing; its next frame is what is sent to all.
  server_.send_raw_live_frame("not json at all?");
  // The first raw frame is not JSON and makes read() throw; the second shows that the connection
  // still works afterwards.
  server_.send_raw_live_frame(R"({"marker":true})");
  EXPECT_THROW(silent.read(), nlohmann::json::parse_error);
  EXPECT_EQ(silent.read(), nlohmann::json({{"marker", true}}));
}

// An event meant for one user (the end of a group for the one removed from
// it) reaches only that user's connections.
TEST_F(StandInLive, AnEventForOneUserReachesOnlyThatUser) {
  server_.state().add_user({.id = 0, .username = "ben", .display_name = "B", .token = "ben"});
  auto anna = subscribed_client();
  auto ben = subscribed_client(nullptr, "ben");
  LiveEvent removal{"messenger-conversation-delete", {{"reason", "removed"}}, "messenger", 0};
  // The session compares this with the id of its own user, so ben's session filters the event out
  // although he is subscribed to its topic.
  removal.only_user = anna_.id;
  server_.emit_batch({removal});
  // Gives ben something to receive. Had the removal reached him, it would have come first or in
  // the same batch, and the checks on his batch would fail.
  server_.emit_event("messenger-typing", {{"conversation_id", 9}});

  const auto annas = anna->read();
  ASSERT_TRUE(annas);
  // The batch size is not checked for anna, because the replay hold may join both events into one
  // batch.
  EXPECT_EQ((*annas)["events"][0]["type"], "messenger-conversation-delete");
  const auto bens = ben->read();
  ASSERT_TRUE(bens);
  ASSERT_EQ((*bens)["events"].size(), 1u);
  EXPECT_EQ((*bens)["events"][0]["type"], "messenger-typing");
}

// The three frames fail at different points: broken syntax, a replay whose since_seq is not an
// integer, and valid JSON that is not an object.
TEST_F(StandInLive, ClientFramesThatMakeNoSenseAreRecordedAndIgnored) {
  auto client = subscribed_client();
  client->send("{broken");
  client->send(R"({"action":"replay","since_seq":"x"})");
  client->send("[]");
  // Four frames are the subscribe plus these three. The batch that follows shows that the session
  // is still open and subscribed.
  ASSERT_TRUE(server_.live_log().wait_for_frames(4, 5s));
  server_.emit_event("messenger-typing", {{"conversation_id", 9}});
  const auto batch = client->read();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["events"][0]["data"]["conversation_id"], 9);
}

// The number moves ahead of the log without any event, as if 100 had been sent before: the
// greeting says 100 and the next event gets 101.
TEST_F(StandInLive, SetSequenceChangesWhatTheGreetingCarries) {
  server_.set_live_sequence(100);
  nlohmann::json greeting;
  auto client = subscribed_client(&greeting);
  EXPECT_EQ(greeting["seq"], 100);
  EXPECT_EQ(server_.emit_event("messenger-typing", nlohmann::json::object()), 101);
  EXPECT_EQ((*client->read())["seq"], 101);
}

TEST_F(StandInLive, CloseSwitchSendsACloseFrame) {
  auto client = subscribed_client();
  server_.close_live_connections(1001);
  EXPECT_FALSE(client->read());
  // error::closed is what Beast reports after a proper closing handshake, so the server's Close
  // frame did arrive.
  EXPECT_EQ(client->last_error(), websocket::error::closed);
  ASSERT_TRUE(client->close_reason());
  EXPECT_EQ(client->close_reason()->code, 1001);
  // The session leaves the register in its destructor, so this also checks that no handler keeps
  // it alive.
  EXPECT_TRUE(server_.live_log().wait_for_connected(0, 5s));
}

TEST_F(StandInLive, DropSwitchResetsTheConnectionWithoutClose) {
  auto client = subscribed_client();
  server_.drop_live_connections();
  EXPECT_FALSE(client->read());
  // The exact error of a reset connection varies by platform, so the test only rules out a proper
  // Close.
  EXPECT_NE(client->last_error(), websocket::error::closed);
  EXPECT_TRUE(server_.live_log().wait_for_connected(0, 5s));
}

// The scripted faults are used up in the order given, once each, so the third client meets none.
// Beast's client does not follow redirects, which leaves the 307 visible and the redirect target
// uncontacted.
TEST_F(StandInLive, HandshakeFaultsRefuseOrRedirectThenPass) {
  server_.script_live_handshake({.status = 503, .times = 1});
  server_.script_live_handshake(
      {.redirect_location = "ws://127.0.0.1:1/ws", .redirect_status = 307, .times = 1});
  LiveClient refused(server_.port());
  EXPECT_EQ(refused.open(target()), websocket::error::upgrade_declined);
  EXPECT_EQ(refused.handshake_status(), 503u);
  LiveClient redirected(server_.port());
  EXPECT_EQ(redirected.open(target()), websocket::error::upgrade_declined);
  EXPECT_EQ(redirected.handshake_status(), 307u);
  LiveClient passes(server_.port());
  EXPECT_FALSE(passes.open(target()));
}

TEST_F(StandInLive, RestartDropsLiveClientsAndAcceptsNewOnes) {
  auto client = subscribed_client();
  server_.emit_event("messenger-typing", {{"conversation_id", 1}});
  // Takes the pushed event off the connection first, so that the read after stop() can only see
  // the connection end.
  ASSERT_TRUE(client->read());
  server_.stop();
  EXPECT_FALSE(client->read());
  server_.restart();
  nlohmann::json greeting;
  subscribed_client(&greeting);
  EXPECT_EQ(greeting["seq"], 1);  // the event log survives a restart
}

// Who is online is who has a live connection open; the first connection of
// a user and the end of the last one are announced to the others.
TEST(StandInPresence, FollowsTheLiveConnections) {
  StandInServer server(ServerOptions{.announce_presence = true});
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "tok-anna"});
  const User ben =
      server.state().add_user({.username = "ben", .display_name = "Ben", .token = "tok-ben"});
  // Asks over HTTP for the users who are online and joins their names, each followed by a space,
  // so nobody online gives an empty string.
  auto online = [&] {
    const auto answer = fetch({.url = server.action_url("messenger-external", "online_users"),
                               .headers = {"Authorization: Bearer tok-anna"}});
    const nlohmann::json users = answer.json()["data"]["users"];
    std::string names;
    for (const auto& user : users) names += user["name"].get<std::string>() + " ";
    return names;
  };
  EXPECT_EQ(online(), "");

  LiveClient anna(server.port());
  ASSERT_FALSE(anna.open("/ws?token=tok-anna"));
  ASSERT_TRUE(anna.read());  // greeting
  anna.send(kSubscribe);
  // Ben must not connect before this, or his online event could pass anna's session while it is
  // still unsubscribed.
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, 5s));
  auto other = std::make_unique<LiveClient>(server.port());
  // Ben neither reads his greeting nor subscribes; the open connection alone makes him count as
  // online.
  ASSERT_FALSE(other->open("/ws?token=tok-ben"));
  auto batch = anna.read();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["events"][0]["type"], "messenger-user-online");
  EXPECT_EQ((*batch)["events"][0]["data"]["user_id"], ben.id);
  EXPECT_EQ(online(), "Anna Ben ");

  // Destroying the client closes the socket without a Close frame, so the server has to notice
  // from its failed read.
  other.reset();  // the connection ends without a word
  // Also makes the test wait until the server has noticed that ben is gone, before the list is
  // asked for again.
  batch = anna.read();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["events"][0]["type"], "messenger-user-offline");
  EXPECT_EQ((*batch)["events"][0]["data"]["user_id"], ben.id);
  EXPECT_EQ(online(), "Anna ");
}

}  // namespace
}  // namespace live_test
}  // namespace tavrin_test
