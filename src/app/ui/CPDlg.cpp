#include "CPDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "kyCmdRegistry.h"
#include "prjServices.h"
#include "uiCtl.h"
#include "uiKeyboardBack.h"
#include "uiResource.h"
#include "uiUtil.h"

namespace {

// Updates on the user-interface thread process events at most this often, so
// a tight loop of updates is not slowed down by them.
constexpr int kPumpIntervalMs = 20;

std::atomic<int> g_showDelayMs{1000};

int64_t CPDlgSteadyMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<CPDlgRunner::Clock> g_progressClock{&CPDlgSteadyMs};

int64_t CPDlgNowMs()
{
  return g_progressClock.load()();
}

// The runners' dialogs alive: user-interface thread only.
std::vector<CPDlg*>& RunnerDialogs()
{
  static std::vector<CPDlg*> list;
  return list;
}

bool OnGuiThread()
{
  return qApp && QThread::currentThread() == qApp->thread();
}

// Takes the dialog off the screen; the keyboard goes back where it was
// (uiKeyboardBack).
void TakeDown(CPDlg* dlg)
{
  if (dlg->isVisible())
    dlg->hide();
}

}  // namespace

// ---- CPDlg ------------------------------------------------------------------

CPDlg::CPDlg(QWidget* parent)
    : QDialog(parent),
      m_title(QStringLiteral("Please wait...")),
      m_cancelCaption(QStringLiteral("Cancel"))
{
  uiSetDlgId(this, IDD_PROGRESS);
  setWindowTitle(m_title);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  m_line1 = uiMakeCtl<QLabel>(this, IDC_PROGRESS_LINE1);
  m_line2 = uiMakeCtl<QLabel>(this, IDC_PROGRESS_LINE2);
  m_line2->setWordWrap(true);
  m_line2->setMinimumHeight(32);
  m_line2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_progress = uiMakeCtl<QProgressBar>(this, IDC_PROGRESS_BAR);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_button = new QPushButton(m_cancelCaption, this);
  uiSetCtlId(m_button, IDC_PROGRESS_CANCEL);
  m_button->setDefault(true);
  m_button->setMinimumWidth(95);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_button);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_line1);
  layout->addWidget(m_line2);
  layout->addWidget(m_progress);
  layout->addLayout(buttons);
  resize(423, 145);

  connect(m_button, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CPDlg::~CPDlg()
{
  std::erase(RunnerDialogs(), this);
}

void CPDlg::OnInitDialog()
{
  const QString title = GetTitle();
  const QString text1 = GetText(1);
  if (!title.isEmpty())
    setWindowTitle(title == text1 ? QString() : title);
  const QString caption = GetCancelCaption();
  if (!caption.isEmpty())
    m_button->setText(caption);
  if (!text1.isEmpty())
    m_line1->setText(text1);
  const QString text2 = GetText(2);
  if (!text2.isEmpty())
    m_line2->setText(text2);
}

void CPDlg::OnCancel()
{
  m_cancelled.store(true, std::memory_order_release);
  m_button->setText(GetCancelCaption());
}

void CPDlg::reject()
{
  OnCancel();
}

void CPDlg::closeEvent(QCloseEvent* event)
{
  event->ignore();
  OnCancel();
}

QString CPDlg::GetTitle() const
{
  QMutexLocker guard(&m_lock);
  return m_title;
}

void CPDlg::StoreTitle(const QString& s)
{
  QMutexLocker guard(&m_lock);
  m_title = s;
}

QString CPDlg::GetCancelCaption() const
{
  QMutexLocker guard(&m_lock);
  return m_cancelCaption;
}

void CPDlg::StoreCancelCaption(const QString& s)
{
  QMutexLocker guard(&m_lock);
  m_cancelCaption = s;
}

QString CPDlg::GetText(int line) const
{
  QMutexLocker guard(&m_lock);
  return line == 1 ? m_text1 : m_text2;
}

void CPDlg::StoreText(int line, const QString& s)
{
  QMutexLocker guard(&m_lock);
  (line == 1 ? m_text1 : m_text2) = s;
}

// ---- CPDlgRunner ---------------------------------------------------------------

namespace {

// Shows the dialog when it was asked for and its delay has passed; returns the
// milliseconds still to wait, 0 when there is nothing to wait for.
int64_t ShowIfDue(CPDlg* dlg, bool now = false)
{
  // Under a box the dialog waits: the end of the box shows it.
  if (!dlg->m_showRequest.load() || dlg->isVisible() || dlg->m_startedMs < 0 || dlg->m_heldAside > 0)
    return 0;
  if (!now) {
    const int64_t left = dlg->m_startedMs + g_showDelayMs.load() - CPDlgNowMs();
    if (left > 0)
      return left;
  }
  dlg->ClearCancelled();
  dlg->OnInitDialog();
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
  return 0;
}

// Shows the dialog also when the work waits in an event loop instead of
// reporting progress; a timer that fires early looks again when it is due.
void ShowAfter(CPDlg* dlg, int64_t ms)
{
  QTimer::singleShot(static_cast<int>(std::min<int64_t>(ms, INT32_MAX)), dlg, [dlg] {
    if (const int64_t left = ShowIfDue(dlg))
      ShowAfter(dlg, left);
  });
}

void ApplyRange(CPDlg* dlg, int pos, int maximum)
{
  if (dlg->m_hideCancel.load())
    dlg->Button()->hide();
  // The bar's range is 16 bits wide; a position outside it sits at an end.
  const int max16 = static_cast<uint16_t>(maximum);
  dlg->Progress()->setRange(0, max16);
  dlg->Progress()->setValue(std::clamp(pos, 0, max16));
}

}  // namespace

void CPDlgRunner::SetShowDelay(int ms)
{
  g_showDelayMs.store(std::max(0, ms));
}

void CPDlgRunner::SetClock(Clock now)
{
  g_progressClock.store(now ? now : &CPDlgSteadyMs);
}

int CPDlgRunner::GetShowDelay()
{
  return g_showDelayMs.load();
}

CPDlgRunner::CPDlgRunner() : m_dlg(new CPDlg(nullptr))
{
  m_dlg->setWindowModality(Qt::ApplicationModal);
  if (OnGuiThread())
    RunnerDialogs().push_back(m_dlg);
}

CPDlgRunner::~CPDlgRunner()
{
  m_dlg->m_showRequest.store(false);
  if (i_OnGuiThread()) {
    TakeDown(m_dlg);
    delete m_dlg;
  } else {
    // The dialog belongs to the user-interface thread; let it go there.
    CPDlg* dlg = m_dlg;
    QMetaObject::invokeMethod(dlg, [dlg] { TakeDown(dlg); }, Qt::QueuedConnection);
    dlg->deleteLater();
  }
}

bool CPDlgRunner::i_OnGuiThread() const
{
  return QThread::currentThread() == m_dlg->thread();
}

// The change captures the dialog, never the runner: a posted change may run
// after the runner is gone, and is dropped once the dialog is deleted.
template <typename F>
void CPDlgRunner::i_Post(F&& change)
{
  if (i_OnGuiThread()) {
    change();
    i_Pump(false);
  } else {
    QMetaObject::invokeMethod(m_dlg, std::forward<F>(change), Qt::QueuedConnection);
  }
}

void CPDlgRunner::i_Pump(bool force)
{
  const int64_t now = CPDlgNowMs();
  if (!force && m_lastPumpMs >= 0 && now - m_lastPumpMs < kPumpIntervalMs)
    return;
  m_lastPumpMs = now;
  ShowIfDue(m_dlg);
  // Before the dialog is up nothing may reach the other windows: the work
  // that called us must not be re-entered by a click or a key.
  kyCmdPumpScope_C pumping;
  QCoreApplication::processEvents(m_dlg->isVisible() ? QEventLoop::AllEvents
                                                     : QEventLoop::ExcludeUserInputEvents);
}

bool CPDlgRunner::IsCancelled()
{
  if (i_OnGuiThread())
    i_Pump(false);
  return m_dlg->IsCancelled();
}

void CPDlgRunner::SetText(int line, const kyWChar* text)
{
  if (line != 1 && line != 2)
    return;
  const QString s = uiQStr(text);
  m_dlg->StoreText(line, s);
  CPDlg* dlg = m_dlg;
  i_Post([dlg, line, s] { dlg->Line(line)->setText(s); });
}

void CPDlgRunner::SetPos(int pos)
{
  SetPosRange(pos, m_range.load());
}

void CPDlgRunner::SetPosRange(int pos, int maximum)
{
  m_range.store(maximum);
  CPDlg* dlg = m_dlg;
  i_Post([dlg, pos, maximum] { ApplyRange(dlg, pos, maximum); });
}

void CPDlgRunner::SetTitle(const kyWChar* text)
{
  const QString s = uiQStr(text);
  m_dlg->StoreTitle(s);
  CPDlg* dlg = m_dlg;
  i_Post([dlg, s] { dlg->setWindowTitle(s); });
}

void CPDlgRunner::SetCancelText(const kyWChar* text)
{
  m_dlg->StoreCancelCaption(uiQStr(text));
}

void CPDlgRunner::HideCancel()
{
  m_dlg->m_hideCancel.store(true);
  CPDlg* dlg = m_dlg;
  i_Post([dlg] { dlg->Button()->hide(); });
}

void CPDlgRunner::Start()
{
  m_dlg->m_showRequest.store(true);
  CPDlg* dlg = m_dlg;
  i_Post([dlg] {
    dlg->m_startedMs = CPDlgNowMs();
    ShowAfter(dlg, g_showDelayMs.load());
  });
}

void CPDlgRunner::StartNow()
{
  m_dlg->m_showRequest.store(true);
  CPDlg* dlg = m_dlg;
  i_Post([dlg] {
    dlg->m_startedMs = CPDlgNowMs();
    ShowIfDue(dlg, true);
  });
  // Drawn before the work goes on.
  if (i_OnGuiThread())
    i_Pump(true);
}

void CPDlgRunner::Hide()
{
  m_dlg->m_showRequest.store(false);
  CPDlg* dlg = m_dlg;
  i_Post([dlg] { TakeDown(dlg); });
}

void CPDlgRunner::Close()
{
  m_dlg->m_showRequest.store(false);
  CPDlg* dlg = m_dlg;
  i_Post([dlg] {
    if (dlg->isVisible())
      dlg->done(QDialog::Accepted);
  });
}

// ---- CPDlgAside ----------------------------------------------------------------

namespace {

// Lets go of a dialog a box held; once no box holds it, it is back on the
// screen if it was there or its delay has passed meanwhile.
void LetGo(CPDlg* dlg)
{
  if (--dlg->m_heldAside > 0)
    return;
  if (dlg->m_steppedAside) {
    dlg->m_steppedAside = false;
    // Not shown anew: a Cancel pressed before the box stays pressed.
    if (dlg->m_showRequest.load()) {
      dlg->show();
      dlg->raise();
      dlg->activateWindow();
    }
  } else if (const int64_t left = ShowIfDue(dlg)) {
    ShowAfter(dlg, left);
  }
}

}  // namespace

CPDlgAside::CPDlgAside()
{
  if (!OnGuiThread())
    return;
  // Only the dialogs there now: a progress that the box's own work starts
  // later (a dialog's command) belongs on top of it.
  for (CPDlg* dlg : RunnerDialogs()) {
    m_held.emplace_back(dlg);
    if (dlg->m_heldAside++ == 0 && dlg->isVisible()) {
      dlg->m_steppedAside = true;
      dlg->hide();
    }
  }
  m_before = uiActiveOrMain();
}

CPDlgAside::~CPDlgAside()
{
  for (const QPointer<CPDlg>& dlg : m_held)
    if (dlg)
      LetGo(dlg);
}

// ---- CPDlgHolder ---------------------------------------------------------------

CPDlgHolder::CPDlgHolder() : m_dlg(new CPDlg(nullptr)) {}

CPDlgHolder::~CPDlgHolder()
{
  if (m_dlg->isVisible())
    m_dlg->done(QDialog::Rejected);
  delete m_dlg;
}

void CPDlgHolder::SetText(int line, const kyWChar* text)
{
  if (line != 1 && line != 2)
    return;
  const QString s = uiQStr(text);
  m_dlg->StoreText(line, s);
  m_dlg->Line(line)->setText(s);
}

void CPDlgHolder::SetPos(int pos)
{
  SetPosRange(pos, m_range);
}

void CPDlgHolder::SetPosRange(int pos, int maximum)
{
  m_range = maximum;
  const int max16 = static_cast<uint16_t>(maximum);
  m_dlg->Progress()->setRange(0, max16);
  m_dlg->Progress()->setValue(std::clamp(pos, 0, max16));
}

void CPDlgHolder::SetTitle(const kyWChar* text)
{
  const QString s = uiQStr(text);
  m_dlg->StoreTitle(s);
  m_dlg->setWindowTitle(s);
}

void CPDlgHolder::Show()
{
  m_dlg->OnInitDialog();
  m_dlg->Button()->hide();
  m_dlg->show();
}

// ---- The project commands' progress window ------------------------------------

namespace {

class PrjProgressDlg_C : public prjProgressDlg_I {
public:
  void SetTitle(const kyWChar* text) override { m_runner.SetTitle(text); }
  void SetCancelText(const kyWChar* text) override { m_runner.SetCancelText(text); }
  void SetText(int line, const kyWChar* text) override { m_runner.SetText(line, text); }
  void SetPosRange(int pos, int maximum) override { m_runner.SetPosRange(pos, maximum); }
  void SetPos(int pos) override { m_runner.SetPos(pos); }
  // Asking also lets the dialog paint and hear its button.
  bool IsCancelled() const override { return m_runner.IsCancelled(); }
  void Start() override { m_runner.Start(); }

private:
  mutable CPDlgRunner m_runner;
};

}  // namespace

prjProgressDlg_I* uiNewPrjProgressDlg()
{
  return new PrjProgressDlg_C;
}
