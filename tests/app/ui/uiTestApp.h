// The Qt application object of a widget test process, on the offscreen
// platform, made before the first test and deleted after the last.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace uitest {

// Processes events for the given time (at least once).
void Pump(int ms = 0);
// Processes events until pred holds (what another thread posted has then
// arrived); false when the generous deadline passed first.
bool PumpUntil(const std::function<bool()>& pred);
// The visible top-level widget of that object name, or nullptr.
QWidget* TopLevel(const QString& objectName);

}  // namespace uitest
