/*
 * Creates the track list and chart panes inside the frame's right-hand tabs, initialises each
 * before handing it to the frame, and keeps pointers to them for the language reset.
 */
#include "trackPanes.h"

#include <QPointer>
#include <QTabWidget>

#include "CMainFrame.h"
#include "CSpeedAltitudeViewDlg.h"
#include "CTrackListDlg.h"
#include "appServices.h"

namespace {

// QPointer turns null when the widget is destroyed, so the reset handler can outlive the panes.
QPointer<CTrackListDlg> g_list;
QPointer<CSpeedAltitudeViewDlg> g_chart;

}  // namespace

void trackInstallPanes(CMainFrame* frame)
{
  QTabWidget* tabs = frame->GetRightTabs();
  auto* list = new CTrackListDlg(tabs);
  list->OnInitDialog();
  list->SetTabContainer(tabs);
  frame->SetPane(CTrackListDlg::IDD, list);
  auto* chart = new CSpeedAltitudeViewDlg(tabs);
  chart->OnInitDialog();
  frame->SetPane(CSpeedAltitudeViewDlg::IDD, chart);
  g_list = list;
  g_chart = chart;
  // After a change of the interface language the panes relabel themselves
  // once the frame has.
  static bool chained = false;
  // One handler is enough: it reads the pointers when it runs, so a later call only replaces them.
  if (!chained) {
    chained = true;
    appAddLocalizedReset([] {
      if (g_list)
        g_list->ResetLocalizedResources();
      if (g_chart)
        g_chart->ResetLocalizedResources();
    });
  }
}
