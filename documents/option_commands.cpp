/*
 * Carries out the Options menu's commands on a document's result JPEG settings and on the
 * program-wide options. RunDocumentOption screens the command with IsDocumentOptionCommand and
 * calls BeginEdit before writing any setting. It then hands colour, equalizer-mode and reset work
 * to small helpers and reports the outcome through RecordChange. Gray and True Color share state
 * through the document's saved precision: SetGray stores it and SetTrueColour restores it. The
 * program-wide toggles flip one TAppSettings flag and copy it into each document of the span.
 */
#include "documents/option_commands.h"

#include "documents/control_rules.h"
#include "documents/image_document.h"
#include "engine/profile_binding.h"

namespace qvx {
namespace {

using C = TCommand;

// Used by both equalizer radio commands and by ResetAll, which passes false so the adjust mode is
// the reset state.
void SetEqualizerMode(TJPEGImage& image, bool full_control) {
  // The bands mean something else in the other mode, so both sets start over.
  image.settings.EqualizerFullControl = full_control;
  ResetGroup(image, TResetGroup::kBaseEqualizer);
  ResetGroup(image, TResetGroup::kSelectedEqualizer);
}

void SetGray(TImageDocument& document) {
  TWorkingSettings& s = document.ResultJPEG.settings;
  // The sampling factors stay while gray, so they still tell the precision
  // that True Color brings back.
  document.SetSavedPrecision(SamplingPrecision(s));
  s.Grayscale = true;
}

// Clears the gray flag before restoring the saved precision; ResetAll also calls it, and there the
// restored precision is overwritten afterwards.
void SetTrueColour(TImageDocument& document) {
  TWorkingSettings& s = document.ResultJPEG.settings;
  s.Grayscale = false;
  SetPrecision(s, document.SavedPrecision());
}

// Clears the level, equalizer and prefilter groups for both the base and the selected settings,
// then puts each mode switch back to its off or default position.
void ResetAll(TImageDocument& document) {
  TJPEGImage& image = document.ResultJPEG;
  for (TResetGroup group : {TResetGroup::kBaseLevels, TResetGroup::kBaseEqualizer,
                            TResetGroup::kBasePrefilter, TResetGroup::kSelectedLevels,
                            TResetGroup::kSelectedEqualizer, TResetGroup::kSelectedPrefilter})
    ResetGroup(image, group);
  image.settings.SelectiveCompression = false;
  image.settings.ProgressiveEncoding = false;
  SetTrueColour(document);
  SetEqualizerMode(image, false);
  // Comes after SetTrueColour so precision 0 replaces whatever saved precision was just restored.
  SetPrecision(image.settings, 0);
}

// Toggles `bit` of the mask; the change counts only when the document
// holds what the bit keeps.
bool ToggleKeptData(TImageDocument& document, uint32_t bit, bool held) {
  // XOR flips only this bit, so two toggles give back the original mask.
  document.ResultJPEG.settings.KeepJPEGDataMask ^= bit;
  return held;
}

}  // namespace

// The twelve commands RunDocumentOption handles; any other command, such as FileOpenAction, makes
// it return false before the document is touched.
bool IsDocumentOptionCommand(TCommand command) {
  switch (command) {
    case C::OptOptAction:
    case C::OptProgAction:
    case C::OptColorAction:
    case C::OptGrayAction:
    case C::OptEqAdjAction:
    case C::OptEqFullAction:
    case C::OptPrecNormAction:
    case C::OptPrecHighAction:
    case C::OptPrecLowAction:
    case C::OptKeepEXIFAction:
    case C::OptKeepCommAction:
    case C::OptResetAction: return true;
    default: return false;
  }
}

bool RunDocumentOption(TImageDocument& document, TCommand command) {
  if (!IsDocumentOptionCommand(command)) return false;
  document.BeginEdit();
  TJPEGImage& image = document.ResultJPEG;
  TWorkingSettings& s = image.settings;
  // Every command here records a change except the two Keep toggles, which replace this with
  // whether the document holds the data they keep.
  bool change = true;
  switch (command) {
    case C::OptOptAction: s.ProgressiveEncoding = false; break;
    case C::OptProgAction: s.ProgressiveEncoding = true; break;
    case C::OptColorAction: SetTrueColour(document); break;
    case C::OptGrayAction: SetGray(document); break;
    case C::OptEqAdjAction: SetEqualizerMode(image, false); break;
    case C::OptEqFullAction: SetEqualizerMode(image, true); break;
    // The precision values follow the command names: 0 for normal, 1 for high, 2 for low.
    case C::OptPrecNormAction: SetPrecision(s, 0); break;
    case C::OptPrecHighAction: SetPrecision(s, 1); break;
    case C::OptPrecLowAction: SetPrecision(s, 2); break;
    case C::OptKeepEXIFAction:
      change = ToggleKeptData(document, kKeepExifBit, image.ExifPresent());
      break;
    case C::OptKeepCommAction:
      change = ToggleKeptData(document, kKeepCommentBit, !image.GetComment().empty());
      break;
    case C::OptResetAction: ResetAll(document); break;
    default: break;
  }
  // Gets false only from a Keep toggle; for example, Keep EXIF on an image without EXIF still
  // flips the bit but records no change.
  RecordChange(document, change);
  return true;
}

void ToggleKeepOriginalDate(TAppSettings& settings, std::span<TImageDocument* const> documents) {
  settings.KeepOrigDatetime = !settings.KeepOrigDatetime;
  // Each pointer in the span is dereferenced without a check, so none may be null.
  for (TImageDocument* document : documents) document->SetKeepDate(settings.KeepOrigDatetime);
}

void ToggleMaximumOptimization(TAppSettings& settings, std::span<TImageDocument* const> documents) {
  settings.ExtraOptimization = !settings.ExtraOptimization;
  for (TImageDocument* document : documents) {
    // Read before BeginEdit, because BeginEdit ends a running pass and so changes what Busy and
    // OpKind report.
    const bool was_compressing = document->Busy() && document->OpKind() == TOpKind::kCompressing;
    document->BeginEdit();
    document->ResultJPEG.settings.MaxOptimization = settings.ExtraOptimization;
    // Not a change of the picture, but a pass it stopped has to run again.
    if (was_compressing) document->NoteChange(true);
  }
}

void SetAutomaticMode(TGlobalFlags& flags, bool on) { flags.automatic_mode = on; }

}  // namespace qvx
