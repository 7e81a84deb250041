#include "documents/selection_drawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/selective.h"
#include "engine/test_pictures.h"
#include "imaging/call_queue_for_test.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

using testing::TCallQueue;

// The window as the selections need it: it answers yes and keeps nothing.
class QuietWindow final : public TDocumentHost {
 public:
  void Notify(TDocEvent) override {}
  void Warn(const std::string&) override {}
  TAnswer Ask(const std::string&, bool) override { return TAnswer::kYes; }
  TAnswer AskOnce(const std::string&, const std::string&) override { return TAnswer::kYes; }
  void RunSaveCommand() override {}
  void RequestClose() override {}
};

constexpr TSelView kSource = TSelView::kSource;
constexpr TSelView kResult = TSelView::kResult;

class SelectionDrawingTest : public ::testing::Test {
 protected:
  // A compressed picture with the selection tool chosen.
  void Open(int width, int height) {
    drawing_.reset();
    document_ = std::make_unique<TImageDocument>(context_, host_);
    ASSERT_TRUE(document_->LoadBitmap(testing::MakePhotoLike(width, height), 1));
    Compress();
    document_->SetTool(TTool::kSelection);
    drawing_ = std::make_unique<TSelectionDrawing>(*document_);
  }
  void SetUp() override { Open(300, 200); }

  void Compress() {
    document_->StartCompression();
    queue_.RunUntil([&] { return !document_->Busy(); });
  }

  // A left-button drag on `view` from `from` to `to`, in view coordinates.
  void Drag(TPoint from, TPoint to, int zoom = 100, TSelView view = kSource) {
    drawing_->Press(view, kSelLeftButton, from, zoom);
    drawing_->Move(view, kSelLeftButton, to, zoom);
    drawing_->Release(view, kSelLeftButton, to, zoom);
  }

  // Left clicks at `vertices`, the pointer moved on to `last` and a right
  // click there.
  void DrawPolygon(const std::vector<TPoint>& vertices, TPoint last, TSelView view = kSource) {
    for (TPoint p : vertices) drawing_->Press(view, kSelLeftButton, p, 100);
    drawing_->Move(view, kSelNoButton, last, 100);
    drawing_->Press(view, kSelRightButton, last, 100);
  }

  const std::vector<TSelectionRecord>& Kept() const { return document_->ResultJPEG.Selections; }

  uint32_t now_ = 5000;
  TAppSettings settings_;
  TFileFormatList formats_ = MakeStandardFormatList();
  TCallQueue queue_;
  TJobs jobs_{queue_};
  QuietWindow host_;
  TDocumentContext context_{formats_, nullptr, settings_, jobs_, [this] { return now_; }};
  std::unique_ptr<TImageDocument> document_;
  std::unique_ptr<TSelectionDrawing> drawing_;
};

// --- Coordinates ---------------------------------------------------------------------

TEST(SelectionUnitsTest, ThePointerBecomesPixelsThenUnitsAndBack) {
  struct Case {
    TPoint view;
    int zoom;
    PixelSize picture;
    TPoint pixels;
    TUnitPoint units;
  };
  const Case cases[] = {
      {{10, 13}, 100, {800, 450}, {10, 13}, {12500, 28889}},
      {{10, 13}, 50, {800, 450}, {20, 26}, {25000, 57778}},
      {{25, 25}, 200, {800, 450}, {12, 12}, {15000, 26667}},  // 12.5 rounds to even
      {{27, 27}, 200, {800, 450}, {14, 14}, {17500, 31111}},  // 13.5 rounds to even
      {{1, 1}, 11, {4000, 3000}, {9, 9}, {2250, 3000}},
      {{-4, 7}, 100, {97, 61}, {-4, 7}, {-41237, 114754}},  // dragged beyond the edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewToPixels(c.view, c.zoom), c.pixels) << c.view.X << " at " << c.zoom;
    EXPECT_EQ(ViewToUnits(c.view, c.zoom, c.picture), c.units) << c.view.X << " at " << c.zoom;
    EXPECT_EQ(UnitsToPixelPoint(c.units, c.picture), c.pixels) << c.view.X << " at " << c.zoom;
  }
  EXPECT_EQ(PixelsToView({20, 26}, 50), (TPoint{10, 13}));
  EXPECT_EQ(PixelsToView({15, 7}, 50), (TPoint{8, 4}));  // 7.5 and 3.5 round to even
  EXPECT_EQ(PixelsToView({20, 26}, 300), (TPoint{60, 78}));
}

// The shape keeps its corners in the picture, not on the screen.
TEST_F(SelectionDrawingTest, ASelectionDrawnAtHalfSizeStaysOnTheSameContentAtDoubleSize) {
  Drag({10, 20}, {60, 70}, 50);
  ASSERT_EQ(Kept().size(), 1u);
  const std::vector<TOutline> at_200 = drawing_->Outlines(kResult, 200);
  ASSERT_EQ(at_200.size(), 1u);
  EXPECT_EQ(at_200[0].points, (std::vector<TPoint>{{40, 80}, {240, 280}}));
  EXPECT_EQ(drawing_->CropPixels(), (TRect{20, 40, 120, 140}));
}

// --- The state machine -----------------------------------------------------------------

TEST_F(SelectionDrawingTest, ADragKeepsAShapeOnlyWhenItSpansMoreThanTwoPixelsBothWays) {
  struct Case {
    int dx, dy, zoom;
    PixelSize picture;
    bool kept;
  };
  const Case cases[] = {
      {10, 3, 100, {300, 200}, true},   {10, 2, 100, {300, 200}, false},
      {2, 10, 100, {300, 200}, false},  {3, 3, 100, {300, 200}, true},
      {0, 0, 100, {300, 200}, false},   {-10, -3, 100, {300, 200}, true},
      {10, 3, 100, {800, 450}, true},   {10, 2, 100, {800, 450}, false},
      {10, 3, 100, {4000, 3000}, true}, {10, 2, 100, {4000, 3000}, false},
      {5, 2, 50, {300, 200}, true},     // 10 × 4 pixels of the picture
      {20, 5, 200, {300, 200}, false},  // 10 × 2.5, which rounds to 2
  };
  for (const Case& c : cases) {
    Open(c.picture.width, c.picture.height);
    for (TSelUnitKind shape : {kSelRectangle, kSelEllipse}) {
      document_->SetSelShape(shape);
      document_->ResultJPEG.Selections.clear();
      Drag({40, 40}, {40 + c.dx, 40 + c.dy}, c.zoom);
      EXPECT_EQ(Kept().size(), c.kept ? 1u : 0u)
          << c.dx << " x " << c.dy << " at " << c.zoom << " on " << c.picture.width;
      EXPECT_FALSE(drawing_->Drawing());
    }
  }
}

TEST_F(SelectionDrawingTest, ARectangleIsDrawnOutsideTheEnginesListUntilItIsKept) {
  drawing_->Press(kSource, kSelLeftButton, {30, 40}, 100);
  EXPECT_TRUE(drawing_->Drawing());
  EXPECT_EQ(drawing_->DrawingOn(), kSource);
  EXPECT_TRUE(Kept().empty());  // a compression never sees a half-drawn shape
  EXPECT_EQ(drawing_->SelectionCount(), 1);
  EXPECT_FALSE(drawing_->CanCrop());
  EXPECT_TRUE(drawing_->Outlines(kSource, 100).empty());  // nothing until the pointer moves

  EXPECT_TRUE(drawing_->Move(kSource, kSelLeftButton, {90, 70}, 100));
  EXPECT_EQ(drawing_->Outlines(kSource, 100),
            (std::vector<TOutline>{{kSelRectangle, {{30, 40}, {90, 70}}}}));
  // With another button held too, the drag is not a drag.
  EXPECT_FALSE(drawing_->Move(kSource, kSelLeftButton | kSelRightButton, {95, 75}, 100));
  EXPECT_TRUE(drawing_->Move(kSource, kSelLeftButton, {130, 20}, 100));
  EXPECT_EQ(drawing_->InProgress()->prev_end, ViewToUnits({90, 70}, 100, {300, 200}));

  EXPECT_TRUE(drawing_->Release(kSource, kSelLeftButton, {130, 20}, 100));
  EXPECT_FALSE(drawing_->Drawing());
  ASSERT_EQ(Kept().size(), 1u);
  EXPECT_TRUE(Kept()[0].finished);
  EXPECT_FALSE(Kept()[0].outline_drawn);
  EXPECT_EQ(Kept()[0].shape, kSelRectangle);
  // Corners as entered: the start need not be the top-left one.
  EXPECT_EQ(drawing_->CropPixels(), (TRect{30, 40, 130, 20}));
  EXPECT_TRUE(drawing_->CanCrop());
}

TEST_F(SelectionDrawingTest, WhileDrawingOnOneViewTheOtherViewsEventsAreIgnored) {
  drawing_->Press(kSource, kSelLeftButton, {30, 40}, 100);
  drawing_->Move(kSource, kSelLeftButton, {90, 70}, 100);
  EXPECT_FALSE(drawing_->Move(kResult, kSelLeftButton, {150, 150}, 100));
  EXPECT_FALSE(drawing_->Press(kResult, kSelLeftButton, {150, 150}, 100));
  EXPECT_FALSE(drawing_->Release(kResult, kSelLeftButton, {150, 150}, 100));
  EXPECT_TRUE(drawing_->Drawing());
  EXPECT_EQ(drawing_->InProgress()->end, ViewToUnits({90, 70}, 100, {300, 200}));
  // The shape in progress shows on its own view only.
  EXPECT_TRUE(drawing_->Outlines(kResult, 100).empty());
  EXPECT_EQ(drawing_->Outlines(kSource, 100).size(), 1u);
  drawing_->Release(kSource, kSelLeftButton, {90, 70}, 100);
  EXPECT_EQ(drawing_->Outlines(kResult, 100).size(), 1u);
  EXPECT_TRUE(drawing_->Outlines(kSource, 100).empty());
}

TEST_F(SelectionDrawingTest, APolygonTakesLeftClicksAndEndsWithTheRightButtonAtThePointer) {
  document_->SetSelShape(kSelPolygon);
  drawing_->Press(kResult, kSelLeftButton, {10, 10}, 100);
  drawing_->Press(kResult, kSelLeftButton, {100, 10}, 100);
  EXPECT_TRUE(drawing_->InProgress()->vertex_added);
  // The open edges follow the pointer with no button held, not in a drag.
  EXPECT_TRUE(drawing_->Move(kResult, kSelNoButton, {100, 80}, 100));
  EXPECT_FALSE(drawing_->Move(kResult, kSelLeftButton, {50, 50}, 100));
  EXPECT_EQ(drawing_->Outlines(kResult, 100),
            (std::vector<TOutline>{{kSelPolygon, {{10, 10}, {100, 10}, {100, 80}}}}));
  EXPECT_FALSE(drawing_->Release(kResult, kSelLeftButton, {100, 80}, 100));
  EXPECT_TRUE(drawing_->Drawing());

  EXPECT_TRUE(drawing_->Press(kResult, kSelRightButton, {40, 90}, 100));
  EXPECT_FALSE(drawing_->Drawing());
  ASSERT_EQ(Kept().size(), 1u);
  const TSelectionRecord& polygon = Kept()[0];
  EXPECT_TRUE(polygon.finished);
  ASSERT_EQ(polygon.vertices.size(), 3u);
  EXPECT_EQ(polygon.vertices.back(), ViewToUnits({40, 90}, 100, {300, 200}));
  EXPECT_EQ(polygon.end, polygon.vertices.back());
  EXPECT_EQ(drawing_->Outlines(kResult, 100)[0].points,
            (std::vector<TPoint>{{10, 10}, {100, 10}, {40, 90}}));
  EXPECT_FALSE(drawing_->CanCrop());
}

TEST_F(SelectionDrawingTest, APolygonEndedRightAfterItsFirstPointIsDiscarded) {
  document_->SetSelShape(kSelPolygon);
  drawing_->Press(kSource, kSelLeftButton, {10, 10}, 100);
  EXPECT_TRUE(drawing_->Press(kSource, kSelRightButton, {60, 60}, 100));
  EXPECT_FALSE(drawing_->Drawing());
  EXPECT_TRUE(Kept().empty());
  // A right click with nothing drawn starts nothing.
  EXPECT_FALSE(drawing_->Press(kSource, kSelRightButton, {60, 60}, 100));
  EXPECT_FALSE(drawing_->Drawing());
}

TEST_F(SelectionDrawingTest, OnlyTheSelectionToolDraws) {
  for (TTool tool : {TTool::kMove, TTool::kZoom}) {
    document_->SetTool(tool);
    EXPECT_FALSE(drawing_->Press(kSource, kSelLeftButton, {10, 10}, 100));
    EXPECT_FALSE(drawing_->Drawing());
  }
}

// --- What the engine gets and when it compresses ---------------------------------------

TEST_F(SelectionDrawingTest, CropAndCopyTakeOnlyALastRectangle) {
  Drag({10, 10}, {50, 40});
  EXPECT_TRUE(drawing_->CanCrop());
  document_->SetSelShape(kSelEllipse);
  Drag({60, 60}, {90, 90});
  EXPECT_FALSE(drawing_->CanCrop());  // the earlier rectangle does not count
  EXPECT_EQ(drawing_->CropPixels(), std::nullopt);
  drawing_->DeleteLast();
  EXPECT_TRUE(drawing_->CanCrop());
  document_->SetSelShape(kSelRectangle);
  drawing_->Press(kSource, kSelLeftButton, {100, 100}, 100);
  EXPECT_FALSE(drawing_->CanCrop());  // not while one is drawn
  EXPECT_EQ(drawing_->SelectionCount(), 2);
  drawing_->DeleteLast();  // the one being drawn goes first
  EXPECT_FALSE(drawing_->Drawing());
  EXPECT_EQ(drawing_->SelectionCount(), 1);
  drawing_->DeleteAll();
  EXPECT_EQ(drawing_->SelectionCount(), 0);
  EXPECT_FALSE(drawing_->CanCrop());
}

// A corner dragged beyond the picture, or a rectangle from a profile of any
// size, cuts out no more than the picture holds.
TEST_F(SelectionDrawingTest, ACropIsHeldToThePicture) {
  Drag({250, 150}, {400, -30});
  EXPECT_EQ(drawing_->CropPixels(), (TRect{250, 150, 300, 0}));
  TSelectionRecord huge;
  huge.shape = kSelRectangle;
  huge.start = {-2000000000, -2000000000};
  huge.end = {2000000000, 2000000000};
  huge.finished = true;
  document_->ResultJPEG.Selections.push_back(huge);
  EXPECT_EQ(drawing_->CropPixels(), (TRect{0, 0, 300, 200}));
  huge.start = {1500000, 0};  // wholly beyond the right edge
  document_->ResultJPEG.Selections.back() = huge;
  EXPECT_FALSE(drawing_->CanCrop());
}

TEST_F(SelectionDrawingTest, TheEngineMasksTheKeptShapesInPicturePixels) {
  Drag({10, 20}, {60, 70}, 50);  // pixels 20..120 × 40..140
  document_->SetSelShape(kSelPolygon);
  drawing_->Press(kSource, kSelLeftButton, {200, 150}, 100);  // still being drawn
  const TBitmap mask = BuildSelectionMask(Kept(), 300, 200);
  EXPECT_EQ(mask.RawPixel(70, 90), 0u);
  EXPECT_EQ(mask.RawPixel(20, 40), 0u);
  EXPECT_EQ(mask.RawPixel(19, 90), 1u);
  EXPECT_EQ(mask.RawPixel(121, 90), 1u);
  EXPECT_EQ(mask.RawPixel(200, 150), 1u);
}

TEST_F(SelectionDrawingTest, InPlainModeSelectionsStartNoCompression) {
  Drag({10, 10}, {50, 40});
  EXPECT_EQ(document_->ChangeCount(), 0);
  drawing_->DeleteLast();
  EXPECT_EQ(document_->ChangeCount(), 0);
  now_ += 10000;
  EXPECT_FALSE(document_->IsDue());
}

TEST_F(SelectionDrawingTest, InSelectiveModeAKeptShapeAndADeleteAreChanges) {
  document_->ResultJPEG.settings.SelectiveCompression = true;
  Drag({10, 10}, {50, 40});
  EXPECT_EQ(document_->ChangeCount(), 1);
  EXPECT_FALSE(document_->IsDue());  // after the delay
  now_ += 1600;
  EXPECT_TRUE(document_->IsDue());
  Compress();
  EXPECT_TRUE(document_->HasResult());
  EXPECT_EQ(document_->ChangeCount(), 0);
  drawing_->DeleteLast();
  EXPECT_EQ(document_->ChangeCount(), 1);
  Compress();
  Drag({10, 10}, {11, 11});  // too small: no change
  EXPECT_EQ(document_->ChangeCount(), 0);
  Drag({10, 10}, {50, 40});
  Compress();
  drawing_->DeleteAll();
  EXPECT_EQ(document_->ChangeCount(), 1);
  // Hiding is no change of the settings.
  Compress();
  drawing_->ToggleHide();
  EXPECT_EQ(document_->ChangeCount(), 0);
}

// A selective pass reads the list, so a change of it stops the pass; a
// plain pass does not, runs on, and its result leaves the new list alone.
TEST_F(SelectionDrawingTest, ASelectivePassEndsBeforeTheListChangesAPlainOneRunsOn) {
  Open(640, 480);
  document_->ResultJPEG.ProgressInterval = std::chrono::milliseconds(0);
  document_->StartCompression();
  ASSERT_TRUE(document_->Busy());
  Drag({10, 10}, {50, 40});
  EXPECT_TRUE(document_->Busy());
  queue_.RunUntil([&] { return !document_->Busy(); });
  EXPECT_TRUE(document_->HasResult());
  EXPECT_EQ(Kept().size(), 1u);

  document_->ResultJPEG.settings.SelectiveCompression = true;
  document_->StartCompression();
  ASSERT_TRUE(document_->Busy());
  Drag({100, 100}, {150, 140});
  EXPECT_FALSE(document_->Busy());
  EXPECT_EQ(Kept().size(), 2u);
  // The stopped pass is no reason to wait: the change compresses again.
  EXPECT_FALSE(document_->Stopped());
  now_ += 1600;
  EXPECT_TRUE(document_->IsDue());
  document_->StartCompression();
  ASSERT_TRUE(document_->Busy());
  drawing_->DeleteAll();
  EXPECT_FALSE(document_->Busy());
  EXPECT_TRUE(Kept().empty());
}

TEST_F(SelectionDrawingTest, HiddenSelectionsLeaveTheResultViewButNotTheShapeBeingDrawn) {
  Drag({10, 10}, {50, 40}, 100, kResult);
  drawing_->ToggleHide();
  EXPECT_TRUE(document_->HideSelections());
  EXPECT_TRUE(drawing_->Outlines(kResult, 100).empty());
  drawing_->Press(kResult, kSelLeftButton, {60, 60}, 100);
  drawing_->Move(kResult, kSelLeftButton, {90, 90}, 100);
  EXPECT_EQ(drawing_->Outlines(kResult, 100).size(), 1u);
  drawing_->Release(kResult, kSelLeftButton, {90, 90}, 100);
  EXPECT_TRUE(drawing_->Outlines(kResult, 100).empty());
  drawing_->Show();
  EXPECT_EQ(drawing_->Outlines(kResult, 100).size(), 2u);
}

}  // namespace
}  // namespace qvx
