/*
 * Builds and runs the profile editor on a copy of a profile. The constructor loads the recent
 * resize history from the store when there is one, builds the General and Mask pages, then shows
 * the copy's values. Widget signals keep the parameter rows and the enabled controls in step with
 * the ratio and resize choices. On OK, accept gathers the name, the ratio choice, the chosen
 * resize entry and the checked mask leaves into one set of edits, applies them to the copy and
 * records the resize entry in the history. RunProfileDialog runs the dialog modally and returns
 * the copy only when it was accepted.
 */
#include "shell/profile_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {
namespace {}  // namespace

TProfileForm::TProfileForm(QWidget* parent, const TJPEGProfile& profile, int suggested_ratio,
                           SettingsStore* store)
    : QDialog(parent), profile_(profile), store_(store) {
  setObjectName(QStringLiteral("ProfileForm"));
  setWindowTitle(QStringLiteral("Create/Edit Compression Profile"));
  // The history must be loaded before resize_entries_ is computed, because ProfileResizeEntries
  // combines the profile with the history entries and MakeGeneralPage fills the resize combo from
  // resize_entries_.
  if (store_) history_.Load(*store_);
  resize_entries_ = ProfileResizeEntries(profile_, history_.Entries());
  auto* column = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->addTab(MakeGeneralPage(), QStringLiteral("General"));
  pages_->addTab(MakeMaskPage(), QStringLiteral(" Mask "));
  column->addWidget(pages_);
  column->addWidget(ConnectHelpButton(MakeDialogButtons(this), kProfileEditorHelpTopic));

  // Showing: the general page, the profile's values, the mask.
  pages_->setCurrentIndex(0);
  name_->setText(FromUtf8(profile_.ProfileName));
  (profile_.ComprRatio != 0 ? independent_ : dependent_)->setChecked(true);
  // The spin box shows the suggested ratio, not the profile's ComprRatio, and setValue clamps it
  // to kMinHeldRatio..kMaxHeldRatio.
  ratio_->setValue(suggested_ratio);
  // Width and height are added in 64 bits so that two large values cannot overflow. A positive sum
  // counts as carrying a resize.
  const bool has_resize = int64_t{profile_.Resample.Width} + profile_.Resample.Height > 0;
  resize_->setChecked(has_resize);
  // Item 0 is the prompt line. With a resize and at least one entry, item 1, which is
  // resize_entries_[0], is preselected.
  resize_list_->setCurrentIndex(has_resize && resize_list_->count() > 1 ? 1 : 0);
  ShowMask(profile_.MatchMask);
  FillRows();
  UpdateEnabling();
}

QWidget* TProfileForm::MakeGeneralPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  auto* name_row = new QFormLayout;
  name_ = new QLineEdit(page);
  name_->setObjectName(QStringLiteral("NameEdit"));
  name_->setMaxLength(64);
  name_row->addRow(QStringLiteral("Name:"), name_);
  column->addLayout(name_row);

  column->addWidget(new QLabel(QStringLiteral("Compression parameters:"), page));
  rows_ = new QTreeWidget(page);
  rows_->setObjectName(QStringLiteral("ParameterList"));
  rows_->setRootIsDecorated(false);
  rows_->setHeaderLabels({"Name", "Value", "Kind"});
  rows_->setColumnWidth(0, 180 + 60);
  rows_->setColumnWidth(1, 80 + 20);
  rows_->setColumnWidth(2, 40 + 10);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setMinimumHeight(200);
  column->addWidget(rows_, 1);

  auto* ratio = new QGroupBox(QStringLiteral(" Compression &Ratio "), page);
  auto* ratio_rows = new QVBoxLayout(ratio);
  dependent_ = new QRadioButton(
      QStringLiteral("Depends on compression related parameters (default)"), ratio);
  independent_ =
      new QRadioButton(QStringLiteral("Independent value. Hold invariable about"), ratio);
  dependent_->setObjectName(QStringLiteral("DependentRadio"));
  independent_->setObjectName(QStringLiteral("IndependentRadio"));
  auto* group = new QButtonGroup(ratio);
  group->addButton(dependent_);
  group->addButton(independent_);
  ratio_rows->addWidget(dependent_);
  auto* held = new QHBoxLayout;
  held->addWidget(independent_);
  ratio_label_ = new QLabel(QStringLiteral("1:"), ratio);
  ratio_ = new QSpinBox(ratio);
  ratio_->setObjectName(QStringLiteral("RatioSpin"));
  ratio_->setRange(kMinHeldRatio, kMaxHeldRatio);
  held->addWidget(ratio_label_);
  held->addWidget(ratio_);
  held->addStretch(1);
  ratio_rows->addLayout(held);
  // A held ratio changes which rows ProfileRows lists, so the rows are rebuilt and the spin box is
  // enabled or disabled. Only independent_ needs a connection, because in the exclusive group it
  // toggles whenever the choice changes.
  connect(independent_, &QRadioButton::toggled, this, [this] {
    FillRows();
    UpdateEnabling();
  });
  column->addWidget(ratio);

  auto* size = new QGroupBox(QStringLiteral(" &Size "), page);
  auto* size_rows = new QVBoxLayout(size);
  resize_ = new QCheckBox(
      QStringLiteral("Use the following options to resize images/make thumbnails"), size);
  resize_->setObjectName(QStringLiteral("ResizeCheck"));
  resize_list_ = new QComboBox(size);
  resize_list_->setObjectName(QStringLiteral("ResizeCombo"));
  resize_list_->addItem(QStringLiteral("Choose from the list of recently applied parameters..."));
  // Combo item i (counting from 1) is resize_entries_[i - 1], and accept relies on that offset.
  for (const ResampleSettings& entry : resize_entries_)
    resize_list_->addItem(FromUtf8(DescribeResampleParams(entry)));
  connect(resize_, &QCheckBox::toggled, this, &TProfileForm::UpdateEnabling);
  size_rows->addWidget(resize_);
  size_rows->addWidget(resize_list_);
  column->addWidget(size);
  return page;
}

QWidget* TProfileForm::MakeMaskPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  column->addWidget(WrappedText(
      QStringLiteral("You can specify the parameters that should be saved with this compression "
                     "profile. Unchecked parameters will not be changed on applying this profile."),
      page));
  mask_ = new QTreeWidget(page);
  mask_->setObjectName(QStringLiteral("MaskTree"));
  mask_->setHeaderHidden(true);
  const QIcon group_icon = style()->standardIcon(QStyle::SP_DirIcon);
  // Each group becomes a top-level node that cannot be checked, holding the MaskLeaves entries
  // whose group matches by text.
  for (const char* group : kMaskGroups) {
    auto* node = new QTreeWidgetItem(mask_, {QString::fromUtf8(group)});
    node->setIcon(0, group_icon);
    node->setFlags(Qt::ItemIsEnabled);  // a group cannot be toggled
    for (const TMaskLeaf& leaf : MaskLeaves()) {
      if (std::string_view(leaf.group) != group) continue;
      auto* item = new QTreeWidgetItem(node, {QString::fromUtf8(leaf.caption)});
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      leaves_.push_back(item);
    }
  }
  // The leaves in the order MaskLeaves lists them.
  std::vector<QTreeWidgetItem*> ordered;
  // ShowMask and MaskOfLeaves index leaves_ by position in MaskLeaves, but the loop above added
  // the leaves group by group. They are therefore put back in MaskLeaves order by matching caption
  // and group text. For example, if MaskLeaves lists A (group 2) before B (group 1), leaves_ was
  // B, A and becomes A, B.
  for (const TMaskLeaf& leaf : MaskLeaves())
    for (QTreeWidgetItem* item : leaves_)
      if (item->text(0) == QString::fromUtf8(leaf.caption) &&
          item->parent()->text(0) == QString::fromUtf8(leaf.group))
        ordered.push_back(item);
  leaves_ = ordered;
  mask_->expandAll();
  column->addWidget(mask_, 1);
  auto* restore = new QPushButton(QStringLiteral("&Restore Defaults"), page);
  restore->setObjectName(QStringLiteral("RestoreDefaultsButton"));
  // Restore Defaults only changes the checks; the profile copy keeps its mask until OK.
  connect(restore, &QPushButton::clicked, this, [this] { ShowMask(kDefaultProfileMask); });
  auto* restore_row = new QHBoxLayout;
  restore_row->addStretch(1);
  restore_row->addWidget(restore);
  column->addLayout(restore_row);
  return page;
}

// Leaf i is checked when bit leaves[i].bit of the mask is set. With bit 3, a mask of 0x0008 checks
// the leaf and a mask of 0x0007 does not.
void TProfileForm::ShowMask(uint16_t mask) {
  const auto leaves = MaskLeaves();
  for (size_t i = 0; i < leaves_.size(); ++i)
    leaves_[i]->setCheckState(0, (mask >> leaves[i].bit) & 1 ? Qt::Checked : Qt::Unchecked);
  mask_->scrollToTop();
}

void TProfileForm::FillRows() {
  // The rows come from profile_, which stays unedited until accept, so only the ratio choice
  // changes what they show.
  rows_->clear();
  for (const TProfileRow& row : ProfileRows(profile_, independent_->isChecked()))
    new QTreeWidgetItem(rows_, {FromUtf8(row.name), FromUtf8(row.value), FromUtf8(row.kind)});
}

// The ratio spin box matters only with a held ratio, and the recent list only with resizing on.
// accept still reads their values either way.
void TProfileForm::UpdateEnabling() {
  const bool held = independent_->isChecked();
  ratio_label_->setEnabled(held);
  ratio_->setEnabled(held);
  resize_list_->setEnabled(resize_->isChecked());
}

// The edits are applied to profile_ in one step only here, so Result stays the unedited copy when
// the dialog is cancelled.
void TProfileForm::accept() {
  TProfileEdits edits;
  edits.name = name_->text().toStdString();
  edits.independent_ratio = independent_->isChecked();
  edits.ratio = ratio_->value();
  const int item = resize_list_->currentIndex();
  // Item 0 is the prompt, so with the box checked but no entry chosen, edits.resize stays empty.
  if (resize_->isChecked() && item > 0) {
    edits.resize = resize_entries_[static_cast<size_t>(item - 1)];
    // A chosen entry becomes the newest of the recent list.
    history_.Add(*edits.resize);
    // Without a store the history changes only in memory and is lost with the dialog.
    if (store_) history_.Save(*store_);
  }
  std::vector<bool> checked;
  // The checks are read in leaves_ order, which is MaskLeaves order, so MaskOfLeaves can pair each
  // check with its bit.
  for (QTreeWidgetItem* leaf : leaves_) checked.push_back(leaf->checkState(0) == Qt::Checked);
  edits.mask = MaskOfLeaves(checked);
  ApplyProfileEdits(profile_, edits);
  QDialog::accept();
}

std::optional<TJPEGProfile> RunProfileDialog(QWidget* parent, const TJPEGProfile& profile,
                                             int suggested_ratio, SettingsStore* store) {
  TProfileForm dialog(parent, profile, suggested_ratio, store);
  // The result is copied out before the dialog is destroyed at the end of this function.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
