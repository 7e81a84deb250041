// What the main window's controllers ask of the window itself: the few
// things that concern all of it. The window implements it; a controller
// holds a reference and never the window as a whole.
#pragma once

namespace qvx {

class MainWindowLink {
 public:
  // Applies the enabling rules to every command.
  virtual void UpdateCommands() = 0;
  virtual void UpdateStatusBar() = 0;
  // Loads the parameter panels from the active document again (after a
  // command changed its settings).
  virtual void ReloadParameterPanels() = 0;
  // Brings the window to the front (after a hand-over or a scan).
  virtual void BringToFront() = 0;
  // Opens the manual at `topic`.
  virtual void ShowHelpTopic(int topic) = 0;
  // Closes the window as the person's close does (it may still ask).
  virtual void CloseWindow() = 0;

 protected:
  ~MainWindowLink() = default;
};

}  // namespace qvx
