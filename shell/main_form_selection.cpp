// The commands of selections: the shapes, Delete, Delete All and Hide All,
// the three mouse tools, Plain and Selective compression, and Crop. The
// selection tool and selective compression go together: choosing either
// also chooses the other, by setting its state, not by running its
// command again.
#include <QPointer>

#include "documents/control_rules.h"
#include "shell/image_form.h"
#include "shell/main_form.h"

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

void TMainForm::BindSelectionCommands() {
  using C = TCommand;
  CommandActions& c = *commands_;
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
void TMainForm::ChooseSelectionShape(TSelUnitKind shape) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  form->SetSelShape(shape);
  UpdateCommands();
}

void TMainForm::ChooseTool(TTool tool) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  if (tool == TTool::kSelection) {
    ChooseSelectionTool(*form);
    SetSelectiveMode(*form, true);
  } else {
    form->SetTool(tool);
  }
  // The panels of the selected area follow the mode.
  UpdateCommands();
}

void TMainForm::ChooseCompressionMode(bool selective) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const QPointer<TImageForm> guard(form);
  // The command chosen again is a control touched without a change.
  if (!SetSelectiveMode(*form, selective) && guard && guard->HasDocument())
    RecordChange(form->Document(), false);
  if (!guard || !guard->HasDocument()) return;
  if (selective && form->Tool() != TTool::kSelection) ChooseSelectionTool(*form);
  UpdateCommands();
}

void TMainForm::EditSelections(void (TImageForm::*edit)()) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  (form->*edit)();
  UpdateCommands();
}

// Copies the last rectangle, then opens that part as a new picture, named
// as a pasted one.
void TMainForm::CropToNewDocument() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const std::optional<TRect> part = form->Selections().CropPixels();
  if (!part) return;
  CopyToClipboard();
  const TBitmap bitmap = form->Document().ClipboardBitmap(part);
  const int number = no_name_number_;
  if (OpenNewDocument([&](TImageDocument& d) { return d.LoadBitmap(bitmap, number); }))
    ++no_name_number_;
}

}  // namespace qvx
