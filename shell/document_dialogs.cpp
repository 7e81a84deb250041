/*
 * Binds four commands that each open a dialog for the active document, and does nothing when there
 * is no active window or it holds no document. Each dialog is filled from the document's source
 * facts or result settings, and a cancelled dialog leaves everything as it was. The editing
 * dialogs begin the edit only after OK, write the returned values into the result settings, note
 * the change and refresh command states. Image Information only reads.
 */
#include "shell/document_dialogs.h"

#include "documents/dialog_rules.h"
#include "documents/status_figures.h"
#include "shell/comment_dialog.h"
#include "shell/document_commands.h"
#include "shell/document_windows.h"
#include "shell/image_form.h"
#include "shell/image_information_dialog.h"
#include "shell/int_marks_form.h"
#include "shell/main_window_link.h"
#include "shell/resolution_dialog.h"

namespace qvx {

DocumentDialogs::DocumentDialogs(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                                 DocumentWindows& documents)
    : owner_(owner), window_(window), documents_(documents) {
  using C = TCommand;
  commands.Bind(C::ViewInfoAction, [this] { ShowImageInformation(); });
  commands.Bind(C::OptIntMarksAction, [this] { EditIntegrityMarks(); });
  commands.Bind(C::EditCommentAction, [this] { EditComment(); });
  commands.Bind(C::OptDPIAction, [this] { EditResolution(); });
}

void DocumentDialogs::ShowImageInformation() {
  TImageForm* form = documents_.ActiveDocument();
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
  // The raw size counts three bytes a pixel and is computed in 64 bits. For 800 x 450 that is
  // 1,080,000, but a 30000 x 30000 picture would reach 2.7 billion, past a 32-bit int.
  in.ratio =
      ComputeStatusFigures(info.file_size, doc.ResultSize(), int64_t{in.width} * in.height * 3)
          .ratio;
  in.saved = doc.Saved();
  RunImageInformationDialog(&owner_, in);
}

void DocumentDialogs::EditIntegrityMarks() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  // This is a reference, so the assignment below writes straight into the result settings.
  uint32_t& interval = doc.ResultJPEG.settings.RestartInterval;
  std::optional<TIntegrityMarks> marks = RunIntMarksDialog(&owner_, ShownIntegrityMarks(interval));
  if (!marks || !BeginEdit(*form)) return;
  const uint32_t chosen = RestartIntervalOf(*marks);
  if (chosen == interval) return;  // nothing to compress again
  interval = chosen;
  doc.NoteChange(true);
  window_.UpdateCommands();
}

void DocumentDialogs::EditComment() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  uint32_t& mask = doc.ResultJPEG.settings.KeepJPEGDataMask;
  std::optional<TCommentValues> edited =
      RunCommentDialog(&owner_, {doc.ResultJPEG.GetComment(), (mask & kKeepComment) != 0});
  if (!edited || !BeginEdit(*form)) return;
  doc.ResultJPEG.SetComment(edited->text);
  // The keep choice lives in KeepJPEGDataMask; WithCommentKept returns the mask with the dialog's
  // choice applied.
  mask = WithCommentKept(mask, edited->keep);
  doc.NoteChange(true);
  window_.UpdateCommands();
}

void DocumentDialogs::EditResolution() {
  TImageForm* form = documents_.ActiveDocument();
  if (!form || !form->HasDocument()) return;
  TImageDocument& doc = form->Document();
  TWorkingSettings& working = doc.ResultJPEG.settings;
  std::optional<TResolutionValues> values =
      RunResolutionDialog(&owner_, ShownResolution(working.XDensity, working.YDensity,
                                                   (working.MatchMask & kMatchResolution) != 0));
  if (!values || !BeginEdit(*form)) return;
  // The density is written through SetDensity, the same helper Resize uses.
  SetDensity(working, values->horz, values->vert, values->profile_default);
  doc.NoteChange(true);
  window_.UpdateCommands();
}

}  // namespace qvx
