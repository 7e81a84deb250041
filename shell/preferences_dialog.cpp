/*
 * Builds a modal two-tab dialog that edits the general application settings on a private copy,
 * `copy_`, rather than on the caller's settings. The constructor creates both pages and then calls
 * Load, which pushes `copy_` into the controls. Result reads the controls back over a fresh copy
 * of `copy_`, so any field without a control keeps its value. RunPreferencesDialog returns that
 * result only when the dialog is accepted. CopyGeneralSettings moves the same group of fields from
 * one settings object to another.
 */
#include "shell/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "documents/dialog_rules.h"
#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {
namespace {

// Creates a spin box with the given object name, range and arrow step; the step defaults to 1.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int low, int high, int step = 1) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(low, high);
  spin->setSingleStep(step);
  return spin;
}

}  // namespace

// Copies exactly these ten fields; every other member of `to` is left untouched.
void CopyGeneralSettings(const TAppSettings& from, TAppSettings& to) {
  to.SaveWindowSize = from.SaveWindowSize;
  to.SaveWindowPos = from.SaveWindowPos;
  to.SaveToolbarsPos = from.SaveToolbarsPos;
  to.EmailMethod = from.EmailMethod;
  to.InitComprParams = from.InitComprParams;
  to.NameDefProfile = from.NameDefProfile;
  to.ComprPriority = from.ComprPriority;
  to.ComprDelay = from.ComprDelay;
  to.ComprRatioMaxNumAppr = from.ComprRatioMaxNumAppr;
  to.ComprRatioMaxDiff = from.ComprRatioMaxDiff;
}

// `profile_names` is taken by value and moved into the member, which the General page reads when
// it fills the profile list.
PreferencesDialog::PreferencesDialog(QWidget* parent, const TAppSettings& settings,
                                     std::vector<std::string> profile_names)
    : QDialog(parent), copy_(settings), profile_names_(std::move(profile_names)) {
  setObjectName(QStringLiteral("PreferencesDialog"));
  setWindowTitle(QStringLiteral("Preferences"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  // The pages must exist before Load runs, because Load uses control pointers that stay null until
  // the pages are built.
  pages_->addTab(MakeGeneralPage(), QStringLiteral("General"));
  pages_->addTab(MakeEnginePage(), QStringLiteral("Compression Engine"));
  layout->addWidget(pages_);
  // The dialog's button box is tied to the preferences help topic before it is placed under the
  // tabs.
  layout->addWidget(ConnectHelpButton(MakeDialogButtons(this), kPreferencesHelpTopic));
  Load();
  CentreOnDesktop(this);
}

QWidget* PreferencesDialog::MakeGeneralPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);

  auto* window = new QGroupBox(QStringLiteral(" Main &Window "), page);
  auto* window_rows = new QVBoxLayout(window);
  save_size_ = new QCheckBox(QStringLiteral("Save window size"), window);
  save_position_ = new QCheckBox(QStringLiteral("Save window position"), window);
  save_toolbars_ = new QCheckBox(QStringLiteral("Save toolbar positions"), window);
  save_size_->setObjectName(QStringLiteral("SaveSizeCheck"));
  save_position_->setObjectName(QStringLiteral("SavePositionCheck"));
  save_toolbars_->setObjectName(QStringLiteral("SaveToolbarsCheck"));
  for (QCheckBox* box : {save_size_, save_position_, save_toolbars_}) window_rows->addWidget(box);
  column->addWidget(window);

  auto* mail = new QGroupBox(QStringLiteral(" E-&mail "), page);
  auto* mail_rows = new QVBoxLayout(mail);
  mail_rows->addWidget(WrappedText(
      QStringLiteral("Determines the method to create e-mails with attached images."), mail));
  auto* method_row = new QHBoxLayout;
  method_row->addWidget(new QLabel(QStringLiteral("Method:"), mail));
  email_ = new QComboBox(mail);
  email_->setObjectName(QStringLiteral("EmailCombo"));
  // The item order is the stored value: EmailMethod is the combo index, so 0 is MAPI, 1 MIME EML,
  // 2 MIME MSG and 3 MAILTO.
  email_->addItems({"MAPI", "MIME EML", "MIME MSG", "MAILTO"});
  method_row->addWidget(email_);
  method_row->addStretch(1);
  mail_rows->addLayout(method_row);
  column->addWidget(mail);

  auto* defaults = new QGroupBox(QStringLiteral(" Default Compression &Parameters "), page);
  auto* default_rows = new QVBoxLayout(defaults);
  const char* captions[] = {"Reset to program default values",
                            "Load the most recently used profile",
                            "Load the following compression profile:"};
  // The button ids 0..2 equal the `choices_` indexes, and Result takes the checked index as the
  // stored choice.
  auto* group = new QButtonGroup(defaults);
  for (int i = 0; i < 3; ++i) {
    choices_[i] = new QRadioButton(QString::fromUtf8(captions[i]), defaults);
    choices_[i]->setObjectName(QStringLiteral("InitChoice%1").arg(i));
    group->addButton(choices_[i], i);
    default_rows->addWidget(choices_[i]);
  }
  profiles_ = new QComboBox(defaults);
  profiles_->setObjectName(QStringLiteral("ProfileCombo"));
  // This placeholder occupies item 0, so profile names start at item 1; with names {"A", "B"}, "B"
  // is item 2. `profile_item` values count this offset.
  profiles_->addItem(QStringLiteral("Choose a name of profile from the list..."));
  for (const std::string& name : profile_names_) profiles_->addItem(QString::fromStdString(name));
  auto* indented = new QHBoxLayout;
  indented->addSpacing(20);
  indented->addWidget(profiles_, 1);
  default_rows->addLayout(indented);
  // idToggled fires for both the button turned off and the one turned on. The lambda ignores its
  // arguments and re-derives the enabled state each time.
  connect(group, &QButtonGroup::idToggled, this, [this] { UpdateProfileList(); });
  column->addWidget(defaults);
  column->addStretch(1);
  return page;
}

QWidget* PreferencesDialog::MakeEnginePage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);

  auto* delay = new QGroupBox(QStringLiteral(" Delay "), page);
  auto* delay_rows = new QVBoxLayout(delay);
  delay_rows->addWidget(WrappedText(
      QStringLiteral("You can change the time interval to start applying of changed parameters "
                     "(in automatic mode). "),
      delay));
  auto* interval = new QFormLayout;
  // The arrows move the delay in steps of kDelayStepMs within the allowed delay range.
  delay_ = MakeSpin(delay, "DelaySpin", kMinComprDelay, kMaxComprDelay, kDelayStepMs);
  // The value changes by the arrows only, in whole steps.
  if (auto* edit = delay_->findChild<QLineEdit*>()) edit->setReadOnly(true);
  interval->addRow(QStringLiteral("Interval, msec (1 sec = 1000 msec) :"), delay_);
  delay_rows->addLayout(interval);
  column->addWidget(delay);

  auto* priority = new QGroupBox(QStringLiteral(" Priority "), page);
  auto* priority_rows = new QVBoxLayout(priority);
  priority_rows->addWidget(WrappedText(
      QStringLiteral("Determines the compression engine's priority relative to other processes "
                     "in the system. Windows uses this value to schedule CPU cycles."),
      priority));
  priority_ = new QComboBox(priority);
  priority_->setObjectName(QStringLiteral("PriorityCombo"));
  // The index is stored directly as ComprPriority, so the item order maps 0 to Lowest through 4 to
  // Highest.
  priority_->addItems({"Lowest", "Low", "Normal", "High", "Highest"});
  auto* priority_row = new QHBoxLayout;
  priority_row->addWidget(priority_);
  priority_row->addStretch(1);
  priority_rows->addLayout(priority_row);
  column->addWidget(priority);

  auto* ratio = new QGroupBox(QStringLiteral(" Compression Ratio "), page);
  auto* ratio_rows = new QVBoxLayout(ratio);
  ratio_rows->addWidget(
      WrappedText(QStringLiteral("The following values used to hold the defined CR."), ratio));
  auto* values = new QFormLayout;
  difference_ = MakeSpin(ratio, "DifferenceSpin", kMinRatioDifference, kMaxRatioDifference);
  // QSpinBox::setValue clamps to the range. A stored value outside these bounds is therefore
  // shown, and later returned by Result, as the nearest bound.
  attempts_ = MakeSpin(ratio, "AttemptsSpin", kMinAttemptsShown, kMaxRatioAttempts);
  values->addRow(QStringLiteral("Maximum difference, % :"), difference_);
  values->addRow(QStringLiteral("Maximum number of attempts to match:"), attempts_);
  ratio_rows->addLayout(values);
  column->addWidget(ratio);
  column->addStretch(1);
  return page;
}

void PreferencesDialog::Load() {
  // The dialog always opens on the General tab.
  pages_->setCurrentIndex(0);
  save_size_->setChecked(copy_.SaveWindowSize);
  save_position_->setChecked(copy_.SaveWindowPos);
  save_toolbars_->setChecked(copy_.SaveToolbarsPos);
  // Values outside 0..3 are shown as item 0 (MAPI). Result uses that case to keep the original
  // number unless a different item is picked.
  email_->setCurrentIndex(copy_.EmailMethod >= 0 && copy_.EmailMethod < 4 ? copy_.EmailMethod : 0);
  priority_->setCurrentIndex(copy_.ComprPriority);
  delay_->setValue(copy_.ComprDelay);
  difference_->setValue(copy_.ComprRatioMaxDiff);
  attempts_->setValue(copy_.ComprRatioMaxNumAppr);
  // ShownDefaultProfile turns the stored default-profile settings into the radio button to check
  // and the list item to show.
  const TDefaultProfileChoice shown = ShownDefaultProfile(copy_, profile_names_);
  choices_[shown.choice]->setChecked(true);
  profiles_->setCurrentIndex(shown.profile_item);
  // An explicit call is needed because setChecked on a button that is already checked emits no
  // idToggled.
  UpdateProfileList();
}

void PreferencesDialog::UpdateProfileList() {
  // The profile list can be used only while the named-profile radio button is checked.
  profiles_->setEnabled(choices_[kInitNamedProfile]->isChecked());
}

TAppSettings PreferencesDialog::Result() const {
  // Starting from `copy_` keeps every field this dialog has no control for.
  TAppSettings result = copy_;
  result.SaveWindowSize = save_size_->isChecked();
  result.SaveWindowPos = save_position_->isChecked();
  result.SaveToolbarsPos = save_toolbars_->isChecked();
  // A method the list does not offer stays as it was unless one is picked.
  if ((copy_.EmailMethod >= 0 && copy_.EmailMethod < 4) || email_->currentIndex() != 0)
    result.EmailMethod = email_->currentIndex();
  result.ComprPriority = priority_->currentIndex();
  result.ComprDelay = delay_->value();
  result.ComprRatioMaxDiff = difference_->value();
  result.ComprRatioMaxNumAppr = attempts_->value();
  // The button group is exclusive, so at most one radio is checked. If none is checked, `chosen`
  // keeps its default-constructed choice.
  TDefaultProfileChoice chosen;
  for (int i = 0; i < 3; ++i)
    if (choices_[i]->isChecked()) chosen.choice = i;
  // This is the raw combo index, including the placeholder at item 0. StoreDefaultProfile maps it
  // back using `profile_names_`.
  chosen.profile_item = profiles_->currentIndex();
  StoreDefaultProfile(result, chosen, profile_names_);
  return result;
}

std::optional<TAppSettings> RunPreferencesDialog(QWidget* parent, const TAppSettings& settings,
                                                 const std::vector<std::string>& profile_names) {
  // The dialog lives on the stack, and Result is read after the modal exec returns but before the
  // dialog is destroyed.
  PreferencesDialog dialog(parent, settings, profile_names);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
