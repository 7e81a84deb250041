// Editing a watermark from the watermark panel: each operation stores the new
// value and marks what the next PrepareOverlay has to redo (content: render
// the mask and rebuild the transparency mask; position: render the mask only;
// picture: read the picture file again). None of them renders; the caller
// restarts the document's compression afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/overlay.h"

namespace qvx {

// Items of the position box; item h + 3 × v places the content at
// (50 × h, 50 × v) percent. The last item, "Defined", stands for any other pair.
inline constexpr std::array<std::string_view, 10> kOverlayPositionNames = {
    "Top Left",     "Top Center",  "Top Right",     "Center Left",  "Center ",
    "Center Right", "Bottom Left", "Bottom Center", "Bottom Right", "Defined"};
inline constexpr int kOverlayPositionDefined = 9;

// Items of the alignment menu in order, and the alignment each one sets.
inline constexpr std::array<std::string_view, 3> kOverlayAlignmentNames = {"Left", "Center",
                                                                           "Right"};
inline constexpr std::array<uint8_t, 3> kOverlayAlignmentOfItem = {kAlignLeft, kAlignCenter,
                                                                   kAlignRight};

// Special characters of the text box menus: the ANSI code the item is known
// by and the character as the text holds it (UTF-8).
struct TOverlaySpecialCharacter {
  uint8_t AnsiCode;
  std::string_view Text;
};
inline constexpr std::array<TOverlaySpecialCharacter, 5> kOverlaySpecialCharacters = {
    {{169, "\u00A9"}, {174, "\u00AE"}, {153, "\u2122"}, {128, "\u20AC"}, {167, "\u00A7"}}};

// Position box item for a pair of positions.
int OverlayPositionItem(uint8_t hpos, uint8_t vpos);
// Sets the positions of item `item`; "Defined", an index outside the list
// and the item already in place change nothing. Returns whether it changed.
bool ApplyOverlayPositionItem(TOverlay& overlay, int item);

// Tolerance slider 0..100 → tolerance 0..250: p up to 50, then 2p − 50 up to
// 80, then 7p − 450; and back (truncating) for loading the slider.
int32_t ToleranceFromSlider(int slider);
int SliderFromTolerance(int32_t tolerance);

// The alignment button's cycle: left → centre → right → left.
uint8_t NextOverlayAlignment(uint8_t alignment);

void SetOverlayType(TOverlay& overlay, uint8_t type);           // content
void SetOverlayText(TOverlay& overlay, std::string_view text);  // content
void SetOverlayFont(TOverlay& overlay, std::string face, int32_t points, uint8_t style,
                    uint8_t charset);                                    // content
void SetOverlayFontSize(TOverlay& overlay, int32_t points);              // content
void SetOverlayFontColor(TOverlay& overlay, TColor color);               // content
void SetOverlayAlignment(TOverlay& overlay, uint8_t alignment);          // content
void CycleOverlayAlignment(TOverlay& overlay);                           // content
void SetOverlayPosition(TOverlay& overlay, uint8_t hpos, uint8_t vpos);  // position
void SetOverlayOpacity(TOverlay& overlay, int32_t opacity);              // nothing
void SetOverlayTransparentColor(TOverlay& overlay, TColor color);        // content
void SetOverlayUseTransparency(TOverlay& overlay, bool use);             // content
void SetOverlayToleranceSlider(TOverlay& overlay, int slider);           // content
// A newly chosen picture file, optionally with the picture the open dialog
// already holds (taken over by the next PrepareOverlay). Marks picture; the
// caller prepares the watermark at once so the preview can show its
// PictureDescription.
void SetOverlayPicture(TOverlay& overlay, std::string file_name, TOverlayPictureSource loaded = {});

}  // namespace qvx
