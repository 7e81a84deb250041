/*
 * Dialog that edits batch options through a TBatchDialogState. Load turns options into a state and
 * Display writes that state into the widgets, while State reads the widgets back and Read turns
 * that state into TBatchProcOptions. Every change to a widget goes through Refresh, which enables
 * or disables fields by BatchDialogEnabling and redraws the example name from the options Read
 * produces. The loading_ flag mutes those reactions while Display fills the widgets. accept checks
 * the options, may ask whether to overwrite sources, and records the answer for RunBatchOptions to
 * return.
 */
#include "shell/batch_options_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/help.h"
#include "shell/info_cbox_form.h"

namespace qvx {
namespace {

// Fixed source name shown on the left of the Example row.
constexpr const char* kExampleSource = "filename.jpg";

QComboBox* NamePartCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  // Item order must stay (none), Textual, Numeral, because State and Display store and restore the
  // kind as this combo's index.
  combo->addItems({QStringLiteral("(none)"), QStringLiteral("Textual"), QStringLiteral("Numeral")});
  return combo;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // QSpinBox clamps any value outside this range, including values set by Display.
  spin->setRange(low, high);
  return spin;
}

QToolButton* BrowseButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QStringLiteral("..."));
  return button;
}

}  // namespace

TBatchOptionsForm::TBatchOptionsForm(QWidget* parent, const ProfileCatalog& catalog,
                                     SettingsStore& store, std::string source_folder,
                                     std::string first_file)
    : QDialog(parent),
      catalog_(catalog),
      store_(store),
      source_folder_(std::move(source_folder)),
      first_file_(std::move(first_file)) {
  // The object name lets callers and tests find this dialog among other modal windows.
  setObjectName(QStringLiteral("BatchOptionsForm"));
  setWindowTitle(QStringLiteral("Batch Options"));
  // The widgets must exist before Load, because Display writes into them. Loading default options
  // gives a consistent state even when no Load follows.
  BuildWidgets();
  Load(TBatchProcOptions());
}

void TBatchOptionsForm::BuildWidgets() {
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OkButton"));
  // As the default button, OK also answers Enter and goes through the checks in accept.
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("CancelButton"));
  buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole)
      ->setObjectName(QStringLiteral("HelpButton"));
  ConnectHelpButton(buttons, kBatchOptionsHelpTopic);
  // accepted is routed to this class's accept, so the checks run before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &TBatchOptionsForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildProfileBox());
  layout->addWidget(BuildDestinationBox());
  layout->addWidget(BuildNamesBox());
  layout->addWidget(BuildProcessingBox());
  layout->addWidget(buttons);
  // The dialog keeps the size its contents need and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The signals are connected last, once every widget they refer to exists.
  ConnectChanges();
}

QWidget* TBatchOptionsForm::BuildProfileBox() {
  auto* profile_box = new QGroupBox(QStringLiteral("Compression profile"), this);
  profile_ = new QComboBox(profile_box);
  profile_->setObjectName(QStringLiteral("ProfileCombo"));
  // Reserving 28 characters keeps the combo's width steady as different profile names are shown.
  profile_->setMinimumContentsLength(28);
  profile_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  profile_browse_ = BrowseButton(profile_box, "ProfileBrowseButton");
  auto* profile_row = new QHBoxLayout(profile_box);
  profile_row->addWidget(profile_, 1);
  profile_row->addWidget(profile_browse_);
  return profile_box;
}

QWidget* TBatchOptionsForm::BuildDestinationBox() {
  auto* dest_box = new QGroupBox(QStringLiteral("Destination folder"), this);
  // The two radio buttons share a parent, so Qt makes them mutually exclusive: checking one
  // unchecks the other.
  dest_source_ = new QRadioButton(QStringLiteral("Source"), dest_box);
  dest_source_->setObjectName(QStringLiteral("DestSourceRadio"));
  dest_other_ = new QRadioButton(QStringLiteral("Other:"), dest_box);
  dest_other_->setObjectName(QStringLiteral("DestOtherRadio"));
  dest_edit_ = new QLineEdit(dest_box);
  dest_edit_->setObjectName(QStringLiteral("DestEdit"));
  dest_browse_ = BrowseButton(dest_box, "DestBrowseButton");
  auto* dest_grid = new QGridLayout(dest_box);
  dest_grid->addWidget(dest_source_, 0, 0, 1, 3);
  dest_grid->addWidget(dest_other_, 1, 0);
  dest_grid->addWidget(dest_edit_, 1, 1);
  dest_grid->addWidget(dest_browse_, 1, 2);
  // Only the edit's column stretches, so the radio button and the browse button keep their natural
  // widths.
  dest_grid->setColumnStretch(1, 1);
  return dest_box;
}

QWidget* TBatchOptionsForm::BuildNamesBox() {
  auto* names_box = new QGroupBox(QStringLiteral("Resulting file names"), this);
  keep_name_ = new QCheckBox(QStringLiteral("Contain the original file name"), names_box);
  keep_name_->setObjectName(QStringLiteral("KeepNameCheck"));
  prefix_kind_ = NamePartCombo(names_box, "PrefixKindCombo");
  prefix_text_ = new QLineEdit(names_box);
  prefix_text_->setObjectName(QStringLiteral("PrefixEdit"));
  // The prefix and suffix numbers share the same allowed range.
  prefix_number_ = Spin(names_box, "PrefixNumberSpin", kBatchNumberMin, kBatchNumberMax);
  suffix_kind_ = NamePartCombo(names_box, "SuffixKindCombo");
  suffix_text_ = new QLineEdit(names_box);
  suffix_text_->setObjectName(QStringLiteral("SuffixEdit"));
  suffix_number_ = Spin(names_box, "SuffixNumberSpin", kBatchNumberMin, kBatchNumberMax);
  leading_zeros_ =
      new QCheckBox(QStringLiteral("Enable leading zeroes in numeral format of "), names_box);
  leading_zeros_->setObjectName(QStringLiteral("LeadingZerosCheck"));
  digits_ = Spin(names_box, "DigitCountSpin", kBatchDigitsMin, kBatchDigitsMax);
  digits_label_ = new QLabel(QStringLiteral("digits."), names_box);
  example_ = new QLabel(names_box);
  example_->setObjectName(QStringLiteral("ExampleLabel"));
  example_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* names_grid = new QGridLayout(names_box);
  names_grid->addWidget(keep_name_, 0, 0, 1, 4);
  names_grid->addWidget(new QLabel(QStringLiteral("Prefix:"), names_box), 1, 0);
  names_grid->addWidget(prefix_kind_, 1, 1);
  names_grid->addWidget(prefix_text_, 1, 2);
  names_grid->addWidget(prefix_number_, 1, 3);
  names_grid->addWidget(new QLabel(QStringLiteral("Suffix:"), names_box), 2, 0);
  names_grid->addWidget(suffix_kind_, 2, 1);
  names_grid->addWidget(suffix_text_, 2, 2);
  names_grid->addWidget(suffix_number_, 2, 3);
  auto* zeros_row = new QHBoxLayout;
  zeros_row->setSpacing(4);
  zeros_row->addWidget(leading_zeros_);
  zeros_row->addWidget(digits_);
  zeros_row->addWidget(digits_label_);
  zeros_row->addStretch(1);
  names_grid->addLayout(zeros_row, 3, 0, 1, 4);
  auto* example_row = new QHBoxLayout;
  example_row->addWidget(new QLabel(QStringLiteral("Example:"), names_box));
  example_row->addWidget(new QLabel(QString::fromUtf8(kExampleSource), names_box));
  example_row->addWidget(new QLabel(QStringLiteral("-->"), names_box));
  example_row->addWidget(example_, 1);
  names_grid->addLayout(example_row, 4, 0, 1, 4);
  // The text edits take any extra width; the kind combos and number fields do not.
  names_grid->setColumnStretch(2, 1);
  return names_box;
}

QWidget* TBatchOptionsForm::BuildProcessingBox() {
  auto* run_box = new QGroupBox(QStringLiteral("Processing"), this);
  minimize_main_ =
      new QCheckBox(QStringLiteral("Keep the main window minimized while processing"), run_box);
  minimize_main_->setObjectName(QStringLiteral("MinimizeMainCheck"));
  foreground_ = new QCheckBox(QStringLiteral("Run as a foreground process"), run_box);
  foreground_->setObjectName(QStringLiteral("ForegroundCheck"));
  auto* run_column = new QVBoxLayout(run_box);
  run_column->addWidget(minimize_main_);
  run_column->addWidget(foreground_);
  return run_box;
}

// After every change: the enabling rules and the example.
void TBatchOptionsForm::ConnectChanges() {
  auto refresh = [this] { Refresh(); };
  connect(profile_, &QComboBox::currentIndexChanged, this, refresh);
  // Only the Source button is watched, because the exclusive pair toggles it on every switch in
  // either direction. Its handler may also open the folder browser.
  connect(dest_source_, &QRadioButton::toggled, this, [this] { DestinationChanged(); });
  connect(dest_edit_, &QLineEdit::textChanged, this, refresh);
  connect(keep_name_, &QCheckBox::toggled, this, refresh);
  connect(leading_zeros_, &QCheckBox::toggled, this, refresh);
  for (QComboBox* kind : {prefix_kind_, suffix_kind_})
    connect(kind, &QComboBox::currentIndexChanged, this, refresh);
  for (QLineEdit* text : {prefix_text_, suffix_text_})
    connect(text, &QLineEdit::textChanged, this, refresh);
  for (QSpinBox* spin : {prefix_number_, suffix_number_, digits_})
    connect(spin, &QSpinBox::valueChanged, this, refresh);
  connect(dest_browse_, &QToolButton::clicked, this, [this] { BrowseDestination(); });
  connect(profile_browse_, &QToolButton::clicked, this, [this] { BrowseProfile(); });
}

void TBatchOptionsForm::Load(const TBatchProcOptions& options) {
  // The catalog's names become the combo's entries, and LoadBatchDialog picks the index of the
  // options' profile.
  Display(LoadBatchDialog(options, catalog_.Names()));
}

void TBatchOptionsForm::Display(const TBatchDialogState& state) {
  // Each setter below emits change signals. The flag keeps them from refreshing a half-filled form
  // or opening the folder browser, and a single Refresh follows at the end.
  loading_ = true;
  profile_->clear();
  for (const std::string& entry : state.ProfileEntries)
    profile_->addItem(QString::fromStdString(entry));
  profile_->setCurrentIndex(state.ProfileIndex);
  (state.OtherDestination ? dest_other_ : dest_source_)->setChecked(true);
  // The edit is cleared when Source is the destination, so stale text from a loaded folder is not
  // shown.
  dest_edit_->setText(state.OtherDestination ? QString::fromStdString(state.DestEdit) : QString());
  keep_name_->setChecked(state.KeepOriginalName);
  prefix_kind_->setCurrentIndex(state.PrefixKind);
  suffix_kind_->setCurrentIndex(state.SuffixKind);
  prefix_text_->setText(QString::fromStdString(state.PrefixText));
  suffix_text_->setText(QString::fromStdString(state.SuffixText));
  prefix_number_->setValue(state.PrefixNumber);
  suffix_number_->setValue(state.SuffixNumber);
  leading_zeros_->setChecked(state.LeadingZeros);
  digits_->setValue(state.DigitCount);
  foreground_->setChecked(state.Foreground);
  minimize_main_->setChecked(state.MinimizeMain);
  loading_ = false;
  Refresh();
}

TBatchDialogState TBatchOptionsForm::State() const {
  TBatchDialogState state;
  for (int i = 0; i < profile_->count(); ++i)
    state.ProfileEntries.push_back(profile_->itemText(i).toStdString());
  // This is -1 when the combo has no current item, for example when no profile is selected.
  state.ProfileIndex = profile_->currentIndex();
  state.OtherDestination = dest_other_->isChecked();
  state.DestEdit = dest_edit_->text().toStdString();
  state.KeepOriginalName = keep_name_->isChecked();
  state.PrefixKind = prefix_kind_->currentIndex();
  state.SuffixKind = suffix_kind_->currentIndex();
  state.PrefixText = prefix_text_->text().toStdString();
  state.SuffixText = suffix_text_->text().toStdString();
  state.PrefixNumber = prefix_number_->value();
  state.SuffixNumber = suffix_number_->value();
  state.LeadingZeros = leading_zeros_->isChecked();
  state.DigitCount = digits_->value();
  state.Foreground = foreground_->isChecked();
  state.MinimizeMain = minimize_main_->isChecked();
  return state;
}

TBatchProcOptions TBatchOptionsForm::Read() const {
  return ReadBatchDialog(State(), source_folder_, catalog_);
}

QString TBatchOptionsForm::ExampleText() const { return example_->text(); }

void TBatchOptionsForm::Refresh() {
  // Changes made during Display are ignored; Display calls Refresh once it has finished.
  if (loading_) return;
  const TBatchDialogState state = State();
  const TBatchDialogEnabling on = BatchDialogEnabling(state);
  dest_edit_->setEnabled(on.DestEdit);
  dest_browse_->setEnabled(on.DestEdit);
  prefix_text_->setEnabled(on.PrefixText);
  prefix_number_->setEnabled(on.PrefixNumber);
  suffix_text_->setEnabled(on.SuffixText);
  suffix_number_->setEnabled(on.SuffixNumber);
  leading_zeros_->setEnabled(on.LeadingZeros);
  digits_->setEnabled(on.DigitCount);
  digits_label_->setEnabled(on.DigitCount);
  // The example is built from the full conversion in Read, so it shows the names a run would use.
  // Numeral prefix 7, zeros on, 3 digits and suffix "_web" give "007filename_web.jpg".
  example_->setText(QString::fromStdString(ResultNameExample(Read())));
}

void TBatchOptionsForm::DestinationChanged() {
  if (loading_) return;
  Refresh();
  // Switching to Other with an empty edit opens the browser straight away. If the browser is
  // cancelled, the edit stays empty.
  if (dest_other_->isChecked() && dest_edit_->text().isEmpty()) BrowseDestination();
}

void TBatchOptionsForm::BrowseDestination() {
  // FolderBrowserStart picks the starting folder from the current state and the source folder.
  const QString start = QString::fromStdString(FolderBrowserStart(State(), source_folder_));
  const QString folder = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Destination folder"), start,
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled browser returns an empty string, which keeps the text already in the edit.
  if (!folder.isEmpty()) dest_edit_->setText(folder);
}

void TBatchOptionsForm::BrowseProfile() {
  QFileDialog dialog(this, QStringLiteral("Open Profile..."),
                     QString::fromStdString(catalog_.UserFolder()),
                     QStringLiteral("QVX Compression Profiles (*.jcp);;All files (*)"));
  dialog.setObjectName(QStringLiteral("OpenProfileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Nothing changes if the dialog is cancelled or returns no file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  TBatchDialogState state = State();
  // The state is updated for the chosen file, then Display redraws every widget from it, including
  // the profile list.
  ChooseProfileFile(state, dialog.selectedFiles().front().toStdString());
  Display(state);
}

void TBatchOptionsForm::accept() {
  const TBatchProcOptions options = Read();
  const TBatchOptionsCheck check =
      CheckBatchOptions(options, dest_other_->isChecked(), first_file_);
  if (check.Refused()) {
    // A refused check shows its message and leaves the dialog open with a Rejected result.
    ShowWarning(this, QString::fromStdString(check.message));
    return;
  }
  // The flag is reset on every attempt, so a Yes given to an earlier attempt does not carry over
  // to this one.
  overwrite_confirmed_ = false;
  if (check.verdict == TBatchOptionsVerdict::kConfirmOverwrite) {
    const TBoxAnswer answer = ShowInfoBox(this, store_, kConfirmBatchOverwriteBox);
    // A silenced question counts as the agreement it once got.
    if (answer != TBoxAnswer::kYes && answer != TBoxAnswer::kSilenced) return;
    overwrite_confirmed_ = true;
  }
  QDialog::accept();
}

std::optional<TBatchDialogResult> RunBatchOptions(QWidget* parent, const ProfileCatalog& catalog,
                                                  SettingsStore& store,
                                                  const TBatchProcOptions& options,
                                                  const std::string& source_folder,
                                                  const std::string& first_file) {
  TBatchOptionsForm form(parent, catalog, store, source_folder, first_file);
  form.Load(options);
  // Cancel, or closing the dialog, yields no result.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  // The options are paired with whether overwriting the sources was agreed to.
  return TBatchDialogResult{form.Read(), form.OverwriteConfirmed()};
}

}  // namespace qvx
