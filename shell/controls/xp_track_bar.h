// TXPTrackBar: the slider of every level control. Besides the platform's
// slider it shows a selection range as a highlight bar inside the groove
// (its geometry is TrackHighlight of documents/control_rules.h).
#pragma once

#include <QSlider>
#include <optional>

#include "documents/control_rules.h"
#include "documents/view_geometry.h"

namespace qvx {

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
