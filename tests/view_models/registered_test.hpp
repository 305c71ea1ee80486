// The view-model tests share one program: each file registers its test object
// under the file's name ("chat_model" for chat_model_test.cpp), and the program
// runs the one named by its first argument. Forty programs that each linked
// the whole application took gigabytes of disk and a minute of linking.
#pragma once

#include <QObject>
#include <memory>
#include <string_view>

namespace tavrin_test {

enum class TestApplication { Gui, Guiless };
using TestFactory = std::unique_ptr<QObject> (*)();

bool registerTest(std::string_view sourceFile, TestApplication application, TestFactory make);

}  // namespace tavrin_test

#define TAVRIN_REGISTER_TEST(TestObject, application)                               \
  namespace {                                                                       \
  [[maybe_unused]] const bool registered##TestObject = ::tavrin_test::registerTest( \
      __FILE__, application,                                                        \
      []() -> std::unique_ptr<QObject> { return std::make_unique<TestObject>(); }); \
  }

// The same application objects as QtTest's QTEST_MAIN and QTEST_GUILESS_MAIN.
#define TAVRIN_TEST_MAIN(TestObject) \
  TAVRIN_REGISTER_TEST(TestObject, ::tavrin_test::TestApplication::Gui)
#define TAVRIN_TEST_GUILESS_MAIN(TestObject) \
  TAVRIN_REGISTER_TEST(TestObject, ::tavrin_test::TestApplication::Guiless)
