// Every operation answers, with harmless arguments, as the core's own work:
// no entry fails to read its arguments or is left without an implementation.
#include <gtest/gtest.h>

#include <string>

#include "surface_survey.hpp"

namespace surface_survey_test {
namespace {

TEST(SurfaceSurvey, EveryEntryAnswersForReal) {
  const tavrin_test::SurveyObjects objects;
  const auto answers = tavrin_test::survey_surface(objects);
  EXPECT_EQ(answers.size(), 143u);  // 34 functions and 107 + 3 methods, less start

  for (const auto& answer : answers) {
    EXPECT_NE(answer.text.rfind("Failed to convert arg", 0), 0u)
        << answer.entry << ": " << answer.text;
  }
}

}  // namespace
}  // namespace surface_survey_test
