// The main window's side of the parameter toolbars: the panels are placed
// into their toolbars, follow the active document, keep their area tabs
// equal, and carry Keep Compression Profile from document to document.
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include <filesystem>
#include <optional>

#include "documents/control_rules.h"
#include "documents/profile_catalog.h"
#include "engine/profile_binding.h"
#include "shell/compression_panel.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/prefilter_panel.h"
#include "shell/watermark_panel.h"

namespace qvx {
namespace {

// What the panels' enabling depends on besides the tab: when a command
// changes one of these, the panels are loaded again.
std::vector<int> EnablingInputs(TImageForm* form) {
  if (!form) return {};
  const TJPEGImage& image = form->Document().ResultJPEG;
  const TWorkingSettings& s = image.settings;
  return {1,
          s.SelectiveCompression,
          s.Grayscale,
          s.EqualizerFullControl,
          s.ComprRatio > 0,
          static_cast<int>(image.WatermarkList.size())};
}

// The start-up profile's file, from the profile folders as they are now
// (the person's copy wins over a bundled profile of the same name).
std::optional<std::filesystem::path> StartupProfileFile(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (std::optional<TProfileEntry> entry = CurrentProfiles().Find(name)) return entry->Path;
  return std::nullopt;
}

}  // namespace

// New adds a watermark sized to the picture and makes it the current one;
// Delete removes the current one. Either is a change of the settings.
void TMainForm::EditWatermarkList(bool add) {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& document = form->Document();
  if (add)
    document.AddWatermark();
  else if (!document.DeleteCurrentWatermark())
    return;
  RecordChange(document, true);
  ReloadParameterPanels();
  UpdateCommands();
}

bool TMainForm::PlaceParameterPanel(TMenuSlot slot, QToolBar* bar) {
  ParameterPanel* panel = nullptr;
  switch (slot) {
    case TMenuSlot::kCompressionPanel:
      panel = compression_panel_ = new CompressionPanel(bar);
      connect(compression_panel_, &CompressionPanel::keepProfileClicked, this,
              &TMainForm::KeepProfileClicked);
      break;
    case TMenuSlot::kPrefilterPanel: panel = prefilter_panel_ = new PrefilterPanel(bar); break;
    case TMenuSlot::kWatermarkPanel:
      panel = watermark_panel_ = new WatermarkPanel(bar);
      watermark_panel_->SetCommands(commands_->Action(TCommand::EditNewWtrmkAction),
                                    commands_->Action(TCommand::EditDelWtrmkAction));
      commands_->Bind(TCommand::EditNewWtrmkAction, [this] { EditWatermarkList(true); });
      commands_->Bind(TCommand::EditDelWtrmkAction, [this] { EditWatermarkList(false); });
      ArrangeParameterToolBars(bar);
      break;
    default: return false;
  }
  panel->PlaceInto(bar);
  // The two area tab controls show the same area.
  if (compression_panel_ && prefilter_panel_ &&
      (panel == compression_panel_ || panel == prefilter_panel_)) {
    connect(compression_panel_, &ParameterPanel::tabChanged, prefilter_panel_,
            &ParameterPanel::SetTabIndex);
    connect(prefilter_panel_, &ParameterPanel::tabChanged, compression_panel_,
            &ParameterPanel::SetTabIndex);
  }
  return true;
}

void TMainForm::ArrangeParameterToolBars(QToolBar* watermark_bar) {
  // The three panels are wider than most windows: the compression levels
  // keep a row of their own, the prefilters and the watermarks share the
  // next one.
  QToolBar* compression = ToolBarNamed(QStringLiteral("Compression"));
  QToolBar* prefiltering = ToolBarNamed(QStringLiteral("Prefiltering"));
  if (!compression || !prefiltering) return;
  for (QToolBar* bar : {compression, prefiltering, watermark_bar}) removeToolBar(bar);
  addToolBar(Qt::BottomToolBarArea, compression);
  addToolBarBreak(Qt::BottomToolBarArea);
  addToolBar(Qt::BottomToolBarArea, prefiltering);
  addToolBar(Qt::BottomToolBarArea, watermark_bar);
  for (QToolBar* bar : {compression, prefiltering, watermark_bar}) bar->show();
}

void TMainForm::ReloadParameterPanels() {
  TImageForm* form = ActiveDocument();
  panels_loaded_from_ = EnablingInputs(form);
  for (ParameterPanel* panel : std::initializer_list<ParameterPanel*>{
           compression_panel_, prefilter_panel_, watermark_panel_})
    if (panel) panel->SetForm(form);
}

void TMainForm::ActivateParameterPanels() {
  TImageForm* form = ActiveDocument();
  if (form && compression_panel_ && compression_panel_->KeepProfileButton()->isChecked()) {
    // The settings travel with the person: first from the document left
    // behind, then onto the one activated.
    if (last_active_ && last_active_ != form && last_active_->HasDocument())
      kept_profile_ = CaptureProfile(last_active_->Document().ResultJPEG);
    TImageDocument& document = form->Document();
    if (!ProfilesMatch(CaptureProfile(document.ResultJPEG), kept_profile_)) {
      document.ApplyKeptProfile(kept_profile_);
    }
  }
  if (form && compression_panel_ &&
      StartupProfileDue(settings_.InitComprParams,
                        compression_panel_->KeepProfileButton()->isChecked(),
                        form->Document().ProfileApplied())) {
    if (std::optional<std::filesystem::path> file = StartupProfileFile(settings_.NameDefProfile)) {
      try {
        form->Document().BeginEdit();
        ApplyProfileFile(form->Document().ResultJPEG, *file);
        form->Document().MarkProfileApplied();
      } catch (const std::exception&) {
        // A profile that does not load leaves the document as it was.
      }
    }
  }
  if (form) last_active_ = form;
  ReloadParameterPanels();
}

void TMainForm::ParameterPanelsSeeState() {
  if (compression_panel_) compression_panel_->ShowSuggestedRatio();
  if (EnablingInputs(ActiveDocument()) != panels_loaded_from_) ReloadParameterPanels();
}

void TMainForm::ParameterPanelsSeeClosing(TImageForm* form) {
  if (form != last_active_) return;
  if (compression_panel_ && compression_panel_->KeepProfileButton()->isChecked() &&
      form->HasDocument())
    kept_profile_ = CaptureProfile(form->Document().ResultJPEG);
  last_active_ = nullptr;
}

void TMainForm::KeepProfileClicked(bool) {
  if (TImageForm* form = ActiveDocument())
    kept_profile_ = CaptureProfile(form->Document().ResultJPEG);
}

}  // namespace qvx
