/*
 * Holds the resize dialog's state without its widgets: the source size and resolution, both sides
 * as values in the current units (pixels, percents or inches), which side drives and whether the
 * other follows the aspect. Edits go through SetValue, then Couple recomputes the following side
 * from the driving side's pixel size. SetUnits re-expresses both sides, and Confirm turns the
 * state back into ResampleSettings, storing inches as thousandths just as ApplyEntry reads them.
 */
#include "documents/resize_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/rounding.h"

namespace qvx {
namespace {

constexpr int kFullFidelity = 256;

// Rounds to hundredths: 1.234 becomes 123.4, rounds to 123 and returns as 1.23.
double TwoDecimals(double value) { return static_cast<double>(Round(value * 100.0)) / 100.0; }

TResizeSide Other(TResizeSide side) {
  return side == TResizeSide::kWidth ? TResizeSide::kHeight : TResizeSide::kWidth;
}

}  // namespace

// Methods 0..2 are items 1..3 and any other method is item 0; ResizeMethodOfItem maps item 0 back
// to method 3, so method 3 survives the round trip.
int ResizeMethodItem(int method) { return method >= 0 && method < 3 ? method + 1 : 0; }

int ResizeMethodOfItem(int item) { return item >= 1 && item <= 3 ? item - 1 : 3; }

// Negative sizes become 0 and resolutions at least 1; the aspect divides by at least 1, so a
// 0-high source gets its width as aspect and a 0-wide one gets 0.
TResizeModel::TResizeModel(int width, int height, int horz_dpi, int vert_dpi)
    : source_width_(std::max(width, 0)),
      source_height_(std::max(height, 0)),
      horz_dpi_(std::max(horz_dpi, 1)),
      vert_dpi_(std::max(vert_dpi, 1)),
      aspect_(static_cast<float>(source_width_) / static_cast<float>(std::max(source_height_, 1))) {
  ApplyOriginal();
}

void TResizeModel::ApplyOriginal() {
  purpose_ = kResizedImage;
  keep_aspect_ = true;
  method_item_ = 0;
  fidelity_ = kFullFidelity;
  units_ = kResizePixels;
  // units_ is set above these calls because InUnits reads it.
  width_ = InUnits(TResizeSide::kWidth, source_width_);
  height_ = InUnits(TResizeSide::kHeight, source_height_);
  driving_ = TResizeSide::kWidth;
}

void TResizeModel::ApplyEntry(const ResampleSettings& entry) {
  purpose_ = entry.Purpose == kThumbnail ? kThumbnail : kResizedImage;
  keep_aspect_ = purpose_ == kThumbnail || entry.KeepAspect;
  method_item_ = ResizeMethodItem(entry.Method);
  fidelity_ = std::clamp(entry.Fidelity, 0, kFullFidelity);
  // A thumbnail is always in pixels; only WUnits is read, and it serves both sides.
  units_ = purpose_ == kThumbnail ? kResizePixels : std::clamp(entry.WUnits, 0, 2);
  width_ = InUnits(TResizeSide::kWidth, source_width_);
  height_ = InUnits(TResizeSide::kHeight, source_height_);
  // Inches are stored as thousandths: 2500 becomes 2.5.
  const double scale = units_ == kResizeInches ? 0.001 : 1.0;
  if (entry.Width > 0) SetValue(TResizeSide::kWidth, entry.Width * scale);
  if (entry.Height > 0) SetValue(TResizeSide::kHeight, entry.Height * scale);
  // The height drives only when the entry gives a height and no width.
  driving_ = entry.Width <= 0 && entry.Height > 0 ? TResizeSide::kHeight : TResizeSide::kWidth;
  if (Coupled()) Couple(driving_);
}

void TResizeModel::SetPurpose(int purpose) {
  purpose_ = purpose == kThumbnail ? kThumbnail : kResizedImage;
  if (purpose_ == kThumbnail) {
    // The box the picture must fit in is in pixels, and fitting keeps the aspect.
    SetUnits(kResizePixels);
    keep_aspect_ = true;
    return;
  }
  driving_ = TResizeSide::kWidth;
  if (Coupled()) Couple(TResizeSide::kWidth);
}

void TResizeModel::SetKeepAspect(bool on) {
  keep_aspect_ = on;
  // What OK would store derives the other side from the driving one: show it.
  if (Coupled()) Couple(driving_);
}

void TResizeModel::SetUnits(int units) {
  // The pixel sizes are read in the old units before units_ changes: an 800-pixel side at 50
  // percent is 400 pixels, which at 100 dpi becomes 4.00 inches.
  const int64_t width = PixelSize(TResizeSide::kWidth);
  const int64_t height = PixelSize(TResizeSide::kHeight);
  units_ = std::clamp(units, 0, 2);
  width_ = InUnits(TResizeSide::kWidth, width);
  height_ = InUnits(TResizeSide::kHeight, height);
}

void TResizeModel::SetFidelity(int fidelity) { fidelity_ = std::clamp(fidelity, 0, kFullFidelity); }

void TResizeModel::SetResolution(int horz_dpi, int vert_dpi) {
  horz_dpi_ = std::max(horz_dpi, 1);
  vert_dpi_ = std::max(vert_dpi, 1);
}

void TResizeModel::Edit(TResizeSide side, double value) {
  SetValue(side, value);
  driving_ = side;
  if (Coupled()) Couple(side);
}

double TResizeModel::Stepped(double value, int steps) const {
  // Pixels and percents step by whole units from the rounded value, kept within
  // 0..kMaxResizeValue.
  if (units_ != kResizeInches)
    return std::clamp(std::round(value) + steps, 0.0, static_cast<double>(kMaxResizeValue));
  // Inches step by tenths from the value cut to tenths: 1.27 plus one step is 1.2 + 0.1 = 1.3. The
  // 1e-9 keeps a product that falls just short of a whole number of tenths from being cut a tenth
  // lower.
  const double cut = std::trunc(value * 10.0 + 1e-9) / 10.0;
  return std::max(0.0, TwoDecimals(cut + 0.1 * steps));
}

int64_t TResizeModel::PixelSize(TResizeSide side) const {
  const double value = Value(side);
  switch (units_) {
    case kResizePercents: return Round(value * SourceSide(side) * 0.01);
    case kResizeInches: return Round(value * Dpi(side));
    default: return Round(value);
  }
}

bool TResizeModel::Underlined(TResizeSide side) const {
  // Both sides are underlined with percents, with the aspect unlocked or for a thumbnail;
  // otherwise only the driving side is.
  if (units_ == kResizePercents || !keep_aspect_ || purpose_ == kThumbnail) return true;
  return side == driving_;
}

std::string TResizeModel::DpiText() const {
  char text[64];
  if (horz_dpi_ == vert_dpi_)
    std::snprintf(text, sizeof text, "*at %d DPI", horz_dpi_);
  else
    std::snprintf(text, sizeof text, "*at %d/%d DPI", horz_dpi_, vert_dpi_);
  return text;
}

std::string TResizeModel::AspectText() const {
  char text[64];
  // Six characters wide with three decimals, e.g. " 1.333" for an 800 by 600 source.
  std::snprintf(text, sizeof text, "%6.3f", static_cast<double>(aspect_));
  return text;
}

TResizeModel::TConfirmation TResizeModel::Confirm() const {
  const int64_t width = PixelSize(TResizeSide::kWidth);
  const int64_t height = PixelSize(TResizeSide::kHeight);
  // The size check comes first, so a too-small request is never reported as unchanged.
  if (width < kMinResizePixels || height < kMinResizePixels) return {TOutcome::kTooSmall, {}};
  if (width == source_width_ && height == source_height_) return {TOutcome::kUnchanged, {}};
  ResampleSettings r;
  r.Purpose = purpose_;
  r.KeepAspect = keep_aspect_;
  r.Method = ResizeMethodOfItem(method_item_);
  r.Fidelity = fidelity_;
  r.WUnits = r.HUnits = units_;
  // Inches are written as thousandths, the reverse of ApplyEntry's 0.001.
  const double scale = units_ == kResizeInches ? 1000.0 : 1.0;
  r.Width = static_cast<int32_t>(Round(width_ * scale));
  r.Height = static_cast<int32_t>(Round(height_ * scale));
  // The side that follows is derived from the aspect when the parameters are applied.
  if (Coupled()) (driving_ == TResizeSide::kWidth ? r.Height : r.Width) = 0;
  r.HorzDPI = horz_dpi_;
  r.VertDPI = vert_dpi_;
  return {TOutcome::kAccepted, r};
}

int TResizeModel::SourceSide(TResizeSide side) const {
  return side == TResizeSide::kWidth ? source_width_ : source_height_;
}

int TResizeModel::Dpi(TResizeSide side) const {
  return side == TResizeSide::kWidth ? horz_dpi_ : vert_dpi_;
}

double TResizeModel::InUnits(TResizeSide side, int64_t pixels) const {
  switch (units_) {
    case kResizePercents:
      // Percent of the source side, rounded; a 0-sized source side divides by 1.
      return std::clamp(static_cast<double>(Round(pixels * 100.0 / std::max(SourceSide(side), 1))),
                        0.0, static_cast<double>(kMaxResizeValue));
    // Inches are not clamped here; 300 pixels at 72 dpi give 4.17.
    case kResizeInches: return TwoDecimals(static_cast<double>(pixels) / Dpi(side));
    default:
      return std::clamp(static_cast<double>(pixels), 0.0, static_cast<double>(kMaxResizeValue));
  }
}

void TResizeModel::SetValue(TResizeSide side, double value) {
  // NaN, infinite and negative input all become 0.
  if (!std::isfinite(value) || value < 0) value = 0;
  // Inches keep two decimals up to 1e6; the other units are whole numbers up to kMaxResizeValue.
  if (units_ == kResizeInches)
    value = std::min(TwoDecimals(value), 1e6);
  else
    value = std::min(std::round(value), static_cast<double>(kMaxResizeValue));
  (side == TResizeSide::kWidth ? width_ : height_) = value;
}

void TResizeModel::Couple(TResizeSide from) {
  const double pixels = static_cast<double>(PixelSize(from));
  const double aspect = static_cast<double>(aspect_);
  if (!(aspect > 0)) return;  // an empty source has no aspect to follow
  // For an 800 by 600 source, aspect 1.333, a 400-pixel width gives a height of Round(400 / 1.333)
  // = 300, which InUnits then shows in the current units.
  const int64_t other =
      from == TResizeSide::kWidth ? Round(pixels / aspect) : Round(pixels * aspect);
  (from == TResizeSide::kWidth ? height_ : width_) = InUnits(Other(from), other);
}

}  // namespace qvx
