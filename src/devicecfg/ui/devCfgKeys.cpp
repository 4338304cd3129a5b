#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "devCfgUi.h"
#include "uiUtil.h"

namespace {

// What the user sets: reached by Tab and shown; a button that acts, or the
// tab row that only turns pages, is no setting. A widget that hands the
// keyboard on (a page row to its tabs) is met again as what it hands to.
bool IsSetting(const QWidget* w, const QDialog& dialog)
{
  if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w) ||
      qobject_cast<const QTabBar*>(w) || w->focusProxy())
    return false;
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(&dialog);
}

}  // namespace

void devKeysToDefault(QDialog& dialog, int defaultId)
{
  auto* def = dialog.findChild<QPushButton*>(uiCtlName(defaultId));
  // A button with the keyboard takes Return only when it is the default:
  // Return never reaches Reset Device, Clear AGPS or Connect by Tab alone.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    b->setAutoDefault(b == def);
  if (def)
    def->setDefault(true);
  QWidget* first = nullptr;
  for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
    if (IsSetting(w, dialog)) {
      first = w;
      break;
    }
  // Of a row of choices, the one chosen, as Tab would reach the row.
  if (auto* choice = qobject_cast<QAbstractButton*>(first); choice && choice->group())
    if (QAbstractButton* chosen = choice->group()->checkedButton(); chosen && IsSetting(chosen, dialog))
      first = chosen;
  if (QWidget* start = first ? first : def)
    start->setFocus(Qt::TabFocusReason);
}
