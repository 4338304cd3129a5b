// Category names (dialog 312): renames the first five destination categories
// of the open project and can make the names the defaults for new projects.
// Every name is checked before any is stored, so a refused name leaves the
// project's categories as they were.
#pragma once

#include <QDialog>

#include "destUiModel.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CEditCategoryDlg : public QDialog {
public:
  static constexpr int kNames = 5;
  static constexpr int kMaxNameLength = 15;

  explicit CEditCategoryDlg(destCategorySource_V& categories, QWidget* parent = nullptr);

  // 1 to 15 characters, each one below 256.
  static bool IsValidName(const QString& name);

  void accept() override;
  void done(int result) override;
  // "Set As Default" (1273).
  void OnSetAsDefault();

private:
  // Stores the five names when every one is valid; otherwise tells the user,
  // selects the first refused name and stores nothing.
  bool i_StoreNames();

  destCategorySource_V& m_categories;
  QLabel* m_labels[kNames];
  QLineEdit* m_edits[kNames];
  QPushButton* m_setDefault;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};
