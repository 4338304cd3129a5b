/*
 * Turns the .obm archives of one folder into CSV files in another. OnOK checks the two folder
 * names, settles unsaved changes and runs i_Convert under a progress window. The conversion uses
 * the program's own active project as its workspace: each archive is opened in place of the one
 * before, and its lines are exported from there. The user's project is therefore given up once the
 * first archive is opened, and nothing here brings it back.
 */
#include "CConvertObmFileDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "CFileInfo.h"
#include "CPDlg.h"
#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "NameList.h"
#include "appUi.h"
#include "kyPath.h"
#include "kyPtrList.h"
#include "prjCmdObj.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

CConvertObmFileDlg::CConvertObmFileDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_CONVERT_OBM);
  setWindowTitle(uiLoadString(IDS_CONVERT_OBM_TITLE));
  setSizeGripEnabled(true);

  auto* group = new QGroupBox(uiLoadString(IDS_CONVERT_OBM_TITLE), this);
  uiSetCtlId(group, IDC_CONVERT_GROUP);
  auto* sourceLabel = uiMakeCtl<QLabel>(group, IDC_CONVERT_SOURCE_LABEL, uiLoadString(IDS_CONVERT_OBM_SOURCE));
  m_source = uiMakeCtl<QLineEdit>(group, IDC_CONVERT_SOURCE);
  auto* browseSource = uiMakeCtl<QPushButton>(group, IDC_CONVERT_BROWSE_SOURCE, uiLoadString(IDS_BROWSE));
  auto* targetLabel = uiMakeCtl<QLabel>(group, IDC_CONVERT_TARGET_LABEL, uiLoadString(IDS_CONVERT_OBM_TARGET));
  m_target = uiMakeCtl<QLineEdit>(group, IDC_CONVERT_TARGET);
  auto* browseTarget = uiMakeCtl<QPushButton>(group, IDC_CONVERT_BROWSE_TARGET, uiLoadString(IDS_BROWSE));
  auto* grid = new QGridLayout(group);
  grid->addWidget(sourceLabel, 0, 0);
  grid->addWidget(m_source, 0, 1);
  grid->addWidget(browseSource, 0, 2);
  grid->addWidget(targetLabel, 1, 0);
  grid->addWidget(m_target, 1, 1);
  grid->addWidget(browseTarget, 1, 2);
  // The edit fields take the extra width when the dialog is resized.
  grid->setColumnStretch(1, 1);

  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK, uiLoadString(IDS_BUTTON_OK));
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL, uiLoadString(IDS_BUTTON_CANCEL));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  // Takes up spare height, so the buttons stay at the bottom edge.
  layout->addStretch();
  layout->addLayout(buttons);
  resize(465, 238);

  connect(browseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
  connect(browseTarget, &QPushButton::clicked, this, [this] { OnBrowseTarget(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CConvertObmFileDlg::IsAvailable()
{
  return GetPOIDoc() != nullptr;
}

void CConvertObmFileDlg::OnBrowseSource()
{
  i_Browse(m_source);
}

void CConvertObmFileDlg::OnBrowseTarget()
{
  i_Browse(m_target);
}

// Shared by both Browse buttons. The folder already in the field is handed over as the starting
// point, and the field keeps its text when BrowseForFolder returns false.
void CConvertObmFileDlg::i_Browse(QLineEdit* edit)
{
  const kyWStr_C initial = uiKyStr(edit->text());
  kyWStr_C chosen;
  if (BrowseForFolder(chosen, uiLoadKyString(IDS_SELECT_FOLDER).GetBuffer(), this, nullptr, initial.GetBuffer()))
    edit->setText(uiQStr(chosen));
}

void CConvertObmFileDlg::OnOK()
{
  const kyWStr_C source = uiKyStr(m_source->text());
  const kyWStr_C target = uiKyStr(m_target->text());
  // With a folder missing, the dialog simply stays open, since accept is not reached.
  if (source.IsEmpty() || target.IsEmpty())
    return;
  // Opening the first archive closes the user's project: its changes are
  // asked for first, and a cancel there converts nothing.
  if (CmyPOIDoc* doc = GetPOIDoc(); doc && !doc->SaveModified())
    return;

  {
    const kyWStr_C text = uiLoadKyString(IDS_CONVERT_OBM_PROGRESS);
    // The runner lives in this block, so the progress window is closed and its object gone before
    // the dialog itself ends.
    CPDlgRunner progress;
    progress.SetTitle(text.GetBuffer());
    progress.SetCancelText(uiLoadKyString(IDS_BUTTON_CANCEL).GetBuffer());
    progress.SetText(1, text.GetBuffer());
    progress.SetPosRange(0, 100);
    progress.Start();
    i_Convert(progress, source, target);
    progress.Close();
  }
  // Also reached after a cancel in the progress window, so an accepted dialog does not mean that
  // each archive was converted.
  accept();
}

void CConvertObmFileDlg::i_Convert(CPDlgRunner& progress, const kyWStr_C& source, const kyWStr_C& target)
{
  kyPath_C folder(source);
  folder.SetTrailingSlash(0);
  CFileInfoArray listing;
  listing.AddDir(folder.GetBuffer(), u"*.obm");
  // The listing also holds the sub-folders, even those whose names match.
  std::vector<const CFileInfo*> archives;
  // The vector points at elements of listing, which must therefore stay unchanged until the loop
  // below is done.
  for (int i = 0; i < listing.GetSize(); ++i)
    if (!listing[i].IsDirectory())
      archives.push_back(&listing[i]);

  const int count = static_cast<int>(archives.size());
  for (int i = 0; i < count; ++i) {
    const kyPath_C path = prjJoinPath(source.GetBuffer(), archives[i]->GetFileName().GetBuffer(), 0);
    const kyWStr_C title = archives[i]->GetFileTitle();

    // A cancel takes effect between archives: one already begun is finished, and CSV files written
    // so far remain.
    if (progress.IsCancelled())
      break;
    kyWStr_C text = uiLoadKyString(IDS_CONVERT_OBM_FILE);
    FillName(text, title.GetBuffer());
    progress.SetText(2, text.GetBuffer());
    // Shows the share finished before this archive: with three archives 0, 33 and 66. count cannot
    // be 0 inside the loop.
    progress.SetPos(i * 100 / count);

    // The user answered for the open project before the conversion; only
    // now is it given up, so opening must not ask again.
    if (CmyPOIDoc* doc = GetPOIDoc())
      doc->SetModifiedFlag(false);
    {
      // The block limits the wait cursor to the opening of the archive.
      CWaitCursor wait;
      // Reports its own failure; no project is open afterwards.
      g_PrjCmdObj()->OpenProject(path.GetBuffer());
    }

    // The output folder as typed: a trailing separator gives two, which the
    // file system takes as one.
    kyWStr_C csv(target);
    csv.AppendChar(kyPathSep);
    csv.AppendStr(title);
    csv.Append(u".csv");
    qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
    // An archive that did not open leaves no active project; it is skipped and the next one is
    // tried.
    if (!proj)
      continue;
    // A fresh list for each archive, because its lines belong to the project that the next opening
    // replaces.
    kyPtrList_C lines;
    // A project without lines produces no CSV file. The bias is negated as in the track export's
    // CSV writer, to give the amount added to UTC.
    if (proj->QueryLines(&lines, nullptr, true) > 0)
      qelProj_ExportCsv(proj, csv.GetBuffer(), &lines, -GetPrjDisplayTimeZoneBias());
  }
}
