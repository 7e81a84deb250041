/*
 * Draws the window of one batch run and its thumbnail animation from the run's published progress.
 * UpdateFromRun copies the run's paths, percentages, times and count into the labels and bars,
 * then redraws the animation from the run's thumbnail while holding the run's thumbnail lock.
 * BatchAnimationView keeps a background of folders, product picture and landed thumbnails, and
 * builds each frame from it: the flying part of the thumbnail, the product picture OR-ed over it,
 * then the folder fronts on top. A loading report starts a new flight and the first saving report
 * at zero percent lands the thumbnail on the background. A close while the run works is refused
 * and turned into the stop question; only MarkFinished or the run's end lets it through.
 */
#include "shell/batch_progress_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "batch/batch_progress.h"

namespace qvx {
namespace {

// The stop question that closeEvent asks while the run still works.
constexpr const char* kTerminateQuestion = "Terminate batch processing ?";

// Renders an icon resource into a transparent, premultiplied square image of `size` pixels, so
// that the SVG pictures can be placed with QPainter::drawImage at layout coordinates.
QImage Picture(const QString& resource, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QIcon(resource).paint(&painter, image.rect());
  return image;
}

// The part `rect` of the run's thumbnail as an image of its own.
QImage ThumbnailPart(const TBitmap& thumbnail, const TRect& rect) {
  // A null image means nothing to draw, and both DrawFrame and Land return without painting the
  // thumbnail in that case.
  if (rect.Empty() || thumbnail.Width() <= 0) return {};
  const bool top_down = thumbnail.Order() == RowOrder::kTopDown;
  // The rows in memory order: a bottom-up bitmap starts with its last row.
  const uint8_t* first = thumbnail.ScanLine(top_down ? 0 : thumbnail.Height() - 1);
  // The QImage wraps the bitmap's memory with RowBytes as its stride, so row padding is skipped;
  // mirrored() and copy() both make new images, so the returned part no longer points into the
  // bitmap.
  QImage whole(first, thumbnail.Width(), thumbnail.Height(),
               static_cast<qsizetype>(thumbnail.RowBytes()), QImage::Format_BGR888);
  // A bottom-up bitmap wrapped from its last row reads upside down, and the vertical flip puts it
  // right: stored rows 2,1,0 of a three-row bitmap come out as 0,1,2.
  if (!top_down) whole = whole.mirrored();
  // `rect` is in the thumbnail's own top-down coordinates, so the crop happens after the flip.
  return whole.copy(rect.left, rect.top, static_cast<int>(rect.Width()),
                    static_cast<int>(rect.Height()));
}

}  // namespace

// A label that shortens a long path in its middle instead of widening the window.
class PathLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The full path is kept for painting and for the tooltip, which shows it unshortened; update()
  // repaints with the new text elided to the current width.
  void SetPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    update();
  }
  QString Path() const { return path_; }
  // A width of 20 and a height of one line let the grid shrink this label instead of growing the
  // fixed-size window; paintEvent then elides the text to whatever width the label gets.
  QSize minimumSizeHint() const override { return {20, fontMetrics().height()}; }
  QSize sizeHint() const override { return minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // ElideMiddle keeps the start and the end of the path, for example the drive or root and the
    // last folder, with an ellipsis between them.
    painter.drawText(rect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(path_, Qt::ElideMiddle, width()));
  }

 private:
  QString path_;
};

// --- The animation ---------------------------------------------------------------------

BatchAnimationView::BatchAnimationView(QWidget* parent)
    : QWidget(parent),
      random_engine_(std::random_device{}()),
      flight_([this](int n) { return std::uniform_int_distribution<int>(0, n)(random_engine_); }) {
  // flight_ draws its random numbers through the lambda above, an int from 0 to n inclusive taken
  // from an engine seeded by std::random_device.
  setObjectName(QStringLiteral("BatchAnimation"));
  // The fixed size matches the animation constants, so the positions from BatchAnimationLayout are
  // plain pixel offsets in frame_ and background_.
  setFixedSize(kBatchAnimationWidth, kBatchAnimationHeight);
  background_ = QImage(kBatchAnimationWidth, kBatchAnimationHeight, QImage::Format_RGB32);
  // Filling with the window colour makes the animation blend into the dialog.
  background_.fill(palette().color(QPalette::Window));
  const TAnimationLayout layout = BatchAnimationLayout();
  const QImage folder =
      Picture(QStringLiteral(":/icons/qvx-batch-folder.svg"), kBatchFolderPictureSize);
  folder_front_ =
      Picture(QStringLiteral(":/icons/qvx-batch-folder-front.svg"), kBatchFolderPictureSize);
  // The product picture on the window colour, so that OR-ing it keeps it opaque.
  product_ = QImage(kBatchProductPictureSize, kBatchProductPictureSize, QImage::Format_RGB32);
  product_.fill(palette().color(QPalette::Window));
  {
    // The inner scope ends this painter before product_ is read again when it is drawn onto the
    // background below.
    QPainter painter(&product_);
    painter.drawImage(0, 0,
                      Picture(QStringLiteral(":/icons/quorvex.svg"), kBatchProductPictureSize));
  }
  QPainter painter(&background_);
  painter.drawImage(layout.SourceFolder.x, layout.SourceFolder.y, folder);
  painter.drawImage(layout.DestinationFolder.x, layout.DestinationFolder.y, folder);
  painter.drawImage(layout.Product.x, layout.Product.y, product_);
  // The background painter is ended before the copy, so frame_ receives the finished background.
  painter.end();
  frame_ = background_;
  // The folder fronts stand over the landed thumbnails from the start.
  QPainter front(&frame_);
  front.drawImage(layout.SourceFolder.x, layout.SourceFolder.y, folder_front_);
  front.drawImage(layout.DestinationFolder.x, layout.DestinationFolder.y, folder_front_);
}

// Each new file restarts the flight, which supplies the offsets for later frames and for the
// landing.
void BatchAnimationView::StartFlight() { flight_.Start(); }

void BatchAnimationView::DrawFrame(double progress, const TBitmap& thumbnail, const TRect& rect) {
  const TAnimationLayout layout = BatchAnimationLayout();
  // Each frame starts again from the background, which erases the thumbnail's previous position
  // while keeping the landed thumbnails.
  frame_ = background_;
  QPainter painter(&frame_);
  const QImage part = ThumbnailPart(thumbnail, rect);
  if (!part.isNull()) {
    // The flight turns the file's progress and the part's bottom edge into an offset from the
    // part's place in the thumbnail layout.
    TAnimationPoint offset = flight_.FrameOffset(progress, rect.bottom);
    painter.drawImage(rect.left + offset.x, rect.top + offset.y, part);
  }
  // The product picture shows through a thumbnail that passes it.
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawImage(layout.Product.x, layout.Product.y, product_);
  // Ordinary blending again, so the folder fronts cover the thumbnail as it enters or leaves a
  // folder.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(layout.SourceFolder.x, layout.SourceFolder.y, folder_front_);
  painter.drawImage(layout.DestinationFolder.x, layout.DestinationFolder.y, folder_front_);
  painter.end();
  // update() only schedules paintEvent, which copies frame_ to the widget.
  update();
}

// Landing paints into background_, so the thumbnail stays in every later frame; it triggers no
// repaint itself, and the next DrawFrame shows it.
void BatchAnimationView::Land(const TBitmap& thumbnail, const TRect& rect) {
  const QImage part = ThumbnailPart(thumbnail, rect);
  if (part.isNull()) return;
  TAnimationPoint offset = flight_.LandingOffset();
  QPainter painter(&background_);
  painter.drawImage(rect.left + offset.x, rect.top + offset.y, part);
}

// Every composition step happens in DrawFrame, so painting only copies the finished frame.
void BatchAnimationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, frame_);
}

// --- The window ------------------------------------------------------------------------

TBatchProgressForm::TBatchProgressForm(TBatchProcess& run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), run_(run) {
  setObjectName(QStringLiteral("BatchProgressForm"));
  setWindowTitle(QStringLiteral("Batch Processing..."));
  animation_ = new BatchAnimationView(this);

  file_bar_ = new QProgressBar(this);
  file_bar_->setObjectName(QStringLiteral("FileProgressBar"));
  overall_bar_ = new QProgressBar(this);
  overall_bar_->setObjectName(QStringLiteral("OverallProgressBar"));
  // Both bars count percentages from 0 to 100, show no text and share one fixed height.
  for (QProgressBar* bar : {file_bar_, overall_bar_}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(14);
  }
  // Placeholder texts that the first UpdateFromRun replaces.
  stage_ = AddLabel("StageLabel", QStringLiteral("Processing..."));
  elapsed_ = AddLabel("ElapsedLabel", QStringLiteral("0"));
  estimated_ = AddLabel("EstimatedLabel", QStringLiteral("?"));
  processed_ = AddLabel("ProcessedLabel", QStringLiteral("N file(s) of XX"));
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("StopButton"));
  // Without autoDefault, pressing Return in the dialog does not press Stop.
  stop_->setAutoDefault(false);
  // Stop only closes the window, so Stop, the title-bar close and Escape all go through closeEvent
  // and its single stop question.
  connect(stop_, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(stop_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(6);
  layout->addWidget(animation_, 0, Qt::AlignHCenter);
  layout->addLayout(BuildNames());
  layout->addWidget(file_bar_);
  layout->addWidget(stage_);
  layout->addLayout(BuildTimes());
  layout->addWidget(overall_bar_);
  layout->addSpacing(4);
  layout->addLayout(buttons);
  // The animation with 20 pixels of room at either side, inside the margins.
  setFixedSize(kBatchAnimationWidth + 2 * 20 + 2 * 12, sizeHint().height());
}

// The label is created without a layout; BuildNames places it in the grid. Bold is used for the
// file names and right alignment for the result column.
PathLabel* TBatchProgressForm::AddPathLabel(const char* name, bool bold, bool right_aligned) {
  auto* label = new PathLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  if (right_aligned) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  return label;
}

// Source folder and name at the left, "-->", result folder and name at the right.
QLayout* TBatchProgressForm::BuildNames() {
  source_folder_ = AddPathLabel("SourceFolderLabel", false, false);
  source_name_ = AddPathLabel("SourceNameLabel", true, false);
  result_folder_ = AddPathLabel("ResultFolderLabel", false, true);
  result_name_ = AddPathLabel("ResultNameLabel", true, true);
  auto* names = new QGridLayout;
  names->setHorizontalSpacing(8);
  names->setVerticalSpacing(2);
  names->addWidget(source_folder_, 0, 0);
  // The arrow spans both rows of the middle column, between the folder row and the name row.
  names->addWidget(new QLabel(QStringLiteral("-->"), this), 0, 1, 2, 1, Qt::AlignCenter);
  names->addWidget(result_folder_, 0, 2);
  names->addWidget(source_name_, 1, 0);
  names->addWidget(result_name_, 1, 2);
  // Equal stretch gives the source and result columns the same share of the width, and the small
  // size hints let long paths shrink there.
  names->setColumnStretch(0, 1);
  names->setColumnStretch(2, 1);
  return names;
}

// The captions and values of the elapsed and estimated times and the count.
QLayout* TBatchProgressForm::BuildTimes() {
  auto* times = new QGridLayout;
  times->setHorizontalSpacing(8);
  times->setVerticalSpacing(2);
  // Each caption is paired with its value label; the loop puts them in rows 0 to 2, caption in
  // column 0 and value in column 1.
  const std::pair<const char*, QLabel*> rows[] = {
      {"Elapsed time:", elapsed_}, {"Estimated time:", estimated_}, {"Processed:", processed_}};
  int row = 0;
  for (const auto& [caption, value] : rows) {
    times->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
    times->addWidget(value, row, 1);
    ++row;
  }
  times->setColumnStretch(1, 1);
  return times;
}

QLabel* TBatchProgressForm::AddLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// All fields come from the run's Progress(). Loading marks a new file: the paths change, the count
// shows Index - 1 files done (2 for the third file), and the flight restarts.
void TBatchProgressForm::UpdateFromRun() {
  const TBatchProgress& p = run_.Progress();
  file_bar_->setValue(p.StagePercent);
  overall_bar_->setValue(p.OverallPercent);
  // While the window is hidden, the labels and bars still update but the animation is neither
  // started, landed nor drawn.
  const bool visible = isVisible();
  if (p.Stage == TWorkStage::kLoading) {
    source_folder_->SetPath(QString::fromStdString(p.SourceFolder));
    source_name_->SetPath(QString::fromStdString(p.SourceName));
    result_folder_->SetPath(QString::fromStdString(p.ResultFolder));
    result_name_->SetPath(QString::fromStdString(p.ResultName));
    processed_->setText(QString::fromStdString(ProcessedCountText(p.Index - 1, p.FileCount)));
    if (visible) animation_->StartFlight();
  }
  // The first saving report at zero percent counts the file as processed, refreshes the estimate
  // and lands the thumbnail before this report's frame is drawn.
  if (p.Stage == TWorkStage::kSaving && p.StagePercent == 0) {
    processed_->setText(QString::fromStdString(ProcessedCountText(p.Index, p.FileCount)));
    estimated_->setText(QString::fromStdString(FormatBatchTime(p.EstimatedSeconds)));
    if (visible) {
      // The thumbnail is read only while the run's thumbnail lock is held, both for the landing
      // and for each frame.
      std::lock_guard lock(run_.ThumbnailLock());
      animation_->Land(run_.Thumbnail(), p.ThumbnailRect);
    }
  }
  // The stage text for the stage and its percentage, followed by "...".
  stage_->setText(QString::fromStdString(StageText(p.Stage, p.StagePercent)) +
                  QStringLiteral("..."));
  elapsed_->setText(QString::fromStdString(FormatBatchTime(p.ElapsedSeconds)));
  if (visible) {
    std::lock_guard lock(run_.ThumbnailLock());
    animation_->DrawFrame(p.FileProgress, run_.Thumbnail(), p.ThumbnailRect);
  }
}

// Escape ends in close(), so it goes through closeEvent and its question instead of QDialog's
// plain rejection.
void TBatchProgressForm::reject() { close(); }

void TBatchProgressForm::closeEvent(QCloseEvent* event) {
  // After MarkFinished, or once the run has ended, the close goes through without a question.
  if (finished_ || run_.HasEnded()) {
    event->accept();
    return;
  }
  // The window stays until the run ends; the run's end closes it.
  event->ignore();
  // QMessageBox::question runs its own event loop, so Stop or Escape can arrive while the question
  // is up; asking_ prevents a second question and stop_requested_ prevents asking again after a
  // Yes.
  if (stop_requested_ || asking_) return;
  asking_ = true;
  QMessageBox::StandardButton answer =
      QMessageBox::question(this, QStringLiteral("Quorvex"), QString::fromUtf8(kTerminateQuestion),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  asking_ = false;
  // No, or a dismissed box, leaves the run working and the window open.
  if (answer != QMessageBox::Yes) return;
  stop_requested_ = true;
  // After a Yes, Stop is disabled and the window stays until the run's end closes it through
  // MarkFinished.
  stop_->setEnabled(false);
  run_.Terminate();
}

}  // namespace qvx
