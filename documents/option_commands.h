// What the Options menu's commands do to a document and to the program's
// own options, free of any toolkit. The window binds each command to one
// of these and reloads its controls afterwards.
#pragma once

#include <span>

#include "documents/app_settings.h"
#include "documents/command_state.h"
#include "documents/workspace.h"

namespace qvx {

class TImageDocument;

// Whether `command` is one of the document option commands below.
bool IsDocumentOptionCommand(TCommand command);

// Runs a document option command on `document`: the encoding, colour,
// equalizer-mode, precision, Keep EXIF / Keep text comments and Reset
// commands. A running pass is ended first, since it reads the settings
// being changed. The radio commands and Reset record a change every time;
// Keep EXIF and Keep text comments only when the document holds what they
// keep. Returns false for any other command.
bool RunDocumentOption(TImageDocument& document, TCommand command);

// The program-wide options that every open document follows as well.
// "Keep original file date" sets each document's KeepDate; "Maximum
// optimization" each document's switch, which records no change (a pass
// that had to be ended for it is resumed).
void ToggleKeepOriginalDate(TAppSettings& settings, std::span<TImageDocument* const> documents);
void ToggleMaximumOptimization(TAppSettings& settings, std::span<TImageDocument* const> documents);
// Options change (on) or Command (off).
void SetAutomaticMode(TGlobalFlags& flags, bool on);

}  // namespace qvx
