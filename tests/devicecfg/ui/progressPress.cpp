// Preloaded (LD_PRELOAD) into the program by end-to-end runs of the logger
// commands: once the file MIRELTA_PRESS_WHEN names exists, it clicks the
// Cancel button of the progress dialog as soon as that dialog is on the
// screen, once, as the user would, and writes the button's caption as it
// read before the click to MIRELTA_PRESS_OUT. It looks on a timer of the
// program's own event loop, which the command's waits keep turning.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <stdlib.h>

namespace {

// The program's children (the sanitizers' symbolizer) must not load it.
__attribute__((constructor)) void ForgetThePreload()
{
  unsetenv("LD_PRELOAD");
}

void Install()
{
  const QString when = qEnvironmentVariable("MIRELTA_PRESS_WHEN");
  const QString out = qEnvironmentVariable("MIRELTA_PRESS_OUT");
  if (when.isEmpty() || out.isEmpty())
    return;
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer, when, out] {
    if (!QFile::exists(when))
      return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QLatin1String("dlg_101") || !w->isVisible())
        continue;
      auto* button = w->findChild<QPushButton*>(QStringLiteral("ctl_1"));
      if (!button || !button->isVisible())
        continue;
      QFile file(out);
      if (file.open(QIODevice::WriteOnly))
        file.write(button->text().toUtf8() + '\n');
      file.close();
      timer->stop();
      button->click();
      return;
    }
  });
  timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
