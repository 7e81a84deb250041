// TXPTrackBar: the slider of every level control. Besides the platform's
// slider it shows a selection range as a highlight bar inside the groove.
#pragma once

#include <QSlider>
#include <optional>

#include "documents/view_geometry.h"

namespace qvx {

// A rectangle with exclusive right and bottom edges.
struct TrackRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TrackRect&, const TrackRect&) = default;
};

// The highlight bar inside `track` for the range start..end of min..max,
// with a thumb `thumb_length` pixels long (along the track); none when the
// range is empty.
std::optional<TrackRect> TrackHighlight(const TrackRect& track, Qt::Orientation orientation,
                                        int thumb_length, int min, int max, int start, int end);

class TXPTrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TXPTrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The highlighted range; start ≥ end shows none.
  void SetSelection(int start, int end);
  int SelectionStart() const { return sel_start_; }
  int SelectionEnd() const { return sel_end_; }
  // Where the highlight is drawn now, in widget coordinates.
  std::optional<TrackRect> HighlightRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int sel_start_ = 0;
  int sel_end_ = 0;
};

}  // namespace qvx
