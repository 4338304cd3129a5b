#include "uiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "appServices.h"
#include "appUi.h"
#include "testWait.h"
#include "uiWebEngine.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

// Each widget test starts with a headless interface of its own, installed
// before its fixture is made: the program's would show real boxes, which wait
// on the offscreen platform for a click that never comes. A test that
// scripts answers installs its own over it.
class ScriptedUiPerTest : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo&) override
  {
    auto ui = std::make_unique<ScriptedUi_C>();
    SetAppUi(ui.get());
    ui_ = std::move(ui);
  }

private:
  // Kept until the next test: a window that a test leaves open may still
  // ask for the wait cursor as it goes.
  std::unique_ptr<ScriptedUi_C> ui_;
};

const bool g_registered = [] {
  ::testing::AddGlobalTestEnvironment(new QtEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedUiPerTest);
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
