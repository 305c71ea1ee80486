// The one program of the view-model tests: `view_models_tests NAME [QtTest
// arguments]` runs the test object that NAME_test.cpp registered, in the
// application object QtTest's own main would have made for it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "registered_test.hpp"

// The leak checker's switches, present when the program runs under it (the
// test code itself is built without the sanitizers, so it cannot ask).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace tavrin_test {
namespace {

struct RegisteredTest {
  std::string name;
  TestApplication application;
  TestFactory make;
};

// Filled while the program's static objects are made, read only after.
std::vector<RegisteredTest>& registeredTests() {
  static std::vector<RegisteredTest> tests;
  return tests;
}

std::string testNameOf(std::string_view sourceFile) {
  const auto slash = sourceFile.find_last_of('/');
  if (slash != std::string_view::npos) sourceFile.remove_prefix(slash + 1);
  constexpr std::string_view kSuffix = "_test.cpp";
  if (sourceFile.ends_with(kSuffix)) sourceFile.remove_suffix(kSuffix.size());
  return std::string(sourceFile);
}

const RegisteredTest* findTest(std::string_view name) {
  const auto& tests = registeredTests();
  const auto found =
      std::find_if(tests.begin(), tests.end(), [&](const auto& test) { return test.name == name; });
  return found == tests.end() ? nullptr : &*found;
}

int printUsage(const char* program) {
  std::fprintf(stderr, "usage: %s TEST [QtTest arguments]\ntests:\n", program);
  for (const auto& test : registeredTests()) std::fprintf(stderr, "  %s\n", test.name.c_str());
  return 2;
}

std::unique_ptr<QCoreApplication> makeApplication(TestApplication kind, int& argc, char** argv) {
  std::unique_ptr<QCoreApplication> app;
  if (kind == TestApplication::Gui) {
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  app->setAttribute(Qt::AA_Use96Dpi, true);
  return app;
}

// Qt's D-Bus manager is a thread of its own, made with the first connection
// and stopped as the process ends; when the end overtakes the thread, the
// thread's data stays behind and the leak check reports it (one run in twenty
// under load, in any test that touches D-Bus). The manager is made here,
// outside the check, by a connection to no bus.
void makeDBusManagerOutsideLeakCheck() {
  const bool checked = __lsan_disable != nullptr && __lsan_enable != nullptr;
  if (checked) __lsan_disable();
  const QString name = QStringLiteral("tavrin-test-no-bus");
  QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tavrin-no-bus"), name);
  QDBusConnection::disconnectFromBus(name);
  if (checked) __lsan_enable();
}

}  // namespace

bool registerTest(std::string_view sourceFile, TestApplication application, TestFactory make) {
  registeredTests().push_back({testNameOf(sourceFile), application, make});
  return true;
}

}  // namespace tavrin_test

int main(int argc, char* argv[]) {
  if (argc < 2) return tavrin_test::printUsage(argv[0]);
  const auto* test = tavrin_test::findTest(argv[1]);
  if (test == nullptr) {
    std::fprintf(stderr, "no test named \"%s\"\n", argv[1]);
    return tavrin_test::printUsage(argv[0]);
  }
  // QtTest reads its own arguments after the test's name.
  argv[1] = argv[0];
  int testArgc = argc - 1;
  char** testArgv = argv + 1;
  const auto app = tavrin_test::makeApplication(test->application, testArgc, testArgv);
  tavrin_test::makeDBusManagerOutsideLeakCheck();
  const auto testObject = test->make();
  return QTest::qExec(testObject.get(), testArgc, testArgv);
}
