// The Flickr sign-in (dialog 288): three presses of one button. The first
// gets a frob and opens the service's authorisation page in the user's
// browser; the second trades the frob for the token, stores the account as
// the active one and opens the user's map page at the service; the third
// closes the dialog with IDOK. A failed request ends it with -1 after its
// message; Cancel ends it at any step.
#pragma once

#include <QDialog>

#include "kyWStr.h"

class QLabel;
class QPushButton;

class CFlickrAuthDlg : public QDialog {
public:
  explicit CFlickrAuthDlg(QWidget* parent = nullptr);

  // Button 1.
  void OnOK();

  QLabel* Text1() const { return m_text1; }
  QLabel* Text2() const { return m_text2; }
  QPushButton* OkButton() const { return m_btnOk; }

private:
  void i_Fail(int code, const kyWStr_C& said);

  QLabel* m_text1;
  QLabel* m_text2;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  kyWStr_C m_strFrob;
  bool m_bStep1 = false;
  bool m_bStep2 = false;
  bool m_bBusy = false;
};
