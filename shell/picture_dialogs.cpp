/*
 * Reads picture facts and previews on a worker thread and shows them in an information panel
 * placed inside Qt's own (non-native) Open and Save As file dialogs. A highlighted or typed file
 * name goes to TImageInfoForm::SetFile, which asks PreviewLoader for a read; the worker posts
 * facts and then a preview back to the GUI thread, and the form keeps only results whose id is
 * still current. The form fills its fact rows, draws the preview into a fixed area and hands it to
 * PreviewPane, which fades from the old picture to the new one. One options bit set, edited
 * through the panel's context menu and check box, decides units, preview and fading, and is
 * returned with each dialog's result. The run functions show a dialog modally and return its
 * result, or nothing when it was cancelled or empty.
 */
#include "shell/picture_dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "documents/file_facts_text.h"
#include "imaging/errors.h"
#include "io/open_dialog_filter.h"
#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {

// --- The worker that reads facts and previews --------------------------------------------

struct PreviewJob {
  // Taken from current_ when requested; the job's results count only while current_ still equals
  // it.
  uint64_t id = 0;
  std::string file;
  // False: only the header facts are read, no picture.
  bool preview = true;
  // The preview area in pixels; it goes to the reader and to PreviewPlacement.
  PixelSize box;
};

// Reads one file at a time on its own thread: first the facts from the
// header, then the picture for the preview, scaled to the preview area. A
// newer request makes the running one stale; a stale load stops at its next
// progress report and its results are dropped.
class PreviewLoader {
 public:
  using FactsDone = std::function<void(uint64_t, TImageFileInfo, bool readable, QString message)>;
  using PreviewDone = std::function<void(uint64_t, QImage, QString message)>;

  // formats_ is kept by reference, so the list must outlive the loader; the thread starts last in
  // the initialiser list, after every member it uses.
  PreviewLoader(const TFileFormatList& formats, QObject* receiver, FactsDone facts,
                PreviewDone preview)
      : formats_(formats),
        receiver_(receiver),
        on_facts_(std::move(facts)),
        on_preview_(std::move(preview)),
        thread_([this] { Run(); }) {}

  // Never waits for the UI: results are posted, so joining here is safe.
  ~PreviewLoader() {
    {
      // Set under the mutex so the waiting Run sees it; a Work in progress sees it through Stale
      // at its next progress report and aborts, so the join below ends after that report.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Bumping current_ first makes a running job stale at once; a job the thread has not yet taken
  // is replaced, so only the newest waits. Example: while id 3 runs, requests 4 and 5 follow: 3
  // stops at its next report, and 4 is dropped if the thread had not taken it.
  uint64_t Request(const std::string& file, bool preview, PixelSize box) {
    const uint64_t id = ++current_;
    {
      std::lock_guard lock(mutex_);
      pending_ = PreviewJob{id, file, preview, box};
    }
    wake_.notify_one();
    return id;
  }
  // Makes whatever runs stale.
  void Cancel() { ++current_; }
  // No file waits and none is being read: every result is posted.
  bool Idle() const {
    std::lock_guard lock(mutex_);
    return !pending_ && !working_;
  }
  uint64_t Current() const { return current_; }

 private:
  // The mutex is held while waiting and while taking the job, and released during Work so Request
  // can queue the next one meanwhile.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
      // Stopping wins over a job still waiting.
      if (stop_) return;
      PreviewJob job = std::move(*pending_);
      pending_.reset();
      // Lets Idle report busy from taking the job until Work returns, results posted.
      working_ = true;
      lock.unlock();
      Work(job);
      lock.lock();
      working_ = false;
    }
  }

  // Called on the worker without mutex_ held, so stop_flag can lock; current_ is atomic and needs
  // no lock.
  bool Stale(uint64_t id) const { return stop_flag() || current_ != id; }
  bool stop_flag() const {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  template <typename F>
  void Post(F&& f) {
    // Queued: the functor runs later on the receiver's thread, never on the worker.
    QMetaObject::invokeMethod(receiver_, std::forward<F>(f), Qt::QueuedConnection);
  }

  void Work(const PreviewJob& job) {
    GraphicLoadOptions options;
    // Each progress report of the reader checks for staleness; throwing EAbort leaves the read at
    // once, and the catches below drop everything for that job.
    options.progress = [this, id = job.id](const LoadProgressReport&) {
      if (Stale(id)) throw EAbort();
    };
    TImageFileInfo info;
    QString message;
    bool readable = false;
    try {
      ReadPictureFileFacts(formats_, job.file, info, options);
      // A file can be read without error and still not be recognised; only a recognised one counts
      // as readable.
      readable = info.format_recognised;
    } catch (const EAbort&) {
      return;
    } catch (const std::exception& error) {
      // Other read errors keep their text for the panel and leave readable false.
      message = QString::fromStdString(error.what());
    }
    if (!readable) info = Unread(info);
    // Checked again: a newer request may arrive while the facts are read.
    if (Stale(job.id)) return;
    Post([this, id = job.id, info, readable, message] { on_facts_(id, info, readable, message); });
    // The facts are already posted; no picture for an unreadable file or when no preview was asked
    // for.
    if (!readable || !job.preview) return;

    QImage picture;
    try {
      picture = LoadPreview(job, options);
    } catch (const EAbort&) {
      return;
    } catch (const std::exception& error) {
      // The picture stays null; it is still posted so the panel shows the message and an empty
      // preview.
      message = QString::fromStdString(error.what());
    }
    if (Stale(job.id)) return;
    Post([this, id = job.id, picture, message] { on_preview_(id, picture, message); });
  }

  // What is kept of a file that no reader takes: name, size and dates.
  static TImageFileInfo Unread(const TImageFileInfo& read) {
    TImageFileInfo info;
    info.file_name = read.file_name;
    info.file_size = read.file_size;
    info.created = read.created;
    info.modified = read.modified;
    info.file_facts_read = read.file_facts_read;
    return info;
  }

  QImage LoadPreview(const PreviewJob& job, const GraphicLoadOptions& options) {
    TPicture picture;
    TImageFileInfo info;
    // The box is passed to the reader, which may load a smaller picture.
    LoadPictureFile(formats_, picture, job.file, info, PreviewBox{job.box.width, job.box.height},
                    options);
    const TBitmap& bitmap = picture.Graphic()->Bitmap();
    const TRect at =
        PreviewPlacement({bitmap.Width(), bitmap.Height()}, job.box, info.jpeg_preview_scaled);
    // Nothing to place: a null image, which the panel draws as empty.
    if (at.Empty()) return {};
    // A few samples per preview pixel make a smooth picture; a large one is
    // never copied at its full size.
    const int width = static_cast<int>(std::min<int64_t>(bitmap.Width(), at.Width() * 4));
    const int height = static_cast<int>(std::min<int64_t>(bitmap.Height(), at.Height() * 4));
    TBitmap sampled(width, height, TPixelFormat::pf24bit, RowOrder::kTopDown);
    StretchCopy(bitmap, 0, 0, bitmap.Width(), bitmap.Height(), sampled, 0, 0, width, height);
    // Checked after the costly stretch, before the copy into Qt's image.
    if (Stale(job.id)) throw EAbort();
    QImage image(width, height, QImage::Format_BGR888);
    // Row by row, width*3 bytes each, because QImage pads each line to a multiple of four bytes.
    for (int y = 0; y < height; ++y)
      std::memcpy(image.scanLine(y), sampled.ScanLine(y), static_cast<size_t>(width) * 3);
    if (at.Width() == width && at.Height() == height) return image;
    return image.scaled(static_cast<int>(at.Width()), static_cast<int>(at.Height()),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  const TFileFormatList& formats_;
  QObject* receiver_;
  FactsDone on_facts_;
  PreviewDone on_preview_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<PreviewJob> pending_;
  bool stop_ = false;
  bool working_ = false;
  std::atomic<uint64_t> current_{0};
  std::thread thread_;  // last: it runs on everything above
};

namespace {

// The preview pane's fixed size, and the box sent with each request.
constexpr QSize kPreviewSize(192, 144);

// The date and time formatter FileFactRows gets: short date and long time in the default locale.
std::string LocalTimeText(const LocalDateTime& t) {
  const QDateTime time(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  const QLocale locale;
  return (locale.toString(time.date(), QLocale::ShortFormat) + ' ' +
          locale.toString(time.time(), QLocale::LongFormat))
      .toStdString();
}

// The first name of a "first" "second" list.
QString FirstQuotedName(const QString& text) {
  // Example: "a.jpg" "b.jpg" gives a.jpg; a text with no closing quote gives an empty name.
  const qsizetype open = text.indexOf('"');
  if (open < 0) return {};
  const qsizetype close = text.indexOf('"', open + 1);
  return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

void FillRecentFolders(QListWidget* list, const std::vector<std::string>& folders) {
  // The theme's folder icon, or the style's when the theme has none.
  const QIcon icon = QIcon::fromTheme(QStringLiteral("folder"),
                                      QApplication::style()->standardIcon(QStyle::SP_DirIcon));
  for (const std::string& folder : folders) {
    auto* item = new QListWidgetItem(icon, FromUtf8(folder), list);
    item->setToolTip(FromUtf8(folder));
  }
  // The first folder starts selected.
  if (list->count() > 0) list->setCurrentRow(0);
}

QListWidget* MakeRecentList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setToolTip(QStringLiteral("Recent folders"));
  list->setObjectName(QStringLiteral("RecentFolders"));
  // At most about five text lines high, so the list never crowds the dialog.
  list->setMaximumHeight(list->fontMetrics().height() * 5);
  list->setIconSize(QSize(16, 16));
  return list;
}

// Puts the panel to the right of the file list and the recent folders below
// everything, in the grid Qt's own dialog lays itself out with.
void AttachPanel(QFileDialog* dialog, TImageInfoForm* panel, QWidget* below) {
  // Only Qt's own dialog has a grid layout; with any other layout nothing is attached.
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  if (!grid) return;
  const int rows = grid->rowCount();
  const int columns = grid->columnCount();
  // The panel takes a new column spanning every existing row; the widget below takes a new row
  // across all columns, the new one included. Example: a 4x3 grid puts the panel at column 3, rows
  // 0 to 3, and the list in row 4, columns 0 to 3.
  grid->addWidget(panel, 0, columns, rows, 1, Qt::AlignTop);
  if (below) grid->addWidget(below, rows, 0, 1, columns + 1);
  // The places list keeps room for its names beside the narrower file list.
  if (auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter")))
    splitter->setSizes({130, 470});
}

// The file under the cursor is also the one whose name is typed or put
// into the name field; a relative name is in the dialog's folder.
void FollowNameField(QFileDialog* dialog, TImageInfoForm* info) {
  // The highlighted entry's path reaches the panel directly.
  QObject::connect(dialog, &QFileDialog::currentChanged, info, &TImageInfoForm::SetFile);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return;
  QObject::connect(edit, &QLineEdit::textChanged, info, [dialog, info](const QString& text) {
    // Several names in quotes: the first one counts.
    const QString name = text.startsWith('"') ? FirstQuotedName(text) : text;
    // An empty name still goes on, so the panel clears.
    if (name.isEmpty()) return info->SetFile(name);
    info->SetFile(QFileInfo(name).isAbsolute() ? name : dialog->directory().filePath(name));
  });
}

void SetUpFileDialog(QFileDialog* dialog, const TPictureDialogInput& input) {
  // The attach and follow helpers look up the dialog's grid and named children, which only Qt's
  // own dialog has.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setNameFilters(PictureNameFilters(kOpenDialogFilter));
  if (!input.folder.empty()) dialog->setDirectory(FromUtf8(input.folder));
}

}  // namespace

// Pairs of description and patterns split by '|'. Example: "Pictures|*.a;*.b|All|*" gives
// "Pictures (*.a *.b)" and "All (*)"; a last part without a partner is dropped.
QStringList PictureNameFilters(std::string_view filter) {
  QStringList parts =
      QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
  }
  return filters;
}

// --- Preview pane ------------------------------------------------------------------------------

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("Preview"));
  setFixedSize(kPreviewSize);
  timer_->setInterval(kFadeTickMs);
  connect(timer_, &QTimer::timeout, this, &PreviewPane::Tick);
}

QSize PreviewPane::sizeHint() const { return kPreviewSize; }

void PreviewPane::FadeTo(const QImage& picture, bool smooth) {
  // With nothing shown yet, the fade starts from the new picture itself.
  previous_ = shown_.isNull() ? picture : shown_;
  next_ = picture;
  percent_ = kFadeStartPercent;
  shown_ = previous_;
  // No fading: one step of NextFadePercent, the new picture at once, and fadeEnded emitted before
  // returning.
  if (!smooth) {
    percent_ = NextFadePercent(percent_, false);
    shown_ = next_;
    timer_->stop();
    update();
    emit fadeEnded();
    return;
  }
  timer_->start();
}

void PreviewPane::Tick() {
  percent_ = NextFadePercent(percent_, true);
  // Both images come from DrawPreview, which always makes a preview-sized RGB888 area, so the
  // three byte spans have equal length.
  QImage frame(next_.size(), next_.format());
  const auto bytes = static_cast<size_t>(frame.sizeInBytes());
  BlendFadeFrame({next_.constBits(), bytes}, {previous_.constBits(), bytes}, percent_,
                 {frame.bits(), bytes});
  shown_ = frame;
  update();
  // Each tick blends one step nearer; the fade ends when the percentage reaches zero.
  if (percent_ == 0) {
    timer_->stop();
    emit fadeEnded();
  }
}

void PreviewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Before any picture, the pane is filled with the button colour.
  if (shown_.isNull())
    painter.fillRect(rect(), palette().button());
  else
    painter.drawImage(0, 0, shown_);
}

// --- Information panel ----------------------------------------------------------------------

TImageInfoForm::TImageInfoForm(const TFileFormatList& formats, int options, bool multiple,
                               QWidget* parent)
    : QWidget(parent),
      formats_(formats),
      options_(NormalisedFileDialogOptions(options)),
      multiple_(multiple) {
  setObjectName(QStringLiteral("ImageInfoForm"));
  setFixedWidth(330);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("InfoBox"));
  box->setFrameShape(QFrame::StyledPanel);
  auto* form = new QFormLayout(box);
  form->setLabelAlignment(Qt::AlignLeft);
  form->setHorizontalSpacing(8);
  form->setVerticalSpacing(3);
  // Refresh writes row i of FileFactRows into the i-th label and value.
  for (int row = 0; row < kFactRowCount; ++row) {
    auto* label = new QLabel(box);
    auto* value = new QLabel(box);
    label->setObjectName(QStringLiteral("FactLabel%1").arg(row));
    value->setObjectName(QStringLiteral("FactValue%1").arg(row));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(label, value);
    labels_.push_back(label);
    values_.push_back(value);
  }
  message_label_ = new QLabel(box);
  message_label_->setObjectName(QStringLiteral("FactMessage"));
  message_label_->setWordWrap(true);
  message_label_->setStyleSheet(QStringLiteral("color: #b00000"));
  // Refresh hides this row while the message is empty.
  form->addRow(message_label_);
  column->addWidget(box);

  auto* sunken = new QFrame(this);
  sunken->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* sunken_layout = new QVBoxLayout(sunken);
  sunken_layout->setContentsMargins(1, 1, 1, 1);
  preview_ = new PreviewPane(sunken);
  sunken_layout->addWidget(preview_);
  column->addWidget(sunken, 0, Qt::AlignHCenter);
  preview_check_ = new QCheckBox(QStringLiteral("Show Image Preview   >>"), this);
  preview_check_->setObjectName(QStringLiteral("PreviewCheck"));
  // Checked when the preview-off bit is clear; toggling goes through SetOption, which reads the
  // file again.
  preview_check_->setChecked(!(options_ & kFileDialogPreviewOff));
  connect(preview_check_, &QCheckBox::toggled, this,
          [this](bool on) { SetOption(kFileDialogPreviewOff, !on); });
  column->addWidget(preview_check_);
  column->addStretch(1);

  BuildMenu();
  // The callbacks run on the GUI thread through Post; comparing with Current drops results of a
  // file that a newer request or Cancel has replaced since they were posted.
  loader_ = std::make_unique<PreviewLoader>(
      formats_, this,
      [this](uint64_t id, TImageFileInfo info, bool readable, QString message) {
        if (id == loader_->Current()) ShowFacts(info, readable, message);
      },
      [this](uint64_t id, QImage picture, QString message) {
        if (id == loader_->Current()) ShowPreview(picture, message);
      });
  // Empty rows and the "None" preview until a file is chosen.
  Refresh();
  DrawPreview({});
}

// The worker is joined before QWidget's destructor deletes the labels and pane its callbacks use.
TImageInfoForm::~TImageInfoForm() { loader_.reset(); }

void TImageInfoForm::BuildMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("InfoMenu"));
  open_item_ = menu_->addAction(QStringLiteral("&Open"), this, &TImageInfoForm::openRequested);
  menu_->addSeparator();
  auto add_toggle = [this](QMenu* menu, const char* caption, int flag, bool inverted) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, flag] { ToggleOption(flag); });
    // A negative flag means the item is checked while the bit is clear; "Show Image Preview" is
    // stored as -kFileDialogPreviewOff, so it is checked while the preview is on.
    option_items_.push_back({item, inverted ? -flag : flag});
    return item;
  };
  add_toggle(menu_, "&Show Image Preview", kFileDialogPreviewOff, true);
  add_toggle(menu_, "Smooth Image &Appearing", kFileDialogSmoothOff, true);
  QMenu* sizes = menu_->addMenu(QStringLiteral("&File Size Units"));
  QAction* bytes = sizes->addAction(QStringLiteral("&Bytes"));
  QAction* kbytes = sizes->addAction(QStringLiteral("&KBytes"));
  for (QAction* item : {bytes, kbytes}) item->setCheckable(true);
  connect(bytes, &QAction::triggered, this, [this] { SetOption(kFileDialogKilobytes, false); });
  connect(kbytes, &QAction::triggered, this, [this] { SetOption(kFileDialogKilobytes, true); });
  // Bytes and KBytes share one bit: one is checked when it is set, the other when it is clear.
  option_items_.push_back({bytes, -kFileDialogKilobytes});
  option_items_.push_back({kbytes, kFileDialogKilobytes});
  sizes->addSeparator();
  add_toggle(sizes, "Download Time at &28.8 Kbit", kFileDialogDownload28k8, false);
  add_toggle(sizes, "Download Time at &56 KBit", kFileDialogDownload56k, false);
  QMenu* ratio = menu_->addMenu(QStringLiteral("&Compression Ratio Units"));
  QAction* sizes_ratio = ratio->addAction(QStringLiteral("&Compressed / Uncompressed Size"));
  QAction* bpp = ratio->addAction(QStringLiteral("&Bits per Pixel"));
  for (QAction* item : {sizes_ratio, bpp}) item->setCheckable(true);
  connect(sizes_ratio, &QAction::triggered, this,
          [this] { SetOption(kFileDialogBitsPerPixel, false); });
  connect(bpp, &QAction::triggered, this, [this] { SetOption(kFileDialogBitsPerPixel, true); });
  option_items_.push_back({sizes_ratio, -kFileDialogBitsPerPixel});
  option_items_.push_back({bpp, kFileDialogBitsPerPixel});
  menu_->addSeparator();
  connect(menu_->addAction(QStringLiteral("&Help")), &QAction::triggered, this,
          [this] { ShowHelp(this, kPictureInfoHelpTopic); });
}

void TImageInfoForm::SetOpenCaption(const QString& caption) { open_item_->setText(caption); }

void TImageInfoForm::contextMenuEvent(QContextMenuEvent* event) {
  // Open is offered only for a recognised file.
  open_item_->setEnabled(Recognised());
  // The checks are set from options_ each time the menu opens, so no other code keeps them in
  // step.
  for (auto [item, flag] : option_items_)
    item->setChecked(flag > 0 ? (options_ & flag) != 0 : (options_ & -flag) == 0);
  menu_->popup(event->globalPos());
}

// True once no job waits or runs, so every result has been posted.
bool TImageInfoForm::ReadingDone() const { return loader_->Idle(); }

void TImageInfoForm::SetFile(const QString& file) {
  // The same name again, as from the name field and currentChanged together, starts no second
  // read.
  if (file == last_file_) return;
  last_file_ = file;
  QString name = file;
  // In multiple mode a text that is no file is taken as a quoted list of names.
  if (multiple_ && !QFileInfo(name).isFile()) name = FirstQuotedName(file);
  info_ = TImageFileInfo{};
  loaded_ = false;
  message_.clear();
  // Nothing to read: any running read is made stale, the rows and preview are cleared and
  // factsShown comes at once.
  if (name.isEmpty() || !QFileInfo(name).isFile()) {
    loader_->Cancel();
    Refresh();
    DrawPreview({});
    emit factsShown();
    return;
  }
  // The preview flag and box are taken now; later option changes read the file again.
  loader_->Request(name.toStdString(), !(options_ & kFileDialogPreviewOff),
                   {preview_->width(), preview_->height()});
}

void TImageInfoForm::ShowFacts(const TImageFileInfo& info, bool readable, const QString& message) {
  info_ = info;
  loaded_ = readable;
  message_ = message;
  Refresh();
  // Otherwise the preview comes later through ShowPreview.
  if (!readable || (options_ & kFileDialogPreviewOff)) DrawPreview({});
  emit factsShown();
}

void TImageInfoForm::ShowPreview(const QImage& picture, const QString& message) {
  // An empty message keeps the one from the facts.
  if (!message.isEmpty()) {
    message_ = message;
    Refresh();
  }
  DrawPreview(picture);
}

QString TImageInfoForm::Message() const { return message_; }

void TImageInfoForm::Refresh() {
  const std::vector<TFactRow> rows = FileFactRows(info_, options_, LocalTimeText);
  for (size_t i = 0; i < rows.size(); ++i) {
    labels_[i]->setText(FromUtf8(rows[i].label));
    labels_[i]->setEnabled(rows[i].enabled);
    values_[i]->setText(FromUtf8(rows[i].value));
  }
  message_label_->setText(message_);
  message_label_->setVisible(!message_.isEmpty());
  preview_check_->setChecked(!(options_ & kFileDialogPreviewOff));
}

void TImageInfoForm::DrawPreview(const QImage& picture) {
  // Example: a 192x108 picture in the 192x144 area is drawn 18 pixels from the top.
  QImage area(preview_->size(), QImage::Format_RGB888);
  area.fill(palette().button().color());
  QPainter painter(&area);
  // Preview off or no picture: the word "None" on the button colour.
  if (picture.isNull() || (options_ & kFileDialogPreviewOff)) {
    painter.setPen(palette().buttonText().color());
    painter.drawText(area.rect(), Qt::AlignCenter, QStringLiteral("None"));
  } else {
    painter.drawImage((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2,
                      picture);
  }
  painter.end();
  preview_->FadeTo(area, !(options_ & kFileDialogSmoothOff));
}

void TImageInfoForm::ToggleOption(int flag) { SetOptions(ToggleFileDialogOption(options_, flag)); }

void TImageInfoForm::SetOption(int flag, bool on) {
  SetOptions(SetFileDialogOption(options_, flag, on));
}

void TImageInfoForm::SetOptions(int options) {
  // The XOR leaves only the bits that differ; the file is read again only when the preview bit
  // changed.
  const bool preview_changed = (options ^ options_) & kFileDialogPreviewOff;
  options_ = options;
  Refresh();
  if (preview_changed) {
    // Read the file again, now with or without its picture.
    const QString file = last_file_;
    // Clearing the last name gets past SetFile's same-file check.
    last_file_.clear();
    SetFile(file);
  }
}

// --- Open dialog --------------------------------------------------------------------------

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent, const TPictureDialogInput& input,
                                       bool multiple)
    : QFileDialog(parent, FromUtf8(std::string(kOpenDialogTitle))) {
  setObjectName(QStringLiteral("OpenPictureDialog"));
  setAcceptMode(QFileDialog::AcceptOpen);
  // Several existing files in multiple mode, one otherwise.
  setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  SetUpFileDialog(this, input);
  info_ = new TImageInfoForm(*input.formats, input.options, multiple, this);
  recent_ = MakeRecentList(this);
  FillRecentFolders(recent_, input.recent);
  QWidget* below = recent_;
  if (multiple) {
    setWindowTitle(QStringLiteral("Select multiple images..."));
    setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    auto* bottom = new QWidget(this);
    auto* rows = new QVBoxLayout(bottom);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* select_row = new QHBoxLayout;
    select_row->addWidget(new QLabel(QStringLiteral("Select all files:"), bottom));
    auto* this_folder = new QCheckBox(QStringLiteral("from this folder;"), bottom);
    this_folder->setChecked(true);
    // Only shows that this folder's files are always included.
    this_folder->setEnabled(false);
    subfolders_ = new QCheckBox(QStringLiteral("from subfolders"), bottom);
    subfolders_->setObjectName(QStringLiteral("SubfoldersCheck"));
    auto* select_all = new QPushButton(QStringLiteral("Select all"), bottom);
    select_all->setObjectName(QStringLiteral("SelectAllButton"));
    connect(select_all, &QPushButton::clicked, this, &TOpenPictureDialog::SelectAll);
    select_row->addWidget(this_folder);
    select_row->addWidget(subfolders_);
    select_row->addStretch(1);
    select_row->addWidget(select_all);
    rows->addLayout(select_row);
    rows->addWidget(recent_);
    below = bottom;
  }
  AttachPanel(this, info_, below);
  // The menu's Open item uses the Accept button's text, "Select" in multiple mode, or "&Open" when
  // that is empty.
  info_->SetOpenCaption(labelText(QFileDialog::Accept).isEmpty() ? QStringLiteral("&Open")
                                                                 : labelText(QFileDialog::Accept));
  FollowNameField(this, info_);
  connect(info_, &TImageInfoForm::openRequested, this, &QDialog::accept);
  connect(recent_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ChooseRecentFolder(recent_->row(item)); });
  connect(recent_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ChooseRecentFolder(recent_->row(item)); });
  // At least 960x540, so the panel and file list fit.
  resize(sizeHint().expandedTo(QSize(960, 540)));
}

void TOpenPictureDialog::ChooseRecentFolder(int row) {
  if (QListWidgetItem* item = recent_->item(row)) setDirectory(item->text());
}

void TOpenPictureDialog::SelectAll() {
  // Accepts without any file chosen; RunOpen lets such a result through.
  select_all_ = true;
  QDialog::accept();
}

TPictureDialogResult TOpenPictureDialog::Result() const {
  TPictureDialogResult result;
  for (const QString& file : selectedFiles())
    if (QFileInfo(file).isFile()) result.files.push_back(file.toStdString());
  result.folder = directory().absolutePath().toStdString();
  result.options = info_->Options();
  result.select_all = select_all_;
  // Subfolders count only for Select all, and only where the check box exists.
  result.subfolders = select_all_ && subfolders_ && subfolders_->isChecked();
  return result;
}

// --- Save As dialog ---------------------------------------------------------------------------

TSavePictureDialog::TSavePictureDialog(QWidget* parent, const TPictureDialogInput& input)
    : QFileDialog(parent, QStringLiteral("Save As")) {
  setObjectName(QStringLiteral("SavePictureDialog"));
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setOption(QFileDialog::DontUseNativeDialog, true);
  // Save As offers JPEG only, and adds the "jpg" suffix to a bare name.
  setNameFilters({QStringLiteral("JPEG Image Files (*.jpg *.jpeg *.jpe *.jfif)")});
  setDefaultSuffix(QStringLiteral("jpg"));
  if (!input.folder.empty()) setDirectory(FromUtf8(input.folder));
  if (!input.file_name.empty()) selectFile(FromUtf8(input.file_name));
  info_ = new TImageInfoForm(*input.formats, input.options, false, this);
  recent_ = MakeRecentList(this);
  FillRecentFolders(recent_, input.recent);
  AttachPanel(this, info_, recent_);
  info_->SetOpenCaption(QStringLiteral("&Save"));
  FollowNameField(this, info_);
  connect(info_, &TImageInfoForm::openRequested, this, &QDialog::accept);
  connect(recent_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { setDirectory(item->text()); });
  resize(sizeHint().expandedTo(QSize(960, 540)));
}

TPictureDialogResult TSavePictureDialog::Result() const {
  TPictureDialogResult result;
  // Not filtered by existence: the file to save may not exist yet.
  for (const QString& file : selectedFiles()) result.files.push_back(file.toStdString());
  result.folder = directory().absolutePath().toStdString();
  result.options = info_->Options();
  return result;
}

// --- Run functions ----------------------------------------------------------------------------

namespace {

std::optional<TPictureDialogResult> RunOpen(QWidget* parent, const TPictureDialogInput& input,
                                            bool multiple) {
  TOpenPictureDialog dialog(parent, input, multiple);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  TPictureDialogResult result = dialog.Result();
  // Accepted with no file and without Select all counts as cancelled.
  if (result.files.empty() && !result.select_all) return std::nullopt;
  return result;
}

}  // namespace

std::optional<TPictureDialogResult> RunOpenPictureDialog(QWidget* parent,
                                                         const TPictureDialogInput& input) {
  return RunOpen(parent, input, false);
}

std::optional<TPictureDialogResult> RunOpenForBatch(QWidget* parent,
                                                    const TPictureDialogInput& input) {
  return RunOpen(parent, input, true);
}

std::optional<TPictureDialogResult> RunSavePictureDialog(QWidget* parent,
                                                         const TPictureDialogInput& input) {
  TSavePictureDialog dialog(parent, input);
  // Result builds a fresh value on each call, so calling it twice returns the same files.
  if (dialog.exec() != QDialog::Accepted || dialog.Result().files.empty()) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
