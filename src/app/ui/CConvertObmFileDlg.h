// The "Convert obm files" dialog (dialog 367): every project archive of a
// folder becomes a CSV file of its tracks in an output folder. Each archive
// is opened as the active project through the openProject command and its
// lines are exported, one archive after the other, under a progress window
// that can be cancelled between archives. The last archive converted stays
// open as the active project.
#pragma once

#include <QDialog>

#include "kyWStr.h"

class CPDlgRunner;
class QLineEdit;
class QPushButton;

class CConvertObmFileDlg : public QDialog {
public:
  explicit CConvertObmFileDlg(QWidget* parent = nullptr);

  // Folder pickers for the source (IDC_CONVERT_BROWSE_SOURCE) and the output
  // (IDC_CONVERT_BROWSE_TARGET) folder.
  void OnBrowseSource();
  void OnBrowseTarget();
  // With both folders given: asks to save the open project, converts and
  // closes the dialog with OK. Otherwise nothing happens and it stays open.
  void OnOK();

  // Whether the program has the document that opens archives, so the menu
  // command can offer the dialog.
  static bool IsAvailable();

private:
  void i_Browse(QLineEdit* edit);
  void i_Convert(CPDlgRunner& progress, const kyWStr_C& source, const kyWStr_C& target);

  QLineEdit* m_source;
  QLineEdit* m_target;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};
