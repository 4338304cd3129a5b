#include "trackPanes.h"

#include <QTabWidget>

#include "CMainFrame.h"
#include "CSpeedAltitudeViewDlg.h"
#include "CTrackListDlg.h"

void trackInstallPanes(CMainFrame* frame)
{
  QTabWidget* tabs = frame->GetRightTabs();
  auto* list = new CTrackListDlg(tabs);
  list->OnInitDialog();
  list->SetTabContainer(tabs);
  frame->SetPane(CTrackListDlg::IDD, list);
  auto* chart = new CSpeedAltitudeViewDlg(tabs);
  chart->OnInitDialog();
  chart->SetTabContainer(tabs);
  frame->SetPane(CSpeedAltitudeViewDlg::IDD, chart);
}
