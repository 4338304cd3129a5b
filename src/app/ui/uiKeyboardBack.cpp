#include "uiKeyboardBack.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <unordered_map>

#include "CPDlg.h"

namespace {

QWidget* VisibleMainWindow()
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible())
      return w;
  return nullptr;
}

// A window a box may sit on and the keyboard go back to: on the screen, and
// no progress dialog.
bool Usable(const QWidget* w)
{
  return w && w->isVisible() && !dynamic_cast<const CPDlg*>(w);
}

class KeyboardBack_C : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    const QEvent::Type type = event->type();
    // A window manager's own (a window minimised or restored) moves nothing.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous())
      return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
      return false;
    if (type == QEvent::Show)
      i_Came(dialog);
    else
      i_Went(dialog);
    return false;
  }

private:
  // Sent before the dialog is on the screen: the active window is the one
  // that has the keyboard now.
  void i_Came(QDialog* dialog)
  {
    QWidget* had = QApplication::activeWindow();
    if (!had || had == dialog)
      had = uiActiveOrMain();
    const auto [it, fresh] = m_returnTo.insert_or_assign(dialog, QPointer<QWidget>(had));
    if (fresh)
      connect(dialog, &QObject::destroyed, this, [this, dialog] { m_returnTo.erase(dialog); });
  }

  // Sent once the dialog is off the screen. The keyboard goes back after
  // what the closing does next (a progress put aside coming back, the next
  // box of a command), so that it lands where the user is then.
  void i_Went(QDialog* dialog)
  {
    // A modeless dialog that had not the keyboard takes nothing away.
    if (dialog->windowModality() == Qt::NonModal && QApplication::activeWindow() != dialog)
      return;
    // Often destroyed by then (a dialog on the stack of its command): where
    // the keyboard goes is known now.
    QPointer<QDialog> gone(dialog);
    QPointer<QWidget> to(i_ReturnTo(dialog));
    QTimer::singleShot(0, this, [gone, to] {
      if (gone && gone->isVisible())
        return;
      QWidget* w = Usable(to) ? to.data() : uiActiveOrMain();
      const QWidget* modal = QApplication::activeModalWidget();
      if (w && (!modal || modal == w))
        w->activateWindow();
    });
  }

  // The window that had the keyboard when the dialog came; one since gone
  // too (a progress that stepped aside, a dialog closed under a box) hands
  // on to the one that had it before it.
  QWidget* i_ReturnTo(QWidget* w) const
  {
    for (int hops = 0; w && hops < 64; ++hops) {
      const auto it = m_returnTo.find(w);
      w = it == m_returnTo.end() ? nullptr : it->second.data();
      if (Usable(w))
        return w;
    }
    return uiActiveOrMain();
  }

  std::unordered_map<const QObject*, QPointer<QWidget>> m_returnTo;
};

}  // namespace

void uiInstallKeyboardBack()
{
  static KeyboardBack_C* filter = nullptr;
  if (filter || !qApp)
    return;
  filter = new KeyboardBack_C;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

QWidget* uiActiveOrMain()
{
  QWidget* w = QApplication::activeModalWidget();
  if (!Usable(w))
    w = QApplication::activeWindow();
  return Usable(w) ? w : VisibleMainWindow();
}
