/*
 * Shows the workspace's projects by name and turns each button press into a call on the backend
 * for the selected name. DoModal can import archives first, then fills the list and runs the
 * dialog. The backend holds the projects and the list only copies their names, so a delete or an
 * import is followed by FillList and UpdateButtons. Opening a project closes the dialog, while
 * deleting, importing and exporting leave it up.
 */
#include "CPrjMgrDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "appUi.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

QPushButton* Button(QWidget* parent, int id, unsigned text)
{
  auto* b = new QPushButton(uiLoadString(text), parent);
  uiSetCtlId(b, id);
  // A QPushButton in a dialog is auto-default, so the focused one would take Enter; with this off,
  // Enter stays with Close.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

PrjMgrHooks_S& prjMgrHooks()
{
  static PrjMgrHooks_S hooks;
  return hooks;
}

// The backend is fetched once, so it must be installed before the dialog is built; installing
// another later does not reach this dialog.
CPrjMgrDlg::CPrjMgrDlg(QWidget* parent) : QDialog(parent), m_backend(GetPrjMgrBackend())
{
  uiSetDlgId(this, IDD_PRJMGR);
  setWindowTitle(uiLoadString(IDS_PRJMGR_CAPTION));
  auto* label = new QLabel(uiLoadString(IDS_PRJMGR_LIST), this);
  uiSetCtlId(label, IDC_PRJMGR_LIST_LABEL);
  m_list = uiMakeCtl<QListWidget>(this, IDC_PRJMGR_LIST);
  m_list->setSortingEnabled(true);
  m_open = Button(this, IDC_PRJMGR_OPEN, IDS_PRJMGR_OPEN);
  m_rename = Button(this, IDC_PRJMGR_RENAME, IDS_PRJMGR_RENAME);
  m_delete = Button(this, IDC_PRJMGR_DELETE, IDS_PRJMGR_DELETE);
  m_import = Button(this, IDC_PRJMGR_IMPORT, IDS_PRJMGR_IMPORT);
  m_export = Button(this, IDC_PRJMGR_EXPORT, IDS_PRJMGR_EXPORT);
  auto* line = uiMakeCtl<QFrame>(this, IDC_SEPARATOR);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  m_close = Button(this, ResultClosed, IDS_PRJMGR_CLOSE);
  m_close->setDefault(true);

  // The list grows with the dialog; the buttons follow its right edge, Close
  // its bottom right corner.
  auto* grid = new QGridLayout;
  grid->addWidget(label, 0, 0);
  // The list spans rows 1 to 6 and the buttons fill 1 to 5; the empty row 6 takes the spare
  // height, which keeps the buttons together at the top.
  grid->addWidget(m_list, 1, 0, 6, 1);
  grid->addWidget(m_open, 1, 1);
  grid->addWidget(m_rename, 2, 1);
  grid->addWidget(m_delete, 3, 1);
  grid->addWidget(m_import, 4, 1);
  grid->addWidget(m_export, 5, 1);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(0, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(m_close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(line);
  layout->addLayout(bottom);
  resize(417, 413);

  connect(m_open, &QPushButton::clicked, this, [this] { i_Open(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { i_Open(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { i_Delete(); });
  connect(m_import, &QPushButton::clicked, this, [this] { i_Import(); });
  connect(m_export, &QPushButton::clicked, this, [this] { i_Export(); });
  connect(m_close, &QPushButton::clicked, this, [this] { done(ResultClosed); });
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

int CPrjMgrDlg::DoModal()
{
  // Drops the name left by an earlier run, so that OnInitDialog falls back to the active project.
  m_select.clear();
  if (m_bImportFirst) {
    // The request counts once: the next DoModal goes straight to the list.
    m_bImportFirst = false;
    const kyWStr_C imported = ImportArchives();
    if (imported.IsEmpty())
      return ResultCancelled;
    m_select = uiQStr(imported);
  }
  OnInitDialog();
  return exec();
}

void CPrjMgrDlg::OnInitDialog()
{
  RedrawMapView();
  if (m_select.isEmpty())
    m_select = uiQStr(m_backend->GetActivePrjName());
  FillList(m_select);
  UpdateButtons();
  m_list->setFocus();
}

// Sorting decides the rows, not the backend's order. With "Alps" and "Berlin", "berlin" picks row
// 1, while "Rome" or an empty name picks row 0.
void CPrjMgrDlg::FillList(const QString& select)
{
  m_list->clear();
  for (const kyWStr_C& name : m_backend->GetProjectList())
      m_list->addItem(uiQStr(name));
  // Without rows item(0) is null, and there is nothing to select.
  if (m_list->count() == 0)
    return;
  QListWidgetItem* pick = m_list->item(0);
  if (!select.isEmpty())
    for (int i = 0; i < m_list->count(); ++i)
      if (m_list->item(i)->text().compare(select, Qt::CaseInsensitive) == 0) {
        pick = m_list->item(i);
        break;
      }
  m_list->setCurrentItem(pick);
  pick->setSelected(true);
}

void CPrjMgrDlg::UpdateButtons()
{
  const bool selected = !m_list->selectedItems().isEmpty();
  m_open->setEnabled(selected);
  m_rename->setEnabled(selected);
  m_delete->setEnabled(selected);
  m_export->setEnabled(selected);
  m_import->setEnabled(true);
}

// An empty result means no selection, and the handlers then leave the backend alone.
QString CPrjMgrDlg::i_Selected() const
{
  const QList<QListWidgetItem*> items = m_list->selectedItems();
  return items.isEmpty() ? QString() : items.first()->text();
}

kyWStr_C CPrjMgrDlg::ImportArchives()
{
  FileDialog_S d;
  d.multiSelect = true;
  d.filter = FileTypeFilter(IDS_FILTER_PROJECT_FILE, u"obm");
  std::vector<kyWStr_C> files;
  if (!GetAppUi()->ChooseFiles(d, files))
    return kyWStr_C();
  // Made after the chooser has returned, so the wait cursor covers only the imports.
  CWaitCursor wait;
  kyWStr_C last;
  for (const kyWStr_C& file : files)
    last = m_backend->ImportProjectArchive(file.GetBuffer());
  return last;
}

void CPrjMgrDlg::i_Open()
{
  const QString name = i_Selected();
  if (name.isEmpty())
    return;
  // A failed open still closes the dialog; the document said why.
  m_backend->OpenProject(uiKyStr(name).GetBuffer());
  done(ResultClosed);
}

void CPrjMgrDlg::i_Delete()
{
  const QString name = i_Selected();
  if (name.isEmpty())
    return;
  kyWStr_C question = uiLoadKyString(IDS_ASK_DELETE_PROJECT);
  FillName(question, uiKyStr(name).GetBuffer());
  if (AppMessageBox(question.GetBuffer(), MB_YESNO) != IDYES)
    return;
  m_backend->DeleteProject(uiKyStr(name).GetBuffer());
  // Refilled whatever DeleteProject returned, so a project that was kept shows up again; the
  // selection moves to the first row.
  FillList(QString());
  UpdateButtons();
}

void CPrjMgrDlg::i_Import()
{
  // The project imported last becomes the selected one; an empty name selects the first row.
  FillList(uiQStr(ImportArchives()));
  UpdateButtons();
}

void CPrjMgrDlg::i_Export()
{
  const QString name = i_Selected();
  if (!name.isEmpty())
    m_backend->ExportProject(uiKyStr(name).GetBuffer());
  UpdateButtons();
}
