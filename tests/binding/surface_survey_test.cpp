// Every operation answers, with harmless arguments, either for real or with
// the internal failure "not built: <operation>"; the operations still to come
// are exactly those listed in core/src/ffi/not_built.cpp, so when that list is
// empty every entry of the boundary does its work.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "surface_survey.hpp"

namespace {

std::set<std::string> listed_as_not_built() {
  std::ifstream file(TAVRIN_NOT_BUILT_LIST);
  EXPECT_TRUE(file.is_open()) << TAVRIN_NOT_BUILT_LIST;
  const std::regex line(R"(^TAVRIN_FFI_NOT_BUILT\((\w+), (?:construct_)?(\w+)\)$)");
  std::set<std::string> names;
  std::smatch match;
  for (std::string text; std::getline(file, text);)
    if (std::regex_match(text, match, line)) names.insert(match[2]);
  return names;
}

TEST(SurfaceSurvey, EveryEntryAnswersForRealOrNamesItselfAsNotBuilt) {
  const tavrin_test::SurveyObjects objects;
  const auto answers = tavrin_test::survey_surface(objects);
  EXPECT_EQ(answers.size(), 141u);  // 34 functions and 105 + 3 methods, less start

  std::set<std::string> not_built;
  for (const auto& answer : answers) {
    EXPECT_NE(answer.text.rfind("Failed to convert arg", 0), 0u)
        << answer.entry << ": " << answer.text;
    if (answer.text.rfind("not built: ", 0) == 0) {
      EXPECT_EQ(answer.text, "not built: " + answer.operation) << answer.entry;
      not_built.insert(answer.operation);
    }
  }
  std::set<std::string> expected = listed_as_not_built();
  // The constructors and start are not surveyed here.
  for (const char* skipped : {"new", "with_token", "new_fortsetzend", "start"})
    expected.erase(skipped);
  EXPECT_EQ(not_built, expected);
}

}  // namespace
