// The parameter toolbars driven with the mouse: every control writes the
// active document's settings and leads to a new result.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "documents/image_document.h"
#include "engine/profile_file.h"
#include "imaging/overlay.h"
#include "io/format_registry.h"
#include "shell/compression_panel.h"
#include "shell/controls/level_slider.h"
#include "shell/controls/tie_button.h"
#include "shell/controls/xp_track_bar.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/prefilter_panel.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"
#include "shell/watermark_panel.h"

namespace qvx::test {
namespace {

// Upper bound, in milliseconds, for each wait on a background compression.
constexpr int kWorkTimeoutMs = 20000;

// The centre of the slider's handle, in the slider's coordinates.
QPoint HandleCentre(QSlider* slider) {
  // Fills the option from the slider's own state, so the style computes the same handle rectangle
  // it paints.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  // A vertical slider counts as upside down unless inverted, since its maximum sits at the top. A
  // horizontal one flips when inverted appearance and right-to-left layout disagree.
  option.upsideDown =
      slider->orientation() == Qt::Horizontal
          ? slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft)
          : !slider->invertedAppearance();
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
      .center();
}

// Drags the handle with the mouse, a pixel at a time, until the slider
// shows `value` or has just passed it; a narrow slider skips values, so
// the arrow keys make the last step.
void DragTo(QSlider* slider, int value) {
  // Pressing on the handle's centre grabs it, so the moves below drag the handle rather than page
  // the slider.
  QPoint at = HandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, at);
  const bool horizontal = slider->orientation() == Qt::Horizontal;
  // Horizontal sliders grow to the right unless inverted; vertical ones grow downward only when
  // inverted.
  const bool increasing_right_or_down =
      horizontal ? !slider->invertedAppearance() : slider->invertedAppearance();
  const bool upwards = value > slider->value();
  // Stops on the value, once the slider has passed it (the comparison flips), or after 400 pixels.
  for (int step = 0; step < 400 && slider->value() != value && (value > slider->value()) == upwards;
       ++step) {
    // For example, raising a vertical, non-inverted slider: upwards is true and
    // increasing_right_or_down is false, so direction is -1 and the pointer moves up.
    const int direction = upwards == increasing_right_or_down ? 1 : -1;
    at += horizontal ? QPoint(direction, 0) : QPoint(0, direction);
    QTest::mouseMove(slider, at);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
  // At most 10 key steps close a gap that the pixel steps skipped over.
  for (int step = 0; step < 10 && slider->value() != value; ++step) {
    // Up and Right raise a slider's value whatever its appearance.
    QTest::keyClick(slider, value > slider->value() ? Qt::Key_Up : Qt::Key_Down);
  }
}

// Each test opens a fresh main window in init, with a 50 ms compression delay. It drives the
// toolbars' panels with mouse and keys and checks the active document's settings.
class PanelsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindowUnderTest> window_;
  // Points into window_; cleared in cleanup before the window is destroyed.
  TMainForm* form_ = nullptr;

  TImageForm* OpenAndCompress(const QString& name, int width = 120, int height = 90) {
    TImageForm* doc = form_->Windows().OpenDocument(WritePatternBmp(folder_, name, width, height));
    if (!doc) return nullptr;
    if (!QTest::qWaitFor([doc] { return doc->Document().HasResult(); }, kWorkTimeoutMs))
      return nullptr;
    return doc;
  }
  CompressionPanel* Compression() const { return form_->Panels().Compression(); }
  PrefilterPanel* Prefilters() const { return form_->Panels().Prefilters(); }
  // A reference into the result image, so tests can also set values directly and then reload the
  // panels or commands.
  TWorkingSettings& SettingsOf(TImageForm* doc) { return doc->Document().ResultJPEG.settings; }

 private slots:
  void init() {
    window_ = std::make_unique<MainWindowUnderTest>(
        folder_, [](TAppSettings& settings) { settings.ComprDelay = 50; });
    QVERIFY(window_->Exposed());
    form_ = &window_->Form();
  }
  void cleanup() {
    form_ = nullptr;
    window_.reset();
  }

  // With no document, each control must be disabled, either itself or through a parent.
  void WithoutADocumentEveryPanelIsDisabled() {
    QVERIFY(Compression() && Prefilters() && form_->Panels().Watermarks());
    QVERIFY(!Compression()->Tabs()->isEnabled());
    QVERIFY(!Compression()->Luma(TArea::kBase)->isEnabledTo(form_) ||
            !Compression()->Luma(TArea::kBase)->parentWidget()->isEnabled());
    QVERIFY(!Prefilters()->Button(5)->isEnabledTo(form_) ||
            !Prefilters()->Button(5)->parentWidget()->parentWidget()->isEnabled());
    QVERIFY(!form_->Panels().Watermarks()->NumberBox()->isEnabled());
  }

  void DraggingALevelSliderWritesTheLevelAndCompressesAgain() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("drag.bmp"));
    QVERIFY(doc);
    // The size before the drag, compared with the size after the new compression.
    const int64_t first_size = doc->Document().ResultJPEG.CompressedSize();
    QSignalSpy ended(doc, &TImageForm::workEnded);
    TXPTrackBar* luma = Compression()->Luma(TArea::kBase)->Slider();
    DragTo(luma, 90);
    QCOMPARE(luma->value(), 90);
    // The luma slider and the stored quality run opposite ways: slider 90 stores 101 - 90 = 11.
    // The same rule gives 70 -> 31 and 51 -> 50 below.
    QCOMPARE(int(SettingsOf(doc).LumQuality), 11);
    QCOMPARE(int(SettingsOf(doc).ChromQuality), 50);  // untied
    QCOMPARE(Compression()->Luma(TArea::kBase)->ValueBox()->text(), QStringLiteral("90"));
    // The highlighted range runs from 1 up to the handle at 90.
    QCOMPARE(luma->SelectionStart(), 1);
    QCOMPARE(luma->SelectionEnd(), 90);
    // Polled until a workEnded signal has come and a result exists; lower quality must give a
    // smaller file.
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1 && doc->Document().HasResult(), kWorkTimeoutMs);
    QVERIFY(doc->Document().ResultJPEG.CompressedSize() < first_size);
    // The spin button steps the slider and writes too.
    QTest::mouseClick(Compression()->Luma(TArea::kBase)->DownButton(), Qt::LeftButton);
    // The down button moved the slider to 89, so the quality becomes 101 - 89 = 12.
    QCOMPARE(int(SettingsOf(doc).LumQuality), 12);
  }

  void ClickingATieMovesBothLevels() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("tie.bmp"));
    QVERIFY(doc);
    DragTo(Compression()->Luma(TArea::kBase)->Slider(), 70);
    QCOMPARE(int(SettingsOf(doc).ChromQuality), 50);
    QTest::mouseClick(Compression()->Tie(TArea::kBase), Qt::LeftButton);
    QVERIFY(doc->Document().Tied(false));
    QVERIFY(Compression()->Tie(TArea::kBase)->isChecked());
    // Tying moves chroma to luma at once, and every later move takes both.
    QCOMPARE(int(SettingsOf(doc).ChromQuality), 31);
    DragTo(Compression()->Chroma(TArea::kBase)->Slider(), 30);
    // Dragging chroma to 30 stores 101 - 30 = 71 in both levels, and the luma slider follows to
    // 30.
    QCOMPARE(int(SettingsOf(doc).LumQuality), 71);
    QCOMPARE(int(SettingsOf(doc).ChromQuality), 71);
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 30);
    // The reset button sets both back to the default.
    QTest::mouseClick(Compression()->LevelResetButton(TArea::kBase), Qt::LeftButton);
    QCOMPARE(int(SettingsOf(doc).LumQuality), 50);
    // The default quality 50 is shown as 51.
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 51);
  }

  void GrayPicturesHaveNoChromaSliders() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("gray.bmp"));
    QVERIFY(doc);
    // Set directly; the panels are then reloaded to read it.
    SettingsOf(doc).Grayscale = true;
    form_->ReloadParameterPanels();
    QVERIFY(!Compression()->Chroma(TArea::kBase)->isEnabled());
    QVERIFY(!Compression()->Chroma(TArea::kSelected)->isEnabled());
    // A disabled chroma slider also draws no highlight.
    QVERIFY(!Compression()->Chroma(TArea::kBase)->Slider()->HighlightRect());
    QVERIFY(Compression()->Luma(TArea::kBase)->isEnabled());
  }

  void TheEqualizerWritesTheBandsOfTheShownArea() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("eq.bmp"));
    QVERIFY(doc);
    TXPTrackBar* band = Compression()->Band(0);
    DragTo(band, 20);  // towards "Max" at the top
    // Equalizer bands count from the middle: slider 20 stores 50 - 20 = 30, slider 80 stores -30,
    // and slider 50 is 0.
    QCOMPARE(int(SettingsOf(doc).QualityEqualizerBand[0]), 30);
    // The highlight spans from the handle to the middle at 50.
    QCOMPARE(band->SelectionStart(), 20);
    QCOMPARE(band->SelectionEnd(), 50);
    // Without selective compression the selected tab's equalizer is off.
    QTest::mouseClick(Compression()->Tabs(), Qt::LeftButton, {},
                      Compression()->Tabs()->tabRect(1).center());
    QCOMPARE(Compression()->TabIndex(), 1);
    QCOMPARE(Prefilters()->TabIndex(), 1);  // the two tab controls go together
    QVERIFY(!band->isEnabledTo(Compression()) || !band->parentWidget()->isEnabled());
    SettingsOf(doc).SelectiveCompression = true;
    // UpdateCommands enables the selected tab's equalizer once selective compression is on.
    form_->UpdateCommands();
    QVERIFY(band->parentWidget()->isEnabled());
    QCOMPARE(band->value(), 50);  // the selected area's own bands
    DragTo(band, 80);
    // The selected area has its own bands; the base band keeps its 30.
    QCOMPARE(int(SettingsOf(doc).SelQualityEqualizerBand[0]), -30);
    QCOMPARE(int(SettingsOf(doc).QualityEqualizerBand[0]), 30);
    // The equalizer reset clears only the shown area's bands.
    QTest::mouseClick(Compression()->EqualizerResetButton(), Qt::LeftButton);
    QCOMPARE(int(SettingsOf(doc).SelQualityEqualizerBand[0]), 0);
    QCOMPARE(int(SettingsOf(doc).QualityEqualizerBand[0]), 30);
  }

  void HoldingARatioTakesTheBoxsNumber() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("ratio.bmp"));
    QVERIFY(doc);
    QVERIFY(!Compression()->RatioBox()->isEnabled());
    // Holding copies the result's suggested ratio and enables the box for a number of one's own.
    QTest::mouseClick(Compression()->HoldRatioButton(), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ComprRatio, float(doc->Document().ResultJPEG.SuggestedRatio));
    QVERIFY(Compression()->RatioBox()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!doc->Document().Busy() && doc->Document().ChangeCount() == 0,
                             kWorkTimeoutMs);
    Compression()->RatioBox()->selectAll();
    // Text that is not a number.
    QTest::keyClicks(Compression()->RatioBox(), QStringLiteral("abc"));
    const float held = SettingsOf(doc).ComprRatio;
    // Clicking with no number in the box leaves both the held ratio and the button's check as they
    // were.
    QTest::mouseClick(Compression()->HoldRatioButton(), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ComprRatio, held);  // no number: nothing changes
    QVERIFY(Compression()->HoldRatioButton()->isChecked());
    Compression()->RatioBox()->selectAll();
    QTest::keyClicks(Compression()->RatioBox(), QStringLiteral("12"));
    // A number typed into the box is written at once.
    QCOMPARE(SettingsOf(doc).ComprRatio, 12.0f);
    // Clicking again releases the hold: the ratio becomes 0 and the box is disabled.
    QTest::mouseClick(Compression()->HoldRatioButton(), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ComprRatio, 0.0f);
    QVERIFY(!Compression()->RatioBox()->isEnabled());
  }

  void PrefilterButtonsMakeOnePrefilterActive() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("prefilter.bmp"));
    QVERIFY(doc);
    // Button indices are the numbers stored in ActiveFilter; clicking the active button again sets
    // it to 0.
    QTest::mouseClick(Prefilters()->Button(5), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 5);
    QVERIFY(doc->Document().ChangeCount() > 0);
    // Only the active prefilter's level box is enabled.
    QVERIFY(Prefilters()->Level(5)->ValueBox()->isEnabled());
    QVERIFY(!Prefilters()->Level(1)->ValueBox()->isEnabled());
    QTest::mouseClick(Prefilters()->Button(1), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 1);
    QVERIFY(!Prefilters()->Button(5)->isChecked());
    QTest::mouseClick(Prefilters()->Button(1), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!doc->Document().Busy() && doc->Document().ChangeCount() == 0,
                             kWorkTimeoutMs);
    // A prefilter whose level is 0 becomes active without a change.
    SettingsOf(doc).FilterLevels[3] = 0;
    QTest::mouseClick(Prefilters()->Button(3), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 3);
    QCOMPARE(doc->Document().ChangeCount(), 0);
    // Moving the Smoothing slider makes Smoothing the active one.
    DragTo(Prefilters()->Level(5)->Slider(), 60);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 5);
    QCOMPARE(int(SettingsOf(doc).FilterLevels[5]), 60);
    QVERIFY(Prefilters()->Button(5)->isChecked());
    QVERIFY(!Prefilters()->Button(3)->isChecked());
    // The radius slider's 7 is stored as 7.
    DragTo(Prefilters()->Radius()->Slider(), 7);
    QCOMPARE(SettingsOf(doc).FilterRadius, 7);
    // Reset clears the active prefilter and sets the radius back to 5.
    QTest::mouseClick(Prefilters()->ResetButton(1), Qt::LeftButton);
    QCOMPARE(SettingsOf(doc).ActiveFilter, 0);
    QCOMPARE(SettingsOf(doc).FilterRadius, 5);
  }

  void ThePanelsShowTheActiveDocument() {
    TImageForm* first = OpenAndCompress(QStringLiteral("first.bmp"));
    QVERIFY(first);
    DragTo(Compression()->Luma(TArea::kBase)->Slider(), 80);
    TImageForm* second = OpenAndCompress(QStringLiteral("second.bmp"));
    QVERIFY(second);
    // The new document is active, so the panel shows its default quality 50 as 51.
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 51);
    form_->MdiArea()->setActiveSubWindow(first);
    // Activating the first document shows its own 80 again; the second document's settings were
    // not touched.
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 80);
    QCOMPARE(int(SettingsOf(second).LumQuality), 50);
    // Loading shows what it can and never writes back: a threshold of 0
    // (below the slider) stays 0, and a tie shown on loading leaves the
    // stored levels as they are.
    QTRY_VERIFY_WITH_TIMEOUT(!first->Document().Busy() && first->Document().ChangeCount() == 0,
                             kWorkTimeoutMs);
    SettingsOf(first).SelThreshold = 0;
    SettingsOf(first).ChromQuality = 40;
    first->Document().SetTied(false, true);
    form_->ReloadParameterPanels();
    QCOMPARE(Compression()->Threshold()->Value(), 1);
    // With the tie shown, luma displays chroma's 40 as 101 - 40 = 61, while LumQuality keeps the
    // 21 from the drag to 80.
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 61);
    QCOMPARE(int(SettingsOf(first).SelThreshold), 0);
    QCOMPARE(int(SettingsOf(first).LumQuality), 21);
    QCOMPARE(first->Document().ChangeCount(), 0);
  }

  void KeepCompressionProfileCarriesTheSettings() {
    TImageForm* first = OpenAndCompress(QStringLiteral("keep1.bmp"));
    QVERIFY(first);
    TImageForm* second = OpenAndCompress(QStringLiteral("keep2.bmp"));
    QVERIFY(second);
    form_->MdiArea()->setActiveSubWindow(first);
    QTest::mouseClick(Compression()->KeepProfileButton(), Qt::LeftButton);
    DragTo(Compression()->Luma(TArea::kBase)->Slider(), 85);
    QTRY_VERIFY_WITH_TIMEOUT(!second->Document().Busy(), kWorkTimeoutMs);
    form_->MdiArea()->setActiveSubWindow(second);
    // With Keep Profile on, the drag to 85 reaches the second document as quality 101 - 85 = 16,
    // marked as profile-applied and due for compression.
    QCOMPARE(int(SettingsOf(second).LumQuality), 16);
    QVERIFY(second->Document().ProfileApplied());
    QVERIFY(second->Document().CompressionRequested() || second->Document().Busy());
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 85);
  }

  void WatermarkControlsEditTheCurrentWatermark() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("mark.bmp"));
    QVERIFY(doc);
    WatermarkPanel* panel = form_->Panels().Watermarks();
    QVERIFY(!panel->NumberBox()->isEnabled());
    // Two watermarks added straight to the image, outside any command.
    doc->Document().ResultJPEG.AddWatermark();
    doc->Document().ResultJPEG.AddWatermark();
    form_->UpdateCommands();  // a watermark count change reloads the panels
    QCOMPARE(panel->NumberBox()->count(), 2);
    QVERIFY(panel->ShownPage()->isEnabled());
    // Choosing entry 1 in the number box makes watermark 1 current.
    panel->NumberBox()->setCurrentIndex(1);
    QCOMPARE(doc->Document().CurrentWatermark(), 1);
    TOverlay& mark = *doc->Document().ResultJPEG.WatermarkList[1];
    // Flags cleared so that the check below sees only what the drag sets.
    mark.DirtyFlags = 0;
    DragTo(panel->HorizontalSlider()->Slider(), 100);
    QCOMPARE(int(mark.HPos), 100);
    QCOMPARE(mark.DirtyFlags, uint8_t{TOverlay::kDirtyPosition});
    // The place box names the spot reached by horizontal position 100.
    QCOMPARE(panel->PlaceBox()->currentText(), QStringLiteral("Center Right"));
    // Choosing the type shows the content of that type.
    mark.DirtyFlags = 0;
    // Type index 1 is the graphic overlay: only the content flag gets set, and the panel switches
    // to the graphic page.
    panel->TypeBox()->setCurrentIndex(1);
    QCOMPARE(int(mark.Type), int(kOverlayGraphic));
    QCOMPARE(panel->TabIndex(), 1);
    QCOMPARE(panel->ShownPage()->objectName(), QStringLiteral("OverlayGraphicPanel"));
    QCOMPARE(mark.DirtyFlags, uint8_t{TOverlay::kDirtyContent});
    // The tolerance slider spreads over 0..250; a loaded 99 stays 99.
    mark.UseTranspColor = true;
    mark.Tolerance = 99;
    form_->ReloadParameterPanels();
    // The slider shows 74 for the loaded 99; a drag to 81 stores 117.
    QCOMPARE(panel->ToleranceSlider()->Value(), 74);
    QCOMPARE(mark.Tolerance, 99);
    DragTo(panel->ToleranceSlider()->Slider(), 81);
    QCOMPARE(mark.Tolerance, 117);
    // The other watermark was left alone.
    QCOMPARE(int(doc->Document().ResultJPEG.WatermarkList[0]->HPos), 50);
    QVERIFY(doc->Document().ChangeCount() > 0);
  }

  // New adds a watermark and shows it; Delete removes the current one and
  // is disabled once none is left. Each is a change to compress.
  void NewAndDeleteEditTheWatermarkList() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("marks.bmp"));
    QVERIFY(doc);
    QAction* add = form_->Commands().Action(TCommand::EditNewWtrmkAction);
    QAction* remove = form_->Commands().Action(TCommand::EditDelWtrmkAction);
    // Before any watermark exists, New is enabled and Delete is not.
    form_->UpdateCommands();
    QVERIFY(add->isEnabled());
    QVERIFY(!remove->isEnabled());
    doc->Document().NoteChange(false);
    // Two News give two watermarks, with the last one current as index 1.
    add->trigger();
    add->trigger();
    const auto& list = doc->Document().ResultJPEG.WatermarkList;
    QCOMPARE(list.size(), size_t{2});
    QCOMPARE(doc->Document().CurrentWatermark(), 1);
    QCOMPARE(form_->Panels().Watermarks()->NumberBox()->count(), 2);
    QVERIFY(doc->Document().ChangeCount() > 0);
    QVERIFY(remove->isEnabled());
    // Two Deletes empty the list and disable Delete.
    remove->trigger();
    remove->trigger();
    QVERIFY(list.empty());
    QVERIFY(!remove->isEnabled());
    // A new watermark while a compression runs ends the run first.
    doc->Document().StartCompression();
    add->trigger();
    QVERIFY(!doc->Document().Busy());
    QCOMPARE(list.size(), size_t{1});
  }

  void ATallNarrowToolbarHasItsTabsOnTop() {
    QToolBar* bar = form_->ToolBarNamed(QStringLiteral("Compression"));
    // At its default place, the bar has its tabs on the left (West).
    QCOMPARE(Compression()->TabSide(), TTabSide::kLeft);
    QCOMPARE(Compression()->Tabs()->shape(), QTabBar::RoundedWest);
    // The break gives the bar a column of its own in the left area.
    form_->addToolBarBreak(Qt::LeftToolBarArea);
    form_->addToolBar(Qt::LeftToolBarArea, bar);
    QCOMPARE(Compression()->TabSide(), TTabSide::kTop);
    QCOMPARE(Compression()->Tabs()->shape(), QTabBar::RoundedNorth);
    // Pictures go into a shots folder beside the test program's folder.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    form_->Windows().OpenDocument(WritePatternBmp(folder_, QStringLiteral("left.bmp"), 60, 40));
    QCoreApplication::processEvents();
    // Tabs on top take less than a third of the panel's height.
    QCOMPARE(Compression()->Tabs()->height() < Compression()->height() / 3, true);
    bar->grab().save(shots + QStringLiteral("/toolbar_compression_left.png"));
    // Back in the bottom area, the tabs return to the left.
    form_->addToolBar(Qt::BottomToolBarArea, bar);
    QCOMPARE(Compression()->TabSide(), TTabSide::kLeft);
  }

  void TheStartUpProfileComesWithANewDocument() {
    // The person's own profiles live under the data folder, here a temporary one.
    const QString data = folder_.filePath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    // A user Web profile with qualities 30 and 20 is written here; the new document below must get
    // these numbers.
    QDir().mkpath(data + QStringLiteral("/Tallowmere/QVX/Profiles"));
    TJPEGProfile web;
    web.LumQuality = 30;
    web.ChromQuality = 20;
    SaveProfile(web, (data + QStringLiteral("/Tallowmere/QVX/Profiles/Web.jcp")).toStdString());
    // InitComprParams 2 with NameDefProfile applies the named profile to a new document.
    window_->Settings().InitComprParams = 2;
    window_->Settings().NameDefProfile = "Web";
    TImageForm* doc = OpenAndCompress(QStringLiteral("startup.bmp"));
    // Cleared once the document is open.
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(doc);
    QCOMPARE(int(SettingsOf(doc).LumQuality), 30);
    QCOMPARE(int(SettingsOf(doc).ChromQuality), 20);
    QVERIFY(doc->Document().ProfileApplied());
    // Quality 30 shows as 101 - 30 = 71.
    QCOMPARE(Compression()->Luma(TArea::kBase)->Value(), 71);
    // A missing profile leaves the next document at the defaults.
    window_->Settings().NameDefProfile = "Missing";
    TImageForm* plain = OpenAndCompress(QStringLiteral("plain.bmp"));
    QVERIFY(plain);
    QCOMPARE(int(SettingsOf(plain).LumQuality), 50);
    QVERIFY(!plain->Document().ProfileApplied());
  }

  // The three toolbars as a person sees them, for looking at.
  void ToolbarsAreGrabbed() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("shot.bmp"));
    QVERIFY(doc);
    doc->Document().ResultJPEG.AddWatermark();
    form_->ReloadParameterPanels();
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    // Each bar's picture is saved under its lowercased name, for example toolbar_compression.png.
    for (const char* name : {"Compression", "Prefiltering", "Watermark"}) {
      QToolBar* bar = form_->ToolBarNamed(QString::fromLatin1(name));
      QVERIFY(bar && bar->isVisible());
      QVERIFY(bar->grab().save(
          shots + QStringLiteral("/toolbar_%1.png").arg(QString::fromLatin1(name).toLower())));
    }
    // The second tabs are shown for two more pictures, then the compression tab is set back.
    Compression()->SetTabIndex(1);
    form_->ToolBarNamed(QStringLiteral("Compression"))
        ->grab()
        .save(shots + QStringLiteral("/toolbar_compression_selected.png"));
    form_->Panels().Watermarks()->SetTabIndex(1);
    form_->ToolBarNamed(QStringLiteral("Watermark"))
        ->grab()
        .save(shots + QStringLiteral("/toolbar_watermark_content.png"));
    form_->grab().save(shots + QStringLiteral("/main_window_panels.png"));
    Compression()->SetTabIndex(0);
    // The last picture is taken at the window's design size.
    form_->resize(kMainFormDesignWidth, kMainFormDesignHeight);
    QCoreApplication::processEvents();
    form_->grab().save(shots + QStringLiteral("/main_window_panels_design_size.png"));
  }
};

}  // namespace

// Hands a new test object to the runner; the .moc include supplies the Q_OBJECT code.
std::unique_ptr<QObject> MakePanelsTest() { return std::make_unique<PanelsTest>(); }

}  // namespace qvx::test

#include "panels_test.moc"
