#include "shell/shell_test_support.h"

#include <QApplication>
#include <QTimer>
#include <memory>

#include "io/bmp_file.h"

namespace qvx::test {

TBitmap PatternBitmap(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown);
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

void WithNextModal(std::function<void(QWidget*)> act) {
  // Polls from the modal loop until the dialog is up; never sleeps.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
      *poll = nullptr;  // break the cycle
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace qvx::test
