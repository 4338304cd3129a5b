/*
 * Toolbar widgets send clicks and slider moves to a map window and show its state in return.
 * UpdateState is the way back: it runs at construction and after a button click, so other changes
 * appear only when it is called again.
 */
#include "CMapEditorBar.h"

#include "CMainAreaMapWnd.h"
#include "MapCoordSys.h"

CMapEditorBar::CMapEditorBar(int cmdId, CMainAreaMapWnd* target, QWidget* parent)
    : QToolButton(parent), m_cmdId(cmdId), m_target(target)
{
  setObjectName(QStringLiteral("bar_%1").arg(cmdId));
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] {
    if (m_target)
      m_target->OnCommand(m_cmdId);
    UpdateState();
  });
  UpdateState();
}

void CMapEditorBar::UpdateState()
{
  const CMainAreaMapWnd::CmdState_S s = m_target ? m_target->GetCmdState(m_cmdId) : CMainAreaMapWnd::CmdState_S();
  setEnabled(s.enabled);
  // Qt ignores setChecked on a button that is not checkable, so this comes first; once seen
  // checked, the button stays checkable.
  setCheckable(s.checked || isCheckable());
  setChecked(s.checked);
}

CMapZoomingBar::CMapZoomingBar(CMainAreaMapWnd* target, QWidget* parent)
    : QSlider(Qt::Vertical, parent), m_target(target)
{
  setObjectName(QStringLiteral("mapZoomingBar"));
  setRange(0, MapCoordSys_C::kLevels - 1);
  setPageStep(1);
  setTickPosition(QSlider::TicksBothSides);
  connect(this, &QSlider::valueChanged, this, [this](int level) { OnMoved(level); });
  UpdateState();
}

void CMapZoomingBar::UpdateState()
{
  // setValue emits valueChanged at once, which lands in OnMoved; the flag keeps that echo from
  // zooming the map.
  m_updating = true;
  setEnabled(m_target && m_target->HasMapImage());
  setValue(g_MapCoordSys().zoom);
  m_updating = false;
}

void CMapZoomingBar::OnMoved(int level)
{
  if (m_updating || !m_target || !m_target->HasMapImage())
    return;
  // One level at a time through the window's own zoom, as its buttons do.
  while (g_MapCoordSys().zoom < level && g_MapCoordSys().zoom < MapCoordSys_C::kLevels - 1)
    m_target->ZoomIn();
  while (g_MapCoordSys().zoom > level && g_MapCoordSys().zoom > 0)
    m_target->ZoomOut();
}
