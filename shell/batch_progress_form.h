// TBatchProgressForm: the window of one running batch: the thumbnail's
// flight from the source folder to the destination, the file in work and
// its result, the file's and the run's progress bars, the stage, the
// elapsed time and the estimate of the whole run's time. Closing it while
// the run works asks whether to stop the run; the run's end closes it.
#pragma once

#include <QDialog>
#include <QImage>
#include <random>

#include "batch/batch_process.h"
#include "documents/batch_animation.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qvx {

class PathLabel;

// The animation area: a background with the folders and the product
// picture, on which finished thumbnails stay, and the frame drawn over it.
class BatchAnimationView : public QWidget {
  Q_OBJECT
 public:
  explicit BatchAnimationView(QWidget* parent = nullptr);

  // The pictures' flight for a new file.
  void StartFlight();
  // Draws the next frame with the file `progress` (0..1) done.
  void DrawFrame(double progress, const TBitmap& thumbnail, const TRect& rect);
  // Leaves the thumbnail at the destination folder.
  void Land(const TBitmap& thumbnail, const TRect& rect);

  const QImage& Frame() const { return frame_; }
  QSize sizeHint() const override { return frame_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::mt19937 random_engine_;
  TBatchFlight flight_;
  QImage background_, frame_;
  QImage folder_front_, product_;
};

class TBatchProgressForm : public QDialog {
  Q_OBJECT
 public:
  // Shows `run`'s published fields; the run outlives the window.
  explicit TBatchProgressForm(TBatchProcess& run, QWidget* parent = nullptr);

  // The window update of a progress notification (the run waits meanwhile).
  void UpdateFromRun();
  // The run has ended: the window closes without asking.
  void MarkFinished() { finished_ = true; }
  // The stop question was answered with Yes.
  bool StopRequested() const { return stop_requested_; }
  // The stop question is on the screen.
  bool Asking() const { return asking_; }

  // The main window's state when the run started, restored at its end.
  Qt::WindowStates MainWindowState = Qt::WindowNoState;

  BatchAnimationView* Animation() const { return animation_; }

 public slots:
  void reject() override;  // Escape: as closing the window

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* AddLabel(const char* name, const QString& text);
  PathLabel* AddPathLabel(const char* name, bool bold, bool right_aligned);
  QLayout* BuildNames();
  QLayout* BuildTimes();

  TBatchProcess& run_;
  BatchAnimationView* animation_ = nullptr;
  PathLabel *source_folder_ = nullptr, *source_name_ = nullptr;
  PathLabel *result_folder_ = nullptr, *result_name_ = nullptr;
  QProgressBar *file_bar_ = nullptr, *overall_bar_ = nullptr;
  QLabel *stage_ = nullptr, *elapsed_ = nullptr, *estimated_ = nullptr, *processed_ = nullptr;
  QPushButton* stop_ = nullptr;
  bool finished_ = false;
  bool stop_requested_ = false;
  bool asking_ = false;
};

}  // namespace qvx
