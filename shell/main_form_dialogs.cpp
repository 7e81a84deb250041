// The commands that open the settings and document dialogs: Open (with the
// picture dialog), Program Preferences, Image Information, Integrity marks,
// Comment and Resolution. Each takes its values from the settings or the
// active document, runs the dialog, and writes back only what OK returned.
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QMdiSubWindow>
#include <QToolBar>

#include "documents/dialog_rules.h"
#include "documents/folder_lists.h"
#include "documents/status_figures.h"
#include "shell/comment_dialog.h"
#include "shell/image_form.h"
#include "shell/image_information_dialog.h"
#include "shell/int_marks_form.h"
#include "shell/main_form.h"
#include "shell/picture_dialogs.h"
#include "shell/preferences_dialog.h"
#include "shell/resolution_dialog.h"

namespace qvx {

// Binds the dialog commands. For every document opened from now on, it also installs the asker
// that Save As uses.
void TMainForm::BindDialogCommands() {
  using C = TCommand;
  CommandActions& c = *commands_;
  c.Bind(C::OptPrefsAction, [this] { ShowPreferences(); });
  c.Bind(C::ViewInfoAction, [this] { ShowImageInformation(); });
  c.Bind(C::OptIntMarksAction, [this] { EditIntegrityMarks(); });
  c.Bind(C::EditCommentAction, [this] { EditComment(); });
  c.Bind(C::OptDPIAction, [this] { EditResolution(); });
  // Save As asks through the picture dialog, which keeps its folders.
  connect(this, &TMainForm::documentOpened, this, [this](TImageForm* form) {
    form->SetSaveNameAsker([this](const std::string& proposed) -> std::optional<std::string> {
      TPictureDialogInput input;
      input.formats = &formats_;
      // An empty SaveDir falls back to the folder of the proposed file.
      input.folder = settings_.SaveDir.empty() ? FolderOfFile(proposed) : settings_.SaveDir;
      input.recent = settings_.RecentSaveDir;
      input.options = settings_.FileDialogOptions;
      // Keeps the part after the last slash. With no slash, find_last_of gives npos and npos plus
      // 1 wraps to 0, so the whole name is kept: "/pics/a.jpg" gives "a.jpg" and "a.jpg" stays
      // "a.jpg".
      input.file_name = proposed.substr(proposed.find_last_of('/') + 1);
      std::optional<TPictureDialogResult> chosen = RunSavePictureDialog(this, input);
      if (!chosen) return std::nullopt;
      // The first chosen file is recorded in the settings with the dialog's options and returned
      // as the name. Cancelling returns no name.
      NoteConfirmedFile(settings_, TPictureDialogKind::kSave, chosen->files.front(),
                        chosen->options);
      return chosen->files.front();
    });
  });
}

// Builds one style sheet from the two settings and sets it on every toolbar under the window. With
// both settings on, the sheet is empty, which clears rules set by an earlier call.
void TMainForm::ApplyToolbarButtonLook() {
  // Qt's toolbar buttons already show their border only under the mouse
  // and fill a button that is down; the settings can take either away.
  QString sheet;
  if (!settings_.FlatButtons) sheet += QStringLiteral("QToolButton { border: none; } ");
  if (!settings_.HiliteButtons)
    sheet += QStringLiteral("QToolButton:checked { background: transparent; } ");
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setStyleSheet(sheet);
}

// Returns each screen's available area as left, top, left plus width, and top plus height. For
// example, a 1920 by 1040 area at 0,0 gives 0, 0, 1920, 1040.
std::vector<TRect> TMainForm::ScreenAreas() {
  std::vector<TRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->availableGeometry();
    areas.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  }
  return areas;
}

// The open dialog starts in OpenDir with the recent open folders and the kept dialog options;
// batch processing asks with the same input.
TPictureDialogInput TMainForm::OpenDialogInput() const {
  TPictureDialogInput input;
  input.formats = &formats_;
  input.folder = settings_.OpenDir;
  input.recent = settings_.RecentOpenDir;
  input.options = settings_.FileDialogOptions;
  return input;
}

void TMainForm::FileOpen() {
  std::optional<TPictureDialogResult> chosen = RunOpenPictureDialog(this, OpenDialogInput());
  if (!chosen) return;
  // Only the first chosen file is recorded and opened.
  NoteConfirmedFile(settings_, TPictureDialogKind::kOpen, chosen->files.front(), chosen->options);
  OpenDocument(chosen->files.front());
}

void TMainForm::ShowPreferences() {
  // The profile names come with the profile menus; until they are built
  // the list offers none.
  std::optional<TAppSettings> edited = RunPreferencesDialog(this, settings_, {});
  if (!edited) return;
  // Cancelling changes nothing. On OK, the edited copy's general settings are copied into the live
  // settings and written to the store.
  CopyGeneralSettings(*edited, settings_);
  settings_.WriteGeneral(store_);
  // Running documents search their held ratio with the new limits from now on.
  for (TImageForm* form : Documents()) {
    // Forms without a loaded document are skipped.
    if (!form->HasDocument()) continue;
    TWorkingSettings& working = form->Document().ResultJPEG.settings;
    working.MaxAttempts = settings_.ComprRatioMaxNumAppr;
    working.RatioTolerance = settings_.ComprRatioMaxDiff;
  }
}

void TMainForm::ShowImageInformation() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  const TImageDocument& doc = form->Document();
  const TImageFileInfo& info = doc.Info();
  TImageInformationInput in;
  in.width = doc.Source().Width();
  in.height = doc.Source().Height();
  in.file_name = info.file_name;
  in.source_size = info.file_size;
  in.format_description = info.format_description;
  in.source_is_jpeg = doc.SourceIsJpeg();
  // What the loaded file's facts tell: an 8-bit JPEG is a gray one.
  in.source_gray = doc.SourceIsJpeg() && info.bits_per_pixel == 8;
  in.bits_per_pixel = info.bits_per_pixel;
  in.source_ratio = info.ratio;
  in.has_result = doc.HasResult();
  in.result_size = doc.ResultSize();
  in.result_gray = doc.ResultJPEG.IsGray();
  in.result_progressive = doc.ResultJPEG.settings.ProgressiveEncoding;
  // The uncompressed size is three bytes per pixel, computed in 64 bits so large pictures don't
  // overflow an int. For example, 30000 by 30000 gives 2,700,000,000 bytes.
  in.ratio =
      ComputeStatusFigures(info.file_size, doc.ResultSize(), int64_t{in.width} * in.height * 3).ratio;
  in.saved = doc.Saved();
  RunImageInformationDialog(this, in);
}

void TMainForm::EditIntegrityMarks() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  uint32_t& interval = doc.ResultJPEG.settings.RestartInterval;
  // The dialog shows the current restart interval. Cancelling, or a form that no longer has a
  // document, leaves the interval untouched.
  std::optional<TIntegrityMarks> marks = RunIntMarksDialog(this, ShownIntegrityMarks(interval));
  if (!marks || !BeginEdit(*form)) return;
  const uint32_t chosen = RestartIntervalOf(*marks);
  if (chosen == interval) return;  // nothing to compress again
  // interval is a reference, so this writes straight into the result's settings before the change
  // is noted.
  interval = chosen;
  doc.NoteChange(true);
  UpdateCommands();
}

void TMainForm::EditComment() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  uint32_t& mask = doc.ResultJPEG.settings.KeepJPEGDataMask;
  std::optional<TCommentValues> edited =
      RunCommentDialog(this, {doc.ResultJPEG.GetComment(), (mask & kKeepComment) != 0});
  if (!edited || !BeginEdit(*form)) return;
  doc.ResultJPEG.SetComment(edited->text);
  // The keep mask is rebuilt from the dialog's keep choice, written back through the reference.
  mask = WithCommentKept(mask, edited->keep);
  doc.NoteChange(true);
  UpdateCommands();
}

void TMainForm::EditResolution() {
  TImageForm* form = ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  TWorkingSettings& working = doc.ResultJPEG.settings;
  std::optional<TResolutionValues> values =
      RunResolutionDialog(this, ShownResolution(working.XDensity, working.YDensity,
                                                (working.MatchMask & kMatchResolution) != 0));
  if (!values || !BeginEdit(*form)) return;
  SetDensity(working, values->horz, values->vert, values->profile_default);
  doc.NoteChange(true);
  UpdateCommands();
}

// Sets both densities with DensityUnit 1, and sets or clears only the kMatchResolution bit,
// leaving the other MatchMask bits as they were. With profile_default true, a mask of 0 becomes
// just kMatchResolution. The cast is needed because the bitwise result is an int.
void TMainForm::SetDensity(TWorkingSettings& working, int horz, int vert, bool profile_default) {
  working.DensityUnit = 1;
  working.XDensity = horz;
  working.YDensity = vert;
  working.MatchMask =
      static_cast<uint16_t>(profile_default ? working.MatchMask | kMatchResolution
                                            : working.MatchMask & ~kMatchResolution);
}

// The guard used before every edit. It returns false when the form has no document, so callers
// stop before changing anything. Otherwise the document's BeginEdit runs before any setting is
// touched.
bool TMainForm::BeginEdit(TImageForm& form) {
  if (!form.HasDocument()) return false;
  form.Document().BeginEdit();
  return true;
}

}  // namespace qvx
