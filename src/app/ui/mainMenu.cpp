/*
 * Turns constant tables into the main window's menus, toolbar and keyboard shortcuts. The tables
 * hold command ids and string ids; the builders fetch the action of a command from the registry,
 * so a menu item and a toolbar button with the same id work on one action. MainMenu and
 * MainToolbarButtons give the same tables to other code, and LabelToolBarCommands searches the
 * menu table for buttons that no menu item gives a text. Texts are loaded when they are set, so a
 * language change needs the menus rebuilt and the labels set again.
 */
#include "mainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <iterator>

#include "CActionRegistry.h"
#include "uiResource.h"
#include "uiStrings.h"

namespace {

// A separator has id 0 and an empty popup. A popup entry has id 0 too, so code that reads the
// tables tests the popup first.
constexpr MenuItem_S kSeparator{0, 0, {}, nullptr};

constexpr MenuItem_S kFileMenu[] = {
    {ID_READ_DEVICE_LOG, IDS_MENU_READ_LOG, {}, nullptr},
    {ID_CLEAR_DEVICE_LOG, IDS_MENU_CLEAR_LOG, {}, nullptr},
    {ID_CONFIG_GPS, IDS_MENU_CONFIG_GPS, {}, nullptr},
    {ID_RESET_DEVICE, IDS_MENU_RESET_DEVICE, {}, nullptr},
    {ID_DOWNLOAD_AGPS, IDS_MENU_DOWNLOAD_AGPS, {}, nullptr},
    kSeparator,
    {ID_FILE_NEW, IDS_MENU_NEW_PROJECT, {}, nullptr},
    {ID_FILE_OPEN, IDS_MENU_OPEN_PROJECT, {}, nullptr},
    {ID_FILE_SAVE, IDS_MENU_SAVE_PROJECT, {}, nullptr},
    {ID_FILE_SAVE_AS, IDS_MENU_SAVE_PROJECT_AS, {}, nullptr},
    kSeparator,
    {ID_EXPORT_TRACKS, IDS_MENU_EXPORT_TRACKS, {}, nullptr},
    {ID_CONVERT_OBM, IDS_MENU_CONVERT_OBM, {}, nullptr},
    kSeparator,
    {ID_VIEW_IN_GOOGLE_EARTH, IDS_MENU_GOOGLE_EARTH, {}, nullptr},
    {ID_EXPORT_KMZ, IDS_MENU_EXPORT_KMZ, {}, nullptr},
    kSeparator,
    {ID_APP_EXIT, IDS_MENU_EXIT, {}, nullptr},
};

// A popup's table has to stand before the table that refers to it. The span points into the array
// without copying it, so the array must last as long as the program.
constexpr MenuItem_S kAddMediaMenu[] = {
    {ID_ADD_FROM_FOLDER, IDS_MENU_FROM_FOLDER, {}, nullptr},
    {ID_ADD_FROM_FILES, IDS_MENU_FROM_FILES, {}, nullptr},
};

constexpr MenuItem_S kPhotoMenu[] = {
    {0, IDS_MENU_ADD_MEDIA, kAddMediaMenu, nullptr},
    {ID_REMOVE_PHOTO, IDS_MENU_REMOVE_PHOTO, {}, nullptr},
    {ID_WRITE_GPS_INFO, IDS_MENU_GEOTAG, {}, nullptr},
    kSeparator,
    {ID_SHIFT_PHOTO_TIME, IDS_MENU_SHIFT_TIME, {}, nullptr},
    {ID_STAMP_PHOTO, IDS_MENU_STAMP_PHOTO, {}, nullptr},
};

// "Del" is only text shown beside the label; FillMenu sets no key for it.
constexpr MenuItem_S kTrackMenu[] = {
    {ID_SPLIT_TRACK, IDS_MENU_SPLIT_TRACK, {}, nullptr},
    {ID_MERGE_TRACKS, IDS_MENU_MERGE_TRACKS, {}, nullptr},
    kSeparator,
    {ID_REMOVE_SELECTED, IDS_MENU_REMOVE_SELECTED, {}, "Del"},
    kSeparator,
    {ID_OBJECT_PROPERTIES, IDS_MENU_PROPERTIES, {}, nullptr},
    kSeparator,
    {ID_DISPLAY_DAYLIGHT_SAVING, IDS_MENU_DAYLIGHT_SAVING, {}, nullptr},
};

constexpr MenuItem_S kUploadMenu[] = {
    {ID_UPLOAD_FLICKR, IDS_MENU_UPLOAD_FLICKR, {}, nullptr},
    {ID_UPLOAD_LOCR, IDS_MENU_UPLOAD_LOCR, {}, nullptr},
};

constexpr MenuItem_S kToolsMenu[] = {
    {ID_TOOLS_OPTIONS, IDS_MENU_OPTIONS, {}, nullptr},
};

constexpr MenuItem_S kHelpMenu[] = {
    {ID_USERS_MANUAL, IDS_MENU_USERS_MANUAL, {}, nullptr},
    kSeparator,
    {ID_APP_ABOUT, IDS_MENU_ABOUT, {}, nullptr},
};

constexpr MenuItem_S kMainMenu[] = {
    {0, IDS_MENU_FILE, kFileMenu, nullptr},     {0, IDS_MENU_PHOTO, kPhotoMenu, nullptr},
    {0, IDS_MENU_TRACK, kTrackMenu, nullptr},   {0, IDS_MENU_UPLOAD, kUploadMenu, nullptr},
    {0, IDS_MENU_TOOLS, kToolsMenu, nullptr},   {0, IDS_MENU_HELP, kHelpMenu, nullptr},
};

// Each 0 becomes a separator, the last one included. A new button also needs a case in
// ButtonPicture unless its action already has an icon.
constexpr unsigned kToolbar[] = {
    ID_TB_READ_DEVICE_LOG, ID_CONFIG_GPS,        ID_DOWNLOAD_AGPS,     0,
    ID_TB_ADD_FROM_FOLDER, ID_TB_ADD_FROM_FILES, 0,                    ID_TB_SHIFT_PHOTO_TIME,
    ID_TB_WRITE_GPS_INFO,  ID_UPLOAD_FLICKR,     ID_UPLOAD_LOCR,       0,
    ID_TB_GOOGLE_EARTH,    ID_TB_EXPORT_KMZ,     0,
};

// One of the two keys counts: standard unless it is UnknownKey, otherwise key.
struct Accelerator_S {
  unsigned id;
  QKeySequence::StandardKey standard;
  QKeyCombination key;
};

// Ctrl+P print, F6 and Shift+F6 next and previous pane, Ctrl+Alt+R. Delete
// is no shortcut of the window: the map window takes it (the picked point
// first, then the selection), and edit boxes and grids edit with it.
const Accelerator_S kAccelerators[] = {
    {ID_FILE_PRINT, QKeySequence::Print, {}},
    {ID_NEXT_PANE, QKeySequence::UnknownKey, QKeyCombination(Qt::Key_F6)},
    {ID_PREV_PANE, QKeySequence::UnknownKey, Qt::SHIFT | Qt::Key_F6},
    {ID_ACCEL_CTRL_ALT_R, QKeySequence::UnknownKey, Qt::CTRL | Qt::ALT | Qt::Key_R},
};

// Stand-in pictures of the toolbar buttons, from the style's own set.
QStyle::StandardPixmap ButtonPicture(unsigned id)
{
  switch (id) {
  case ID_TB_READ_DEVICE_LOG: return QStyle::SP_ArrowDown;
  case ID_CONFIG_GPS: return QStyle::SP_ComputerIcon;
  case ID_DOWNLOAD_AGPS: return QStyle::SP_BrowserReload;
  case ID_TB_ADD_FROM_FOLDER: return QStyle::SP_DirOpenIcon;
  case ID_TB_ADD_FROM_FILES: return QStyle::SP_FileIcon;
  case ID_TB_SHIFT_PHOTO_TIME: return QStyle::SP_MediaSeekForward;
  case ID_TB_WRITE_GPS_INFO: return QStyle::SP_DialogSaveButton;
  case ID_UPLOAD_FLICKR: return QStyle::SP_ArrowUp;
  case ID_UPLOAD_LOCR: return QStyle::SP_ArrowUp;
  case ID_TB_GOOGLE_EARTH: return QStyle::SP_DriveNetIcon;
  case ID_TB_EXPORT_KMZ: return QStyle::SP_DialogSaveButton;
  // The buttons of kToolbar all have a case above. SP_CustomBase is where a style's private
  // pictures begin, not a standard picture itself.
  default: return QStyle::SP_CustomBase;
  }
}

// Calls itself for each popup, so every level is filled and then watched by the registry in the
// same way.
void FillMenu(QMenu* menu, std::span<const MenuItem_S> items, CActionRegistry* actions)
{
  for (const MenuItem_S& item : items) {
    if (!item.popup.empty()) {
      QMenu* sub = menu->addMenu(uiLoadString(item.label));
      FillMenu(sub, item.popup, actions);
    } else if (item.id == 0) {
      menu->addSeparator();
    } else {
      // The menu does not take ownership of the action, so deleting the menu leaves it alive. A
      // text set here also reaches a toolbar button that shows the same action.
      QAction* a = actions->Action(item.id);
      QString label = uiLoadString(item.label);
      // Qt shows what follows the tab in the menu's shortcut column and binds no key to it.
      if (item.shortcut)
        label += QLatin1Char('\t') + QLatin1String(item.shortcut);
      a->setText(label);
      menu->addAction(a);
    }
  }
  actions->WatchMenu(menu);
}

// Whether an item of the menus (or their popups) runs the command.
bool InMenu(std::span<const MenuItem_S> items, unsigned id)
{
  // Separators and popups carry id 0, so without the test for 0 a search for 0 would match them.
  for (const MenuItem_S& item : items)
    if ((item.id == id && id != 0) || InMenu(item.popup, id))
      return true;
  return false;
}

}  // namespace

std::span<const MenuItem_S> MainMenu()
{
  return kMainMenu;
}

std::span<const unsigned> MainToolbarButtons()
{
  return kToolbar;
}

void BuildMenuBar(QMenuBar* bar, CActionRegistry* actions)
{
  // clear() takes the actions off the bar but does not delete the menus behind them, so these are
  // collected while the bar still lists them. deleteLater keeps a menu alive until control returns
  // to the event loop, which matters when the rebuild starts from one of its own items.
  for (QAction* a : bar->actions()) {
    if (QMenu* m = a->menu())
      m->deleteLater();
  }
  bar->clear();
  for (const MenuItem_S& top : MainMenu()) {
    QMenu* menu = bar->addMenu(uiLoadString(top.label));
    // Named by string id and not by label, so the name is the same in every language. Top entries
    // have to be popups: a plain command here would give an empty menu.
    menu->setObjectName(QStringLiteral("menu_%1").arg(top.label));
    FillMenu(menu, top.popup, actions);
  }
}

void BuildToolBar(QToolBar* bar, CActionRegistry* actions)
{
  QStyle* style = QApplication::style();
  for (unsigned id : MainToolbarButtons()) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = actions->Action(id);
    // An icon the action already has is kept; the style's picture only fills a gap.
    if (a->icon().isNull())
      a->setIcon(style->standardIcon(ButtonPicture(id)));
    bar->addAction(a);
  }
  LabelToolBarCommands(actions);
}

void LabelToolBarCommands(CActionRegistry* actions)
{
  // A command that also stands in a menu keeps its menu label: ID_CONFIG_GPS is in the File menu
  // and is passed over, as its tooltip text would otherwise replace the label there.
  for (unsigned id : MainToolbarButtons())
    if (id != 0 && !InMenu(MainMenu(), id))
      actions->Action(id)->setText(uiLoadTip(id));
}

void SetAccelerators(CActionRegistry* actions)
{
  for (const Accelerator_S& acc : kAccelerators) {
    QAction* a = actions->Action(acc.id);
    // A standard key leaves the choice of combination to Qt and the platform. setShortcut replaces
    // earlier shortcuts, so calling this again does no harm.
    QKeySequence seq = acc.standard != QKeySequence::UnknownKey ? QKeySequence(acc.standard)
                                                                 : QKeySequence(acc.key);
    a->setShortcut(seq);
  }
}
