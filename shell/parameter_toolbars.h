// ParameterToolbars: the three parameter panels in their toolbars. It
// places them, keeps their area tabs equal, lays the wide bars out in rows,
// and loads them from the active document.
#pragma once

#include <QObject>
#include <vector>

#include "shell/command_table.h"
#include "shell/menu_layout.h"

class QMainWindow;
class QToolBar;

namespace qvx {

class CompressionPanel;
class DocumentWindows;
class PrefilterPanel;
class WatermarkPanel;

class ParameterToolbars : public QObject {
 public:
  ParameterToolbars(QMainWindow& window, CommandActions& commands, DocumentWindows& documents);

  // Places the panel of `slot` into `bar`; false for a slot of no panel.
  bool Place(TMenuSlot slot, QToolBar* bar);
  CompressionPanel* Compression() const { return compression_; }
  PrefilterPanel* Prefilters() const { return prefilter_; }
  WatermarkPanel* Watermarks() const { return watermark_; }
  // Loads every panel from the active document.
  void Reload();
  // After a command: the panels are loaded again when what their enabling
  // follows has changed.
  void SeeState();

 private:
  void Arrange(QToolBar* watermark_bar);

  QMainWindow& window_;
  CommandActions& commands_;
  DocumentWindows& documents_;
  CompressionPanel* compression_ = nullptr;
  PrefilterPanel* prefilter_ = nullptr;
  WatermarkPanel* watermark_ = nullptr;
  std::vector<int> loaded_from_;  // what the panels' enabling was loaded from
};

}  // namespace qvx
