/*
 * Binds the active-document commands to their actions and runs each one on the window that
 * DocumentWindows reports as active. When no window is active, most commands leave every document
 * alone. Commands that change settings call BeginEdit before they touch the document, then refresh
 * the main window through MainWindowLink. Resize runs its dialog first and begins the edit only
 * after that, and its resampled picture opens as a new document. SetDensity is shared with the
 * Resolution dialog, so both write the density and the profile flag the same way.
 */
#include "shell/document_commands.h"

#include "documents/control_rules.h"
#include "documents/option_commands.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/main_window_link.h"
#include "shell/resize_dialog.h"

namespace qvx {

// Returns false without touching anything when the form holds no document, so callers can test and
// begin in one step.
bool BeginEdit(TImageForm& form) {
  if (!form.HasDocument()) return false;
  form.Document().BeginEdit();
  return true;
}

void SetDensity(TWorkingSettings& working, int horz, int vert, bool profile_default) {
  working.DensityUnit = 1;
  working.XDensity = horz;
  working.YDensity = vert;
  // Sets or clears the single resolution bit; the result is cast back because the bitwise
  // operators give an int. With profile_default false, for example, kMatchResolution is masked out
  // and the other bits of MatchMask are kept.
  working.MatchMask =
      static_cast<uint16_t>(profile_default ? working.MatchMask | kMatchResolution
                                            : working.MatchMask & ~kMatchResolution);
}

DocumentCommands::DocumentCommands(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                                   DocumentWindows& documents, TAppSettings& settings,
                                   SettingsStore& store)
    : owner_(owner), window_(window), documents_(documents), settings_(settings), store_(store) {
  using C = TCommand;
  CommandActions& c = commands;
  c.Bind(C::EditCompressAction, [this] { CompressActive(); });
  c.Bind(C::EditStopAction, [this] {
    if (TImageForm* form = documents_.ActiveDocument()) form->Document().Stop();
  });
  c.Bind(C::ViewZoomInAction, [this] { WithDocument(&TImageForm::ZoomIn); });
  c.Bind(C::ViewZoomOutAction, [this] { WithDocument(&TImageForm::ZoomOut); });
  c.Bind(C::ViewZoomFitAction, [this] { WithDocument(&TImageForm::ZoomToFit); });
  c.Bind(C::ViewCenterAction, [this] { WithDocument(&TImageForm::CentreViews); });
  c.Bind(C::ViewActSizeAction, [this] {
    if (TImageForm* form = documents_.ActiveDocument()) form->SetZoomKeepCentre(kActualSizeZoom);
  });
  c.Bind(C::ViewArrHorzAction, [this] { SetArrangement(kSideBySide); });
  c.Bind(C::ViewArrVertAction, [this] { SetArrangement(kStacked); });
  c.Bind(C::ViewArrResAction, [this] { SetArrangement(kResultOnly); });
  // Quick Compare works through its button's press and release; the
  // binding only lets the rules enable it once there is a result.
  c.Bind(C::ViewQuickCompareAction, [] {});

  // Every document option in the command table gets the same handler, keyed by its own id. Reset
  // is left out here because its own binding below also turns automatic mode back on.
  for (const TCommandEntry& entry : kCommandTable)
    if (IsDocumentOptionCommand(entry.id) && entry.id != C::OptResetAction)
      c.Bind(entry.id, [this, id = entry.id] { RunOptionOnActive(id); });
  c.Bind(C::OptResetAction, [this] {
    RunOptionOnActive(TCommand::OptResetAction);
    SetAutomatic(true);
  });
  c.Bind(C::OptCompAutAction, [this] { SetAutomatic(true); });
  c.Bind(C::OptCompCmdAction, [this] { SetAutomatic(false); });
  c.Bind(C::OptKeepDateAction, [this] {
    ToggleKeepOriginalDate(settings_, documents_.DocumentModels());
    window_.UpdateCommands();
  });
  c.Bind(C::OptMaxOptAction, [this] {
    ToggleMaximumOptimization(settings_, documents_.DocumentModels());
    window_.UpdateCommands();
  });
  c.Bind(C::EditResizeAction, [this] { ResizeActive(); });
  c.Bind(C::EditNewWtrmkAction, [this] { EditWatermarkList(true); });
  c.Bind(C::EditDelWtrmkAction, [this] { EditWatermarkList(false); });
}

// --- The view ------------------------------------------------------------------------------

void DocumentCommands::WithDocument(void (TImageForm::*action)()) {
  if (TImageForm* form = documents_.ActiveDocument()) (form->*action)();
}

void DocumentCommands::SetArrangement(int arrangement) {
  if (TImageForm* form = documents_.ActiveDocument())
    form->SetArrangement(static_cast<TArrangement>(arrangement));
  // Command states are refreshed even when no document is active.
  window_.UpdateCommands();
}

void DocumentCommands::QuickCompare(bool down) {
  if (TImageForm* form = documents_.ActiveDocument()) form->SetQuickCompare(down);
}

void DocumentCommands::CompressActive() {
  if (TImageForm* form = documents_.ActiveDocument()) form->CompressNow();
  // These refreshes run whether or not a form was active.
  window_.UpdateCommands();
  window_.UpdateStatusBar();
}

// --- Options -------------------------------------------------------------------------------

void DocumentCommands::RunOptionOnActive(TCommand command) {
  TImageForm* form = documents_.ActiveDocument();
  // Stops with nothing changed when there is no active window or it holds no document. Otherwise
  // the option is applied inside the edit, and the parameter panels reload to show the new values.
  if (!form || !BeginEdit(*form)) return;
  RunDocumentOption(form->Document(), command);
  window_.ReloadParameterPanels();
  window_.UpdateCommands();
}

void DocumentCommands::SetAutomatic(bool on) {
  // The mode is written to the workspace rules' flags rather than to a document, so it changes
  // even with no document open.
  SetAutomaticMode(documents_.WorkspaceRules().flags(), on);
  window_.UpdateCommands();
}

void DocumentCommands::ResizeActive() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form) return;
  TImageDocument& document = form->Document();
  const TWorkingSettings& working = document.ResultJPEG.settings;
  TResizeInput input;
  input.width = document.Source().Width();
  input.height = document.Source().Height();
  input.horz_dpi = working.XDensity;
  input.vert_dpi = working.YDensity;
  // The dialog opens with the source size, the current result density, and whether the profile's
  // resolution wins.
  input.profile_dpi = (working.MatchMask & kMatchResolution) != 0;
  input.store = &store_;
  std::optional<TResizeResult> chosen = RunResizeDialog(&owner_, input);
  // A cancelled dialog gives no value. The edit begins only after OK, so cancelling leaves the
  // document as it was.
  if (!chosen || !BeginEdit(*form)) return;
  // The chosen size and density are written onto the document before the resample starts.
  document.SetPendingResize(chosen->params);
  SetDensity(document.ResultJPEG.settings, chosen->horz_dpi, chosen->vert_dpi, chosen->profile_dpi);
  // The resized picture opens as a document of its own; the original stays.
  document.StartResample(TResizeFrom::kDialog, [this](TImageDocument& resampled) {
    // Called with the resampled document; the new window's document loads its picture from it.
    documents_.OpenNewDocument(
        [&resampled](TImageDocument& fresh) { return fresh.LoadResampled(resampled); });
  });
  window_.UpdateCommands();
}

// New adds a watermark sized to the picture and makes it the current one;
// Delete removes the current one. Either is a change of the settings.
void DocumentCommands::EditWatermarkList(bool add) {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& document = form->Document();
  if (add)
    document.AddWatermark();
  else if (!document.DeleteCurrentWatermark())
    return;
  RecordChange(document, true);
  window_.ReloadParameterPanels();
  window_.UpdateCommands();
}

}  // namespace qvx
