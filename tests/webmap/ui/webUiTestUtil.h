// Helpers of the browser tests: running script in a page and waiting for
// its answer, and waiting for a page to finish loading.
#pragma once

#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include "uiTestApp.h"

namespace webuitest {

// The script's value as a string ("" when the page never answered).
inline QString Eval(QWebEnginePage* page, const QString& script)
{
  bool done = false;
  QString out;
  page->runJavaScript(script, [&](const QVariant& v) {
    out = v.toString();
    done = true;
  });
  uitest::PumpUntil([&] { return done; });
  return out;
}

// Waits until the script answers "true".
inline bool WaitTrue(QWebEnginePage* page, const QString& script)
{
  return uitest::PumpUntil([&] { return Eval(page, script) == QLatin1String("true"); });
}

}  // namespace webuitest
