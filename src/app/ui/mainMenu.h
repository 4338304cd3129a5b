// The main frame's menu bar (menu 121), main toolbar (toolbar 121) and
// accelerators (table 121), each defined once here; labels come from the
// string tables when a bar is built.
//
// Eight commands of menu 121 belong to features this edition does not offer
// (writing destinations to the device, online support, software update,
// destination import and export, HTML export, Facebook upload and project
// management): they are left out of the definition, so no menu shows them,
// and the toolbar has no HTML export or Facebook upload button either.
#pragma once

#include <span>

class CActionRegistry;
class QMenuBar;
class QToolBar;
class QWidget;

// One entry of a menu: a command, a separator (id and label 0) or a popup.
struct MenuItem_S {
  unsigned id;          // command id; 0 for a separator or a popup
  unsigned label;       // string id of the label; 0 for a separator
  std::span<const MenuItem_S> popup;  // the items of a popup
  const char* shortcut; // key text shown after the label ("Del"), or null
};

std::span<const MenuItem_S> MainMenu();
// The toolbar's buttons in order; 0 is a separator.
std::span<const unsigned> MainToolbarButtons();

// Empties the bar and builds it from the menu definition; each item's action
// comes from the registry, which refreshes it whenever its menu opens.
void BuildMenuBar(QMenuBar* bar, CActionRegistry* actions);
// Appends the toolbar's buttons, each with its action's icon and tooltip.
void BuildToolBar(QToolBar* bar, CActionRegistry* actions);
// Labels the toolbar's own commands (those no menu item labels) in the
// interface language, from their tooltip texts: after BuildMenuBar they are
// the ones a language change would leave in the language before.
void LabelToolBarCommands(CActionRegistry* actions);
// Puts the keyboard accelerators on their actions.
void SetAccelerators(CActionRegistry* actions);
