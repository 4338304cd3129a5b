// Scripted answers of the headless interface: XMessageBox with its check box,
// time-out and remembered answers, and modal dialogs answered by id with
// controls set by object name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "appTestUtil.h"
#include "resStrings.h"
#include "testEnv.h"
#include "uiAppUi.h"
#include "uiTestApp.h"

namespace {

// A small login-like dialog: OK only accepts a non-empty name, and its
// check box opens a nested dialog of another id.
class TestDlg : public QDialog {
public:
  explicit TestDlg(int id)
  {
    uiSetDialogId(this, id);
    setWindowTitle(QStringLiteral("Test %1").arg(id));
    auto* lay = new QVBoxLayout(this);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("ctl_1194"));
    check = new QCheckBox(this);
    check->setObjectName(QStringLiteral("ctl_1274"));
    hidden = new QLineEdit(this);
    hidden->setObjectName(QStringLiteral("ctl_1206"));
    hidden->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ctl_1"));
    lay->addWidget(name);
    lay->addWidget(check);
    lay->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] {
      ++okPresses;
      if (!name->text().isEmpty())
        accept();
    });
    connect(check, &QCheckBox::clicked, this, [this] {
      TestDlg inner(366);
      nestedResult = uiExecDialog(inner);
      nestedName = inner.name->text();
    });
  }
  QLineEdit* name;
  QCheckBox* check;
  QLineEdit* hidden;
  int okPresses = 0;
  int nestedResult = -1;
  QString nestedName;
};

std::string ReadLog(const std::string& path)
{
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

}  // namespace

TEST(ScriptedDialogs, AnsweredByIdWithControlsAndNestedDialogs)
{
  testenv::TempDir dir;
  const std::string answers = dir.file("answers.txt"), log = dir.file("shown.txt");
  testenv::WriteText(answers,
                     "# the first OK fails (empty name), the second answer line finishes it\n"
                     "dialog 365: ctl_1206=x; ok\n"
                     "dialog 365: ctl_1194=abc; ctl_1274=1; ok\n"
                     "dialog 366: ctl_1194=inner; ok\n"
                     "dialog 365: ctl_1194=z; ok\n");
  FileScriptedUi_C ui;
  ASSERT_TRUE(ui.Load(QString::fromStdString(answers), QString::fromStdString(log)));
  SetAppUi(&ui);
  // A box shown while a dialog's answer is next leaves the answer for its dialog.
  EXPECT_EQ(ui.MessageBox(u"first", u"c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  {
    TestDlg dlg(365);
    EXPECT_EQ(uiExecDialog(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.name->text(), QStringLiteral("abc"));
    EXPECT_EQ(dlg.okPresses, 2);
    EXPECT_TRUE(dlg.check->isChecked());
    EXPECT_EQ(dlg.nestedResult, QDialog::Accepted);
    EXPECT_EQ(dlg.nestedName, QStringLiteral("inner"));
    EXPECT_TRUE(dlg.hidden->text().isEmpty());  // hidden controls are not the user's to set
  }
  {
    // A dialog of another id does not take the 365 answer: it is cancelled
    // and the answer stays for the next 365.
    TestDlg other(297);
    EXPECT_EQ(uiExecDialog(other), QDialog::Rejected);
    TestDlg again(365);
    EXPECT_EQ(uiExecDialog(again), QDialog::Accepted);
    EXPECT_EQ(again.name->text(), QStringLiteral("z"));
    // Nothing left: cancelled.
    TestDlg last(365);
    EXPECT_EQ(uiExecDialog(last), QDialog::Rejected);
    EXPECT_EQ(last.okPresses, 0);
  }
  SetAppUi(nullptr);
  const std::string shown = ReadLog(log);
  EXPECT_NE(shown.find("dialog\t365\tTest 365"), std::string::npos) << shown;
  EXPECT_NE(shown.find("step\tctl_1206=x\tfailed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("step\tctl_1194=abc\tok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("dialog\t297"), std::string::npos) << shown;
  EXPECT_NE(shown.find("end\t297\t0"), std::string::npos) << shown;
}

TEST(ScriptedXMessageBox, CheckTimeoutAndRememberedAnswers)
{
  testenv::TempDir dir;
  const std::string answers = dir.file("answers.txt"), log = dir.file("shown.txt");
  testenv::WriteText(answers, "ok\nok+check\ncancel+check\n");
  FileScriptedUi_C ui;
  ASSERT_TRUE(ui.Load(QString::fromStdString(answers), QString::fromStdString(log)));
  XMsgParams_S p;
  p.module = u"gpsCmdObj";
  p.number = 1437;
  const unsigned style = static_cast<unsigned>(MB_OKCANCEL | MB_ICONINFORMATION) | MB_DONOTSHOWAGAIN;
  EXPECT_EQ(ui.XMessageBox(u"full?", u"c", style, p), IDOK);
  // Ticked: the answer carries the mark and is remembered under the key.
  EXPECT_EQ(ui.XMessageBox(u"full?", u"c", style, p), IDOK | static_cast<int>(XMB_CHECKED));
  EXPECT_EQ(ui.XMessageBox(u"full?", u"c", style, p), IDOK | static_cast<int>(XMB_CHECKED));
  EXPECT_EQ(ui.PendingAnswers(), 1);  // the remembered answer showed nothing
  // Another number is another key; a box without the check-box style never
  // carries the mark.
  XMsgParams_S q = p;
  q.number = 1145;
  q.timeoutSeconds = 10;
  EXPECT_EQ(ui.XMessageBox(u"connect", u"c", MB_OK, q), IDCANCEL);
  // Unanswered with a time-out: the default button, pressed by the time-out.
  EXPECT_EQ(ui.XMessageBox(u"connect", u"c", static_cast<unsigned>(MB_OK) | MB_DONOTSHOWAGAIN, q), IDOK | static_cast<int>(XMB_TIMEOUT));
  int remembered = 0;
  EXPECT_FALSE(XMessageBoxRemembered(u"gpsCmdObj", 1145, remembered));
  ASSERT_TRUE(XMessageBoxRemembered(u"gpsCmdObj", 1437, remembered));
  EXPECT_EQ(remembered, IDOK | static_cast<int>(XMB_CHECKED));
  XMessageBoxForgetAll();
  EXPECT_FALSE(XMessageBoxRemembered(u"gpsCmdObj", 1437, remembered));
  EXPECT_NE(ReadLog(log).find("xmessage\t4000041\tfull?"), std::string::npos);
}

// Answers come from a regular file of a sane size only: a folder, a missing
// file or one past the bound queue nothing, and the log says why.
TEST(ScriptedAnswers, FileThatCannotBeReadQueuesNothingAndIsLogged)
{
  testenv::TempDir dir;
  // Past the bound, though it starts with good answers (sparse: cheap).
  const std::string huge = dir.file("huge.txt");
  testenv::WriteText(huge, "ok\nok\n");
  ASSERT_EQ(::truncate(huge.c_str(), FileScriptedUi_C::kAnswerFileMax + 1), 0);
  for (const std::string& answers : {huge, dir.file("missing.txt"), dir.path()}) {
    const std::string log = dir.file("shown.txt");
    FileScriptedUi_C ui;
    EXPECT_FALSE(ui.Load(QString::fromStdString(answers), QString::fromStdString(log))) << answers;
    EXPECT_EQ(ui.PendingAnswers(), 0) << answers;
    EXPECT_EQ(ReadLog(log), "error\tcannot read the answers file\t" + answers + "\n");
  }
}

TEST(QtXMessageBox, CountDownOnTheDefaultButtonAndTheCheckBox)
{
  QtAppUi_C ui;
  // The check box speaks the interface language, as the box's buttons do.
  struct Case {
    kyLangId lang;
    const char* check;
  } cases[] = {{0x0409, "Don't show again"}, {0x0407, "Nicht mehr anzeigen"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    XMessageBoxForgetAll();
    XMsgParams_S p;
    p.timeoutSeconds = 10;
    p.module = u"gpsCmdObj";
    p.number = 1145;
    QString okText, checkText;
    QTimer::singleShot(0, [&] {
      QWidget* box = uitest::TopLevel(QStringLiteral("xMessageBox"));
      ASSERT_NE(box, nullptr);
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("OK")))
          okText = b->text();
      auto* check = box->findChild<QCheckBox*>();
      ASSERT_NE(check, nullptr);
      checkText = check->text();
      check->setChecked(true);
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("OK")))
          b->click();
    });
    const unsigned style = static_cast<unsigned>(MB_OK | MB_ICONINFORMATION) | MB_DONOTSHOWAGAIN;
    EXPECT_EQ(ui.XMessageBox(u"connect", u"c", style, p), IDOK | static_cast<int>(XMB_CHECKED)) << c.lang;
    EXPECT_EQ(okText, QStringLiteral("OK = 10")) << c.lang;
    EXPECT_EQ(checkText, QString::fromUtf8(c.check)) << c.lang;
    // Remembered: no box this time.
    EXPECT_EQ(ui.XMessageBox(u"connect", u"c", style, p), IDOK | static_cast<int>(XMB_CHECKED)) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
  XMessageBoxForgetAll();
}
