// Two small name-entry dialogs: Rename (dialog 296) asks for a new name
// beside the old one; Save As (dialog 180) asks for a project name and saves
// the open project under it through the project commands.
#pragma once

#include <QDialog>

#include "kyWStr.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CRenameDlg : public QDialog {
public:
  CRenameDlg(const kyWChar* oldName, QWidget* parent = nullptr);
  // The name entered at OK; empty after Cancel.
  const kyWStr_C& GetNewName() const { return m_newName; }
  void accept() override;

private:
  kyWStr_C m_oldName;
  kyWStr_C m_newName;
  QLabel* m_oldLabel;
  QLabel* m_oldValue;
  QLabel* m_newLabel;
  QLineEdit* m_edit;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

class CSaveAsDlg : public QDialog {
public:
  explicit CSaveAsDlg(QWidget* parent = nullptr);
  // The name the project was saved under.
  const kyWStr_C& GetProjectName() const { return m_projectName; }
  void accept() override;

protected:
  void focusInEvent(QFocusEvent* event) override;

private:
  kyWStr_C m_projectName;
  QLabel* m_label;
  QLineEdit* m_edit;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

// Whether a name entered in one of these dialogs counts: not empty and not
// the "<Enter Name>" prompt.
bool uiIsGivenName(const QString& text);
