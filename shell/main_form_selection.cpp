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

// Puts the document into plain or selective compression; the mode is a
// setting a running pass reads, so that pass ends first. Records a change
// when the mode differs, else only touches the pending one.
void SetSelectiveMode(TImageForm& form, bool selective) {
  const QPointer<TImageForm> guard(&form);
  const bool differs = form.Document().ResultJPEG.settings.SelectiveCompression != selective;
  if (differs) {
    form.Document().EndWorkBeforeEdit();
    if (!guard || !guard->HasDocument()) return;
    form.Document().ResultJPEG.settings.SelectiveCompression = selective;
  }
  RecordChange(form.Document(), differs);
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
// keeps a pending change pending and starts none.
void TMainForm::ChooseSelectionShape(TSelUnitKind shape) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  form->SetSelShape(shape);
  RecordChange(form->Document(), false);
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
    RecordChange(form->Document(), false);
  }
  // The panels of the selected area follow the mode.
  UpdateCommands();
}

void TMainForm::ChooseCompressionMode(bool selective) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const QPointer<TImageForm> guard(form);
  SetSelectiveMode(*form, selective);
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
