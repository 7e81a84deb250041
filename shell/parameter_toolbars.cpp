#include "shell/parameter_toolbars.h"

#include <QMainWindow>
#include <QToolBar>
#include <initializer_list>

#include "shell/compression_panel.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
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

}  // namespace

ParameterToolbars::ParameterToolbars(QMainWindow& window, CommandActions& commands,
                                     DocumentWindows& documents)
    : window_(window), commands_(commands), documents_(documents) {}

bool ParameterToolbars::Place(TMenuSlot slot, QToolBar* bar) {
  ParameterPanel* panel = nullptr;
  switch (slot) {
    case TMenuSlot::kCompressionPanel: panel = compression_ = new CompressionPanel(bar); break;
    case TMenuSlot::kPrefilterPanel: panel = prefilter_ = new PrefilterPanel(bar); break;
    case TMenuSlot::kWatermarkPanel:
      panel = watermark_ = new WatermarkPanel(bar);
      watermark_->SetCommands(commands_.Action(TCommand::EditNewWtrmkAction),
                              commands_.Action(TCommand::EditDelWtrmkAction));
      Arrange(bar);
      break;
    default: return false;
  }
  panel->PlaceInto(bar);
  // The two area tab controls show the same area.
  if (compression_ && prefilter_ && (panel == compression_ || panel == prefilter_)) {
    connect(compression_, &ParameterPanel::tabChanged, prefilter_, &ParameterPanel::SetTabIndex);
    connect(prefilter_, &ParameterPanel::tabChanged, compression_, &ParameterPanel::SetTabIndex);
  }
  return true;
}

void ParameterToolbars::Arrange(QToolBar* watermark_bar) {
  // The three panels are wider than most windows: the compression levels
  // keep a row of their own, the prefilters and the watermarks share the
  // next one.
  auto* compression = window_.findChild<QToolBar*>(QStringLiteral("Compression"));
  auto* prefiltering = window_.findChild<QToolBar*>(QStringLiteral("Prefiltering"));
  if (!compression || !prefiltering) return;
  for (QToolBar* bar : {compression, prefiltering, watermark_bar}) window_.removeToolBar(bar);
  window_.addToolBar(Qt::BottomToolBarArea, compression);
  window_.addToolBarBreak(Qt::BottomToolBarArea);
  window_.addToolBar(Qt::BottomToolBarArea, prefiltering);
  window_.addToolBar(Qt::BottomToolBarArea, watermark_bar);
  for (QToolBar* bar : {compression, prefiltering, watermark_bar}) bar->show();
}

void ParameterToolbars::Reload() {
  TImageForm* form = documents_.ActiveDocument();
  loaded_from_ = EnablingInputs(form);
  for (ParameterPanel* panel :
       std::initializer_list<ParameterPanel*>{compression_, prefilter_, watermark_})
    if (panel) panel->SetForm(form);
}

void ParameterToolbars::SeeState() {
  if (compression_) compression_->ShowSuggestedRatio();
  if (EnablingInputs(documents_.ActiveDocument()) != loaded_from_) Reload();
}

}  // namespace qvx
