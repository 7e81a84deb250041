// What the desktop program's widget tests share: the test classes by name,
// a settings file in a temporary folder, small pictures written to disk,
// and running a closure inside the next modal dialog.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "imaging/bitmap.h"

class QWidget;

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
std::unique_ptr<QObject> MakePlatformTest();

// A 24-bit picture whose every pixel differs from its neighbours, so that a
// sample taken one pixel off shows.
TBitmap PatternBitmap(int width, int height);
// Writes it as a BMP file into `folder`; returns the path.
std::string WritePatternBmp(const QTemporaryDir& folder, const QString& name, int width,
                            int height);

// Runs `act` on the modal dialog that the code under test opens next (from
// inside its event loop); `act` must close it.
void WithNextModal(std::function<void(QWidget*)> act);

}  // namespace qvx::test
