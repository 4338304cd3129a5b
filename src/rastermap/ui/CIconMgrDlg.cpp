/*
 * Two list dialogs work on the shared system icon pool: one only manages the icons, the other also
 * returns a chosen one. The base constructor builds and connects the widgets, and the derived
 * constructors then fill the list. Import and delete change the pool and rebuild the list from it,
 * while a rename changes the pool and then updates the one item. Each item keeps its pool name in
 * Qt::UserRole, so the editable label may differ from it until a rename is settled. m_filling
 * marks label changes made by code, which the itemChanged handler must ignore.
 */
#include "CIconMgrDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <vector>

#include "IconListHdl.h"
#include "CRegistry.h"
#include "IconMgr.h"
#include "appUi.h"
#include "projectErrors.h"
#include "resStrings.h"
#include "resource.h"
#include "rmapUiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The whole text of a string, its line feed included.
kyWStr_C ResFull(unsigned id)
{
  kyWStr_C text, tip;
  LoadResString(id, text);
  // The tip is a separate part of the resource: text "A" with tip "B" gives "A", a line feed and
  // "B". Without a tip the text stands alone, with no trailing line feed.
  if (LoadResStringTip(id, tip) && !tip.IsEmpty()) {
    text.Append(u"\n");
    text.Append(tip.GetBuffer());
  }
  return text;
}

// Draws the icon in memory; the strokes run from 3.5 to 12.5 so that the round caps of the 3 pixel
// pen stay inside the 16 pixel square.
QIcon RedCross()
{
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(210, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  return QIcon(QPixmap::fromImage(img));
}

// After the type name in the interface language.
constexpr const kyWChar* kFilterPatterns =
    u"|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG;*.ICO|"
    u"BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;*.RLE|JPEG (*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|"
    u"GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|PNG (*.PNG)|*.PNG|ICO (*.ICO)|*.ICO||";

}  // namespace

// Leaves the list empty on purpose: filling it calls the virtual SelectCurrent, which from a base
// constructor would run the base's empty version instead of the selector's.
CIconPoolDlg_V::CIconPoolDlg_V(int dialogId, bool selector, QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, dialogId);
  setWindowTitle(uiLoadString(IDS_ICON_MANAGER));
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(uiLoadString(IDS_ICON_POOL), this);
  uiSetCtlId(label, IDC_ICON_POOL_LABEL);
  auto* import = new QPushButton(uiLoadString(IDS_ICON_IMPORT), this);
  uiSetCtlId(import, IDC_ICON_IMPORT);
  m_delete = new QPushButton(this);
  uiSetCtlId(m_delete, IDC_ICON_DELETE);
  m_delete->setIcon(RedCross());
  m_list = new QListWidget(this);
  uiSetCtlId(m_list, IDC_ICON_LIST);
  m_list->setViewMode(QListView::ListMode);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  auto* line = new QFrame(this);
  uiSetCtlId(line, IDC_SEPARATOR);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  grid->addWidget(label, 0, 0);
  grid->addWidget(import, 0, 2);
  grid->addWidget(m_delete, 0, 3);
  grid->addWidget(m_list, 1, 0, 1, 4);
  grid->addWidget(line, 2, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  if (selector) {
    auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
    uiSetCtlId(ok, IDC_BUTTON_OK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
    uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
    grid->addWidget(ok, 3, 2);
    grid->addWidget(cancel, 3, 3);
    // A pointer to a virtual method dispatches to the override, so OK in the selector runs
    // CIconSelectorDlg::accept and stores the choice before closing.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  } else {
    auto* close = new QPushButton(uiLoadString(IDS_ICON_CLOSE), this);
    uiSetCtlId(close, IDC_ICON_CLOSE);
    close->setDefault(true);
    grid->addWidget(close, 3, 3);
    // exec then returns the control id of Close, which differs from the result of leaving with
    // Escape.
    connect(close, &QPushButton::clicked, this, [this] { done(IDC_ICON_CLOSE); });
  }
  // A cancelled file choice skips the rebuild, which would lose the user's current selection.
  connect(import, &QPushButton::clicked, this, [this] {
    if (i_ImportIcons()) {
      i_FillIconList();
      m_list->setFocus();
    }
  });
  connect(m_delete, &QPushButton::clicked, this, &CIconPoolDlg_V::OnDeleteIcons);
  connect(m_list, &QListWidget::itemSelectionChanged, this, &CIconPoolDlg_V::UpdateDeleteButton);
  connect(m_list, &QListWidget::itemChanged, this, &CIconPoolDlg_V::OnItemChanged);
}

void CIconPoolDlg_V::UpdateDeleteButton() { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); }

void CIconPoolDlg_V::i_FillIconList()
{
  CWaitCursor wait;
  // Adding an item and then setting its data and flags emits itemChanged; with the flag set
  // OnItemChanged does not take these for renames.
  m_filling = true;
  m_list->clear();
  IconListHdl_C& icons = rmapIconPoolList();
  // Pictures are fetched by index from the icon list, so it has to be brought up to date with the
  // pool before the Lookup calls below.
  icons.UpdateListFromIconMgr();
  NameList_C names;
  SystemPoolIconMgr::g_IconMgr().GetIconList(names);
  for (int i = 0; i < names.GetCount(); ++i) {
    const kyWStr_C name = names.GetName(i);
    const QString text = QString::fromUtf16(name.GetBuffer());
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(icons.GetImage(icons.Lookup(name.GetBuffer())))),
                                     text, m_list);
    item->setData(Qt::UserRole, text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  SelectCurrent();
  m_filling = false;
  // Clearing the list resets its selection without a selection signal, so the button is set here
  // directly.
  UpdateDeleteButton();
}

bool CIconPoolDlg_V::i_ImportIcons()
{
  FileDialog_S dlg;
  dlg.multiSelect = true;
  dlg.filter = LoadResText(IDS_FILTER_ICON_FILE);
  // The resource holds just the type name; the constant starts with the bar that ends it, so
  // "Images" becomes "Images|*.BMP;..." followed by the single formats.
  dlg.filter.Append(kFilterPatterns);
  std::vector<kyWStr_C> chosen;
  if (!GetAppUi()->ChooseFiles(dlg, chosen))
    return false;
  SystemPoolIconMgr& pool = SystemPoolIconMgr::g_IconMgr();
  for (const kyWStr_C& path : chosen) {
    // Refusing one replacement skips that file and goes on with the next one chosen.
    if (pool.HasIcon(path.GetBuffer())) {
      kyWStr_C text = ResFull(IDS_ICON_REPLACE);
      FillName(text, path.GetBuffer());
      if (AppMessageBox(text.GetBuffer(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        continue;
    }
    pool.AddIcon(path.GetBuffer());
  }
  // True as soon as files were chosen, even if each replacement was refused, so the callers refill
  // the list in that case too.
  return true;
}

void CIconPoolDlg_V::OnDeleteIcons()
{
  SystemPoolIconMgr& pool = SystemPoolIconMgr::g_IconMgr();
  for (int i = 0; i < m_list->count(); ++i) {
    QListWidgetItem* item = m_list->item(i);
    if (!item->isSelected())
      continue;
    const std::u16string name = item->data(Qt::UserRole).toString().toStdU16String();
    // A failed deletion is reported and the loop continues. The list itself is not touched until
    // the refill below, so the indexes stay valid.
    if (const int code = pool.DeleteIcon(name.c_str()))
      ShowProjectError(code, name.c_str());
  }
  i_FillIconList();
}

void CIconPoolDlg_V::OnItemChanged(QListWidgetItem* item)
{
  if (m_filling || !item)
    return;
  const QString oldName = item->data(Qt::UserRole).toString();
  const QString typed = item->text();
  // Storing the new name after a successful rename emits itemChanged again; by then both texts are
  // equal and the nested call ends here.
  if (oldName.isEmpty() || typed == oldName)
    return;
  // The label shows the old name until a rename succeeded.
  auto reopen = [this, item, oldName] {
    m_filling = true;
    item->setText(oldName);
    m_filling = false;
    // The editor that delivered this change is still closing, so a new one is opened from the
    // event loop. With m_list as context the call is dropped if the list is gone by then.
    QTimer::singleShot(0, m_list, [list = m_list, item] { list->editItem(item); });
  };
  if (typed.isEmpty()) {
    reopen();
    return;
  }
  const std::u16string o = oldName.toStdU16String(), t = typed.toStdU16String();
  const int code = iconRenameInPool(SystemPoolIconMgr::g_IconMgr(), o.c_str(), t.c_str());
  if (code != 0) {
    ShowProjectError(code, t.c_str());
    reopen();
    return;
  }
  // The item shows the typed name until the next fill, and a further
  // rename starts from it.
  item->setData(Qt::UserRole, typed);
  UpdateDeleteButton();
}

CIconMgrDlg::CIconMgrDlg(QWidget* parent) : CIconPoolDlg_V(IDD_ICON_MANAGER, false, parent) { i_FillIconList(); }

int CIconMgrDlg::DoModal()
{
  if (m_bImportFirst) {
    // Cleared before the import, so a second DoModal on the same object shows the dialog directly,
    // even after a cancelled import.
    m_bImportFirst = false;
    if (!i_ImportIcons())
      return 2;
    // The constructor filled the list before this import, so the new icons would be missing
    // without a refill.
    i_FillIconList();
  }
  return exec();
}

CIconSelectorDlg::CIconSelectorDlg(const kyWChar* iconName, QWidget* parent)
    : CIconPoolDlg_V(IDD_ICON_SELECTOR, true, parent), m_strIconName(iconName ? iconName : u"")
{
  // m_strIconName is already set by the initialiser list, and the virtual call now reaches this
  // class's SelectCurrent, so the given icon gets selected.
  i_FillIconList();
  // "x y width height" as the last run left it.
  CRegistry reg(CREG_CREATE);
  if (reg.Open(kPositionKey, HKEY_CURRENT_USER)) {
    const QStringList v = QString::fromUtf16(static_cast<const kyWChar*>(reg[kPositionEntry])).split(u' ');
    // "100 80 640 480" places a 640 by 480 dialog at 100, 80. A field that is not a number reads
    // as 0, so a damaged width or height fails the range test and the default place stays.
    if (v.size() == 4) {
      const int w = v[2].toInt(), h = v[3].toInt();
      if (w > 0 && h > 0 && w < 10000 && h < 10000)
        setGeometry(v[0].toInt(), v[1].toInt(), w, h);
    }
  }
}

// Saves the place however the dialog was left, OK or Cancel. geometry() excludes the window frame,
// which matches the setGeometry call in the constructor.
CIconSelectorDlg::~CIconSelectorDlg()
{
  CRegistry reg(CREG_CREATE);
  if (reg.Open(kPositionKey, HKEY_CURRENT_USER)) {
    const QRect g = geometry();
    reg[kPositionEntry] =
        kyWStr_C(QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdU16String().c_str());
  }
}

// Runs at the end of each fill, so the icon is selected again after an import or a delete. Without
// a match nothing is selected and accept keeps the name as it was.
void CIconSelectorDlg::SelectCurrent()
{
  const QString name = QString::fromUtf16(m_strIconName.GetBuffer());
  QListWidgetItem* last = nullptr;
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->text() == name)
      last = m_list->item(i);
  if (last)
    last->setSelected(true);
}

void CIconSelectorDlg::accept()
{
  // Goes by list order, not by the order of clicks: with the third and fifth icons selected, the
  // third is taken.
  for (int i = 0; i < m_list->count(); ++i) {
    if (m_list->item(i)->isSelected()) {
      m_strIconName = kyWStr_C(m_list->item(i)->data(Qt::UserRole).toString().toStdU16String().c_str());
      break;
    }
  }
  QDialog::accept();
}
