// The progress dialog: when it appears, how it is cancelled while the work
// goes on, and updates from other threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "CPDlg.h"
#include "testWait.h"
#include "uiAppUi.h"
#include "uiTestApp.h"

namespace {

// Counts the times a progress dialog is put on the screen.
class ShowCounter : public QObject {
public:
  ShowCounter() { qApp->installEventFilter(this); }
  ~ShowCounter() override { qApp->removeEventFilter(this); }
  int shows = 0;

protected:
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() == QEvent::Show && o->objectName() == QLatin1String("dlg_101"))
      ++shows;
    return false;
  }
};

// Reports progress on the calling thread, as a long command does, until the
// dialog is cancelled or the time is up.
void WorkUntilCancelled(CPDlgRunner& runner, int limitMs)
{
  QElapsedTimer t;
  t.start();
  int i = 0;
  while (!runner.IsCancelled() && t.elapsed() < limitMs) {
    runner.SetPos(i++ % 100);
    QThread::msleep(2);
  }
}

class ProgressDlg : public ::testing::Test {
protected:
  void SetUp() override { CPDlgRunner::SetShowDelay(50); }
  void TearDown() override { CPDlgRunner::SetShowDelay(1000); }

  // A runner whose dialog is on the screen.
  void StartShown(CPDlgRunner& runner)
  {
    runner.Start();
    ASSERT_TRUE(uitest::PumpUntil([&] { return runner.GetDialog()->isVisible(); }));
  }
};

TEST_F(ProgressDlg, AppearsOneSecondAfterStartAndOnlyThen)
{
  CPDlgRunner::SetShowDelay(1000);
  // The dialog's own clock, stepped by hand: the second passes only when the
  // test says so, however long the machine stalls between the steps.
  static std::atomic<int64_t> s_progressNowMs{0};
  CPDlgRunner::SetClock([] { return s_progressNowMs.load(); });
  struct RestoreClock {
    ~RestoreClock() { CPDlgRunner::SetClock(nullptr); }
  } restoreClock;
  ShowCounter counter;
  {
    CPDlgRunner quick;
    quick.Start();
    // It ends within its second on the dialog's clock, whatever the wall
    // clock says.
    s_progressNowMs = 999;
    QCoreApplication::processEvents();
  }
  // The second passes after the operation ended; a show timer left behind by
  // it would fire within the pump and find its delay over.
  s_progressNowMs = 5000;
  uitest::Pump(1100);
  EXPECT_EQ(counter.shows, 0) << "an operation that ends within the second shows nothing";

  s_progressNowMs = 0;
  CPDlgRunner runner;
  runner.Start();
  for (int64_t ms = 0; ms < 1000; ms += 50) {
    s_progressNowMs = ms;
    runner.SetPos(10);
    QCoreApplication::processEvents();
    ASSERT_FALSE(runner.GetDialog()->isVisible()) << "shown after " << ms << " ms";
  }
  s_progressNowMs = 1000;
  runner.SetPos(10);
  ASSERT_TRUE(runner.GetDialog()->isVisible());
  EXPECT_EQ(counter.shows, 1);
  EXPECT_EQ(runner.GetDialog()->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(QApplication::activeModalWidget(), runner.GetDialog());
}

TEST_F(ProgressDlg, ShowsItsTextsAndAnEmptyCaptionWhenTitleRepeatsTheFirstLine)
{
  struct Case {
    const char16_t* title;
    const char16_t* line1;
    QString caption;
  } cases[] = {
      {u"Stamp photo", u"Stamp photo", QString()},
      {u"Generating KMZ file...", u"Step 1", QStringLiteral("Generating KMZ file...")},
  };
  for (const Case& c : cases) {
    CPDlgRunner runner;
    runner.SetTitle(c.title);
    runner.SetCancelText(u"Stop");
    runner.SetText(1, c.line1);
    runner.SetText(2, u"photo 1");
    runner.SetPosRange(0, 100);
    StartShown(runner);
    CPDlg* dlg = runner.GetDialog();
    EXPECT_EQ(dlg->windowTitle(), c.caption);
    EXPECT_EQ(dlg->findChild<QPushButton*>("ctl_1")->text(), "Stop");
    EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1002")->text(), QString::fromUtf16(c.line1));
    EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1003")->text(), "photo 1");
  }
}

TEST_F(ProgressDlg, ButtonEscapeAndCloseBoxEachCancelAndKeepTheDialog)
{
  struct Case {
    const char* how;
    void (*press)(CPDlg*);
  } cases[] = {
      {"button", [](CPDlg* d) { d->findChild<QPushButton*>("ctl_1")->click(); }},
      {"escape",
       [](CPDlg* d) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(d, &press);
       }},
      {"close box", [](CPDlg* d) { d->close(); }},
  };
  for (const Case& c : cases) {
    CPDlgRunner runner;
    runner.SetCancelText(u"Cancelling...");
    StartShown(runner);
    CPDlg* dlg = runner.GetDialog();
    dlg->findChild<QPushButton*>("ctl_1")->setText("Cancel");
    ASSERT_FALSE(runner.IsCancelled()) << c.how;
    c.press(dlg);
    EXPECT_TRUE(runner.IsCancelled()) << c.how;
    EXPECT_TRUE(dlg->isVisible()) << c.how << ": the work decides when to stop";
    EXPECT_EQ(dlg->findChild<QPushButton*>("ctl_1")->text(), "Cancelling...") << c.how;
  }
}

TEST_F(ProgressDlg, CancelReachesWorkThatRunsOnTheUserInterfaceThread)
{
  CPDlgRunner runner;
  QTimer user;
  // The user presses Cancel once the dialog is up; only the work's own
  // progress reports give the click a chance to arrive.
  QObject::connect(&user, &QTimer::timeout, [&runner] {
    if (runner.GetDialog()->isVisible())
      runner.GetDialog()->findChild<QPushButton*>("ctl_1")->click();
  });
  user.start(10);
  runner.Start();
  WorkUntilCancelled(runner, testenv::kWaitMs);
  EXPECT_TRUE(runner.IsCancelled());
}

TEST_F(ProgressDlg, UpdatesFromAnotherThreadArriveOnTheUserInterfaceThread)
{
  CPDlgRunner runner;
  StartShown(runner);
  CPDlg* dlg = runner.GetDialog();
  bool sawCancel = false;
  std::thread worker([&] {
    runner.SetText(2, u"from the worker");
    runner.SetTitle(u"Uploading");
    runner.SetPosRange(30, 60);
    runner.SetPos(45);
    runner.HideCancel();
    while (!runner.IsCancelled())
      QThread::msleep(2);
    sawCancel = true;
  });
  // The updates arrive in order: the last one shows that all have come.
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg->findChild<QPushButton*>("ctl_1")->isHidden(); }));
  EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1003")->text(), "from the worker");
  EXPECT_EQ(dlg->windowTitle(), "Uploading");
  EXPECT_EQ(dlg->findChild<QProgressBar*>("ctl_1001")->maximum(), 60);
  EXPECT_EQ(dlg->findChild<QProgressBar*>("ctl_1001")->value(), 45);
  EXPECT_TRUE(dlg->findChild<QPushButton*>("ctl_1")->isHidden());
  dlg->OnCancel();
  worker.join();
  EXPECT_TRUE(sawCancel);
}

TEST_F(ProgressDlg, HideKeepsItOffTheScreenAndHiddenButtonStaysHidden)
{
  ShowCounter counter;
  CPDlgRunner runner;
  runner.HideCancel();
  StartShown(runner);
  runner.Hide();
  for (int i = 0; i < 10; ++i) {
    runner.SetPosRange(i, 100);
    uitest::Pump(10);
  }
  CPDlg* dlg = runner.GetDialog();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(counter.shows, 1);
  EXPECT_TRUE(dlg->findChild<QPushButton*>("ctl_1")->isHidden());

  runner.SetText(1, u"one");
  runner.SetText(3, u"three");
  EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1002")->text(), "one");
  EXPECT_EQ(dlg->GetText(2), QString());
  EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1003")->text(), QString());

  // A position past the end shows a full bar rather than being dropped.
  runner.SetPosRange(150, 100);
  EXPECT_EQ(dlg->findChild<QProgressBar*>("ctl_1001")->value(), 100);
}

TEST_F(ProgressDlg, CloseTakesTheDialogDownAndLaterUpdatesOnlyStore)
{
  CPDlgRunner runner;
  StartShown(runner);
  runner.Close();
  EXPECT_FALSE(runner.GetDialog()->isVisible());
  runner.SetText(2, u"late");
  uitest::Pump(CPDlgRunner::GetShowDelay() + 20);
  EXPECT_FALSE(runner.GetDialog()->isVisible());
  EXPECT_EQ(runner.GetDialog()->GetText(2), "late");
}

// A message box asked for while the work's progress runs (a question whose
// answer the work needs at once, or a report) is the top modal window: the
// dialog on the screen steps aside and one whose delay runs out under the box
// stays away, so Return answers the box; when it closes both are back, a
// Cancel pressed before still pressed.
TEST_F(ProgressDlg, AMessageBoxPutsTheProgressAsideUntilItCloses)
{
  CPDlgRunner::SetShowDelay(1000);
  static std::atomic<int64_t> s_nowMs{0};
  CPDlgRunner::SetClock([] { return s_nowMs.load(); });
  struct RestoreClock {
    ~RestoreClock() { CPDlgRunner::SetClock(nullptr); }
  } restoreClock;
  QtAppUi_C ui;
  const struct {
    unsigned type;
    int answer;  // what Return gives: the default button
  } cases[] = {{MB_OK | MB_ICONWARNING, IDOK}, {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    s_nowMs = 0;
    CPDlgRunner shown, waiting;
    shown.StartNow();
    ASSERT_TRUE(shown.GetDialog()->isVisible());
    shown.GetDialog()->Button()->click();
    waiting.Start();
    bool sawBox = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box)
        return;
      user.stop();
      sawBox = true;
      EXPECT_FALSE(shown.GetDialog()->isVisible());
      // The waiting one's second passes, and its work reports progress.
      s_nowMs = 5000;
      waiting.SetPos(50);
      EXPECT_FALSE(waiting.GetDialog()->isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), box);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &press);
    });
    user.start();
    EXPECT_EQ(ui.MessageBox(u"Some photos are missing.", u"Mirelta", c.type), c.answer);
    ASSERT_TRUE(sawBox);
    EXPECT_TRUE(shown.GetDialog()->isVisible());
    EXPECT_TRUE(shown.IsCancelled());
    EXPECT_TRUE(waiting.GetDialog()->isVisible());
    EXPECT_FALSE(waiting.IsCancelled());
  }
}

// A dialog's own command (Convert in its dialog) shows its progress over the
// dialog: only the progress windows there before the dialog came step aside.
TEST_F(ProgressDlg, ADialogsOwnCommandShowsItsProgressOverIt)
{
  QtAppUi_C ui;
  const bool hadUi = static_cast<bool>(appUiHooks().ui);
  AppUi_V* before = hadUi ? appUiHooks().ui.Get() : nullptr;
  SetAppUi(&ui);
  CPDlgRunner outer;
  StartShown(outer);
  QDialog dialog;
  bool ownShown = false;
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_FALSE(outer.GetDialog()->isVisible());
    {
      CPDlgRunner own;
      own.StartNow();
      ownShown = own.GetDialog()->isVisible() && QApplication::activeModalWidget() == own.GetDialog();
    }
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    dialog.accept();
  });
  EXPECT_EQ(uiExecDialog(dialog), QDialog::Accepted);
  EXPECT_TRUE(ownShown);
  EXPECT_TRUE(outer.GetDialog()->isVisible());
  SetAppUi(before);
}

TEST(ProgressHolder, IsNeverCancelledAndSetsItsControlsDirectly)
{
  ShowCounter counter;
  CPDlgHolder holder;
  holder.SetTitle(u"Checking password");
  holder.SetText(1, u"Connecting");
  holder.SetPosRange(5, 10);
  holder.SetPos(7);
  uitest::Pump(50);
  CPDlg* dlg = holder.GetDialog();
  EXPECT_FALSE(holder.IsCancelled());
  EXPECT_EQ(counter.shows, 0);
  EXPECT_EQ(dlg->windowTitle(), "Checking password");
  EXPECT_EQ(dlg->findChild<QLabel*>("ctl_1002")->text(), "Connecting");
  EXPECT_EQ(dlg->findChild<QProgressBar*>("ctl_1001")->maximum(), 10);
  EXPECT_EQ(dlg->findChild<QProgressBar*>("ctl_1001")->value(), 7);
}

}  // namespace
