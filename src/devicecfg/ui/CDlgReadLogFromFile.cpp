/*
 * Finds log files by extension, lists them with check boxes and hands the ticked paths on.
 * OnInitDialog scans the removable drives and fills the grid; the folder button can replace that
 * list with the files of one folder. On OK the ticked paths are copied from the grid into the
 * dialog, where the caller fetches them. The import driver at the end runs this for NMEA logs and
 * passes the paths to the importer.
 */
#include "CDlgReadLogFromFile.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "NmeaLogImporter.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devMessages.h"
#include "kyUnicode.h"
#include "platRemovable.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Adds a slash only where one is needed: "/media/a" and "/media/a/" both give "/media/a/x.nma". An
// empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name)
{
  if (folder.empty() || folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

}  // namespace

// ---- CCheckFileListGridWnd --------------------------------------------------

CCheckFileListGridWnd::CCheckFileListGridWnd(QWidget* parent) : QTreeWidget(parent)
{
  setRootIsDecorated(false);
  setColumnCount(2);
  // Header sections are not clickable by default, and without this sectionClicked would not be
  // sent. The section it passes is the logical index, so 0 stays the check-box column even if the
  // columns are moved.
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 0)
      SetHeaderChecked(!m_headerChecked);
  });
  i_ShowHeader();
}

void CCheckFileListGridWnd::i_ShowHeader()
{
  setHeaderLabels({m_headerChecked ? QStringLiteral("\u2611") : QStringLiteral("\u2610"), uiLoadString(IDS_LOG_FILES_NAME)});
}

// Overwrites every row's tick. Ticking single rows does not change the header state, so with the
// header ticked and one row cleared, the next header click clears all the rows.
void CCheckFileListGridWnd::SetHeaderChecked(bool on)
{
  m_headerChecked = on;
  i_ShowHeader();
  for (int i = 0; i < topLevelItemCount(); ++i)
    topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void CCheckFileListGridWnd::SetFileList(const std::vector<std::string>& paths)
{
  CWaitCursor wait;
  clear();
  // Rows and m_paths are filled in the same order, and GetCheckedFiles finds a path by its row
  // number. Sorting or removing rows without doing the same to m_paths would return the wrong
  // files.
  m_paths = paths;
  m_headerChecked = true;
  i_ShowHeader();
  header()->resizeSection(0, 22);
  header()->resizeSection(1, 500);
  for (const std::string& p : paths) {
    auto* item = new QTreeWidgetItem(this);
    item->setCheckState(0, Qt::Checked);
    item->setText(1, QString::fromStdString(p));
  }
}

void CCheckFileListGridWnd::GetCheckedFiles(std::vector<std::string>& out) const
{
  for (int i = 0; i < topLevelItemCount() && i < static_cast<int>(m_paths.size()); ++i)
    if (topLevelItem(i)->checkState(0) == Qt::Checked)
      out.push_back(m_paths[static_cast<size_t>(i)]);
}

// ---- CDlgReadLogFromFile ----------------------------------------------------

CDlgReadLogFromFile::CDlgReadLogFromFile(const char* extension, const char* folder, bool clearing, QWidget* parent)
    : QDialog(parent), m_extension(extension), m_folder(folder), m_clearing(clearing)
{
  uiSetDialogId(this, IDD_READ_LOG_FILES);
  setWindowTitle(uiLoadString(IDS_LOG_FILES_TITLE));
  auto* grid = new QGridLayout(this);
  auto* dir = new QPushButton(uiLoadString(IDS_LOG_FILES_DIR), this);
  uiSetCtlId(dir, IDC_LOG_FILES_FOLDER);
  m_label = uiMakeCtl<QLabel>(this, IDC_LOG_FILES_LABEL);
  m_grid = new CCheckFileListGridWnd(this);
  uiSetCtlId(m_grid, IDC_LOG_FILES_GRID);
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(ok, 1);
  uiSetCtlId(cancel, 2);
  ok->setDefault(true);
  grid->addWidget(dir, 0, 0);
  grid->addWidget(m_label, 0, 1, 1, 3);
  grid->addWidget(m_grid, 1, 0, 1, 4);
  grid->addWidget(ok, 2, 2);
  grid->addWidget(cancel, 2, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  connect(dir, &QPushButton::clicked, this, [this] { OnBnClickedDir(); });
  // accept is virtual, so this runs the override below, which collects the ticked paths before the
  // dialog closes.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(780, 360);
}

int CDlgReadLogFromFile::DoModal()
{
  OnInitDialog();
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

void CDlgReadLogFromFile::OnInitDialog()
{
  ScanDrives();
  // When clearing, the folder button and its label are hidden, which leaves the user with the
  // files found on the removable drives.
  if (m_clearing) {
    findChild<QWidget*>(uiCtlName(IDC_LOG_FILES_FOLDER))->hide();
    m_label->hide();
    setWindowTitle(uiLoadString(IDS_LOG_FILES_CLEAR_TITLE));
  }
}

void CDlgReadLogFromFile::ScanDrives()
{
  m_foundFolder.clear();
  m_files.clear();
  // Every removable drive is examined; a vanished or unreadable one just
  // yields nothing.
  for (const std::string& root : plat::RemovableRoots()) {
    const std::string folder = m_folder.empty() ? root : plat::ResolveNoCase(root, m_folder);
    const std::vector<std::string> names = plat::FindFilesWithExtension(folder, m_extension);
    // The label shows only the first folder that has matches, while the list takes files from
    // every drive. With no files on the first drive, two on the second and one on the third, the
    // label names the second and the grid has three rows.
    if (!names.empty() && m_foundFolder.empty())
      m_foundFolder = folder;
    for (const std::string& name : names)
      m_files.push_back(Join(folder, name));
  }
  m_label->setText(QString::fromStdString(m_foundFolder));
  m_grid->SetFileList(m_files);
}

// Replaces only the label and the grid. GetFoundFolder and GetFiles go on returning the result of
// the last drive scan.
void CDlgReadLogFromFile::ShowFolder(const std::string& folder)
{
  m_label->setText(QString::fromStdString(folder));
  std::vector<std::string> paths;
  for (const std::string& name : plat::FindFilesWithExtension(folder, m_extension))
    paths.push_back(Join(folder, name));
  m_grid->SetFileList(paths);
}

void CDlgReadLogFromFile::OnBnClickedDir()
{
  kyWStr_C chosen;
  if (!GetAppUi()->ChooseFolder(u"", u"", u"", chosen))
    return;
  ShowFolder(kyWcsToUtf8(chosen.GetBuffer()));
}

void CDlgReadLogFromFile::accept()
{
  // GetCheckedFiles appends, so without this a second run of the same dialog would return the
  // earlier paths again.
  m_checked.clear();
  m_grid->GetCheckedFiles(m_checked);
  QDialog::accept();
}

// ---- the NMEA import driver -------------------------------------------------

DeviceResult ImportNmeaLogFiles(kyPtrList_C& result, int gapValue)
{
  CVardelLogFile dlg;
  // Cancelling counts as success and leaves result untouched.
  if (dlg.DoModal() != QDialog::Accepted)
    return DEVRES_OK;
  std::vector<std::string> checked;
  dlg.GetCheckedFiles(checked);
  std::vector<kyWStr_C> paths;
  for (const std::string& p : checked)
    paths.emplace_back(kyUtf8ToWcs(p.c_str()).c_str());
  // With nothing ticked the importer still gets the empty list, so the return code is its own, but
  // no progress window appears.
  if (paths.empty()) {
    NmeaLogImporter_C importer;
    return importer.ImportPaths(paths, result, gapValue);
  }
  // Must outlive the importer, which is given the raw pointer; being declared first, it is
  // destroyed last.
  std::unique_ptr<DevProgress_V> progress = devMakeProgress();
  const kyWStr_C title = uiLoadKyString(IDS_CONNECTING_GPS);
  progress->SetTitle(title.GetBuffer());
  progress->SetText(1, title.GetBuffer());
  progress->SetPosRange(0, 100);
  progress->Start();
  NmeaLogImporter_C importer(OnDeviceProgress, progress.get());
  const DeviceResult res = importer.ImportPaths(paths, result, gapValue);
  progress->Close();
  return res;
}
