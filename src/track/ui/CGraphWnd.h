// The speed and altitude chart of one track: up to two series (speed,
// altitude) against time or distance, the placemarks on the track, and a
// summary header. Drawn with QPainter into an image that is copied to the
// window once; the arithmetic is trackChart.h's. It takes its own mouse
// events: hover, click (WayPointSelect then PositionSelect) and drag to zoom.
//
// The chart keeps its track's key. It follows the project, the selected track
// and the unit setting through its own listener; when its track goes (or the
// project changes or closes) it drops it, and other changes of the project
// rebuild its series at the next paint.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "evSubscription.h"
#include "qelObj.h"
#include "trackChart.h"

class CPhoto;
class QComboBox;
class QPushButton;
class QScrollBar;
class qelLine_C;

struct GraphMark_S {
  qelObjKey_S placemark;
  qelObjKey_S point;
  CPhoto* photo = nullptr;
  int64_t timeMs = 0;
  int64_t distM = 0;
  int64_t xAbs = 0;
  int xScreen = 0;
  double value[2] = {0, 0};
  double y[2] = {0, 0};
};

class CGraphWnd : public QWidget {
public:
  explicit CGraphWnd(int unitFlag, QWidget* parent = nullptr);

  void SetTrack(qelLine_C* track, bool refillCombo);
  qelLine_C* GetTrack() const;
  void SetByTime();
  void SetByDistance();
  bool IsByTime() const { return m_byTime; }
  void SetSeriesKind(int series, int kind);
  int GetSeriesKind(int series) const { return m_kind[series]; }
  // The colour a series is drawn in (series 0 or 1).
  void SetSeriesColor(int series, const QColor& colour);
  // The distance unit's label of the chart's unit system: "km", or "mi"
  // for imperial.
  QString GetDistanceUnitName() const;
  // The labels, the four unit names and the time axis's unit form
  // ("hr:min:sec"), 17 texts.
  void SetLabels(const QStringList& texts);
  // The title under the horizontal axis: "Time (hr:min:sec)" by time, the
  // distance label with its unit by distance.
  QString XTitle() const;
  void ResetView();
  void BuildSeries();
  void FillTrackCombo(qelLine_C* track);
  void OnTrackComboChange();
  void ZoomIn();
  void ZoomOut();
  void OnScroll(int value);
  void UpdateScrollBar();
  void SetControls(QScrollBar* scroll, QPushButton* zoomIn, QPushButton* zoomOut, QComboBox* tracks);

  // Lays out and draws the whole chart into the image (its size is the
  // client area).
  void Render(QImage& image);

  const std::vector<GraphPoint_S>& GetPoints() const { return m_points; }
  const std::vector<GraphMark_S>& GetMarks() const { return m_marks; }
  const GraphStats_S& GetStats() const { return m_stats; }
  const GraphView_S& GetView() const { return m_view; }
  const std::vector<QPoint>& GetPolyline(int series) const { return m_poly[series]; }
  int GetYStep(int series) const { return m_yStep[series]; }
  int GetYBase(int series) const { return m_yBase[series]; }
  QRect PlotRect() const { return m_plot; }
  int GetHover(int series) const { return m_hover[series]; }
  int32_t GetListenerId() const { return m_events.Id(); }
  QString SummaryText(int row, int column) const;
  struct SummaryPlace_S {
    QString text;
    QRect rect;
  };
  // Where the summary's texts stand in the chart's width: a row's second
  // text beside its first where both fit whole, else on a line of its own
  // below it (German's long words on a narrow pane).
  std::vector<SummaryPlace_S> SummaryPlaces(int width) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Layout();
  void i_BuildPolylines();
  void i_HitTest(const QPoint& at);
  void i_DrawSummary(QPainter& p, const QRect& r, const std::vector<SummaryPlace_S>& places);
  void i_DrawChart(QPainter& p, const QRect& a);
  QString i_Label(int i) const { return m_labels.value(i); }

  QStringList m_axisLabels;  // 12: 6 per series
  int m_kind[2] = {SeriesSpeed, SeriesAltitude};
  QColor m_color[2] = {QColor(0, 150, 0), QColor(150, 150, 0)};
  int m_penWidth[2] = {1, 1};
  int m_yStep[2] = {10, 10};
  int m_yBase[2] = {0, 0};
  std::vector<GraphPoint_S> m_points;
  std::vector<GraphVertex_S> m_vertices[2];
  std::vector<QPoint> m_poly[2];
  int m_firstVisible[2] = {0, 0};
  std::vector<GraphMark_S> m_marks;
  bool m_byTime = false;
  qelObjKey_S m_track;
  GraphView_S m_view;
  int64_t m_gridStep = 10000;
  bool m_seriesDirty = false;
  bool m_layoutDirty = false;
  bool m_viewDirty = false;
  bool m_extentDirty = false;
  QRect m_plot;
  QScrollBar* m_scroll = nullptr;
  QPushButton* m_zoomIn = nullptr;
  QPushButton* m_zoomOut = nullptr;
  QComboBox* m_combo = nullptr;
  int m_hover[2] = {-1, -1};
  int m_hoverMark = -1;
  int m_unitFlag = 0;
  GraphStats_S m_stats;
  int m_drag = 0;
  QPoint m_press;
  QPoint m_mouse;
  QStringList m_labels;
  QStringList m_unitNames;  // speed/0, speed/1, altitude/0, altitude/1
  QString m_timeUnits = QStringLiteral("hr:min:sec");
  evSubscription_C m_events;
};
