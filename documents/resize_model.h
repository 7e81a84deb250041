// The rules of the resize dialog ("Resize/Resample Image") without its
// widgets: the two size edits in pixels, percents or inches, the aspect lock
// and the driving dimension, the thumbnail purpose, the method and fidelity,
// applying "Original options" or a recently used entry, and what OK hands
// back. The dialog shows the values this model holds and passes every edit
// to it.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/resample_settings.h"

namespace qvx {

enum TResizeUnits { kResizePixels = 0, kResizePercents = 1, kResizeInches = 2 };
enum TResizePurpose { kResizedImage = 0, kThumbnail = 1 };
enum class TResizeSide { kWidth, kHeight };

// The methods list shows "Bicubic HQ VF", "B-Spline", "Bell", "Mitchell":
// the stored method 3 first, method k < 3 as item k + 1.
int ResizeMethodItem(int method);
int ResizeMethodOfItem(int item);

// The up-downs of pixels and percents run over 0..10000.
inline constexpr int kMaxResizeValue = 10000;
// Neither side of a result may be smaller than this many pixels.
inline constexpr int kMinResizePixels = 8;
inline constexpr const char* kResizeTooSmallMessage =
    "Size value is too small: the minimum value for the width or height is 8 pixels.";

class TResizeModel {
 public:
  // A source of `width` × `height` pixels at `horz_dpi` × `vert_dpi`.
  TResizeModel(int width, int height, int horz_dpi, int vert_dpi);

  // "Original options": a resized image at the source size in pixels, aspect
  // lock on, "Bicubic HQ VF" at full fidelity.
  void ApplyOriginal();
  // A recently used entry: its purpose, lock, method, fidelity and units; the
  // sizes where they are positive, else the source's; a zero height makes the
  // width the driving side and a zero width the height.
  void ApplyEntry(const ResampleSettings& entry);

  void SetPurpose(int purpose);
  void SetKeepAspect(bool on);
  // Converts both current pixel sizes into the new unit.
  void SetUnits(int units);
  void SetMethodItem(int item) { method_item_ = item; }
  void SetFidelity(int fidelity);
  void SetResolution(int horz_dpi, int vert_dpi);

  // A person edited one size (in the current unit): it becomes the driving
  // side, and with the lock on for a resized image the other side follows.
  void Edit(TResizeSide side, double value);
  // An up-down click in inches: cut to one decimal, then ±0.1 per step,
  // never below 0. In pixels and percents: ±1 per step within 0..10000.
  double Stepped(double value, int steps) const;

  // --- What the dialog shows ---------------------------------------------------
  int Purpose() const { return purpose_; }
  bool KeepAspect() const { return keep_aspect_; }
  int Units() const { return units_; }
  int MethodItem() const { return method_item_; }
  int Fidelity() const { return fidelity_; }
  double Value(TResizeSide side) const { return side == TResizeSide::kWidth ? width_ : height_; }
  int Decimals() const { return units_ == kResizeInches ? 2 : 0; }
  TResizeSide Driving() const { return driving_; }
  int64_t PixelSize(TResizeSide side) const;
  int HorzDpi() const { return horz_dpi_; }
  int VertDpi() const { return vert_dpi_; }

  bool UnitsEnabled() const { return purpose_ == kResizedImage; }
  bool AspectEnabled() const { return purpose_ == kResizedImage; }
  bool FidelityEnabled() const { return method_item_ == 0; }
  bool DpiLabelShown() const { return units_ == kResizeInches; }
  bool Underlined(TResizeSide side) const;
  // "*at 300 DPI", or "*at 300/200 DPI" when the two differ.
  std::string DpiText() const;
  // The source aspect as "%6.3f".
  std::string AspectText() const;

  // --- OK ----------------------------------------------------------------------
  enum class TOutcome { kTooSmall, kUnchanged, kAccepted };
  struct TConfirmation {
    TOutcome outcome = TOutcome::kUnchanged;
    ResampleSettings result;  // when accepted
  };
  TConfirmation Confirm() const;

 private:
  bool Coupled() const { return purpose_ == kResizedImage && keep_aspect_; }
  int SourceSide(TResizeSide side) const;
  int Dpi(TResizeSide side) const;
  double InUnits(TResizeSide side, int64_t pixels) const;
  void SetValue(TResizeSide side, double value);
  void Couple(TResizeSide from);

  int source_width_, source_height_;
  int horz_dpi_, vert_dpi_;
  float aspect_;
  int purpose_ = kResizedImage;
  bool keep_aspect_ = true;
  int units_ = kResizePixels;
  int method_item_ = 0;
  int fidelity_ = 256;
  double width_ = 0, height_ = 0;
  TResizeSide driving_ = TResizeSide::kWidth;
};

}  // namespace qvx
