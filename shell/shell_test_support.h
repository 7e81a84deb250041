// What the desktop program's widget tests share: the test classes by name,
// a settings file in a temporary folder, small pictures written to disk,
// and running a closure inside the next modal dialog.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "documents/app_settings.h"
#include "imaging/bitmap.h"
#include "io/formats/standard_formats.h"

class QWidget;

namespace qvx {
class QSettingsStore;
class TMainForm;
}  // namespace qvx

namespace qvx::test {

std::unique_ptr<QObject> MakeUiDispatcherTest();
std::unique_ptr<QObject> MakeSettingsStoreTest();
std::unique_ptr<QObject> MakeInfoCBoxFormTest();
std::unique_ptr<QObject> MakeCommandTableTest();
std::unique_ptr<QObject> MakeSingleInstanceTest();
std::unique_ptr<QObject> MakeImageFormTest();
std::unique_ptr<QObject> MakeMainFormTest();
std::unique_ptr<QObject> MakeDocumentWindowTest();
std::unique_ptr<QObject> MakeControlsTest();
std::unique_ptr<QObject> MakeAboutBoxTest();
std::unique_ptr<QObject> MakeBatchFormsTest();
std::unique_ptr<QObject> MakeDialogsTest();
std::unique_ptr<QObject> MakePictureDialogsTest();
std::unique_ptr<QObject> MakePanelsTest();
std::unique_ptr<QObject> MakeOptionCommandsTest();
std::unique_ptr<QObject> MakeSelectionTest();
std::unique_ptr<QObject> MakeHelpTest();
std::unique_ptr<QObject> MakePlatformTest();

// A 24-bit picture whose every pixel differs from its neighbours, so that a
// sample taken one pixel off shows.
TBitmap PatternBitmap(int width, int height);
// Writes it as a BMP file into `folder`; returns the path.
std::string WritePatternBmp(const QTemporaryDir& folder, const QString& name, int width,
                            int height);

// A main window over a settings file of its own in `folder`, shown, with
// the help offer at exit silenced; `adjust` changes the settings read; an
// invalid `size` leaves the window at its own.
class MainWindowUnderTest {
 public:
  explicit MainWindowUnderTest(const QTemporaryDir& folder,
                               const std::function<void(TAppSettings&)>& adjust = {},
                               QSize size = {1400, 800});
  ~MainWindowUnderTest();
  TMainForm& Form() { return *form_; }
  TAppSettings& Settings() { return settings_; }
  QSettingsStore& Store() { return *store_; }
  // Whether the window came up on the screen.
  bool Exposed() const { return exposed_; }

 private:
  TFileFormatList formats_ = MakeStandardFormatList();
  std::unique_ptr<QSettingsStore> store_;
  TAppSettings settings_;
  std::unique_ptr<TMainForm> form_;
  bool exposed_ = false;
};

// Keeps a picture of `widget` as build/shots/NAME.png for a person to look at.
void SaveShot(QWidget* widget, const QString& name);

// Runs `act` on the modal dialog that the code under test opens next (from
// inside its event loop); `act` must close it.
void WithNextModal(std::function<void(QWidget*)> act);

// Notes the object name of every modal dialog that opens while it watches,
// and closes it: for a test that must show that nothing asks.
class ModalWatch {
 public:
  ModalWatch();
  const QStringList& Seen() const { return seen_; }

 private:
  QTimer timer_;
  QStringList seen_;
};

}  // namespace qvx::test
