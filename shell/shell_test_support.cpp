/*
 * Helpers for the widget tests. They make a picture with no two neighbouring pixels alike and
 * write it as a BMP. A main window fixture gets its own fresh settings file. A helper saves
 * screenshots. Two helpers deal with modal dialogs: one runs a closure on the next dialog from
 * inside its event loop, the other closes every dialog that opens.
 */
#include "shell/shell_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

#include "io/bmp_file.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"

namespace qvx::test {

TBitmap PatternBitmap(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown);
  // Channels wrap at 8 bits: pixel (2,3) is red 14, green 33, blue (6 + 15) = 21.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetRawPixel(
          x, y,
          PackColor(TPixelFormat::pf24bit,
                    RGBColor(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                             static_cast<uint8_t>((x * 3 + y * 5) & 0xFF))));
  return bitmap;
}

std::string WritePatternBmp(const QTemporaryDir& folder, const QString& name, int width,
                            int height) {
  std::string path = folder.filePath(name).toStdString();
  SaveBmpFile(PatternBitmap(width, height), path);
  return path;
}

MainWindowUnderTest::MainWindowUnderTest(const QTemporaryDir& folder,
                                         const std::function<void(TAppSettings&)>& adjust,
                                         QSize size) {
  const QString ini = folder.filePath(QStringLiteral("QVX.ini"));
  // A file left by an earlier test would otherwise leak its settings into this one.
  QFile::remove(ini);  // each test starts afresh
  store_ = std::make_unique<QSettingsStore>(ini);
  // Stored before Read so the settings read already carry it.
  store_->SetValue(kAppSettingsGroup, kHelpOfferKey, "1");
  settings_.Read(*store_);
  // `adjust` runs after reading and before the form is built, so the form starts with the adjusted
  // values.
  if (adjust) adjust(settings_);
  form_ = std::make_unique<TMainForm>(settings_, *store_, formats_);
  if (size.isValid()) form_->resize(size);
  form_->show();
  // False when the window did not come up within QTest's default wait.
  exposed_ = QTest::qWaitForWindowExposed(form_.get());
}

MainWindowUnderTest::~MainWindowUnderTest() {
  // The form goes first, while the store it was given still exists.
  form_.reset();
  store_.reset();
}

void SaveShot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
  widget->grab().save(QStringLiteral(QVX_SHOTS_DIR "/%1.png").arg(name));
}

void WithNextModal(std::function<void(QWidget*)> act) {
  // Polls from the modal loop until the dialog is up; never sleeps.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
      *poll = nullptr;  // break the cycle
      return;
    }
    // Re-arms every 10 ms until a modal widget is active.
    QTimer::singleShot(10, *poll);
  };
  // A zero delay runs it as soon as an event loop spins, which is the modal dialog's own loop.
  QTimer::singleShot(0, *poll);
}

ModalWatch::ModalWatch() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      seen_ << box->objectName();
      box->close();
    }
  });
  // The timer is a member, so polling stops when the watch is destroyed.
  timer_.start(10);
}

}  // namespace qvx::test
