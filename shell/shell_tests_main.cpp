// Runs one test class of the desktop program by name (all without a name),
// with settings and configuration kept in a temporary folder.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "shell/shell_test_support.h"

namespace {

struct TestClass {
  const char* name;
  std::unique_ptr<QObject> (*make)();
};

constexpr TestClass kTestClasses[] = {
    {"UiDispatcherTest", qvx::test::MakeUiDispatcherTest},
    {"SettingsStoreTest", qvx::test::MakeSettingsStoreTest},
    {"InfoCBoxFormTest", qvx::test::MakeInfoCBoxFormTest},
    {"CommandTableTest", qvx::test::MakeCommandTableTest},
    {"SingleInstanceTest", qvx::test::MakeSingleInstanceTest},
    {"ImageFormTest", qvx::test::MakeImageFormTest},
    {"MainFormTest", qvx::test::MakeMainFormTest},
    {"DocumentWindowTest", qvx::test::MakeDocumentWindowTest},
    {"ControlsTest", qvx::test::MakeControlsTest},
    {"AboutBoxTest", qvx::test::MakeAboutBoxTest},
    {"BatchFormsTest", qvx::test::MakeBatchFormsTest},
    {"DialogsTest", qvx::test::MakeDialogsTest},
    {"PictureDialogsTest", qvx::test::MakePictureDialogsTest},
    {"PanelsTest", qvx::test::MakePanelsTest},
    {"OptionCommandsTest", qvx::test::MakeOptionCommandsTest},
    {"SelectionTest", qvx::test::MakeSelectionTest},
    {"HelpTest", qvx::test::MakeHelpTest},
    {"PlatformTest", qvx::test::MakePlatformTest},
};

}  // namespace

int main(int argc, char* argv[]) {
  // Nothing a test does may touch the user's own configuration.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // Saved profiles land in the data folder.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  QApplication app(argc, argv);
  const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
  char* qtest_argv[] = {argv[0], nullptr};
  int failures = 0;
  bool found = false;
  for (const TestClass& test : kTestClasses) {
    if (only && std::strcmp(only, test.name) != 0) continue;
    found = true;
    std::unique_ptr<QObject> object = test.make();
    failures += QTest::qExec(object.get(), 1, qtest_argv);
  }
  if (!found) {
    std::fprintf(stderr, "no test class %s\n", only);
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
