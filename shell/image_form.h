// TImageForm: a document window. It shows the source picture and the
// compressed result in two views that always show the same part at the same
// zoom, in one of three arrangements, with the document's status panels
// below them. The result view stays empty until the document has a result.
// The window is the host of its document: it shows what the document
// reports, asks the person what the document asks, and waits for the
// document's workers through the dispatcher's local event loop.
#pragma once

#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/command_state.h"
#include "documents/image_document.h"
#include "documents/selection_drawing.h"
#include "documents/status_figures.h"
#include "documents/view_geometry.h"
#include "imaging/settings_store.h"
#include "io/picture_loader.h"
#include "shell/tools/view_tool.h"

namespace qvx {

class TEnhScrollBox;
class DocumentPane;

class TImageForm : public QMdiSubWindow, private TDocumentHost, private ViewToolHost {
  Q_OBJECT
 public:
  // Loads `file` as a new document, which is then due for compression;
  // nullptr with `error` set (the document's warning) when it cannot be
  // loaded. `store` holds the "don't show again" flags (none: the questions
  // are always asked); `context` and `store` outlive the window.
  static TImageForm* Open(const std::string& file, const TDocumentContext& context,
                          SettingsStore* store, std::string& error);
  // The same for a picture from elsewhere: `load` fills the new document
  // (LoadBitmap, LoadDuplicate) and says whether it could.
  static TImageForm* Create(const std::function<bool(TImageDocument&)>& load,
                            const TDocumentContext& context, SettingsStore* store,
                            std::string& error);
  ~TImageForm() override;

  // False while the window is being destroyed: its document is gone.
  bool HasDocument() const { return document_ != nullptr; }
  TImageDocument& Document() { return *document_; }
  const TImageDocument& Document() const { return *document_; }
  const std::string& Path() const { return document_->Info().file_name; }
  const TImageFileInfo& Info() const { return document_->Info(); }
  const TBitmap& SourceBitmap() const { return document_->Source(); }

  // --- File commands ---------------------------------------------------------
  // Save: over the document's own file when it has one, else Save As.
  bool SaveDocument();
  // Save As: the save dialog, then the save to the chosen name.
  bool SaveDocumentAs();
  // The save itself, to `file`.
  bool SaveTo(const std::string& file);
  // Who asks for the Save As name, given the proposed file (the source's
  // folder and name with ".jpg"); nothing when the person cancelled. None
  // set: a plain file dialog in the source's folder.
  using SaveNameAsker = std::function<std::optional<std::string>(const std::string& proposed)>;
  void SetSaveNameAsker(SaveNameAsker asker) { ask_save_name_ = std::move(asker); }
  // Starts a compression now (the Compress command).
  void CompressNow();
  TEnhScrollBox* SourceView() const;
  TEnhScrollBox* ResultView() const;

  // --- View ------------------------------------------------------------------
  int Zoom() const { return document_->Zoom(); }
  void SetZoom(int zoom);
  void SetZoomKeepCentre(int zoom);
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  bool IsFitted() const;
  void CentreViews();
  // The zoom a new window opens at, then both views centred.
  void ApplyInitialZoom();
  void ScrollBothTo(CentreFractions centre);

  TArrangement Arrangement() const { return document_->Arrangement(); }
  void SetArrangement(TArrangement arrangement);

  // Resizes the window so that its views show the whole zoomed picture where
  // `area` (the main window's free area) allows.
  void FitWindow(QSize area);

  void SetQuickCompare(bool on);
  bool QuickCompare() const { return document_ && document_->QuickCompare(); }

  void SetTool(TTool tool);
  TTool Tool() const { return document_ ? document_->Tool() : TTool::kMove; }
  // The cursor the views show now.
  TViewCursor ViewCursorShown() const { return cursor_; }
  bool ZoomToolActive() const { return tool_ && tool_->Running(); }
  // One tick of the zoom tool; the main window's timer drives it.
  void ZoomToolTick();

  // What the command rules need to know about this document.
  TDocumentFacts Facts() const;

  // --- Selections --------------------------------------------------------------
  // Drawn with the selection tool on either view; outlines show as
  // inverted pixels. Each command repaints the views and reports a state
  // change, so the commands follow.
  const TSelectionDrawing& Selections() const { return *selections_; }
  void SetSelShape(TSelUnitKind shape);
  void DeleteLastSelection();
  void DeleteAllSelections();
  void ToggleHideSelections();
  void ShowSelections();

  // "ImageInfoOptions" for the status panels.
  void SetImageInfoOptions(int options);
  // The menu opened by a right click on the views or the status panels.
  void SetContextMenu(QMenu* menu) { context_menu_ = menu; }

 signals:
  // The zoom or the part shown changed.
  void viewChanged();
  // The document's state changed: busy, progress, result, saved.
  void stateChanged();
  // A compression or resampling ended (tests wait on it).
  void workEnded();
  // The close query accepted: the window closes with its document.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TImageForm(const TDocumentContext& context, SettingsStore* store);

  // TDocumentHost
  void Notify(TDocEvent event) override;
  void Warn(const std::string& text) override;
  TAnswer Ask(const std::string& text, bool cancel) override;
  TAnswer AskOnce(const std::string& key, const std::string& text) override;
  void RunSaveCommand() override;
  void RequestClose() override;
  void UpdateStatusPanels();
  void PostPendingBoxes();
  void ShowPendingBoxes();

  void ConnectView(TEnhScrollBox* view);
  void Synchronise(TEnhScrollBox* leader, ScrollPosition position);
  void UpdateImageSizes();
  void UpdateTitle();
  void PressView(TEnhScrollBox* view, QMouseEvent* event);
  void MoveInView(TEnhScrollBox* view, QMouseEvent* event);
  void ReleaseView(TEnhScrollBox* view, QMouseEvent* event);
  void WheelZoom(TEnhScrollBox* view, int steps, QPointF viewport_point);
  void UpdateCursors(bool pressed);
  // The mouse tool the document has chosen, made when first asked for.
  ViewTool& ActiveTool();
  TSelView SelViewOf(const TEnhScrollBox* view) const;
  void PaintOutlines(TEnhScrollBox* view, QPainter& painter);
  void SelectionsChanged();
  PixelSize ResultSize() const;

  // ViewToolHost
  TImageDocument& ToolDocument() override { return *document_; }
  TEnhScrollBox* ToolSourceView() override { return SourceView(); }
  TSelectionDrawing* ToolSelections() override { return selections_.get(); }
  TSelView ToolSelView(const TEnhScrollBox* view) const override { return SelViewOf(view); }
  void ToolSelectionsChanged() override { SelectionsChanged(); }
  void ToolZoom(int zoom, CentreFractions centre) override;
  void ToolShowCursor(bool pressed) override { UpdateCursors(pressed); }

  const TDocumentContext& context_;
  SettingsStore* store_ = nullptr;
  std::unique_ptr<TImageDocument> document_;
  const TBitmap* source_ = nullptr;  // the document's source bitmap
  bool loading_ = false;             // warnings of the load go to Open's caller
  std::string load_warning_;
  bool closing_ = false;  // a close query runs
  bool was_busy_ = false;
  std::vector<std::string> pending_warnings_;
  bool close_requested_ = false;
  bool boxes_posted_ = false;
  DocumentPane* pane_ = nullptr;
  bool synchronising_ = false;
  TViewCursor cursor_ = TViewCursor::kHand;
  std::unique_ptr<ViewTool> tool_;
  TTool tool_kind_ = TTool::kMove;
  QPointer<QMenu> context_menu_;
  SaveNameAsker ask_save_name_;
  // The selections of document_, drawn on the views.
  std::unique_ptr<TSelectionDrawing> selections_;
};

// The document's status panels: source and result sizes side by side.
class DocumentStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit DocumentStatusBar(QWidget* parent);
  void SetPanels(DocumentPanel source, DocumentPanel result);
  // The codec's warnings of the last load and pass, in the tooltip, with a
  // warning sign while there are any.
  void SetWarnings(const std::vector<std::string>& warnings);
  const QStringList& Warnings() const { return warnings_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintPanel(QPainter& painter, const QRect& rect, const DocumentPanel& panel) const;
  QRect WarningSignRect(int side) const;
  DocumentPanel source_, result_;
  QStringList warnings_;
};

}  // namespace qvx
