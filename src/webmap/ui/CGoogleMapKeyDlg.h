// CGoogleMapKeyDlg (dialog 352): asks for a key of the map service's script
// interface. OK keeps the edit box's text in m_strKey; storing it is the
// caller's business. The link button opens the service's key sign-up page
// with the desktop's handler.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CGoogleMapKeyDlg : public QDialog {
public:
  explicit CGoogleMapKeyDlg(QWidget* parent = nullptr);

  // The key sign-up page the link button opens.
  static const char* SignUpUrl();

  QString m_strKey;

protected:
  void OnOK();

private:
  QLabel* m_prompt;
  QLineEdit* m_edit;
  QPushButton* m_link;
  QPushButton* m_ok;
};
