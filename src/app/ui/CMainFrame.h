// The application's main window: menu bar, main toolbar with the display
// time-zone controls, a dock on the right with the data panes on tab pages,
// the main pane area with the web map ("Google Map") and the raster map
// ("Track Editor") on tab pages, and the status bar with the position pane.
//
// It keeps the display time zone in which the panes show times, rebuilds its
// texts when the interface language changes, and answers the menu and toolbar
// commands through its link of the command route (CMainFrameCmds.cpp).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <vector>

#include "CActionRegistry.h"
#include "evSubscription.h"
#include "timeZoneList.h"

class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QDockWidget;
class QLabel;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWebEngineView;

class CMainFrame : public QMainWindow {
public:
  // withBrowser false leaves the "Google Map" page without its browser (for
  // tests that do not need one).
  explicit CMainFrame(bool withBrowser = true);
  ~CMainFrame() override;

  // Builds the window; false when a step fails.
  bool OnCreate();
  // After the frame is shown, and when the document deletes the open project.
  void Reset();
  // After a change of the interface language.
  void ResetLocalizedResources();

  CActionRegistry* GetActions() const { return m_actions; }
  CCmdTarget* FrameTarget() { return &m_frameTarget; }
  // The position pane (command id 32810) the maps write into.
  QLabel* GetLocationPane() const { return m_wndLocationPane; }
  QTabWidget* GetRightTabs() const { return m_wndRightTabs; }
  QTabWidget* GetLeftTabs() const { return m_wndLeftTabs; }
  QWebEngineView* GetWebMapView() const { return m_wndGoogleMapView; }
  // Whether the "Google Map" page gets a browser (false for frames made
  // without one).
  bool WantsBrowser() const { return m_withBrowser; }
  // The browser window of the "Google Map" page, made by an installer (child
  // of the left tabs); without one the page is a plain browser. The page is
  // built once the installers have run.
  void SetWebMapView(QWebEngineView* view);
  // The raster map view (a stand-in until an installer puts the map view in).
  QWidget* GetActiveView() const { return m_view; }
  // Makes the raster map view the active one, on the "Track Editor" page in
  // place of the former. The frame's own stand-in is deleted; a former map
  // view is hidden and stays with the left tabs (its maker may delete it).
  void SetActiveView(QWidget* view);
  // Puts a data pane in place of the page of its dialog id (300, 321, 253,
  // 256, 301); false for another id.
  bool SetPane(int dialogId, QWidget* pane);
  // The document's title followed by the program's name.
  void OnUpdateFrameTitle(const QString& documentTitle);

  // Applies the selected display time zone: stores it, hands its bias to the
  // photo manager and fires DisplayTimeChange.
  void OnTzSelChange();
  // Toggles daylight saving of the display times (check box and menu).
  void OnToggleDaylightSaving();
  // Refreshes the controls that show options (the daylight-saving box).
  void UpdateControls();

  // Shows (true) or hides (false) the download animation in a 16-pixel pane
  // at index 1 of the status bar. Which of the two was done last is one
  // flag for the whole process.
  void UpdateDownloadAnimateStatusBarCtrlStatus(bool show);

  int GetEventId() const { return m_events.Id(); }
  // Called when the window has been closed by the user or the Exit command.
  void SetOnClosed(std::function<void()> fn) { m_onClosed = std::move(fn); }

protected:
  void closeEvent(QCloseEvent* event) override;
  // Local files dropped on the window are opened as documents, one after
  // the other, as a file named on the command line is.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool i_CreateLeftWndTabs();
  void i_CreateMapPage();
  bool i_CreateMenuAndToolBar();
  void i_LoadButtonPictures();
  bool i_CreateDispTimeZoneCtrl();
  // The time-zone box as wide as its longest name where the toolbar has
  // room, else as wide as the room left, so that it and the daylight check
  // stay on the bar.
  void i_FitTimeZoneBox();
  // The bar's overflow button drawn in the skin's colours.
  void i_DrawToolBarExtension();
  bool i_CreateRightWndTabsBar();
  // The opening size and place, within the screen's work area.
  void i_FitScreen();
  bool i_DockToolbar();
  void i_RelabelPanes();
  void i_RegisterCommands();
  void i_ToggleBar(QWidget* bar);

  bool m_withBrowser;
  CActionRegistry* m_actions;
  CCmdTarget m_frameTarget;
  QToolBar* m_wndToolBar = nullptr;
  QToolBar* m_wndThemeSwitcher = nullptr;
  QPointer<QToolButton> m_toolBarExtension;
  QDockWidget* m_wndRightBar = nullptr;
  QTabWidget* m_wndRightTabs = nullptr;
  QTabWidget* m_wndLeftTabs = nullptr;
  QWebEngineView* m_wndGoogleMapView = nullptr;
  QWidget* m_panes[5] = {};
  QWidget* m_view = nullptr;
  // The view is still the frame's own stand-in.
  bool m_ownsView = true;
  QLabel* m_wndIdlePane = nullptr;
  QLabel* m_wndLocationPane = nullptr;
  // The label the position pane showed last (it may show a position instead).
  QString m_locationLabel;
  QWidget* m_wndDownloadAnim = nullptr;
  bool m_bDownloadPane = false;
  TimeZoneList_T m_aTimeZones;
  QLabel* m_wndTzLabel = nullptr;
  QComboBox* m_wndTzCombo = nullptr;
  QCheckBox* m_wndDstCheck = nullptr;
  bool m_tzFitQueued = false;
  evSubscription_C m_events;
  std::function<void()> m_onClosed;
};

// The main window of the running program, or nullptr.
CMainFrame* GetMainFrame();

// Subsystems above the shell put their windows, panes and command handlers
// into a frame as it is created: each registers its installer here once,
// before frames are made, and OnCreate calls them in that order after its
// own commands, with the frame's link of the route.
typedef void (*FrameCommandInstaller_T)(CMainFrame& frame, CCmdTarget& target);
void uiAddFrameCommandInstaller(FrameCommandInstaller_T installer);

