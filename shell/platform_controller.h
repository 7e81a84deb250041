// PlatformController: what the program does with the desktop around it:
// scanning (Select Source, Acquire), the BMP export, Mail Image, the
// System Menu, the Help menu's messages to the maker and its web site, and
// what starts other programs.
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "shell/command_table.h"

class QMenuBar;
class QWidget;

namespace qvx {

class DocumentWindows;
class MainWindowLink;
class ProgramLauncher;
class ScanSession;
class Scanner;

class PlatformController : public QObject {
 public:
  // `owner` parents the dialogs and menus.
  PlatformController(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                     DocumentWindows& documents, TAppSettings& settings);
  // Removes the hand-over folder.
  ~PlatformController() override;

  // What starts other programs (mail hand-over, file openers, applications).
  ProgramLauncher& Launcher() { return *launcher_; }
  // The scanner chosen in this program run; empty before Select Source.
  std::string ScanSource() const { return source_; }
  // The folder of the files handed to other programs (made on first use,
  // removed with the window).
  std::filesystem::path HandOverFolder();
  // The Help menu's Support, Feedback, Tell My Friends and Web Site entries.
  void BindMakerMenuItems(QMenuBar* bar);

 private:
  void SelectScanSource();
  void AcquireImage();
  void OpenAcquiredImage(std::vector<uint8_t>& packed_bitmap);
  void ExportBitmap();
  void MailActiveImage();
  void ShowSystemMenu();

  QWidget& owner_;
  MainWindowLink& window_;
  DocumentWindows& documents_;
  TAppSettings& settings_;
  std::unique_ptr<Scanner> scanner_;  // loaded when a scanning command first runs
  std::string source_;                // the device Select Source chose
  QString source_caption_;            // and how the person knows it
  ProgramLauncher* launcher_ = nullptr;
  std::filesystem::path hand_over_folder_;
};

}  // namespace qvx
