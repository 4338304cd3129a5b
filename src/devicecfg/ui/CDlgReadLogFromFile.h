// The log file selection dialogs (dialog 356, "Read log from files"): they
// look on every removable drive for the log files a logger keeps there, list
// them with a check box each, and let the user tick the files to work on.
// The variants differ in the extension, the folder searched on each drive
// and, for the clearing ones, the look. After OK the caller takes the ticked
// paths (GetCheckedFiles), which stay readable after the window is gone.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "DeviceResult.h"
#include "kyWStr.h"

class QLabel;
class kyPtrList_C;

// The grid: a check-box column (its header ticks or clears every row) and
// the file name column.
class CCheckFileListGridWnd : public QTreeWidget {
public:
  explicit CCheckFileListGridWnd(QWidget* parent);
  void SetFileList(const std::vector<std::string>& paths);
  // The ticked rows' paths, in row order, appended.
  void GetCheckedFiles(std::vector<std::string>& out) const;
  // The header check box.
  bool IsHeaderChecked() const { return m_headerChecked; }
  void SetHeaderChecked(bool on);

private:
  void i_ShowHeader();
  std::vector<std::string> m_paths;
  bool m_headerChecked = true;
};

class CDlgReadLogFromFile : public QDialog {
public:
  // extension with its dot; folder below each drive root ("" for the root);
  // clearing: the "Clear Log Files" look.
  CDlgReadLogFromFile(const char* extension, const char* folder, bool clearing, QWidget* parent);

  int DoModal();
  void OnInitDialog();
  virtual void ScanDrives();
  // The folder button with its folder given.
  void ShowFolder(const std::string& folder);
  void OnBnClickedDir();

  const std::string& GetFoundFolder() const { return m_foundFolder; }
  const std::vector<std::string>& GetFiles() const { return m_files; }
  // After IDOK: the ticked paths.
  void GetCheckedFiles(std::vector<std::string>& out) const { out.insert(out.end(), m_checked.begin(), m_checked.end()); }
  CCheckFileListGridWnd* Grid() const { return m_grid; }

protected:
  void accept() override;

private:
  std::string m_extension;
  std::string m_folder;
  bool m_clearing;
  std::string m_foundFolder;
  std::vector<std::string> m_files;
  std::vector<std::string> m_checked;
  QLabel* m_label;
  CCheckFileListGridWnd* m_grid;
};

class CVardelLogFile : public CDlgReadLogFromFile {
public:
  explicit CVardelLogFile(QWidget* parent = nullptr) : CDlgReadLogFromFile(".nma", "", false, parent) {}
};
class CClearLogFile : public CDlgReadLogFromFile {
public:
  explicit CClearLogFile(QWidget* parent = nullptr) : CDlgReadLogFromFile(".nma", "", true, parent) {}
};
class CKQReadLogFromFile : public CDlgReadLogFromFile {
public:
  explicit CKQReadLogFromFile(QWidget* parent = nullptr) : CDlgReadLogFromFile(".txt", "Tracker/GPS", false, parent) {}
};
class CPendraxLogFile : public CDlgReadLogFromFile {
public:
  explicit CPendraxLogFile(QWidget* parent = nullptr, bool clearing = false)
      : CDlgReadLogFromFile(".TXT", "GPS_DATA", clearing, parent)
  {
  }
};
class CPendraxClearLogFile : public CPendraxLogFile {
public:
  explicit CPendraxClearLogFile(QWidget* parent = nullptr) : CPendraxLogFile(parent, true) {}
};

// The NMEA text log import driver: the ".nma" file dialog, then the import
// of the ticked files into the open project (tracks appended to result)
// under a progress dialog. 0 when cancelled or imported, 13 when OK was
// pressed with no file ticked.
DeviceResult ImportNmeaLogFiles(kyPtrList_C& result, int gapValue);
