// The sheet and page base of the three upload wizards: a modal dialog that
// shows one page at a time with Back, Next, Finish and Cancel.
//
// Every move between pages, in either direction, asks the page being left
// (OnKillActive; false keeps it) and then the page being shown (OnSetActive).
// A page may refuse to be shown after sending the sheet to another page
// (SetActivePage from inside its OnSetActive). The sheet sets the wizard
// buttons from the page's place: before a page is asked to show, the first
// page has no Back, the last one has Finish and the others Back and Next with
// Finish disabled; a page that has been left shows Back and Next with Finish
// disabled until the next page sets its own. A page with other buttons says
// so by overriding the two hooks. The last set is kept for tests. The sheet's
// commands go through OnCommand: Apply is swallowed, Finish calls the
// sheet's own handler.
#pragma once

#include <QDialog>
#include <QPointer>

#include <vector>

class QPushButton;
class QStackedWidget;
class CWizardSheet;

// The wizard-button bits of PSM_SETWIZBUTTONS.
enum : unsigned {
  PSWIZB_BACK = 0x1,
  PSWIZB_NEXT = 0x2,
  PSWIZB_FINISH = 0x4,
  PSWIZB_DISABLEDFINISH = 0x8,
  // Back and Next, Finish shown disabled: a page in the middle.
  PSWIZB_MIDDLE = PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH,
};

// The sheet's command ids (its buttons' control ids).
enum : int {
  ID_APPLY_NOW = 0x3021,
  ID_WIZBACK = 0x3023,
  ID_WIZNEXT = 0x3024,
  ID_WIZFINISH = 0x3025,
  ID_SHEET_CANCEL = 2,
};

class CWizardPage : public QWidget {
public:
  // dialogId names the page "dlg_<id>"; the caption is its tab text.
  explicit CWizardPage(int dialogId);

  // Once, before the page is first shown (the page's window is made then).
  virtual bool OnInitDialog() { return true; }
  // Before the page is shown; false: it is not shown.
  virtual bool OnSetActive() { return true; }
  // Before the page is left, in either direction; false keeps it.
  virtual bool OnKillActive() { return true; }

  // The wizard buttons (PSWIZB_*) set before OnSetActive; byPlace is the
  // sheet's choice from the page's place.
  virtual unsigned GetActiveButtons(unsigned byPlace) const { return byPlace; }
  // The wizard buttons set once OnKillActive has let the page go.
  virtual unsigned GetLeaveButtons() const;

  CWizardSheet* GetSheet() const { return m_pSheet; }
  bool IsCreated() const { return m_bCreated; }
  int GetDialogId() const { return m_nDialogId; }

private:
  friend class CWizardSheet;
  CWizardSheet* m_pSheet = nullptr;
  bool m_bCreated = false;
  int m_nDialogId;
};

class CWizardSheet : public QDialog {
public:
  explicit CWizardSheet(const QString& caption, QWidget* parent = nullptr);
  ~CWizardSheet() override;

  // The sheet does not own the pages (they are members of the wizards).
  void AddPage(CWizardPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CWizardPage* GetPage(int index) const;
  CWizardPage* GetActivePage() const;
  int GetActiveIndex() const { return m_nActive; }
  // Moves to the page: the current page is asked to go first unless the call
  // comes from a page's OnSetActive, which redirects the move in progress.
  bool SetActivePage(int index);
  bool SetActivePage(CWizardPage* page);

  // PSM_SETWIZBUTTONS: Back and Next enabled by their bits; Finish (always
  // shown) enabled by PSWIZB_FINISH, disabled by PSWIZB_DISABLEDFINISH.
  void SetWizardButtons(unsigned flags);
  unsigned GetWizardButtons() const { return m_nWizButtons; }
  QPushButton* GetButton(int id) const;
  // The buttons of the page at the index by its place alone.
  unsigned GetPlaceButtons(int index) const;

  // A command of the sheet (one of the ids above); returns 0 when handled.
  int OnCommand(int id);
  // Shows the page without a modal loop (tests drive the sheet this way);
  // false when no page accepts.
  bool Start(int startPage = 0);
  // Start, then the modal loop; the id that ended it.
  int DoModal(int startPage = 0);
  // Ends the modal loop with the id (once; later calls change nothing).
  void EndDialog(int result);
  bool IsEnded() const { return m_bEnded; }
  int GetResult() const { return m_nResult; }

  // While a run pumps events the sheet takes no input and refuses a second run.
  void BeginRun();
  void EndRun();
  bool IsRunning() const { return m_bRunning; }

protected:
  // Finish pressed; by default the page is asked to go and the sheet ends.
  virtual void OnWizardFinish();
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool i_Move(int from, int to, int step);
  bool i_Show(int index);
  // Asks the page to go; when it may, sets its leave buttons.
  bool i_Leave(CWizardPage* page);

  // Guarded: pages that are members of a wizard go before the sheet does.
  std::vector<QPointer<CWizardPage>> m_pages;
  QStackedWidget* m_stack;
  QPushButton* m_btnBack;
  QPushButton* m_btnNext;
  QPushButton* m_btnFinish;
  QPushButton* m_btnCancel;
  int m_nActive = -1;
  unsigned m_nWizButtons = 0;
  bool m_bEnded = false;
  int m_nResult = 0;
  bool m_bRunning = false;
  // Set while a page's OnSetActive runs: where it sent the sheet (-1 none).
  bool m_bActivating = false;
  int m_nRedirect = -1;
};
