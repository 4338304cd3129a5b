#include "uiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdlib>

#include "appServices.h"
#include "testEnv.h"
#include "testWait.h"
#include "uiWebEngine.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override
  {
    // A desktop's screen, which the main window opens on at its full size;
    // the platform reads it as it starts.
    const testenv::TempDir dir;
    // A test that needs a real display and window manager runs itself again
    // on one (MIRELTA_TEST_QPA=xcb, DISPLAY set).
    const char* platform = std::getenv("MIRELTA_TEST_QPA");
    setenv("QT_QPA_PLATFORM",
           platform && *platform ? platform : testenv::OffscreenScreen(dir.file("screen.json")).c_str(), 1);
    uiPrepareWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app_ = new QApplication(argc_, argv_);
    // A widget test has no raster map view for its dialogs to repaint; a
    // test that counts the repaints puts in its own.
    appServices().redrawMapView = [] {};
  }
  void TearDown() override
  {
    delete app_;
    app_ = nullptr;
  }

private:
  int argc_ = 1;
  char name_[16] = "mirelta-test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

const bool g_registered = [] {
  ::testing::AddGlobalTestEnvironment(new QtEnvironment);
  return true;
}();

}  // namespace

namespace uitest {

void Pump(int ms)
{
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (t.elapsed() < ms)
      QThread::msleep(2);
  } while (t.elapsed() < ms);
}

bool PumpUntil(const std::function<bool()>& pred)
{
  return testenv::WaitUntil([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
  });
}

QWidget* TopLevel(const QString& objectName)
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == objectName && w->isVisible())
      return w;
  return nullptr;
}

}  // namespace uitest
