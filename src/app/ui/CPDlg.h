// The "Please wait..." progress dialog of long operations.
//
// A long operation runs on the user-interface thread; CPDlgRunner shows the
// dialog application-modal after one second (so short operations never flash
// it) and every update it gets on that thread also processes pending events,
// so the dialog repaints and its Cancel button, Escape and the close box work
// while the operation goes on. Updates from other threads are posted to the
// user-interface thread and take effect when it next processes events.
//
// Pressing Cancel (or Escape, or the close box) only sets the cancelled flag
// and shows the cancel caption; the operation decides when to stop.
//
// While a message box or a dialog of the user-interface interface is up
// (CPDlgAside), the runners' dialogs that were there when it came step aside:
// one on the screen is hidden, one still within its delay does not appear,
// and both come back when the last such box closes (if their runner still
// wants them). The box is thus the top modal window and takes the keyboard,
// and a question asked in the middle of the work gets its answer at once.
// A runner's dialog taken down, like every dialog, gives the keyboard back
// to the window that had it (uiKeyboardBack.h).
//
// CPDlgHolder owns the same dialog but never shows it: the progress target of
// callbacks that need one where no dialog is wanted.
#pragma once

#include <QDialog>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "kyWStr.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Dialog 101: two text lines, a progress bar and a Cancel button.
class CPDlg : public QDialog {
public:
  explicit CPDlg(QWidget* parent = nullptr);
  ~CPDlg() override;

  // Shows the stored texts: the caption is the title (empty when the title
  // equals text 1), the button the cancel caption, the lines their texts.
  void OnInitDialog();
  // Sets the cancelled flag and shows the cancel caption; the dialog stays.
  void OnCancel();

  bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
  void ClearCancelled() { m_cancelled.store(false, std::memory_order_release); }

  // The stored texts; safe from any thread.
  QString GetTitle() const;
  void StoreTitle(const QString& s);
  QString GetCancelCaption() const;
  void StoreCancelCaption(const QString& s);
  QString GetText(int line) const;
  void StoreText(int line, const QString& s);

  QProgressBar* Progress() const { return m_progress; }
  QPushButton* Button() const { return m_button; }
  QLabel* Line(int line) const { return line == 1 ? m_line1 : m_line2; }

  // The runner's state that its posted updates need, kept with the dialog so
  // an update that arrives after the runner is gone finds nothing freed.
  std::atomic<bool> m_showRequest{false};
  std::atomic<bool> m_hideCancel{false};
  int64_t m_startedMs = -1;  // on the runner's clock; user-interface thread only
  // Boxes holding it aside, and whether it was on the screen when they came;
  // user-interface thread only.
  int m_heldAside = 0;
  bool m_steppedAside = false;

protected:
  // Escape and the close box act as the Cancel button.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  QProgressBar* m_progress;
  QPushButton* m_button;
  QLabel* m_line1;
  QLabel* m_line2;

  mutable QMutex m_lock;  // guards the four texts
  QString m_title;
  QString m_cancelCaption;
  QString m_text1;
  QString m_text2;
  std::atomic<bool> m_cancelled{false};
};

class CPDlgRunner {
public:
  CPDlgRunner();
  // Closes the dialog at once and deletes it.
  ~CPDlgRunner();
  CPDlgRunner(const CPDlgRunner&) = delete;
  CPDlgRunner& operator=(const CPDlgRunner&) = delete;

  // All of these may be called from any thread.
  bool IsCancelled();
  // Line 1 or 2; other numbers change nothing.
  void SetText(int line, const kyWChar* text);
  void SetPos(int pos);
  // The bar runs from 0 to the maximum taken as a 16-bit value.
  void SetPosRange(int pos, int maximum);
  void SetTitle(const kyWChar* text);
  // Stored only: shown when the dialog appears and after a press.
  void SetCancelText(const kyWChar* text);
  // Hides the button, now and after every later SetPosRange.
  void HideCancel();

  // Asks for the dialog: it appears after the show delay unless Hide or Close
  // came first.
  void Start();
  // As Start, with the dialog up at once: for a run whose first step may
  // itself take long, so the user sees at once that it started.
  void StartNow();
  // Takes the dialog off the screen for good (before a message box, say).
  void Hide();
  void Close();

  CPDlg* GetDialog() const { return m_dlg; }

  // Delay between Start and the dialog's appearance, 1000 ms; tests shorten it.
  static void SetShowDelay(int ms);
  static int GetShowDelay();
  // The clock that times the delay and the pumps, in milliseconds: a steady
  // clock; tests set their own to step through the delay (nullptr restores).
  using Clock = int64_t (*)();
  static void SetClock(Clock now);

private:
  bool i_OnGuiThread() const;
  // Runs the change on the user-interface thread: now, or posted.
  template <typename F>
  void i_Post(F&& change);
  // Shows the dialog when it is due, then processes pending events.
  void i_Pump(bool force);

  CPDlg* m_dlg;
  std::atomic<int> m_range{100};
  int64_t m_lastPumpMs = -1;
};

// Puts the runners' dialogs there now aside for its lifetime (see above); on
// its end, with no other box holding them, they come back (else the box's
// going gives the keyboard back, uiKeyboardBack.h). User-interface thread
// only; elsewhere it does nothing.
class CPDlgAside {
public:
  CPDlgAside();
  ~CPDlgAside();
  CPDlgAside(const CPDlgAside&) = delete;
  CPDlgAside& operator=(const CPDlgAside&) = delete;

  // The window the box belongs on: the modal dialog or window that was
  // active, else the main window; nullptr when none is on the screen.
  QWidget* Parent() const { return m_before.data(); }

private:
  QPointer<QWidget> m_before;
  std::vector<QPointer<CPDlg>> m_held;
};

class CPDlgHolder {
public:
  CPDlgHolder();
  ~CPDlgHolder();
  CPDlgHolder(const CPDlgHolder&) = delete;
  CPDlgHolder& operator=(const CPDlgHolder&) = delete;

  // Always false: the dialog is never shown, so nobody can press Cancel.
  bool IsCancelled() const { return m_dlg->IsCancelled(); }
  void SetText(int line, const kyWChar* text);
  void SetPos(int pos);
  void SetPosRange(int pos, int maximum);
  void SetTitle(const kyWChar* text);
  // Shows the dialog modeless without its button.
  void Show();

  CPDlg* GetDialog() const { return m_dlg; }

private:
  CPDlg* m_dlg;
  int m_range = 100;
};

class prjProgressDlg_I;
// The project commands' progress window (a KMZ export) over a runner; the
// caller owns it, and deleting it closes the dialog.
prjProgressDlg_I* uiNewPrjProgressDlg();
