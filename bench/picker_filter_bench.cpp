// One keystroke in the new-chat and add-participant sheets over 5,000 users:
// the model's whole step (trim, filter by name and e-mail, rebuild the rows the
// list shows) against the bare filter over the same users. The goal is a
// keystroke well under one frame (16 ms); the ratio shows what the rows cost
// on top of the matching.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QString>

#include <set>
#include <vector>

#include "groups/new_chat_model.hpp"
#include "groups/sheet_text.hpp"
#include "ratio_reporter.hpp"

namespace {

namespace b = tavrin_app::binding;

constexpr int kUsers = 5000;

std::vector<b::FfiUser> manyUsers() {
  const char* first[] = {"Anna", "Ben", "Clara", "Dora", "Emil", "Frieda", "Gustav", "Hanne"};
  const char* last[] = {"Berger", "Keller", "Wolf", "Lindqvist", "Brandt", "Öztürk", "Maier"};
  std::vector<b::FfiUser> users;
  for (int i = 0; i < kUsers; ++i) {
    const std::string name =
        std::string(first[i % 8]) + " " + last[(i / 8) % 7] + " " + std::to_string(i);
    b::FfiUser user{};
    user.id = i + 1;
    user.name = name;
    if (i % 3 != 0) user.email = "nutzer" + std::to_string(i) + "@lindenhof.example";
    users.push_back(std::move(user));
  }
  return users;
}

// Typing "lindqvist" and deleting it again, one keystroke at a time.
std::vector<QString> keystrokes() {
  const QString word = QStringLiteral("lindqvist");
  std::vector<QString> texts;
  for (qsizetype n = 1; n <= word.size(); ++n) texts.push_back(word.left(n));
  for (qsizetype n = word.size() - 1; n >= 0; --n) texts.push_back(word.left(n));
  return texts;
}

void BM_ModelKeystroke(benchmark::State& state) {
  tavrin_app::NewChatModel model;
  model.setIsGroup(true);
  model.applyUsers(manyUsers());
  const auto texts = keystrokes();
  std::size_t next = 0;
  for (auto _ : state) {
    model.setSearchText(texts[next]);
    next = (next + 1) % texts.size();
    benchmark::DoNotOptimize(model.filteredList()->count());
  }
}

void BM_BareFilter(benchmark::State& state) {
  const auto users = tavrin_app::pickableUsers(manyUsers());
  const std::set<std::int64_t> none;
  const auto texts = keystrokes();
  std::size_t next = 0;
  for (auto _ : state) {
    auto kept = tavrin_app::filterUsers(users, none, texts[next]);
    next = (next + 1) % texts.size();
    benchmark::DoNotOptimize(kept.data());
  }
}

BENCHMARK(BM_ModelKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFilter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter("keystroke in the sheet / bare filter", "BM_ModelKeystroke",
                                  "BM_BareFilter"));
}
