/*
 * Implements a document window as a subwindow that owns a TImageDocument, shows its source and
 * result pictures in two scroll views above a painted status bar, and acts as the document's host.
 * Create builds the window, document and selection drawing together, runs the load while warnings
 * are held back, and frees everything if the load fails. The document then reports through Notify,
 * Warn and the question methods; warnings and deferred closes go into one queued pass, so boxes
 * never open inside the caller's own call. Zoom, scrolling and the mouse tools work on both views
 * together, and a synchronising_ flag keeps one view's scroll from echoing back to the other.
 */
#include "shell/image_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>

#include "imaging/errors.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/info_cbox_form.h"
#include "shell/main_status_bar.h"
#include "shell/view_cursors.h"

namespace qvx {

// The window's client area: the two views and the status panels below them.
class DocumentPane : public QWidget {
 public:
  // Both views and the status bar are children of this pane and are positioned by LayOut, not by a
  // layout manager.
  explicit DocumentPane(QWidget* parent)
      : QWidget(parent),
        source(new TEnhScrollBox(this)),
        result(new TEnhScrollBox(this)),
        status(new DocumentStatusBar(this)) {
    // Object names let the views be found by name with findChild.
    source->setObjectName(QStringLiteral("SourceView"));
    result->setObjectName(QStringLiteral("ResultView"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
  }

  void LayOut() {
    // The status bar keeps its preferred height along the bottom edge; ArrangeViews shares out the
    // rest between the two views.
    const int bar_height = status->sizeHint().height();
    ViewLayout layout = ArrangeViews(arrangement, width(), height(), bar_height);
    auto place = [](QWidget* w, const ViewRect& r) { w->setGeometry(r.x, r.y, r.width, r.height); };
    // Updates are paused while the widgets move, so they repaint once at the end.
    setUpdatesEnabled(false);
    place(source, layout.source);
    place(result, layout.result);
    source->setVisible(layout.source_visible);
    // The arrangement can hide the source view, but the result view always stays visible.
    result->setVisible(true);
    status->setGeometry(0, height() - bar_height, width(), bar_height);
    setUpdatesEnabled(true);
  }

  // Only a starting size; resizeEvent lays out again at whatever size the pane actually gets.
  QSize sizeHint() const override { return {640, 420}; }

  TEnhScrollBox* source;
  TEnhScrollBox* result;
  DocumentStatusBar* status;
  // Starts side by side, matching the arrangement that Create sets on the document before it
  // applies the real one.
  TArrangement arrangement = kSideBySide;

 protected:
  void resizeEvent(QResizeEvent*) override { LayOut(); }
};

// --- Document status panels ------------------------------------------------------------

namespace {

// While a compression decodes its result, the result view takes a new copy
// every this many percent, so the picture is seen coming in.

QIcon PanelIcon(TPanelIcon icon) {
  // Each pair of arrangement icons shares one picture, and the four compare icons share the
  // quick-compare picture.
  const char* name = "qvx-arrange-horizontally";
  switch (icon) {
    case TPanelIcon::kSideBySide:
    case TPanelIcon::kSideBySideResult: name = "qvx-arrange-horizontally"; break;
    case TPanelIcon::kStacked:
    case TPanelIcon::kStackedResult: name = "qvx-arrange-vertically"; break;
    case TPanelIcon::kResultOnly:
    case TPanelIcon::kResultOnlyResult: name = "qvx-result-only"; break;
    case TPanelIcon::kSideBySideCompare:
    case TPanelIcon::kStackedCompare:
    case TPanelIcon::kResultOnlyCompare:
    case TPanelIcon::kQuickCompare: name = "qvx-quick-compare"; break;
  }
  // The icons come from the program's resources; for example "qvx-result-only" loads
  // ":/icons/qvx-result-only.svg".
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

DocumentStatusBar::DocumentStatusBar(QWidget* parent) : QWidget(parent) {
  // section('|', 1) keeps everything after the first '|'; for "a|b|c" that is "b|c".
  setStatusTip(QString::fromUtf8(kDocumentStatusHint).section('|', 1));
}

// One text line plus 8 pixels, which leaves room for each panel's 1-pixel inset and its bevel.
QSize DocumentStatusBar::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void DocumentStatusBar::SetPanels(DocumentPanel source, DocumentPanel result) {
  source_ = std::move(source);
  result_ = std::move(result);
  update();
}

void DocumentStatusBar::SetWarnings(const std::vector<std::string>& warnings) {
  QStringList lines;
  for (const std::string& warning : warnings) lines << QString::fromStdString(warning);
  // A list equal to the current one changes nothing, so the tooltip is left alone and no repaint
  // is asked for.
  if (lines == warnings_) return;
  warnings_ = lines;
  // A damaged source or a pass the codec complained about: the panels keep
  // their figures, the warning sign at the right end says there is more.
  setToolTip(warnings_.isEmpty() ? QString() : warnings_.join(QLatin1Char('\n')));
  update();
}

void DocumentStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The source panel ends 1 pixel short of the split, so a gap separates the two bevels; both
  // panels are inset 1 pixel at the top and the bottom.
  const int half = SourcePanelWidth(width());
  PaintPanel(painter, QRect(0, 1, half - 1, height() - 2), source_);
  PaintPanel(painter, QRect(half, 1, width() - half, height() - 2), result_);
  if (!warnings_.isEmpty()) {
    // The sign is at most 16 pixels and shrinks on a shorter bar so it keeps 2 pixels above and
    // below.
    const int side = std::min(16, height() - 4);
    style()->standardIcon(QStyle::SP_MessageBoxWarning).paint(&painter, WarningSignRect(side));
  }
}

QRect DocumentStatusBar::WarningSignRect(int side) const {
  // The sign sits 4 pixels in from the right edge, centred vertically; at width 200 and height 24
  // with side 16 its corner is (180, 4).
  return QRect(width() - side - 4, (height() - side) / 2, side, side);
}

void DocumentStatusBar::PaintPanel(QPainter& painter, const QRect& rect,
                                   const DocumentPanel& panel) const {
  // A lowered bevel draws the panel sunken, and anything else raised, with a 1-pixel line.
  qDrawShadePanel(&painter, rect, palette(), panel.bevel == TBevel::kLowered, 1);
  const int icon_size = std::min(16, rect.height() - 2);
  PanelIcon(panel.icon)
      .paint(&painter, rect.left() + 2, rect.top() + (rect.height() - icon_size) / 2, icon_size,
             icon_size);
  // The text starts after the icon, at a fixed offset from the panel's left edge.
  int x = rect.left() + kPanelTextLeft;
  // This baseline centres the text's ascent and descent within the panel.
  const int baseline =
      rect.top() + (rect.height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
  // Runs are drawn left to right. Each one advances x by its width measured in its own weight, so
  // bold runs don't overlap the run that follows them.
  auto draw = [&](const std::string& text, bool bold, TColor colour) {
    QFont f = font();
    f.setBold(bold);
    painter.setFont(f);
    painter.setPen(ToQColor(colour));
    QString q = QString::fromStdString(text);
    painter.drawText(QPoint(x, baseline), q);
    x += QFontMetrics(f).horizontalAdvance(q);
  };
  for (const TextRun& run : panel.runs) draw(run.text, run.bold, run.colour);
  // The ratio is drawn only when it is non-empty, after the runs: the compress icon first, then
  // the ratio in bold black, kRatioTextOffset further on.
  if (!panel.ratio.empty()) {
    const int icon_size = std::min(16, rect.height() - 2);
    QIcon(QStringLiteral(":/icons/qvx-compress.svg"))
        .paint(&painter, x + 2, rect.top() + (rect.height() - icon_size) / 2, icon_size, icon_size);
    x += kRatioTextOffset;
    draw(panel.ratio, true, kBlack);
  }
}

// --- The window ---------------------------------------------------------------------------

TImageForm::TImageForm(const TDocumentContext& context, SettingsStore* store)
    : context_(context), store_(store) {
  // The window deletes itself once it is closed, so nothing else owns it after Create releases it.
  setAttribute(Qt::WA_DeleteOnClose);
  pane_ = new DocumentPane(this);
  setWidget(pane_);
  // A right-click on the status bar shows the same context menu as the views, but only after one
  // has been set.
  pane_->status->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pane_->status, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    if (context_menu_) context_menu_->popup(pane_->status->mapToGlobal(at));
  });
  // Both views send their scroll, mouse, wheel and paint signals to the same handlers, each tagged
  // with the view it came from.
  ConnectView(pane_->source);
  ConnectView(pane_->result);
  // No document exists yet at this point, so UpdateCursors falls back to the move tool's cursor.
  UpdateCursors(false);
}

TImageForm::~TImageForm() {
  // The document goes first: its running worker may still report to the
  // views while it is being stopped. Its selections refer to it.
  selections_.reset();
  // Selections are reset first because they hold a reference to the document.
  document_.reset();
}

TImageForm* TImageForm::Open(const std::string& file, const TDocumentContext& context,
                             SettingsStore* store, std::string& error) {
  TImageForm* form =
      Create([&file](TImageDocument& d) { return d.LoadFiles({file}); }, context, store, error);
  // If the load failed without any warning, the error falls back to the generic message followed
  // by the file name.
  if (!form && error.empty()) error = std::string(kCannotLoadWarning) + file;
  return form;
}

TImageForm* TImageForm::Create(const std::function<bool(TImageDocument&)>& load,
                               const TDocumentContext& context, SettingsStore* store,
                               std::string& error) {
  // The unique_ptr deletes the form, along with its document, whenever the load fails.
  auto form = std::unique_ptr<TImageForm>(new TImageForm(context, store));
  // The form is the document's host, so the document's events and warnings come back through
  // Notify, Warn and the Ask methods.
  form->document_ = std::make_unique<TImageDocument>(context, static_cast<TDocumentHost&>(*form));
  form->selections_ = std::make_unique<TSelectionDrawing>(*form->document_);
  // While loading_ is set, Warn only records the text, and Notify does nothing because source_ is
  // still null.
  form->loading_ = true;
  const bool loaded = load(*form->document_);
  form->loading_ = false;
  if (!loaded) {
    // Only the last warning from the load is kept, because each call to Warn overwrites
    // load_warning_.
    error = form->load_warning_;
    return nullptr;
  }
  // Setting source_ marks the end of loading, and from here on Notify acts on events.
  form->source_ = &form->document_->Source();
  form->pane_->source->SetDisplayBitmap(form->source_);
  form->SetImageInfoOptions(kDefaultImageInfoOptions);
  // A duplicate brings its original's view along; anything else starts at
  // 100 % until the window is shown and takes its initial zoom.
  TArrangement arrangement = form->document_->Arrangement();
  // SetArrangement does nothing when the arrangement is unchanged, so the document is first reset
  // to the pane's own default; the saved arrangement then reaches the pane.
  form->document_->SetArrangement(kSideBySide);
  form->SetArrangement(arrangement);
  form->SetZoom(form->document_->TakesInitialZoom() ? kActualSizeZoom : form->document_->Zoom());
  // Ownership passes to the window itself, which is deleted when it closes.
  return form.release();
}

// --- The document's host ----------------------------------------------------------------

void TImageForm::Notify(TDocEvent event) {
  if (!source_) return;  // still loading: nothing is shown yet
  switch (event) {
    // The title includes the zoom, so it is refreshed with every view change.
    case TDocEvent::kViewChanged:
      UpdateTitle();
      emit viewChanged();
      break;
    case TDocEvent::kResultChanged: {
      // The result view takes the source view's size and position.
      UpdateImageSizes();
      // The guard stops the result view's own positionChanged from scrolling the source view back.
      synchronising_ = true;
      pane_->result->ScrollTo(pane_->source->Position());
      synchronising_ = false;
      pane_->result->viewport()->update();
      UpdateStatusPanels();
      break;
    }
    case TDocEvent::kGeometryChanged:
      // A new source picture (a resampling) replaces the shared one.
      source_ = &document_->Source();
      pane_->source->SetDisplayBitmap(source_);
      // A new source can differ in size, so the zoom is chosen again and both views are centred.
      ApplyInitialZoom();
      break;
    case TDocEvent::kStateChanged: {
      UpdateStatusPanels();
      const bool busy = document_->Busy();
      emit stateChanged();
      // workEnded fires only on a change from busy to idle: two idle reports in a row emit it no
      // more than once.
      if (was_busy_ && !busy) emit workEnded();
      was_busy_ = busy;
      break;
    }
    case TDocEvent::kClosing:
      emit closing();
      update();
      break;
    case TDocEvent::kSelectionsChanged: update(); break;
  }
}

void TImageForm::Warn(const std::string& text) {
  if (loading_) {
    load_warning_ = text;
    return;
  }
  // It may come from inside a worker's call: the box waits until that call
  // returned.
  pending_warnings_.push_back(text);
  PostPendingBoxes();
}

void TImageForm::PostPendingBoxes() {
  // At most one pass is pending at any time, however many warnings or close requests come in
  // before it runs.
  if (boxes_posted_) return;
  boxes_posted_ = true;
  // A zero-delay timer runs the pass from the event loop, after the current call has returned.
  QTimer::singleShot(0, this, &TImageForm::ShowPendingBoxes);
}

void TImageForm::ShowPendingBoxes() {
  // The flag is cleared before any box opens; the loop reads the list again each time, so a
  // warning added while a box waits is still shown.
  boxes_posted_ = false;
  while (!pending_warnings_.empty()) {
    // The text is copied before it is erased, because the box runs an event loop that can change
    // the list.
    const std::string text = pending_warnings_.front();
    pending_warnings_.erase(pending_warnings_.begin());
    ShowWarning(window(), QString::fromStdString(text));
  }
  // A close asked for after a failed save follows its warning, so the
  // person reads why before the close query asks about saving.
  if (close_requested_) {
    close_requested_ = false;
    close();
  }
}

TAnswer TImageForm::Ask(const std::string& text, bool cancel) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (cancel) buttons |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvex"), QString::fromStdString(text),
                  buttons, window());
  box.setObjectName(QStringLiteral("QuestionBox"));
  const int answer = box.exec();
  if (answer == QMessageBox::Yes) return TAnswer::kYes;
  if (answer == QMessageBox::No) return TAnswer::kNo;
  // A box closed without choosing Yes or No counts as Cancel when Cancel was offered, and as No
  // otherwise.
  return cancel ? TAnswer::kCancel : TAnswer::kNo;
}

TAnswer TImageForm::AskOnce(const std::string& key, const std::string& text) {
  // Without a settings store the question can't be silenced, so it falls back to a plain Yes/No
  // box.
  if (!store_) return Ask(text, false);
  TInfoBoxCall call{key.c_str(), text.c_str(), -5, 520, TBoxButtons::kYesNo, 1};
  // The overwrite question uses its own prepared call instead of the generic one built from the
  // key and text.
  if (key == kConfirmOverwriteBox.key) call = kConfirmOverwriteBox;
  switch (ShowInfoBox(window(), *store_, call)) {
    case TBoxAnswer::kSilenced: return TAnswer::kSilenced;
    case TBoxAnswer::kYes:
    // Ok from the info box counts as Yes.
    case TBoxAnswer::kOk: return TAnswer::kYes;
    case TBoxAnswer::kCancel: return TAnswer::kCancel;
    case TBoxAnswer::kNo: return TAnswer::kNo;
  }
  return TAnswer::kNo;
}

void TImageForm::RunSaveCommand() { SaveDocument(); }

void TImageForm::RequestClose() {
  // The close waits for the queued pass, so any pending warning is shown first and the window is
  // not closed from inside the caller's call.
  close_requested_ = true;
  PostPendingBoxes();
}

void TImageForm::closeEvent(QCloseEvent* event) {
  // A second close while the query waits (for the worker or a person) is
  // the same close.
  if (closing_) {
    event->ignore();
    return;
  }
  closing_ = true;
  // A window whose document is already gone closes without asking; otherwise the document's
  // CloseQuery decides.
  const bool may_close = !document_ || document_->CloseQuery();
  closing_ = false;
  if (!may_close) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

// --- File commands ------------------------------------------------------------------------

bool TImageForm::SaveDocument() {
  // With no result there is nothing to save, and the save counts as failed.
  if (!document_->HasResult()) return false;
  // A document that has a path saves there; std::nullopt means no new name is given.
  if (document_->HasPath()) return document_->Save(std::nullopt);
  return SaveDocumentAs();
}

bool TImageForm::SaveDocumentAs() {
  if (!document_->HasResult()) return false;
  const QFileInfo source(QString::fromStdString(Path()));
  // When set, this hook replaces the file dialog. For "C:/pics/cat.png" it proposes
  // "C:/pics/cat.jpg"; for "a.b.png" the base name keeps "a.b".
  if (ask_save_name_) {
    const QString proposed = source.absoluteDir().filePath(source.completeBaseName() + ".jpg");
    std::optional<std::string> name = ask_save_name_(proposed.toStdString());
    return name && SaveTo(*name);
  }
  QFileDialog dialog(window(), QStringLiteral("Save As"), source.absolutePath(),
                     QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  // The Qt dialog is used instead of the native one, and it can be found by its object name.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  dialog.selectFile(source.completeBaseName() + QStringLiteral(".jpg"));
  // Cancelling, or accepting with no file, reports the save as failed.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return SaveTo(QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString());
}

bool TImageForm::SaveTo(const std::string& file) { return document_->Save(file); }

void TImageForm::CompressNow() {
  // A request made while the document is busy is ignored; otherwise the change is noted, a
  // compression requested and then started, in that order.
  if (document_->Busy()) return;
  document_->NoteChange(true);
  document_->RequestCompression();
  document_->StartCompression();
}

TEnhScrollBox* TImageForm::SourceView() const { return pane_->source; }
TEnhScrollBox* TImageForm::ResultView() const { return pane_->result; }

void TImageForm::ConnectView(TEnhScrollBox* view) {
  connect(view, &TEnhScrollBox::positionChanged, this,
          [this, view](ScrollPosition at) { Synchronise(view, at); });
  connect(view, &TEnhScrollBox::imageMousePressed, this,
          [this, view](QMouseEvent* e) { PressView(view, e); });
  connect(view, &TEnhScrollBox::imageMouseMoved, this,
          [this, view](QMouseEvent* e) { MoveInView(view, e); });
  connect(view, &TEnhScrollBox::imageMouseReleased, this,
          [this, view](QMouseEvent* e) { ReleaseView(view, e); });
  connect(view, &TEnhScrollBox::zoomWheel, this,
          [this, view](int steps, QPointF at) { WheelZoom(view, steps, at); });
  connect(view, &TEnhScrollBox::painted, this,
          [this, view](QPainter& painter) { PaintOutlines(view, painter); });
}

void TImageForm::Synchronise(TEnhScrollBox* leader, ScrollPosition position) {
  // A view without a picture has nothing to scroll; its clamped position
  // must not pull the other view back.
  if (synchronising_ || leader->ImageSize().width == 0) return;
  synchronising_ = true;
  TEnhScrollBox* follower = leader == pane_->source ? pane_->result : pane_->source;
  follower->ScrollTo(position);
  synchronising_ = false;
  emit viewChanged();
}

PixelSize TImageForm::ResultSize() const {
  // No result yet: the result view's image control has no size.
  const TBitmap& shown = document_->ResultBitmap();
  return {shown.Width(), shown.Height()};
}

void TImageForm::UpdateImageSizes() {
  // Both views take the source's size at the current zoom, so their scroll positions match pixel
  // for pixel.
  PixelSize zoomed = ZoomedSize({source_->Width(), source_->Height()}, document_->Zoom());
  pane_->source->SetImageSize(zoomed);
  PixelSize result = ResultSize();
  // Until there is a result, the result view gets an empty size and has nothing to scroll.
  pane_->result->SetImageSize(result.width > 0 ? zoomed : PixelSize{});
  const TBitmap& shown = document_->ResultBitmap();
  // Quick compare shows the source picture in the result view; with no result the view shows
  // nothing.
  pane_->result->SetDisplayBitmap(QuickCompare() ? source_ : shown.Empty() ? nullptr : &shown);
}

void TImageForm::SetZoom(int zoom) {
  // A zoom of zero or less is ignored, as is any zoom before a non-empty source exists.
  if (zoom <= 0 || !source_ || source_->Empty()) return;
  document_->SetZoom(zoom);
  UpdateImageSizes();
  UpdateTitle();
}

void TImageForm::SetZoomKeepCentre(int zoom) {
  // The centre is taken as fractions of the picture before zooming, so the same spot stays in the
  // middle afterwards.
  CentreFractions centre = CentreOf(pane_->source->Metrics());
  SetZoom(zoom);
  ScrollBothTo(centre);
  emit viewChanged();
}

void TImageForm::ScrollBothTo(CentreFractions centre) {
  // The position is worked out from the source view and applied to both views, with the guard set
  // so neither one echoes to the other.
  ScrollPosition at = ScrollToCentre(pane_->source->Metrics(), centre);
  synchronising_ = true;
  pane_->source->ScrollTo(at);
  pane_->result->ScrollTo(at);
  synchronising_ = false;
}

void TImageForm::ZoomIn() {
  if (CanZoomIn(document_->Zoom())) SetZoomKeepCentre(ZoomInStep(document_->Zoom()));
}

void TImageForm::ZoomOut() {
  if (CanZoomOut(document_->Zoom())) SetZoomKeepCentre(ZoomOutStep(document_->Zoom()));
}

void TImageForm::ZoomToFit() {
  ViewMetrics view = pane_->result->Metrics();
  // FitZoom can give no zoom, and then nothing changes.
  std::optional<int> fit = FitZoom({source_->Width(), source_->Height()}, ResultSize(),
                                   view.client_width, view.client_height);
  if (fit) SetZoomKeepCentre(*fit);
}

bool TImageForm::IsFitted() const {
  ViewMetrics view = pane_->result->Metrics();
  // IsFitted compares the current zoom with the zoom that ZoomToFit would choose.
  return qvx::IsFitted(document_->Zoom(),
                       FitZoom({source_->Width(), source_->Height()}, ResultSize(),
                               view.client_width, view.client_height));
}

TDocumentFacts TImageForm::Facts() const {
  TDocumentFacts facts = document_->Facts();
  facts.fitted = IsFitted();
  facts.quick_compare = QuickCompare();
  facts.tool = Tool();
  // Live, not from a worker's start: a plain pass never reads them.
  facts.selection_count = selections_->SelectionCount();
  facts.can_crop = selections_->CanCrop();
  return facts;
}

void TImageForm::CentreViews() {
  ScrollBothTo({0.5f, 0.5f});
  emit viewChanged();
}

void TImageForm::ApplyInitialZoom() {
  // The views must have their final size before the zoom is chosen from it.
  if (layout()) layout()->activate();
  pane_->LayOut();
  ViewMetrics view = pane_->source->Metrics();
  // Without an initial zoom the current zoom stays, but the views are centred in either case.
  if (std::optional<int> zoom = InitialZoom({source_->Width(), source_->Height()},
                                            view.client_width, view.client_height)) {
    SetZoomKeepCentre(*zoom);
  }
  CentreViews();
}

void TImageForm::SetArrangement(TArrangement arrangement) {
  // SetArrangement does nothing when the arrangement is unchanged, which Create relies on.
  if (arrangement == document_->Arrangement()) return;
  document_->SetArrangement(arrangement);
  pane_->arrangement = arrangement;
  pane_->LayOut();
  // The panels depend on the arrangement; -1 keeps the stored options and only repaints the
  // panels.
  SetImageInfoOptions(-1);
  emit viewChanged();
}

void TImageForm::FitWindow(QSize area) {
  // A maximized window is restored first, so the new bounds apply to a normal window.
  if (isMaximized()) showNormal();
  // The arithmetic works in one unit; the window's frame is in widget pixels.
  const double ratio = pane_->source->PixelRatio();
  auto logical = [ratio](ViewMetrics m) {
    // Device pixels are turned into widget pixels; at ratio 2 a client width of 801 becomes
    // lround(400.5) = 401.
    auto l = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    return ViewMetrics{l(m.client_width), l(m.client_height), l(m.image_width),
                       l(m.image_height), l(m.scroll_x),      l(m.scroll_y)};
  };
  QRect frame = geometry();
  ViewRect bounds = FitWindowBounds(document_->Arrangement(), logical(pane_->source->Metrics()),
                                    logical(pane_->result->Metrics()),
                                    {frame.x(), frame.y(), frame.width(), frame.height()},
                                    {area.width(), area.height()});
  setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
}

void TImageForm::SetQuickCompare(bool on) {
  // The document may be gone while the window closes, but the view is still updated.
  if (document_) document_->SetQuickCompare(on);
  UpdateImageSizes();
  SetImageInfoOptions(-1);
}

void TImageForm::UpdateTitle() {
  setWindowTitle(QString::fromStdString(DocumentTitle(Path(), document_->Zoom())));
}

void TImageForm::SetImageInfoOptions(int options) {
  // The options are kept as a dynamic property; a negative value keeps the current ones and only
  // refreshes the panels.
  if (options >= 0) setProperty("imageInfoOptions", options);
  UpdateStatusPanels();
}

void TImageForm::UpdateStatusPanels() {
  // The property is read back here; Create sets it before the first refresh.
  DocumentPanelView view{document_->Arrangement(), QuickCompare(),
                         property("imageInfoOptions").toInt()};
  const TImageFileInfo& info = document_->Info();
  StatusFigures figures =
      ComputeStatusFigures(info.file_size, document_->ResultSize(), info.raw_size_24);
  pane_->status->SetPanels(SourcePanel(figures, view), ResultPanel(figures, view));
  pane_->status->SetWarnings(document_->Warnings());
}

// --- Mouse tools ----------------------------------------------------------------------------

ViewTool& TImageForm::ActiveTool() {
  // The tool object is rebuilt lazily whenever the chosen tool differs from the one built last.
  if (!tool_ || tool_kind_ != Tool()) {
    tool_kind_ = Tool();
    tool_ = MakeViewTool(tool_kind_, *this);
  }
  return *tool_;
}

void TImageForm::SetTool(TTool tool) {
  // The tool left behind drops what it had half done; choosing the same
  // tool again starts it afresh.
  if (tool_ && tool_kind_ != tool) tool_->Deactivate();
  if (document_) document_->SetTool(tool);
  tool_kind_ = tool;
  tool_ = MakeViewTool(tool, *this);
  UpdateCursors(false);
}

void TImageForm::UpdateCursors(bool pressed) {
  // Before a document exists, the move tool's rectangle cursor is used.
  const TViewCursor which = document_ ? ActiveTool().Cursor(pressed)
                                      : ViewCursorFor(TTool::kMove, kSelRectangle, pressed);
  // The cursor is made for the window's device pixel ratio, and both views share it.
  const QCursor cursor = ViewCursor(which, devicePixelRatioF());
  pane_->source->viewport()->setCursor(cursor);
  pane_->result->viewport()->setCursor(cursor);
  cursor_ = which;
}

void TImageForm::PressView(TEnhScrollBox* view, QMouseEvent* event) {
  // A press the tool handles goes no further; otherwise a right-click opens the context menu, if
  // one is set.
  if (ActiveTool().Press(view, event)) return;
  if (event->button() == Qt::RightButton && context_menu_)
    context_menu_->popup(event->globalPosition().toPoint());
}

void TImageForm::MoveInView(TEnhScrollBox* view, QMouseEvent* event) {
  ActiveTool().Move(view, event);
}

void TImageForm::ReleaseView(TEnhScrollBox* view, QMouseEvent* event) {
  ActiveTool().Release(view, event);
  // After a release, both views show the tool's unpressed cursor again.
  UpdateCursors(false);
}

void TImageForm::ZoomToolTick() {
  if (tool_) tool_->Tick();
}

void TImageForm::ToolZoom(int zoom, CentreFractions centre) {
  SetZoom(zoom);
  ScrollBothTo(centre);
  emit viewChanged();
}

void TImageForm::WheelZoom(TEnhScrollBox* view, int steps, QPointF viewport_point) {
  // Viewport points come in widget pixels, while the metrics are in device pixels, so the point is
  // scaled by the ratio.
  const double ratio = view->PixelRatio();
  // The view shows the source's size, or nothing.
  const PixelSize picture = view->ImageSize().width > 0
                                ? PixelSize{source_->Width(), source_->Height()}
                                : PixelSize{};
  const std::optional<WheelZoomStep> step =
      WheelZoomAt(document_->Zoom(), steps, view->Metrics(), picture, viewport_point.x() * ratio,
                  viewport_point.y() * ratio);
  // WheelZoomAt gives no step at a zoom limit, and then nothing changes.
  if (!step) return;
  SetZoom(step->zoom);
  // Both views jump to the step's position, so the point under the mouse stays where it was.
  synchronising_ = true;
  pane_->source->ScrollTo(step->scroll_to);
  pane_->result->ScrollTo(step->scroll_to);
  synchronising_ = false;
  emit viewChanged();
}

// --- Selections ------------------------------------------------------------------------

namespace {

// An outline in view coordinates, each pixel once, so that inverting it
// twice leaves the picture as it was.
void DrawOutline(QPainter& painter, const TOutline& outline) {
  const std::vector<TPoint>& p = outline.points;
  if (outline.shape == kSelPolygon) {
    // A polygon with only two points is drawn as a line.
    if (p.size() == 2) {
      painter.drawLine(p[0].X, p[0].Y, p[1].X, p[1].Y);
      return;
    }
    QPolygon polygon;
    for (const TPoint& point : p) polygon << QPoint(point.X, point.Y);
    painter.drawPolygon(polygon);
    return;
  }
  // A rectangle of 1-pixel lines through both corners.
  const int left = std::min(p[0].X, p[1].X), top = std::min(p[0].Y, p[1].Y);
  // The size is the difference between the corners, since a 1-pixel pen adds a pixel; for (10,5)
  // and (3,9) the rectangle is 7×4 and its lines run on x=3 and x=10.
  const QRect corners(left, top, std::abs(p[1].X - p[0].X), std::abs(p[1].Y - p[0].Y));
  if (outline.shape == kSelEllipse)
    painter.drawEllipse(corners);
  else
    painter.drawRect(corners);
}

}  // namespace

TSelView TImageForm::SelViewOf(const TEnhScrollBox* view) const {
  // Any view other than the result view counts as the source view.
  return view == pane_->result ? TSelView::kResult : TSelView::kSource;
}

void TImageForm::SelectionsChanged() {
  pane_->source->viewport()->update();
  pane_->result->viewport()->update();
  emit stateChanged();
}

void TImageForm::PaintOutlines(TEnhScrollBox* view, QPainter& painter) {
  if (!selections_) return;
  // The outlines come in view coordinates for the current zoom.
  const std::vector<TOutline> outlines = selections_->Outlines(SelViewOf(view), document_->Zoom());
  const PixelSize image = view->ImageSize();
  // Nothing is drawn without outlines, a picture size or a shown bitmap.
  if (outlines.empty() || image.width <= 0 || image.height <= 0 || !view->DisplayBitmap()) return;
  const ScrollPosition at = view->Position();
  painter.save();
  // View coordinates: device pixels of the zoomed picture, from its corner.
  const double ratio = view->PixelRatio();
  // The painter works in widget pixels: scaling by 1/ratio and shifting by the scroll position put
  // it in the picture's device pixels.
  painter.scale(1 / ratio, 1 / ratio);
  painter.translate(-at.x, -at.y);
  // Outlines are clipped to the picture, so the area around it stays untouched.
  painter.setClipRect(QRect(0, 0, image.width, image.height), Qt::IntersectClip);
  // Antialiasing is off so that each pixel is inverted fully or not at all.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Inverted pixels under a 1-pixel pen: white minus the picture.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  // Pen width 0 gives a cosmetic 1-pixel line, whatever the scale.
  painter.setPen(QPen(Qt::white, 0));
  painter.setBrush(Qt::NoBrush);
  for (const TOutline& outline : outlines) DrawOutline(painter, outline);
  // The saved state is restored, so the view's later painting is unaffected.
  painter.restore();
}

void TImageForm::SetSelShape(TSelUnitKind shape) {
  document_->SetSelShape(shape);
  // The cursor depends on the selection shape as well as the tool.
  UpdateCursors(false);
}

void TImageForm::DeleteLastSelection() {
  // Every change to the selections ends with SelectionsChanged, which repaints both views and
  // tells listeners the state changed.
  selections_->DeleteLast();
  SelectionsChanged();
}

void TImageForm::DeleteAllSelections() {
  selections_->DeleteAll();
  SelectionsChanged();
}

void TImageForm::ToggleHideSelections() {
  selections_->ToggleHide();
  SelectionsChanged();
}

void TImageForm::ShowSelections() {
  selections_->Show();
  SelectionsChanged();
}

}  // namespace qvx
