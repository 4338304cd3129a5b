#include "CWizardSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "appUi.h"
#include "resource.h"
#include "uiStrings.h"
#include "uiUtil.h"

CWizardPage::CWizardPage(int dialogId) : m_nDialogId(dialogId)
{
  uiSetDlgId(this, dialogId);
}

unsigned CWizardPage::GetLeaveButtons() const
{
  return PSWIZB_MIDDLE;
}

CWizardSheet::CWizardSheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(caption);
  setModal(true);
  m_stack = new QStackedWidget(this);
  m_btnBack = new QPushButton(uiLoadString(IDS_WIZARD_BACK), this);
  m_btnNext = new QPushButton(uiLoadString(IDS_WIZARD_NEXT), this);
  m_btnFinish = new QPushButton(uiLoadString(IDS_WIZARD_FINISH), this);
  m_btnCancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(m_btnBack, ID_WIZBACK);
  uiSetCtlId(m_btnNext, ID_WIZNEXT);
  uiSetCtlId(m_btnFinish, ID_WIZFINISH);
  uiSetCtlId(m_btnCancel, ID_SHEET_CANCEL);
  // Enter in a page's field must never press a button by itself.
  for (QPushButton* b : {m_btnBack, m_btnNext, m_btnFinish, m_btnCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(m_btnBack, &QPushButton::clicked, this, [this] { OnCommand(ID_WIZBACK); });
  connect(m_btnNext, &QPushButton::clicked, this, [this] { OnCommand(ID_WIZNEXT); });
  connect(m_btnFinish, &QPushButton::clicked, this, [this] { OnCommand(ID_WIZFINISH); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCommand(ID_SHEET_CANCEL); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_btnBack);
  buttons->addWidget(m_btnNext);
  buttons->addWidget(m_btnFinish);
  buttons->addWidget(m_btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_stack, 1);
  layout->addLayout(buttons);
  resize(760, 480);
}

CWizardSheet::~CWizardSheet()
{
  // The pages belong to the wizard's members; take them out of the stack
  // before Qt would delete them as children.
  for (const QPointer<CWizardPage>& page : m_pages)
    if (page) {
      m_stack->removeWidget(page);
      page->setParent(nullptr);
    }
}

void CWizardSheet::AddPage(CWizardPage* page)
{
  page->m_pSheet = this;
  m_pages.push_back(page);
  m_stack->addWidget(page);
}

CWizardPage* CWizardSheet::GetPage(int index) const
{
  return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

CWizardPage* CWizardSheet::GetActivePage() const
{
  return GetPage(m_nActive);
}

bool CWizardSheet::SetActivePage(CWizardPage* page)
{
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[i].data() == page)
      return SetActivePage(i);
  return false;
}

bool CWizardSheet::SetActivePage(int index)
{
  if (!GetPage(index))
    return false;
  if (m_bActivating) {
    // A page that is being shown sends the sheet elsewhere.
    m_nRedirect = index;
    return true;
  }
  return i_Move(m_nActive, index, index >= m_nActive ? 1 : -1);
}

bool CWizardSheet::i_Show(int index)
{
  CWizardPage* page = m_pages[index];
  if (!page)
    return false;
  if (!page->m_bCreated) {
    page->m_bCreated = true;
    page->OnInitDialog();
  }
  SetWizardButtons(page->GetActiveButtons(GetPlaceButtons(index)));
  m_bActivating = true;
  m_nRedirect = -1;
  const bool shown = page->OnSetActive();
  m_bActivating = false;
  if (shown) {
    m_nActive = index;
    m_stack->setCurrentWidget(page);
  }
  return shown;
}

bool CWizardSheet::i_Move(int from, int to, int step)
{
  if (CWizardPage* current = GetPage(from))
    if (!i_Leave(current))
      return false;
  // A refused page with no redirect is passed over in the direction of the
  // move; a redirect is followed (at most once per page, so two pages that
  // send the sheet to each other cannot loop).
  std::vector<bool> tried(m_pages.size(), false);
  int index = to;
  while (index >= 0 && index < GetPageCount() && !tried[index]) {
    tried[index] = true;
    if (i_Show(index))
      return true;
    index = m_nRedirect >= 0 ? m_nRedirect : index + step;
  }
  // Nothing accepted: the page that was left is shown again.
  if (GetPage(from))
    i_Show(from);
  return false;
}

bool CWizardSheet::i_Leave(CWizardPage* page)
{
  if (!page->OnKillActive())
    return false;
  SetWizardButtons(page->GetLeaveButtons());
  return true;
}

unsigned CWizardSheet::GetPlaceButtons(int index) const
{
  unsigned flags = PSWIZB_MIDDLE;
  if (index == 0)
    flags &= ~PSWIZB_BACK;
  if (index == GetPageCount() - 1)
    flags = (flags & ~(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH)) | PSWIZB_FINISH;
  return flags;
}

void CWizardSheet::SetWizardButtons(unsigned flags)
{
  m_nWizButtons = flags;
  m_btnBack->setEnabled(flags & PSWIZB_BACK);
  m_btnNext->setEnabled(flags & PSWIZB_NEXT);
  m_btnFinish->setEnabled((flags & PSWIZB_FINISH) && !(flags & PSWIZB_DISABLEDFINISH));
}

QPushButton* CWizardSheet::GetButton(int id) const
{
  switch (id) {
  case ID_WIZBACK: return m_btnBack;
  case ID_WIZNEXT: return m_btnNext;
  case ID_WIZFINISH: return m_btnFinish;
  case ID_SHEET_CANCEL: return m_btnCancel;
  default: return nullptr;
  }
}

int CWizardSheet::OnCommand(int id)
{
  if (m_bRunning || m_bEnded)
    return 0;
  // A button the pages have disabled cannot be pressed.
  if (QPushButton* button = GetButton(id))
    if (!button->isEnabled())
      return 0;
  switch (id) {
  case ID_APPLY_NOW:
    return 0;  // a wizard has nothing to apply
  case ID_WIZFINISH:
    OnWizardFinish();
    return 0;
  case ID_WIZNEXT:
    if (m_nActive + 1 < GetPageCount())
      i_Move(m_nActive, m_nActive + 1, 1);
    return 0;
  case ID_WIZBACK:
    if (m_nActive > 0)
      i_Move(m_nActive, m_nActive - 1, -1);
    return 0;
  case ID_SHEET_CANCEL:
    EndDialog(IDCANCEL);
    return 0;
  default:
    return 1;
  }
}

void CWizardSheet::OnWizardFinish()
{
  if (CWizardPage* page = GetActivePage())
    if (!i_Leave(page))
      return;
  EndDialog(ID_WIZFINISH);
}

bool CWizardSheet::Start(int startPage)
{
  m_bEnded = false;
  m_nResult = 0;
  // Finish is usable until the first page sets the buttons.
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH);
  show();
  return i_Move(-1, startPage, 1);
}

int CWizardSheet::DoModal(int startPage)
{
  if (!Start(startPage))
    return IDCANCEL;
  if (!m_bEnded)
    exec();
  return m_nResult;
}

void CWizardSheet::EndDialog(int result)
{
  if (m_bEnded)
    return;
  m_bEnded = true;
  m_nResult = result;
  done(result);
}

void CWizardSheet::BeginRun()
{
  m_bRunning = true;
  setEnabled(false);
}

void CWizardSheet::EndRun()
{
  m_bRunning = false;
  setEnabled(true);
}

void CWizardSheet::reject()
{
  // Escape and the close box are the Cancel button; not while a run goes on.
  OnCommand(ID_SHEET_CANCEL);
}

void CWizardSheet::keyPressEvent(QKeyEvent* event)
{
  // Enter is left to the fields; QDialog would press a default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
