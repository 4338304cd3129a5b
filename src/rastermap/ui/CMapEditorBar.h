// Two toolbar pieces for the raster map window: a button tied to one of the
// window's commands (it runs the command and shows the command's enabled and
// checked state) and a slider over the map's zoom levels. The window carries
// its own map buttons; these serve a toolbar that hosts the map's commands.
#pragma once

#include <QPointer>
#include <QSlider>
#include <QToolButton>

class CMainAreaMapWnd;

class CMapEditorBar : public QToolButton {
public:
  CMapEditorBar(int cmdId, CMainAreaMapWnd* target, QWidget* parent = nullptr);
  int GetCmdId() const { return m_cmdId; }
  // Enabled and checked as the window's update handler says.
  void UpdateState();

private:
  int m_cmdId;
  QPointer<CMainAreaMapWnd> m_target;
};

class CMapZoomingBar : public QSlider {
public:
  explicit CMapZoomingBar(CMainAreaMapWnd* target, QWidget* parent = nullptr);
  // The slider follows the view's level.
  void UpdateState();

private:
  void OnMoved(int level);

  QPointer<CMainAreaMapWnd> m_target;
  bool m_updating = false;
};
