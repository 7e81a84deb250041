#include "shell/selection_commands.h"

#include <QPointer>

#include "documents/control_rules.h"
#include "shell/clipboard_commands.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/main_window_link.h"

namespace qvx {
namespace {

// Puts the document into plain or selective compression and records the
// change; the mode is a setting a running pass reads, so that pass ends
// first. False when the document was in that mode already.
bool SetSelectiveMode(TImageForm& form, bool selective) {
  if (form.Document().ResultJPEG.settings.SelectiveCompression == selective) return false;
  const QPointer<TImageForm> guard(&form);
  form.Document().BeginEdit();
  if (!guard || !guard->HasDocument()) return false;
  form.Document().ResultJPEG.settings.SelectiveCompression = selective;
  RecordChange(form.Document(), true);
  return true;
}

// The selection tool, which shows hidden selections again.
void ChooseSelectionTool(TImageForm& form) {
  form.SetTool(TTool::kSelection);
  form.ShowSelections();
}

}  // namespace

SelectionCommands::SelectionCommands(CommandActions& commands, MainWindowLink& window,
                                     DocumentWindows& documents, ClipboardCommands& clipboard)
    : window_(window), documents_(documents), clipboard_(clipboard) {
  using C = TCommand;
  CommandActions& c = commands;
  c.Bind(C::SelRectAction, [this] { ChooseSelectionShape(kSelRectangle); });
  c.Bind(C::SelElliptAction, [this] { ChooseSelectionShape(kSelEllipse); });
  c.Bind(C::SelPolyAction, [this] { ChooseSelectionShape(kSelPolygon); });
  c.Bind(C::SelDelAction, [this] { EditSelections(&TImageForm::DeleteLastSelection); });
  c.Bind(C::SelDelAllAction, [this] { EditSelections(&TImageForm::DeleteAllSelections); });
  c.Bind(C::SelHideAction, [this] { EditSelections(&TImageForm::ToggleHideSelections); });
  c.Bind(C::OptToolMoveAction, [this] { ChooseTool(TTool::kMove); });
  c.Bind(C::OptToolSelAction, [this] { ChooseTool(TTool::kSelection); });
  c.Bind(C::OptToolZoomAction, [this] { ChooseTool(TTool::kZoom); });
  c.Bind(C::OptPlainAction, [this] { ChooseCompressionMode(false); });
  c.Bind(C::OptSelAction, [this] { ChooseCompressionMode(true); });
  c.Bind(C::EditCropAction, [this] { CropToNewDocument(); });
}

// The tool and the shape are no settings of the picture: choosing one
// leaves the compression state alone (a stopped pass stays stopped).
void SelectionCommands::ChooseSelectionShape(TSelUnitKind shape) {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  form->SetSelShape(shape);
  window_.UpdateCommands();
}

void SelectionCommands::ChooseTool(TTool tool) {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  if (tool == TTool::kSelection) {
    ChooseSelectionTool(*form);
    SetSelectiveMode(*form, true);
  } else {
    form->SetTool(tool);
  }
  // The panels of the selected area follow the mode.
  window_.UpdateCommands();
}

void SelectionCommands::ChooseCompressionMode(bool selective) {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const QPointer<TImageForm> guard(form);
  // The command chosen again is a control touched without a change.
  if (!SetSelectiveMode(*form, selective) && guard && guard->HasDocument())
    RecordChange(form->Document(), false);
  if (!guard || !guard->HasDocument()) return;
  if (selective && form->Tool() != TTool::kSelection) ChooseSelectionTool(*form);
  window_.UpdateCommands();
}

void SelectionCommands::EditSelections(void (TImageForm::*edit)()) {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  (form->*edit)();
  window_.UpdateCommands();
}

// Copies the last rectangle, then opens that part as a new picture, named
// as a pasted one.
void SelectionCommands::CropToNewDocument() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const std::optional<TRect> part = form->Selections().CropPixels();
  if (!part) return;
  clipboard_.CopyToClipboard();
  documents_.OpenUnnamed(form->Document().ClipboardBitmap(part));
}

}  // namespace qvx
