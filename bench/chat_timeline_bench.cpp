// A timeline of 10,000 messages loaded page by page, each page of 50 put in
// front of what is shown: the chat model's timeline (with the model's tick
// bookkeeping attached) against bare list models that only insert the rows,
// over a deque (the timeline's own container) and over a vector.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "chat/chat_model.hpp"
#include "ratio_reporter.hpp"

namespace {

namespace b = tavrin_app::binding;

constexpr int kMessages = 10'000;
constexpr int kPage = 50;
// The names the ratio looks the benchmarks up by, given at registration.
constexpr const char* kTimeline = "BM_ChatTimelinePages";
constexpr const char* kBareDeque = "BM_BareListPages<deque>";
constexpr const char* kBareVector = "BM_BareListPages<vector>";

b::FfiMessage message(int i) {
  b::FfiMessage m{};
  m.id = 1000 + i;
  m.conversationId = 7;
  m.userId = i % 3 == 0 ? 1 : 2;
  m.userName = i % 3 == 0 ? "Anna Berger" : "Ben Keller";
  m.kind = "text";
  m.body = "Nachricht Nummer " + std::to_string(i) + ": kurze Frage zum Treffen am Freitag.";
  m.createdAt = "2024-05-07 09:" + std::to_string(10 + i % 50) + ":00";
  if (i % 7 == 0) m.reactions.push_back({"👍", {1, 2}});
  if (i % 11 == 0) m.replyToId = 1000 + i - 3;
  return m;
}

// The pages in the order the chat fetches them: newest first, each ascending.
std::vector<std::vector<b::FfiMessage>> pages() {
  std::vector<std::vector<b::FfiMessage>> out;
  for (int end = kMessages; end > 0; end -= kPage) {
    std::vector<b::FfiMessage> page;
    for (int i = end - kPage; i < end; ++i) page.push_back(message(i));
    out.push_back(std::move(page));
  }
  return out;
}

// Inserts rows and nothing else.
template <class Rows>
class BareList final : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  void putInFront(std::vector<b::FfiMessage> page) {
    beginInsertRows({}, 0, static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.begin(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
  }

 private:
  Rows rows_;
};

// The time of one page: the whole load divided by its pages.
void perPage(benchmark::State& state) {
  state.counters["per_page"] =
      benchmark::Counter(kMessages / kPage, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

void BM_ChatTimelinePages(benchmark::State& state) {
  const auto source = pages();
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = source;
    auto model = std::make_unique<tavrin_app::ChatModel>();
    auto& timeline = *model->timeline();
    state.ResumeTiming();
    timeline.replaceAll(std::move(copy.front()));
    for (std::size_t i = 1; i < copy.size(); ++i) {
      // What the model does with an older page: drop ids already shown.
      std::vector<b::FfiMessage> kept;
      for (auto& m : copy[i])
        if (!timeline.find(m.id)) kept.push_back(std::move(m));
      timeline.putInFront(std::move(kept));
    }
    if (timeline.rowCount() != kMessages) std::abort();
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  perPage(state);
}
BENCHMARK(BM_ChatTimelinePages)->Name(kTimeline)->Unit(benchmark::kMicrosecond);

template <class Rows>
void BM_BareListPages(benchmark::State& state) {
  const auto source = pages();
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = source;
    auto list = std::make_unique<BareList<Rows>>();
    state.ResumeTiming();
    for (auto& page : copy) list->putInFront(std::move(page));
    if (list->rowCount() != kMessages) std::abort();
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  perPage(state);
}
BENCHMARK(BM_BareListPages<std::deque<b::FfiMessage>>)
    ->Name(kBareDeque)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareListPages<std::vector<b::FfiMessage>>)
    ->Name(kBareVector)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return tavrin_bench::run_with_ratio(
      argc, argv,
      {"ratio timeline/bare deque list (10,000 messages in pages of 50)", kTimeline, kBareDeque});
}
