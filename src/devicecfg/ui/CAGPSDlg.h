// The AGPS dialog (dialog 350, "AGPS Data"): how long the logger's assisted-
// GPS data is valid, and buttons to download fresh data into the logger or
// clear it. It asks the logger when it opens and does not open when that
// fails.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;

class CAGPSDlg : public QDialog {
public:
  explicit CAGPSDlg(QWidget* parent);

  // OnInitDialog, then the modal run; QDialog::Rejected at once when the
  // status query failed.
  int DoModal();
  bool OnInitDialog();
  bool QueryAgpsInfo(uint64_t& start, uint64_t& end, bool& valid);
  // Times are file times (100 ns since 1601, UTC), shown in UTC; nowFileTime
  // 0 takes the system clock.
  void ShowAgpsInfo(uint64_t start, uint64_t end, bool valid, uint64_t nowFileTime = 0);
  void OnDownload();
  void OnClearAgps();

private:
  QLabel* m_start;
  QLabel* m_end;
  QLabel* m_expires;
};
