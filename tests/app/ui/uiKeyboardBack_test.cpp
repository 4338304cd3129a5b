// The keyboard given back as a dialog goes, whichever dialog it is and
// however it closes, on the offscreen platform (where, as on X without a
// window manager, nobody else gives it back).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "uiKeyboardBack.h"
#include "uiTestApp.h"

namespace {

// Closes the modal dialog up now, once it is on the screen, as the row says.
void CloseWhenUp(const std::function<void(QDialog*)>& close)
{
  QTimer::singleShot(0, [close] {
    if (!uitest::PumpUntil([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }))
      return;
    close(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
  });
}

void PressEscape(QDialog* d)
{
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(d, &press);
}

TEST(KeyboardBack, EveryDialogHoweverClosedGivesItToTheWindowThatHadIt)
{
  uiInstallKeyboardBack();
  QMainWindow main;
  main.resize(400, 300);
  main.show();
  main.activateWindow();
  ASSERT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == &main; }));

  // The kinds of dialog the program runs: its own (exec'd on the stack and
  // destroyed at once), a message box, Qt's file and colour choosers.
  const struct {
    const char* name;
    std::function<void(QWidget*)> run;
  } kinds[] = {
      {"dialog", [](QWidget* parent) { QDialog d(parent); d.exec(); }},
      {"parentless dialog", [](QWidget*) { QDialog d; d.exec(); }},
      {"message box", [](QWidget* parent) { QMessageBox::information(parent, "t", "x"); }},
      {"file chooser",
       [](QWidget* parent) {
         QFileDialog d(parent);
         d.setOption(QFileDialog::DontUseNativeDialog);
         d.exec();
       }},
      {"colour chooser", [](QWidget* parent) { QColorDialog::getColor(Qt::red, parent, "c", QColorDialog::DontUseNativeDialog); }},
  };
  const struct {
    const char* name;
    std::function<void(QDialog*)> close;
  } closings[] = {
      {"Escape", PressEscape},
      {"reject", [](QDialog* d) { d->reject(); }},
      {"done with OK", [](QDialog* d) { d->done(QDialog::Accepted); }},
      {"close box", [](QDialog* d) { d->close(); }},
      {"hidden by its code", [](QDialog* d) { d->hide(); }},
  };
  for (const auto& k : kinds)
    for (const auto& c : closings) {
      SCOPED_TRACE(std::string(k.name) + " by " + c.name);
      CloseWhenUp(c.close);
      k.run(&main);
      EXPECT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == &main; }))
          << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
      // Given back by the test for the next row, whatever happened.
      main.activateWindow();
      uitest::PumpUntil([&] { return QApplication::activeWindow() == &main; });
    }

  // A box over a dialog gives it back to the dialog, and the dialog then to
  // the main window.
  QDialog outer(&main);
  QWidget* backTo = nullptr;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == &outer; }));
    CloseWhenUp([](QDialog* d) { d->reject(); });
    QMessageBox::information(&outer, "t", "over the dialog");
    uitest::PumpUntil([&] { return QApplication::activeWindow() == &outer; });
    backTo = QApplication::activeWindow();
    outer.reject();
  });
  outer.exec();
  EXPECT_EQ(backTo, &outer);
  EXPECT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == &main; }));
}

}  // namespace
