/*
 * Wires a set of controls to a CGraphWnd and places them by pixel arithmetic. Scroll, zoom and
 * track changes go straight from the signal to the chart, while the series choice and the
 * time/distance buttons pass through handlers here. The constructor only creates and connects;
 * OnInitDialog() has to follow, since it hands the controls to the chart, sets the two buttons
 * from the chart's state and fills the series list. ResetLocalizedResources() can run again for
 * another language and ends in a new layout, because the widths of the texts decide the widths of
 * the controls.
 */
#include "CSpeedAltitudeViewDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "CGraphWnd.h"
#include "optStore.h"
#include "resource.h"
#include "trackUiResource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

CSpeedAltitudeViewDlg::CSpeedAltitudeViewDlg(QWidget* parent) : QWidget(parent)
{
  uiSetDlgId(this, IDD);
  m_chart = new CGraphWnd(optGetDistanceUnit(), this);
  m_scroll = new QScrollBar(Qt::Horizontal, this);
  uiSetCtlId(m_scroll, IDC_GRAPH_SCROLL);
  m_zoomIn = uiMakeCtl<QPushButton>(this, IDC_GRAPH_ZOOM_IN);
  m_zoomIn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  m_zoomIn->setToolTip(QStringLiteral("Zoom In"));
  m_zoomOut = uiMakeCtl<QPushButton>(this, IDC_GRAPH_ZOOM_OUT);
  m_zoomOut->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  m_zoomOut->setToolTip(QStringLiteral("Zoom Out"));
  m_byDistance = uiMakeCtl<QRadioButton>(this, IDC_GRAPH_BY_DISTANCE);
  m_byTime = uiMakeCtl<QRadioButton>(this, IDC_GRAPH_BY_TIME);
  m_tracks = uiMakeCtl<QComboBox>(this, IDC_GRAPH_TRACKS);
  m_series = uiMakeCtl<QComboBox>(this, IDC_GRAPH_SERIES);
  // Wide enough for its longest choice ("Geschwindigkeit/Höhe").
  m_series->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { m_chart->OnScroll(v); });
  connect(m_zoomIn, &QPushButton::clicked, this, [this] { m_chart->ZoomIn(); });
  connect(m_zoomOut, &QPushButton::clicked, this, [this] { m_chart->ZoomOut(); });
  // clicked comes from user input and not from setChecked(), so the handlers can set the other
  // button without calling each other.
  connect(m_byDistance, &QRadioButton::clicked, this, [this] { OnByDistance(); });
  connect(m_byTime, &QRadioButton::clicked, this, [this] { OnByTime(); });
  connect(m_tracks, &QComboBox::currentIndexChanged, this, [this](int) {
    m_chart->OnTrackComboChange();
    m_chart->update();
  });
  // activated reports only a choice by the user. Clearing and refilling the list in
  // ResetLocalizedResources() therefore does not touch the chart's series.
  connect(m_series, &QComboBox::activated, this, [this](int i) { OnSeriesSelChange(i); });
}

void CSpeedAltitudeViewDlg::OnInitDialog()
{
  m_chart->SetControls(m_scroll, m_zoomIn, m_zoomOut, m_tracks);
  // The chart holds the state; the buttons are set from it once here.
  m_byTime->setChecked(m_chart->IsByTime());
  m_byDistance->setChecked(!m_chart->IsByTime());
  ResetLocalizedResources();
}

void CSpeedAltitudeViewDlg::ResetLocalizedResources()
{
  QStringList labels;
  for (unsigned id : {IDS_SPEED, IDS_ALTITUDE, IDS_TIME, IDS_DISTANCE, IDS_MOVING_TIME, IDS_STOPPED_TIME,
                      IDS_MAX_SPEED, IDS_AVERAGE_SPEED, IDS_TOTAL_ASCENT, IDS_TOTAL_DESCENT, IDS_UNIT_KM, IDS_UNIT_MI,
                      IDS_UNIT_KMH, IDS_UNIT_MPH, IDS_UNIT_M, IDS_UNIT_FT})
    labels << uiLoadString(id);
  m_chart->SetLabels(labels);
  m_byDistance->setText(uiLoadString(IDS_DISTANCE));
  m_byTime->setText(uiLoadString(IDS_TIME));
  // clear() loses the selection, so it is kept by index. On the first fill the index is -1 and the
  // first entry is taken.
  int index = m_series->currentIndex();
  m_series->clear();
  m_series->addItem(uiLoadString(IDS_SPEED) + QLatin1Char('/') + uiLoadString(IDS_ALTITUDE));
  m_series->addItem(uiLoadString(IDS_SPEED));
  m_series->addItem(uiLoadString(IDS_ALTITUDE));
  m_series->setCurrentIndex(index < 0 ? 0 : index);
  i_Layout();
}

void CSpeedAltitudeViewDlg::OnSeriesSelChange(int index)
{
  // One row for each entry of the series list, in the order ResetLocalizedResources() adds them;
  // the columns are the kinds for the chart's series 0 and 1. Entry 2, altitude alone, gives
  // series 0 kind 0 and series 1 kind 2.
  static const int kKinds[3][2] = {{1, 2}, {1, 0}, {0, 2}};
  if (index < 0 || index > 2)
    return;
  m_chart->SetSeriesKind(0, kKinds[index][0]);
  m_chart->SetSeriesKind(1, kKinds[index][1]);
  m_chart->update();
}

void CSpeedAltitudeViewDlg::OnByDistance()
{
  if (m_byDistance->isChecked()) {
    m_byTime->setChecked(false);
    m_chart->SetByDistance();
  } else {
    m_byTime->setChecked(true);
    m_chart->SetByTime();
  }
}

void CSpeedAltitudeViewDlg::OnByTime()
{
  if (m_byTime->isChecked()) {
    m_byDistance->setChecked(false);
    m_chart->SetByTime();
  } else {
    m_byDistance->setChecked(true);
    m_chart->SetByDistance();
  }
}

void CSpeedAltitudeViewDlg::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  i_Layout();
}

// The series choice and the time and distance buttons take at least their
// usual room at the right, more where the language's texts need it (German's
// "Entfernung" and "Geschwindigkeit/Höhe"); the track choice takes what is
// left of its row.
void CSpeedAltitudeViewDlg::i_Layout()
{
  const QRect r = rect();
  // Too low for a useful chart: the controls keep their last geometry. At exactly 100 the chart
  // still gets 100 - 49 - 18 = 33 pixels.
  if (r.height() < 100)
    return;
  auto place = [](QWidget* w, int l, int t, int rr, int b) { w->setGeometry(l, t, rr - l, b - t); };
  // QRect::right() is the last pixel inside, so + 1 makes it an exclusive edge; 3 is the margin. A
  // pane 300 wide gives 297, and with the least series width of 123 the track choice runs from 3
  // to 174.
  const int right = r.right() + 1 - 3;
  const int series = std::max(123, m_series->sizeHint().width());
  const int distance = std::max(80, m_byDistance->sizeHint().width());
  const int time = std::max(80, m_byTime->sizeHint().width());
  place(m_tracks, r.left() + 3, r.top() + 3, right - series, r.top() + 23);
  place(m_series, right - series, r.top() + 3, right, r.top() + 23);
  place(m_zoomIn, r.left() + 3, r.top() + 26, r.left() + 23, r.top() + 46);
  place(m_zoomOut, r.left() + 26, r.top() + 26, r.left() + 46, r.top() + 46);
  // Placed leftwards from the distance button with a gap of 3, so a longer distance text pushes
  // this button left instead of covering it.
  place(m_byTime, right - distance - 3 - time, r.top() + 26, right - distance - 3, r.top() + 46);
  place(m_byDistance, right - distance, r.top() + 26, right, r.top() + 46);
  place(m_chart, r.left(), r.top() + 49, r.right() + 1, r.bottom() + 1 - 18);
  place(m_scroll, r.left(), r.bottom() + 1 - 18, r.right() + 1, r.bottom() + 1);
}
