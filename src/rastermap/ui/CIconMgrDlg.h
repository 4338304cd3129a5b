// The icon pool dialogs: the Icon Manager (import, delete and rename pool
// icons) and Select Icon (the same, and choosing one icon). Both show the
// system pool in a list with editable labels; a rename keeps the file's
// extension, and a failed or empty one reopens the label editor.
#pragma once

#include <QDialog>

#include "kyWStr.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class CIconPoolDlg_V : public QDialog {
public:
  // Import step: choose files, ask per existing name, copy into the pool.
  // False when the file choice was cancelled.
  bool i_ImportIcons();
  void i_FillIconList();
  void OnDeleteIcons();
  QListWidget* List() const { return m_list; }

protected:
  CIconPoolDlg_V(int dialogId, bool selector, QWidget* parent);
  void OnItemChanged(QListWidgetItem* item);
  void UpdateDeleteButton();
  virtual void SelectCurrent() {}

  QListWidget* m_list = nullptr;
  QPushButton* m_delete = nullptr;
  bool m_filling = false;
};

class CIconMgrDlg : public CIconPoolDlg_V {
public:
  explicit CIconMgrDlg(QWidget* parent = nullptr);
  // With m_bImportFirst the import step runs first; cancelled, the dialog is
  // not shown and the result is 2.
  int DoModal();
  bool m_bImportFirst = false;
};

class CIconSelectorDlg : public CIconPoolDlg_V {
public:
  // The place where the dialog keeps its position and size across runs.
  static constexpr const kyWChar* kPositionKey =
      u"Software\\Vantoria Applications\\Mirelta\\CMireltaApp-resizable-dialog-positions: 1.5.4";
  static constexpr const kyWChar* kPositionEntry = u"CIconMgrDlg-Saved-Position";

  CIconSelectorDlg(const kyWChar* iconName, QWidget* parent = nullptr);
  ~CIconSelectorDlg() override;
  int DoModal() { return exec(); }
  // The name given; the chosen one after OK with a selection.
  kyWStr_C m_strIconName;
  // OK: the first selected item's name, or the name given.
  void accept() override;

protected:
  void SelectCurrent() override;
};
