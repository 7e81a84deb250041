// ParameterPanel: what the three parameter toolbars' panels share: the
// active document they edit, the flag that is set while the controls are
// being loaded from it (their handlers then write nothing), and the area
// tabs on the left or on top. Edits go to the document's named edit
// functions, which stop a running pass and record the change.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "documents/control_rules.h"

class QBoxLayout;
class QTabBar;
class QToolBar;

namespace qvx {

class TImageDocument;
class TImageForm;

class ParameterPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ParameterPanel(QWidget* parent = nullptr);

  // The window whose document the controls edit (none: every panel
  // disabled); loads them.
  void SetForm(TImageForm* form);
  TImageForm* Form() const;
  // The document, or none once its window is closing.
  TImageDocument* Document() const;
  // Loads every control from the document with the updating flag set.
  void Reload();
  bool Updating() const { return updating_; }

  QTabBar* Tabs() const { return tabs_; }
  int TabIndex() const;
  void SetTabIndex(int index);
  TTabSide TabSide() const { return side_; }
  // Puts the panel into `bar`, following its orientation and size.
  void PlaceInto(QToolBar* bar);

 signals:
  // The person (or SetTabIndex) chose another tab.
  void tabChanged(int index);

 protected:
  // The tabs and the panel's body side by side (tabs left) or stacked.
  void SetBody(QWidget* body);
  void AddTab(const QString& text, const QString& icon);
  // Loading and enabling, with the updating flag already set.
  virtual void Load() = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetTabSide(TTabSide side);
  void FitTabs();

  QPointer<TImageForm> form_;
  bool updating_ = false;
  TTabSide side_ = TTabSide::kLeft;
  QBoxLayout* outer_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QWidget* body_ = nullptr;
  int fitted_length_ = -1;
  std::vector<QString> icons_;  // per tab; shown while the tabs are on top
};

}  // namespace qvx
