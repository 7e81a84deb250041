/*
 * Qt Test cases that drive the shell's dialogs the way a person does, with mouse clicks and key
 * presses on named child widgets, then check the dialog's Result, its stored settings or the open
 * document. Shot saves a picture of a dialog, Child finds a named widget, and Click and Type send
 * input. A modal dialog opened by a command or a Run function is answered by a callback given to
 * WithNextModal before the call that opens it. MakeDialogsTest returns a new case object.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTest>
#include <memory>

#include "io/formats/standard_formats.h"
#include "shell/comment_dialog.h"
#include "shell/image_form.h"
#include "shell/image_information_dialog.h"
#include "shell/int_marks_form.h"
#include "shell/main_form.h"
#include "shell/preferences_dialog.h"
#include "shell/profile_form.h"
#include "shell/qsettings_store.h"
#include "shell/resize_dialog.h"
#include "shell/resolution_dialog.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

void Shot(QWidget* widget, const QString& name) {
  // mkpath creates the shots folder when it is missing; the picture is named after the case's
  // label, for example preferences_general.png.
  QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
  widget->grab().save(QStringLiteral(QVX_SHOTS_DIR "/%1.png").arg(name));
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  // qFatal ends the whole run, so a renamed object name fails at once instead of through a null
  // pointer.
  if (!child) qFatal("no child %s", name);
  return child;
}

void Click(QAbstractButton* button) {
  // On the box or the button itself, not on a caption that may be shorter.
  QTest::mouseClick(button, Qt::LeftButton, {},
                    qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)
                        ? QPoint(6, button->height() / 2)
                        : button->rect().center());
}

// Replaces the number in a spin box as a person types it.
void Type(QAbstractSpinBox* spin, const QString& text) {
  spin->setFocus();
  // Ctrl+A selects the whole text, so the typed characters replace the old number instead of being
  // added to it; the focus comes first so the keys reach the spin box.
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, text);
}

class DialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void PreferencesShowsTheSettingsAndOkHandsBackTheEdits() {
    TAppSettings settings;
    settings.InitComprParams = 2;
    settings.NameDefProfile = "Web";
    settings.ComprDelay = 1500;
    settings.ComprRatioMaxNumAppr = 1;  // below the spin's range: shown as its lowest
    PreferencesDialog dialog(nullptr, settings, {"Photo", "Web"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* profiles = Child<QComboBox>(&dialog, "ProfileCombo");
    // InitComprParams 2 shows as the second radio button, and the profile combo is enabled with
    // the stored name.
    QVERIFY(Child<QRadioButton>(&dialog, "InitChoice2")->isChecked());
    QCOMPARE(profiles->currentText(), QStringLiteral("Web"));
    QVERIFY(profiles->isEnabled());
    Shot(&dialog, QStringLiteral("preferences_general"));

    Click(Child<QRadioButton>(&dialog, "InitChoice1"));
    // The first choice has no use for a named profile, so the combo is disabled.
    QVERIFY(!profiles->isEnabled());
    Click(Child<QCheckBox>(&dialog, "SaveToolbarsCheck"));
    auto* tabs = dialog.findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);
    Shot(&dialog, QStringLiteral("preferences_engine"));
    auto* delay = Child<QSpinBox>(&dialog, "DelaySpin");
    delay->setFocus();
    QTest::keyClicks(delay, QStringLiteral("9"));  // read only: typing does nothing
    QCOMPARE(delay->value(), 1500);
    QTest::keyClick(delay, Qt::Key_Up);
    // One Up step adds 100: 1500 becomes 1600.
    QCOMPARE(delay->value(), 1600);
    delay->setValue(5000);
    QTest::keyClick(delay, Qt::Key_Up);
    // 5000 is the top of the range, so a further Up step leaves it there.
    QCOMPARE(delay->value(), 5000);
    // The stored 1 is shown as 3, the lowest value of the spin box.
    QCOMPARE(Child<QSpinBox>(&dialog, "AttemptsSpin")->value(), 3);
    Type(Child<QSpinBox>(&dialog, "DifferenceSpin"), QStringLiteral("80"));
    Child<QComboBox>(&dialog, "PriorityCombo")->setCurrentIndex(4);
    Click(Child<QPushButton>(&dialog, "OkButton"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const TAppSettings result = dialog.Result();
    QCOMPARE(result.InitComprParams, 1);
    QCOMPARE(result.NameDefProfile, std::string("Web"));
    QVERIFY(!result.SaveToolbarsPos);
    QCOMPARE(result.ComprDelay, 5000);
    // The value shown, 3, is what comes back, not the stored 1.
    QCOMPARE(result.ComprRatioMaxNumAppr, 3);
    QCOMPARE(result.ComprRatioMaxDiff, 8);  // "80" is refused after its first digit
    // PriorityCombo index 4 comes back as ComprPriority 4.
    QCOMPARE(result.ComprPriority, 4);
  }

  void PreferencesNamedProfileWithoutAPickStoresDefaults() {
    TAppSettings settings;
    WithNextModal([](QWidget* dialog) {
      // Named profile chosen, but no profile is picked in the combo.
      Click(Child<QRadioButton>(dialog, "InitChoice2"));
      QVERIFY(Child<QComboBox>(dialog, "ProfileCombo")->isEnabled());
      Click(Child<QPushButton>(dialog, "OkButton"));
    });
    std::optional<TAppSettings> result = RunPreferencesDialog(nullptr, settings, {"Photo"});
    QVERIFY(result);
    // OK still accepts, with the initial choice back at 0.
    QCOMPARE(result->InitComprParams, 0);
    WithNextModal([](QWidget* dialog) { Click(Child<QPushButton>(dialog, "CancelButton")); });
    // Cancel makes RunPreferencesDialog return nullopt.
    QVERIFY(!RunPreferencesDialog(nullptr, settings, {"Photo"}));
  }

  void PreferencesOkWritesTheGeneralSettingsAtOnce() {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("QVX.ini"));
    TFileFormatList formats = MakeStandardFormatList();
    QSettingsStore store(ini);
    TAppSettings settings;
    settings.Read(store);
    // The main form shares `settings` and `store` by reference, so the dialog's result can be
    // checked in `settings` afterwards.
    TMainForm form(settings, store, formats);
    WithNextModal([](QWidget* dialog) {
      auto* tabs = dialog->findChild<QTabWidget*>();
      tabs->setCurrentIndex(1);
      auto* delay = Child<QSpinBox>(dialog, "DelaySpin");
      delay->setFocus();
      QTest::keyClick(delay, Qt::Key_Down);
      Click(Child<QPushButton>(dialog, "OkButton"));
    });
    // The callback is registered first because the dialog opens while trigger() runs.
    form.Commands().Action(TCommand::OptPrefsAction)->trigger();
    // One Down step of 100 lands on 1400.
    QCOMPARE(settings.ComprDelay, 1400);
    // Sync writes the store out before a second store reads the same file.
    store.Sync();
    QSettingsStore reread(ini);
    QCOMPARE(reread.Value("", "ComprDelay"), std::optional<std::string>("1400"));
    // OK writes only the general settings; values like OpenDir and WarnToSave are not in the file
    // yet.
    QCOMPARE(reread.Value("", "OpenDir"), std::nullopt);  // not the exit's values
    QCOMPARE(reread.Value("", "WarnToSave"), std::nullopt);
  }

  void IntegrityMarksIntervalOnlyWhileChecked() {
    TIntMarksForm dialog(nullptr, ShownIntegrityMarks(0));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* interval = Child<QSpinBox>(&dialog, "IntervalSpin");
    // ShownIntegrityMarks(0) shows the box unchecked, with the interval disabled at 24.
    QVERIFY(!interval->isEnabled());
    QCOMPARE(interval->value(), 24);
    Click(Child<QCheckBox>(&dialog, "InsertCheck"));
    QVERIFY(interval->isEnabled());
    Shot(&dialog, QStringLiteral("integrity_marks"));
    Type(interval, QStringLiteral("12345"));  // beyond 9999: refused past four digits
    QVERIFY(interval->value() <= 9999);
    Type(interval, QStringLiteral("8"));
    Click(Child<QPushButton>(&dialog, "OkButton"));
    // The typed 8 replaced the earlier digits and comes back through RestartIntervalOf.
    QCOMPARE(RestartIntervalOf(dialog.Result()), 8u);

    WithNextModal([](QWidget* d) { Click(Child<QPushButton>(d, "CancelButton")); });
    // Cancel makes RunIntMarksDialog return nullopt.
    QVERIFY(!RunIntMarksDialog(nullptr, ShownIntegrityMarks(8)));
  }

  void CommentMemoFollowsTheCheckBox() {
    CommentDialog dialog(nullptr, {"a\r\nb", true});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* memo = Child<QPlainTextEdit>(&dialog, "CommentMemo");
    QVERIFY(memo->isEnabled());
    memo->setFocus();
    // Ctrl+End moves the cursor past the existing text, so the typing is appended after the CRLF
    // line break.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" (c) me"));
    Shot(&dialog, QStringLiteral("comment"));
    Click(Child<QCheckBox>(&dialog, "KeepCheck"));
    // Unchecking Keep disables the memo.
    QVERIFY(!memo->isEnabled());
    Click(Child<QPushButton>(&dialog, "OkButton"));
    const TCommentValues result = dialog.Result();
    QVERIFY(!result.keep);
    // The memo's text still comes back, with the CRLF as given.
    QCOMPARE(QString::fromStdString(result.text), QStringLiteral("a\r\nb (c) me"));
  }

  void ResolutionValuesStayEqualWhileChecked() {
    ResolutionDialog dialog(nullptr, ShownResolution(300, 300, false));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* horz = Child<QSpinBox>(&dialog, "HorzSpin");
    auto* vert = Child<QSpinBox>(&dialog, "VertSpin");
    auto* equal = Child<QCheckBox>(&dialog, "EqualCheck");
    // 300 and 300 are equal, so the Equal box starts checked.
    QVERIFY(equal->isChecked());
    Type(horz, QStringLiteral("150"));
    // While the box is checked, the typed horizontal value is copied to the vertical one.
    QCOMPARE(vert->value(), 150);
    Click(equal);
    Type(vert, QStringLiteral("72"));
    // Unchecked, the vertical 72 leaves the horizontal 150 alone.
    QCOMPARE(horz->value(), 150);
    Click(equal);  // both take the larger
    QCOMPARE(vert->value(), 150);
    Click(Child<QCheckBox>(&dialog, "ProfileCheck"));
    Shot(&dialog, QStringLiteral("resolution"));
    Click(Child<QPushButton>(&dialog, "OkButton"));
    const TResolutionValues result = dialog.Result();
    QCOMPARE(result.horz, 150);
    QCOMPARE(result.vert, 150);
    QVERIFY(result.profile_default);
    // A vertical value beyond the profile range is shown as kMaxProfileDpi.
    QCOMPARE(ShownResolution(0, 40000, false).vert, kMaxProfileDpi);
  }

  void ImageInformationShowsTheTexts() {
    TImageInformationInput in;
    in.width = 800;
    in.height = 450;
    in.file_name = "/home/person/Pictures/nuthatch.bmp";
    in.source_size = 1080054;
    in.format_description = "Windows Bitmap";
    in.bits_per_pixel = 24;
    in.source_ratio = 1.0;
    in.has_result = true;
    in.result_size = 60211;
    in.ratio = 17.94;
    in.result_progressive = true;
    ImageInformationDialog dialog(nullptr, in);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Shot(&dialog, QStringLiteral("image_information"));
    // The ratio 17.94 is shown with one decimal after "1: ".
    QCOMPARE(Child<QLabel>(&dialog, "ResultRatioValue")->text(), QStringLiteral("1: 17.9"));
    QCOMPARE(Child<QLabel>(&dialog, "ResultSubTypeValue")->text(), QStringLiteral("Progressive"));
    QCOMPARE(Child<QLabel>(&dialog, "SavedValue")->text(), QStringLiteral("No"));
    // The source size is shown in bytes, without thousands separators.
    QCOMPARE(Child<QLabel>(&dialog, "SourceSizeValue")->text(), QStringLiteral("1080054 bytes"));
  }

  void ResizeCouplesTheSidesAndRemembersTheEntry() {
    MemorySettingsStore store;
    // 800 by 400 pixels at 96 by 96 dpi; the recent entries go to `store`.
    TResizeInput input{800, 400, 96, 96, false, &store};
    {
      ResizeDialog dialog(nullptr, input);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      auto* width = Child<QDoubleSpinBox>(&dialog, "WidthEdit");
      auto* height = Child<QDoubleSpinBox>(&dialog, "HeightEdit");
      QCOMPARE(width->value(), 800.0);
      // The aspect is 800 / 400, shown with three decimals after a leading space.
      QCOMPARE(Child<QLineEdit>(&dialog, "AspectValue")->text(), QStringLiteral(" 2.000"));
      Type(width, QStringLiteral("400"));
      // With the aspect kept, halving the width halves the height: 400 gives 200.
      QCOMPARE(height->value(), 200.0);
      Shot(&dialog, QStringLiteral("resize"));
      Child<QComboBox>(&dialog, "UnitsCombo")->setCurrentIndex(2);
      // activated is emitted by hand because setCurrentIndex alone does not emit it.
      emit Child<QComboBox>(&dialog, "UnitsCombo")->activated(2);
      QVERIFY(Child<QPushButton>(&dialog, "DpiLabel")->isVisible());
      // In inches, 400 / 96 = 4.1666..., shown as 4.17.
      QCOMPARE(width->value(), 4.17);  // 400 / 96
      Shot(&dialog, QStringLiteral("resize_inches"));
      width->setFocus();
      QTest::keyClick(width, Qt::Key_Up);  // 4.1 + 0.1
      QCOMPARE(width->value(), 4.2);
      // The height follows the aspect of 2: 4.2 / 2 = 2.1.
      QCOMPARE(height->value(), 2.1);
      Click(Child<QPushButton>(&dialog, "OkButton"));
      QVERIFY(dialog.Result());
      const ResampleSettings params = dialog.Result()->params;
      // The width in inches comes back multiplied by 1000, so 4.2 gives 4200.
      QCOMPARE(params.Width, 4200);
      QCOMPARE(params.Height, 0);
      QCOMPARE(params.WUnits, int(kResizeInches));
      QCOMPARE(params.Method, 3);
    }
    // This is checked after the block, once the dialog is destroyed; "Number" counts the saved
    // entries.
    QCOMPARE(store.Value("Resampling", "Number"), std::optional<std::string>("1"));
    // The next time the newest entry is chosen.
    ResizeDialog again(nullptr, input);
    auto* recent = Child<QComboBox>(&again, "RecentCombo");
    // The list holds "Original options" and the saved entry, and the saved one is selected, so its
    // 4.2 width comes back.
    QCOMPARE(recent->count(), 2);
    QCOMPARE(recent->currentIndex(), 1);
    QCOMPARE(recent->itemText(0), QStringLiteral("Original options"));
    QCOMPARE(Child<QDoubleSpinBox>(&again, "WidthEdit")->value(), 4.2);
  }

  void ResizeRefusesTinySizesAndTheSourceSize() {
    MemorySettingsStore store;
    TResizeInput input{800, 400, 96, 96, false, &store};
    ResizeDialog dialog(nullptr, input);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A width of 10 is below the smallest size the dialog accepts.
    Type(Child<QDoubleSpinBox>(&dialog, "WidthEdit"), QStringLiteral("10"));
    QString warning;
    WithNextModal([&warning](QWidget* box) {
      warning = static_cast<QMessageBox*>(box)->text();
      // The callback keeps the message box's text and closes it, so the click below returns.
      box->close();
    });
    Click(Child<QPushButton>(&dialog, "OkButton"));
    // QTRY_VERIFY runs events until the callback has filled the text.
    QTRY_VERIFY(!warning.isEmpty());
    QCOMPARE(warning, QString::fromUtf8(kResizeTooSmallMessage));
    QVERIFY(dialog.isVisible());  // stays open

    Type(Child<QDoubleSpinBox>(&dialog, "WidthEdit"), QStringLiteral("800"));
    Click(Child<QPushButton>(&dialog, "OkButton"));
    // Entering the source width of 800 again gives Rejected, and no entry is stored.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));  // the source size: as cancelled
    QCOMPARE(store.Value("Resampling", "Number"), std::nullopt);
  }

  void ResizeThumbnailLocksUnitsAndAspect() {
    // No store, so nothing is remembered.
    TResizeInput input{800, 400, 96, 96, false, nullptr};
    ResizeDialog dialog(nullptr, input);
    dialog.show();
    auto* purpose = Child<QComboBox>(&dialog, "PurposeCombo");
    purpose->setCurrentIndex(1);
    emit purpose->activated(1);
    QVERIFY(!Child<QComboBox>(&dialog, "UnitsCombo")->isEnabled());
    // In the thumbnail purpose, the aspect box is checked and locked.
    QVERIFY(!Child<QCheckBox>(&dialog, "AspectCheck")->isEnabled());
    QVERIFY(Child<QCheckBox>(&dialog, "AspectCheck")->isChecked());
    auto* method = Child<QComboBox>(&dialog, "MethodCombo");
    method->setCurrentIndex(2);
    emit method->activated(2);
    // The fidelity slider is disabled for method index 2.
    QVERIFY(!Child<QSlider>(&dialog, "FidelitySlider")->isEnabled());
    Shot(&dialog, QStringLiteral("resize_thumbnail"));
    Type(Child<QDoubleSpinBox>(&dialog, "WidthEdit"), QStringLiteral("100"));
    Type(Child<QDoubleSpinBox>(&dialog, "HeightEdit"), QStringLiteral("100"));
    Click(Child<QPushButton>(&dialog, "OkButton"));
    QVERIFY(dialog.Result());
    QCOMPARE(dialog.Result()->params.Purpose, 1);
    QCOMPARE(dialog.Result()->params.Width, 100);
    // Both sides come back as typed, 100 by 100.
    QCOMPARE(dialog.Result()->params.Height, 100);
    QCOMPARE(dialog.Result()->params.Method, 1);
  }
  void ProfileEditorShowsTheRowsAndOkAppliesTheEdits() {
    MemorySettingsStore store;
    TJPEGProfile profile;
    profile.ProfileName = "Photo";
    profile.Resample.Width = 800;
    profile.Resample.HorzDPI = profile.Resample.VertDPI = 300;
    profile.MatchMask = 0x0001;
    // 17 is the ratio shown in RatioSpin; &store is handed to the dialog as well.
    TProfileForm dialog(nullptr, profile, 17, &store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* rows = Child<QTreeWidget>(&dialog, "ParameterList");
    QCOMPARE(rows->topLevelItemCount(), kProfileRowCount);
    // Column 2 of the first row reads "Abs." before any change.
    QCOMPARE(rows->topLevelItem(0)->text(2), QStringLiteral("Abs."));
    auto* ratio = Child<QSpinBox>(&dialog, "RatioSpin");
    QCOMPARE(ratio->value(), 17);
    QVERIFY(!ratio->isEnabled());
    auto* resize = Child<QCheckBox>(&dialog, "ResizeCheck");
    QVERIFY(resize->isChecked());
    QCOMPARE(Child<QComboBox>(&dialog, "ResizeCombo")->currentIndex(), 1);
    Shot(&dialog, QStringLiteral("profile_general"));

    Click(Child<QRadioButton>(&dialog, "IndependentRadio"));
    QCOMPARE(rows->topLevelItem(0)->text(2), QStringLiteral("Rel."));
    QCOMPARE(rows->topLevelItem(1)->text(2), QStringLiteral("Rel."));
    // Choosing Independent turns the first two rows to "Rel." and enables the ratio spin.
    QVERIFY(ratio->isEnabled());
    Click(resize);
    // Unchecking Resize disables the resize combo.
    QVERIFY(!Child<QComboBox>(&dialog, "ResizeCombo")->isEnabled());
    auto* name = Child<QLineEdit>(&dialog, "NameEdit");
    name->setFocus();
    // The cursor is at the end of the name, so " 2" is appended, giving "Photo 2".
    QTest::keyClicks(name, QStringLiteral(" 2"));

    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    // Restore defaults on the second tab sets the mask to kDefaultProfileMask in place of 0x0001.
    Click(Child<QPushButton>(&dialog, "RestoreDefaultsButton"));
    Shot(&dialog, QStringLiteral("profile_mask"));
    Click(Child<QPushButton>(&dialog, "OkButton"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TJPEGProfile& edited = dialog.Result();
    QCOMPARE(edited.ProfileName, std::string("Photo 2"));
    QCOMPARE(edited.ComprRatio, 17.0f);
    QCOMPARE(edited.Resample.Width, 0);      // the resize parameters are gone,
    QCOMPARE(edited.Resample.HorzDPI, 300);  // the resolution stays
    QCOMPARE(edited.MatchMask, kDefaultProfileMask);
    // Editing a profile stores no resampling entry.
    QCOMPARE(store.Value("Resampling", "Number"), std::nullopt);

    WithNextModal([](QWidget* d) { Click(Child<QPushButton>(d, "CancelButton")); });
    // Cancel makes RunProfileDialog return nullopt.
    QVERIFY(!RunProfileDialog(nullptr, profile, 20, &store));
  }
  void DocumentDialogsWriteWhatOkReturnsIntoTheActiveDocument() {
    QTemporaryDir folder;
    TFileFormatList formats = MakeStandardFormatList();
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    settings.Read(store);
    TMainForm form(settings, store, formats);
    form.show();
    // A 48 by 32 bitmap is opened through the form's file list; loading finishes later, so the
    // next line polls for it.
    form.OpenFileList(
        {QString::fromStdString(WritePatternBmp(folder, QStringLiteral("doc.bmp"), 48, 32))});
    QTRY_COMPARE(form.Windows().Documents().size(), size_t{1});
    TImageDocument& doc = form.Windows().Documents()[0]->Document();
    // The first result, then no compression starts while the dialogs run.
    form.Windows().Documents()[0]->CompressNow();
    QTRY_VERIFY(doc.HasResult());
    settings.ComprDelay = kMaxComprDelay;
    auto trigger = [&form](TCommand id, std::function<void(QWidget*)> act) {
      // The callback is registered before trigger(), because the command opens its modal dialog
      // while trigger() runs.
      WithNextModal(std::move(act));
      form.Commands().Action(id)->trigger();
    };

    // Integrity marks: a change only when the interval changes.
    doc.NoteChange(false);
    trigger(TCommand::OptIntMarksAction, [](QWidget* d) {
      Click(Child<QCheckBox>(d, "InsertCheck"));
      Type(Child<QSpinBox>(d, "IntervalSpin"), QStringLiteral("16"));
      Click(Child<QPushButton>(d, "OkButton"));
    });
    QCOMPARE(doc.ResultJPEG.settings.RestartInterval, 16u);
    // Checking Insert and typing 16 counts as a change.
    QVERIFY(doc.ChangeCount() > 0);
    doc.NoteChange(false);
    trigger(TCommand::OptIntMarksAction,
            [](QWidget* d) { Click(Child<QPushButton>(d, "OkButton")); });
    // OK with the interval unchanged adds no change.
    QCOMPARE(doc.ChangeCount(), 0);

    // Comment: the text and the keep bit, and the command's check mark.
    trigger(TCommand::EditCommentAction, [](QWidget* d) {
      auto* memo = Child<QPlainTextEdit>(d, "CommentMemo");
      memo->setFocus();
      QTest::keyClicks(memo, QStringLiteral("by me"));
      Click(Child<QCheckBox>(d, "KeepCheck"));
      Click(Child<QPushButton>(d, "OkButton"));
    });
    QCOMPARE(doc.ResultJPEG.GetComment(), std::string("by me"));
    // Unchecking Keep clears kKeepComment in the mask and removes the check mark from the matching
    // command.
    QCOMPARE(doc.ResultJPEG.settings.KeepJPEGDataMask & kKeepComment, 0u);
    QVERIFY(!form.Commands().Action(TCommand::OptKeepCommAction)->isChecked());

    // Resolution: both values and the profile flag.
    trigger(TCommand::OptDPIAction, [](QWidget* d) {
      Type(Child<QSpinBox>(d, "HorzSpin"), QStringLiteral("300"));
      Click(Child<QCheckBox>(d, "ProfileCheck"));
      Click(Child<QPushButton>(d, "OkButton"));
    });
    QCOMPARE(doc.ResultJPEG.settings.XDensity, 300);
    // The vertical value followed the typed 300, so this document's resolution dialog also starts
    // with equal values.
    QCOMPARE(doc.ResultJPEG.settings.YDensity, 300);
    // The Profile box sets kMatchResolution in the match mask.
    QVERIFY(doc.ResultJPEG.settings.MatchMask & kMatchResolution);

    // Cancel changes nothing.
    doc.NoteChange(false);
    trigger(TCommand::EditCommentAction, [](QWidget* d) {
      Child<QPlainTextEdit>(d, "CommentMemo")->setPlainText(QStringLiteral("other"));
      Click(Child<QPushButton>(d, "CancelButton"));
    });
    QCOMPARE(doc.ResultJPEG.GetComment(), std::string("by me"));
    // The memo was changed, but Cancel writes nothing and counts no change.
    QCOMPARE(doc.ChangeCount(), 0);

    // Image Information of the result.
    form.UpdateCommands();
    QString saved;
    trigger(TCommand::ViewInfoAction, [&saved](QWidget* d) {
      saved = Child<QLabel>(d, "SavedValue")->text();
      // The width shown is the 48 of the bitmap opened above.
      QCOMPARE(Child<QLabel>(d, "WidthValue")->text(), QStringLiteral("48"));
      Click(Child<QPushButton>(d, "OkButton"));
    });
    // The result has not been saved, so the dialog shows "No".
    QCOMPARE(saved, QStringLiteral("No"));
  }
};

}  // namespace

// Each call gives a new case object, owned by the caller.
std::unique_ptr<QObject> MakeDialogsTest() { return std::make_unique<DialogsTest>(); }

}  // namespace qvx::test

#include "dialogs_test.moc"
