// The conversation list with 2,000 conversations: building it from the core's
// records and applying 1,000 live messages, beside the same work on a plain
// std::vector (parse the times, std::stable_sort; per message: change the row
// and sort again). Prints both ratios list / vector.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chat/server_dates.hpp"
#include "conversations/conversation_list_model.hpp"
#include "server/conversation_store.hpp"
#include "server/message_store.hpp"
#include "server/stand_in_server.hpp"
#include "xbind/app_proxies.hpp"

namespace {

using tavrin_app::ConversationListModel;
using tavrin_app::binding::FfiConversation;
using tavrin_app::binding::FfiWsAttachment;
using tavrin_app::binding::FfiWsMessage;

// The labels printed by PairReporter spell out 2,000 and 1,000, so they have to change together
// with these two constants.
constexpr int kConversations = 2000;
constexpr int kEvents = 1000;

// Each field is taken from the minute count on its own, and the day stays within 1 to 28, so the
// date exists in whichever month comes out. Minute 200,000 gives month 1 + 5, day 1 + 138 % 28 =
// 27, hour 21 and minute 20: "2025-06-27 21:20:00".
std::string timeText(int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "2025-%02d-%02d %02d:%02d:00", 1 + (minute / 40000) % 12,
                1 + (minute / 1440) % 28, (minute / 60) % 24, minute % 60);
  return text;
}

// The records as the core hands them over for a list of 2,000 conversations,
// and 1,000 live messages for random rows of it.
struct Data {
  std::vector<FfiConversation> records;
  std::vector<FfiWsMessage> events;
  std::int64_t me = 0;

  Data() {
    tavrin_test::StandInServer server;
    const auto anna = server.state().add_user(
        {.username = "anna", .display_name = "Anna Berger", .token = "tok-anna"});
    const auto ben = server.state().add_user(
        {.username = "ben", .display_name = "Ben Keller", .token = "tok-ben"});
    me = anna.id;
    server.state().with([&](tavrin_test::StateData& data) {
      auto& conversations = data.area<tavrin_test::ConversationData>();
      auto& messages = data.area<tavrin_test::MessageData>();
      // The seed is fixed and the standard lays down the sequence of mt19937, so each run sorts
      // and updates the same data.
      std::mt19937 random(7);
      for (int i = 0; i < kConversations; ++i) {
        const auto id = conversations
                            .add({.type = "group",
                                  .name = "Gruppe " + std::to_string(i),
                                  .members = {{anna.id, "admin"}, {ben.id, "member"}},
                                  .created_at = "2024-01-01 00:00:00"})
                            .id;
        // This pins 40 rows, and since a multiple of 50 is also a multiple of 10, none of them
        // gets a stored message.
        if (i % 50 == 0) conversations.view(id, anna.id).pinned_at = "2024-01-01 00:00:00";
        if (i % 10 == 0) continue;  // no message yet
        messages.add({.conversation_id = id,
                      .user_id = ben.id,
                      .type = i % 7 == 0 ? "file" : "text",
                      .body = i % 7 == 0 ? "foto_" + std::to_string(i) + ".jpg" : "Hallo",
                      .created_at = timeText(static_cast<int>(random() % 100000))});
      }
    });
    records =
        tavrin_app::binding::FfiClient::withToken(server.base_url(), "tok-anna").conversations();

    std::mt19937 random(11);
    for (int i = 0; i < kEvents; ++i) {
      const auto& target = records[random() % records.size()];
      // The times start at minute 200,000, while stored messages stay below 100,000, and grow by a
      // minute per event. Each message is therefore newer than what the list holds, and its row
      // moves to the top of its pinned or unpinned group.
      FfiWsMessage message{target.threadId,
                           10'000 + i,
                           ben.id,
                           "Ben Keller",
                           "Nachricht " + std::to_string(i),
                           "text",
                           timeText(200'000 + i),
                           std::nullopt};
      if (i % 5 == 0) {
        FfiWsAttachment picture{};
        picture.filename = "f.jpg";
        picture.originalName = "f.jpg";
        picture.mimeType = "image/jpeg";
        message.kind = "file";
        message.attachment = picture;
      }
      events.push_back(std::move(message));
    }
  }
};

// Built on the first call, which each benchmark makes ahead of its timing loop, so the server and
// the setup stay out of the times.
const Data& data() {
  static const Data instance;
  return instance;
}

// ---- the plain vector

struct PlainRow {
  FfiConversation conversation{};
  // Milliseconds since the epoch, kept beside the record so that sorting compares numbers instead
  // of parsing text; it has to be refreshed whenever lastMessageAt changes.
  std::int64_t time;
};

// A missing, empty or unreadable time becomes the smallest value, which puts the row behind the
// dated ones of its group.
std::int64_t plainTime(const std::optional<std::string>& text) {
  if (!text || text->empty()) return INT64_MIN;
  const auto read = tavrin_app::parseServerDate(QString::fromStdString(*text));
  return read ? read->toMSecsSinceEpoch() : INT64_MIN;
}

void plainSort(std::vector<PlainRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const PlainRow& a, const PlainRow& b) {
    if (a.conversation.pinned != b.conversation.pinned) return a.conversation.pinned;
    // Equal times, as between rows without a message, fall back to the higher id, so the order
    // does not depend on the input.
    if (a.time == b.time) return a.conversation.id > b.conversation.id;
    return a.time > b.time;
  });
}

std::vector<PlainRow> plainBuild(const std::vector<FfiConversation>& records) {
  std::vector<PlainRow> rows;
  rows.reserve(records.size());
  for (const auto& record : records) rows.push_back({record, plainTime(record.lastMessageAt)});
  plainSort(rows);
  return rows;
}

void BM_ListBuild(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    ConversationListModel model;
    model.applyLoaded(d.records);
    benchmark::DoNotOptimize(model.count());
  }
}

void BM_VectorBuild(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    auto rows = plainBuild(d.records);
    benchmark::DoNotOptimize(rows.data());
  }
}

void BM_ListLiveMessages(benchmark::State& state) {
  const auto& d = data();
  tavrin_app::SessionModel events;
  for (auto _ : state) {
    state.PauseTiming();
    // The messages change the model, so each iteration starts from a freshly loaded one. Holding
    // it by pointer lets reset() destroy it while the clock is paused; a local object would go at
    // the end of the body, after ResumeTiming.
    auto model = std::make_unique<ConversationListModel>();
    model->applyLoaded(d.records);
    model->start(events, d.me, nullptr);
    state.ResumeTiming();
    for (const auto& message : d.events) model->handle(tavrin_app::chat_events::Message{message});
    benchmark::DoNotOptimize(model->count());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}

void BM_VectorLiveMessages(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    state.PauseTiming();
    auto rows = plainBuild(d.records);
    state.ResumeTiming();
    for (const auto& message : d.events) {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const PlainRow& r) {
        return r.conversation.threadId == message.conversationId;
      });
      if (row == rows.end()) continue;
      row->conversation.lastMessage = message.body;
      row->conversation.lastMessageAt = message.createdAt;
      row->conversation.unreadCount += 1;
      row->time = plainTime(message.createdAt);
      // The full sort per message is the cost the model is compared with. Afterwards `row` names
      // the same position but perhaps another conversation, so it must not be used further.
      plainSort(rows);
    }
    benchmark::DoNotOptimize(rows.data());
  }
}

BENCHMARK(BM_ListBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListLiveMessages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorLiveMessages)->Unit(benchmark::kMicrosecond);

// Prints list / vector for the build and for the live messages.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregates such as mean and median are left out, and with repetitions the last one overwrites
  // the earlier ones. The times are per iteration in the run's own unit, so both benchmarks of a
  // pair need the same Unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("build 2,000 rows, list / vector", "BM_ListBuild", "BM_VectorBuild");
    ratio("1,000 live messages, list / vector", "BM_ListLiveMessages", "BM_VectorLiveMessages");
  }

 private:
  // Prints nothing if either benchmark did not run, for example under a filter, or if a name
  // differs from the registered one. A list time of 500 against 2,000 for the vector prints 0.250:
  // below 1 the list is faster.
  void ratio(const char* label, const std::string& list, const std::string& vector) {
    const auto a = times_.find(list);
    const auto b = times_.find(vector);
    if (a != times_.end() && b != times_.end() && b->second > 0)
      std::printf("%s: %.3f\n", label, a->second / b->second);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QTemporaryDir config;  // the session reads its settings from here
  // Has to be set before a benchmark makes a SessionModel; `config` lives until main returns, so
  // the directory outlasts the runs.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
