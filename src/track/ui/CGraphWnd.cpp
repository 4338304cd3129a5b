/*
 * Draws one track as a chart of up to two series over time or distance, under a text summary, and
 * handles zoom, scroll, hover, clicks and application events. Changes set dirty flags, and Render
 * does the work at the next paint: BuildSeries turns the track into points, marks and statistics,
 * i_Layout scales them to pixels, i_BuildPolylines cuts out the visible part, and the drawing
 * methods paint it. Each stage marks the next one stale, so their order matters. The track is held
 * as a key and resolved at each use. The view's start, span and extent are milliseconds by time
 * and thousandths of the track's length unit by distance.
 */
#include "CGraphWnd.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <unordered_map>

#include "CEventTrigger.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "UnitConv.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "trackUiResource.h"
#include "trackUiText.h"
#include "uiUtil.h"

namespace {

// The track shown after a project or log change: the first one in the project's query, or null
// without an active project.
qelLine_C* FirstLine()
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return nullptr;
  kyPtrList_C lines;
  proj->QueryLines(&lines, nullptr, true);
  return static_cast<qelLine_C*>(lines.GetHead());
}

const QColor kBack(220, 220, 226);

}  // namespace

// The order of both lists is fixed, as the code picks texts by index: labels 0 to 9 name figures
// and axes, 10 and 11 are the distance units; the unit names are speed in km and miles, then
// altitude in metres and feet.
CGraphWnd::CGraphWnd(int unitFlag, QWidget* parent) : QWidget(parent), m_unitFlag(unitFlag)
{
  uiSetCtlId(this, IDC_GRAPH);
  // Qt then leaves the background unerased, which works because paintEvent covers the whole widget
  // with its buffer.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends move events only while a button is down, and hovering would find
  // nothing.
  setMouseTracking(true);
  m_labels = {QStringLiteral("Speed"),        QStringLiteral("Altitude"),     QStringLiteral("Time"),
              QStringLiteral("Distance"),     QStringLiteral("Moving Time"),  QStringLiteral("Stopped Time"),
              QStringLiteral("Max Speed"),    QStringLiteral("Average Speed"), QStringLiteral("Total Ascent"),
              QStringLiteral("Total Descent"), QStringLiteral("km"),           QStringLiteral("mi")};
  m_unitNames = {QStringLiteral("km/h"), QStringLiteral("mi/h"), QStringLiteral("m"), QStringLiteral("ft")};
  // Six axis labels for each of the two series; BuildSeries assigns them by index, so the slots
  // must exist beforehand.
  for (int i = 0; i < 12; ++i)
    m_axisLabels << QString();
  m_events.Subscribe(this, &CGraphWnd::i_OnEvent);
}

void CGraphWnd::SetControls(QScrollBar* scroll, QPushButton* zoomIn, QPushButton* zoomOut, QComboBox* tracks)
{
  m_scroll = scroll;
  m_zoomIn = zoomIn;
  m_zoomOut = zoomOut;
  m_combo = tracks;
}

// Gives null once the track is gone, so callers have to check the result each time instead of
// keeping the pointer.
qelLine_C* CGraphWnd::GetTrack() const
{
  return qelResolveAs<qelLine_C>(m_track, qelUT_Line);
}

// Null clears the chart. Pass false for refillCombo when the choice came from the combo box
// itself, which already shows it. ResetView comes before UpdateScrollBar, which reads the new
// extent.
void CGraphWnd::SetTrack(qelLine_C* track, bool refillCombo)
{
  m_track = track ? track->GetKey() : qelObjKey_S();
  if (refillCombo)
    FillTrackCombo(track);
  ResetView();
  UpdateScrollBar();
  update();
}

// Time and distance views measure in different units, so the old start and span mean nothing after
// the switch and the whole track is shown again.
void CGraphWnd::SetByTime()
{
  m_byTime = true;
  ResetView();
  update();
}

void CGraphWnd::SetByDistance()
{
  m_byTime = false;
  ResetView();
  update();
}

// Values, scale and statistics depend on the kind, so the series is rebuilt at the next paint;
// this method does not request that paint itself.
void CGraphWnd::SetSeriesKind(int series, int kind)
{
  if (series < 0 || series > 1)
    return;
  m_kind[series] = kind;
  m_seriesDirty = true;
}

// The colour is read while drawing, so a repaint is enough and no stage has to run again.
void CGraphWnd::SetSeriesColor(int series, const QColor& colour)
{
  if (series < 0 || series > 1)
    return;
  m_color[series] = colour;
  update();
}

QString CGraphWnd::GetDistanceUnitName() const
{
  return i_Label(m_unitFlag == 0 ? 10 : 11);
}

// Expects the twelve labels, then the four unit names, then the time unit at index 16. A shorter
// list leaves the remaining texts as they were.
void CGraphWnd::SetLabels(const QStringList& texts)
{
  for (int i = 0; i < 12 && i < texts.size(); ++i)
    m_labels[i] = texts[i];
  for (int i = 0; i < 4 && 12 + i < texts.size(); ++i)
    m_unitNames[i] = texts[12 + i];
  if (texts.size() > 16)
    m_timeUnits = texts[16];
}

QString CGraphWnd::XTitle() const
{
  return QStringLiteral("%1 (%2)").arg(i_Label(m_byTime ? 2 : 3),
                                       m_byTime ? m_timeUnits : i_Label(m_unitFlag == 1 ? 11 : 10));
}

// Shows the whole track again. The extent is zero without a track, or by time when the start or
// end time is missing; layout and drawing then stop early. A length of 12.5 gives an extent of
// 12500 by distance.
void CGraphWnd::ResetView()
{
  m_seriesDirty = true;
  m_layoutDirty = true;
  m_view.extent = 0;
  qelLine_C* line = GetTrack();
  if (line) {
    if (m_byTime) {
      uint32_t hi = 0, lo = 0;
      const bool hasStart = line->GetTime(&hi, &lo);
      // Combined before GetEndTime is called, because that call reuses hi and lo.
      const uint64_t start = trackFileTime(hi, lo);
      const bool hasEnd = line->GetEndTime(&hi, &lo);
      const uint64_t end = trackFileTime(hi, lo);
      m_view.extent = hasStart && hasEnd ? trackChartOffsetMs(end, start) : 0;
    } else {
      m_view.extent = static_cast<int64_t>(line->GetLength() * 1000);
    }
  }
  m_view.start = 0;
  m_view.span = m_view.extent;
}

// Does nothing unless the series is stale. Rebuilds points, marks, statistics and axis labels
// together, since the scale follows from the statistics and the marks use the same samples as the
// points. Without a track they are emptied, so no figures of an earlier one remain.
void CGraphWnd::BuildSeries()
{
  if (!m_seriesDirty)
    return;
  m_seriesDirty = false;
  m_layoutDirty = true;
  m_points.clear();
  m_marks.clear();
  qelLine_C* line = GetTrack();
  if (line) {
    CWaitCursor wait;
    const std::vector<GraphSample_S> samples = trackChartSamples(line);
    uint32_t hi = 0, lo = 0;
    const uint64_t start = line->GetTime(&hi, &lo) ? trackFileTime(hi, lo) : 0;
    trackBuildSeries(samples, start, m_kind, m_unitFlag, m_points, m_stats);
    for (int s = 0; s < 2; ++s)
      trackChooseScale(m_kind[s], m_stats.yMin[s], m_stats.yMax[s], &m_yStep[s], &m_yBase[s]);
    // Point id to its sample, so that each via point finds its values without a search. The
    // pointers lead into samples, which must stay unchanged while the map is in use.
    std::unordered_map<int32_t, const GraphSample_S*> byId;
    kyPtrList_C vps;
    if (line->QueryVPs(&vps) > 0)
      for (const GraphSample_S& s : samples)
        byId[s.point.id] = &s;
    for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
      qelVP_C* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
      qelPOI_C* poi = vp->GetPOI();
      qelWayPoint_C* pt = vp->GetPoint();
      auto it = pt ? byId.find(pt->GetID()) : byId.end();
      // A mark needs a placemark and a track point among the samples. The sample must also have a
      // time, even when the chart runs by distance, because both positions are stored and the user
      // can switch between them.
      if (!poi || it == byId.end() || !it->second->hasTime)
        continue;
      GraphMark_S m;
      m.placemark = poi->GetKey();
      m.point = pt->GetKey();
      m.photo = CPhoto::FromObject(poi);
      m.timeMs = trackChartOffsetMs(it->second->time, start);
      m.distM = static_cast<int64_t>(it->second->distKm * 1000);
      for (int s = 0; s < 2; ++s)
        m.value[s] = trackSeriesValue(m_kind[s], *it->second, m_unitFlag);
      m_marks.push_back(m);
    }
  } else {
    m_stats = GraphStats_S();
  }
  // Five steps make up the height of the plot, hence six labels per series. Base 100 and step 20
  // give 100, 120 and so on up to 200; the second series starts at index 6.
  for (int s = 0; s < 2; ++s)
    for (int j = 0; j <= 5; ++j)
      m_axisLabels[6 * s + j] = QString::number(j * m_yStep[s] + m_yBase[s]);
}

// Scales the whole track, not just the visible part, to pixels at the current zoom. Scrolling can
// then reuse the result, while a change of span, plot size or series needs a new layout.
void CGraphWnd::i_Layout()
{
  m_layoutDirty = false;
  m_viewDirty = true;
  const int w = m_plot.width(), h = m_plot.height();
  if (w <= 0)
    return;
  for (int s = 0; s < 2; ++s) {
    m_vertices[s].clear();
    m_poly[s].clear();
  }
  if (m_view.span <= 0)
    return;
  for (int s = 0; s < 2; ++s) {
    std::vector<GraphVertex_S>& v = m_vertices[s];
    v.reserve(m_points.size());
    const double range = m_yStep[s] * 5.0;
    for (size_t j = 0; j < m_points.size(); ++j) {
      const GraphPoint_S& p = m_points[j];
      const int64_t x = m_byTime ? p.timeMs : p.distM;
      GraphVertex_S g;
      // Pixels from the start of the track, not of the view: with a plot 500 wide and a span of
      // 10000, a point at 20000 gets x 1000. The 64-bit x keeps the product from overflowing an
      // int.
      g.x = w * x / m_view.span;
      // Height above the plot's bottom edge. With h 200, base 100 and step 20, a value of 150
      // gives 200 * 50 / 100 = 100.
      g.y = static_cast<int>(h * (p.value[s] - m_yBase[s]) / range);
      // Leads from a vertex back to its entry in m_points, as positions in the two lists need not
      // match after trackDecimate. Hover and click depend on it.
      g.index = static_cast<int>(j);
      v.push_back(g);
    }
    trackDecimate(v);
  }
  for (GraphMark_S& m : m_marks) {
    const int64_t x = m_byTime ? m.timeMs : m.distM;
    m.xAbs = x * w / m_view.span;
    // Unlike the vertices, marks store y as a final widget coordinate, already measured down from
    // the plot's bottom; only their x still has to be shifted by the scroll position.
    for (int s = 0; s < 2; ++s)
      m.y[s] = m_plot.bottom() - h * (m.value[s] - m_yBase[s]) / (m_yStep[s] * 5.0);
  }
  m_gridStep = trackGridStep(m_byTime, m_view.span, w, m_gridStep);
}

// Shifts the laid-out vertices by the scroll position and keeps those in view. It runs after
// i_Layout, whose vertices it reads, and alone when only the scroll position changed.
void CGraphWnd::i_BuildPolylines()
{
  if (!m_viewDirty)
    return;
  m_viewDirty = false;
  if (m_view.span <= 0 || m_plot.width() <= 0)
    return;
  const int w = m_plot.width();
  // The pixels scrolled off at the left, on the same scale as the vertices. With w 500, span 10000
  // and start 5000, left is 250 and right is 750.
  const int64_t left = w * m_view.start / m_view.span;
  const int64_t right = w * (m_view.start + m_view.span) / m_view.span;
  for (int s = 0; s < 2; ++s) {
    m_poly[s].clear();
    int first = 0, last = -1;
    trackVisibleRange(m_vertices[s], left, right, &first, &last);
    // Entry k of the polyline is vertex first + k. Hover and click add this offset to get from a
    // polyline index to the vertex.
    m_firstVisible[s] = first;
    for (int k = first; k <= last; ++k)
      m_poly[s].push_back(QPoint(static_cast<int>(m_plot.left() + m_vertices[s][k].x - left),
                                 m_plot.bottom() - m_vertices[s][k].y));
  }
  for (GraphMark_S& m : m_marks)
    m.xScreen = static_cast<int>(m_plot.left() + m.xAbs - left);
}

// Runs the stale stages in order, then paints into an image of whatever size it is given. The plot
// rectangle comes from that size and from the height of the summary.
void CGraphWnd::Render(QImage& image)
{
  const QRect c(0, 0, image.width(), image.height());
  if (m_extentDirty) {
    // Keep the view when the extent stayed; else show the whole track.
    m_extentDirty = false;
    const GraphView_S old = m_view;
    ResetView();
    if (old.extent == m_view.extent)
      m_view = old;
    UpdateScrollBar();
  }
  // The summary reads the statistics the series build gives: built first,
  // so a newly set track never shows the figures of the one before.
  BuildSeries();
  const std::vector<SummaryPlace_S> places = SummaryPlaces(c.width());
  // Four rows of 20 pixels are the minimum; the header grows when SummaryPlaces wraps a row, and
  // the chart below shrinks to match.
  int top = 80;
  for (const SummaryPlace_S& place : places)
    top = std::max(top, place.rect.bottom() + 1);
  const QRect header(c.left(), c.top(), c.width(), top);
  const QRect a(c.left(), c.top() + top, c.width(), std::max(0, c.height() - top));
  // The margins leave room for axis labels and titles. A 600 by 400 image with a header of 80
  // leaves a plot of 510 by 240 at (45, 115). A different rectangle makes the layout stale, since
  // all pixel positions depend on it.
  const QRect plot = a.adjusted(45, 35, -45, -45);
  if (plot != m_plot) {
    m_plot = plot;
    m_layoutDirty = true;
  }
  if (m_layoutDirty)
    i_Layout();
  i_BuildPolylines();
  QPainter p(&image);
  i_DrawSummary(p, header, places);
  i_DrawChart(p, a);
}

// One cell of the summary grid of four rows and two columns, empty when there is nothing to show.
// Stopped time, top speed, ascent and descent come from m_stats, so BuildSeries must have run for
// the current track.
QString CGraphWnd::SummaryText(int row, int column) const
{
  qelLine_C* line = GetTrack();
  if (!line)
    return QString();
  uint32_t hi = 0, lo = 0;
  const bool hasStart = line->GetTime(&hi, &lo);
  const uint64_t start = trackFileTime(hi, lo);
  const bool hasEnd = line->GetEndTime(&hi, &lo);
  const uint64_t end = trackFileTime(hi, lo);
  // Duration in units of 100 nanoseconds; zero when a time is missing or the end is not after the
  // start.
  const int64_t d = hasStart && hasEnd && end > start ? static_cast<int64_t>(end - start) : 0;
  const double km = line->GetLength();
  UnitConv_C& conv = g_UnitConv();
  kyWStr_C value, unit;
  switch (row * 2 + column) {
    case 0: return i_Label(2) + QStringLiteral(": ") + uiQStr(trackFormatHoursMinutes(d));
    case 1:
      conv.FormatDistance(km, value, unit, false);
      return i_Label(3) + QStringLiteral(": ") + uiQStr(value) + uiQStr(unit);
    case 2: return i_Label(4) + QStringLiteral(": ") + uiQStr(trackFormatHoursMinutes(d - m_stats.stoppedTime));
    case 3: return i_Label(5) + QStringLiteral(": ") + uiQStr(trackFormatHoursMinutes(m_stats.stoppedTime));
    case 4:
      conv.FormatSpeed(m_stats.maxSpeed, value, unit, 0);
      return i_Label(6) + QStringLiteral(": ") + uiQStr(value) + uiQStr(unit);
    case 5: {
      // Ten million units make one second. A length of 36 over 7200 seconds gives 36 * 3600 / 7200
      // = 18 per hour; a duration below one second gives 0 instead of a division by zero.
      const int64_t s = d / 10000000;
      conv.FormatSpeed(s > 0 ? km * 3600 / s : 0, value, unit, 0);
      return i_Label(7) + QStringLiteral(": ") + uiQStr(value) + uiQStr(unit);
    }
    case 6:
    case 7: {
      // Both cells are shown as soon as one of the two figures is above zero. No conversion
      // happens here: the figures come from trackBuildSeries, which gets the same unit flag.
      if (!(m_stats.totalAscent > 0 || m_stats.totalDescent > 0))
        return QString();
      const double v = column == 0 ? m_stats.totalAscent : m_stats.totalDescent;
      return i_Label(column == 0 ? 8 : 9) + QStringLiteral(": %1 %2").arg(static_cast<int>(v)).arg(
                                                m_unitFlag == UnitImperial ? QStringLiteral("ft") : QStringLiteral("m"));
    }
    default: return QString();
  }
}

// Places the texts relative to the header's corner, two to a row. Render uses the result for the
// header height and i_DrawSummary for drawing, so both agree on where rows wrap.
std::vector<CGraphWnd::SummaryPlace_S> CGraphWnd::SummaryPlaces(int width) const
{
  std::vector<SummaryPlace_S> places;
  if (!GetTrack())
    return places;
  const QFontMetrics fm(font());
  int y = 0;
  for (int row = 0; row < 4; ++row) {
    const QString first = SummaryText(row, 0), second = SummaryText(row, 1);
    const int firstWidth = fm.horizontalAdvance(first), secondWidth = fm.horizontalAdvance(second);
    if (!first.isEmpty())
      places.push_back({first, QRect(0, y, firstWidth, 20)});
    if (!second.isEmpty()) {
      const int x2 = firstWidth + 10;
      // The second text moves to a line of its own when it does not fit. At width 200, texts of
      // 120 and 90 need 130 + 90 = 220, so the second goes 20 lower at x 0 and later rows move
      // down too.
      if (x2 + secondWidth > width && !first.isEmpty()) {
        y += 20;
        places.push_back({second, QRect(0, y, secondWidth, 20)});
      } else {
        places.push_back({second, QRect(x2, y, secondWidth, 20)});
      }
    }
    y += 20;
  }
  return places;
}

void CGraphWnd::i_DrawSummary(QPainter& p, const QRect& r, const std::vector<SummaryPlace_S>& places)
{
  p.fillRect(r, QColor(230, 230, 236));
  p.setPen(Qt::black);
  p.setFont(font());
  for (const SummaryPlace_S& place : places)
    p.drawText(place.rect.translated(r.topLeft()).adjusted(0, 0, 1, 0),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, place.text);
}

// Paints from back to front: bands, drag selection, grid, series and marks, then the margins over
// whatever ran past the sides, and last axes, titles and hover texts, which must stay on top of
// the margins.
void CGraphWnd::i_DrawChart(QPainter& p, const QRect& a)
{
  p.fillRect(a, kBack);
  const QRect& pr = m_plot;
  const int w = pr.width(), h = pr.height();
  if (h > 0 && w > 0) {
    // A whole number of pixels, as in the axis label loop further down, so that labels line up
    // with the band edges.
    const int band = h / 5;
    const int shades[5] = {220, 228, 220, 228, 220};
    for (int i = 0; i < 5; ++i)
      p.fillRect(QRect(pr.left(), pr.bottom() - (i + 1) * band + 1, w, band),
                 QColor(shades[i], shades[i], shades[i] + 6));
  }
  // A line needs two points. Otherwise the chart ends here with its bands, without axes or titles.
  if (m_points.size() < 2 || w <= 0 || m_view.span <= 0)
    return;
  // Selection of a drag.
  if (m_drag == 2) {
    const int x0 = std::min(m_press.x(), m_mouse.x()), x1 = std::max(m_press.x(), m_mouse.x());
    p.fillRect(QRect(x0, pr.top(), x1 - x0, pr.height()), QColor(200, 200, 255));
  }
  // Vertical grid.
  p.setPen(QPen(QColor(180, 180, 180), 1, Qt::DashLine));
  // Counts from zero, not from the view's start, so lines stay on multiples of the step while
  // scrolling. The test of m_gridStep keeps a step of zero from looping forever.
  for (int64_t g = 0; g < m_view.start + m_view.span && m_gridStep > 0; g += m_gridStep) {
    if (g <= m_view.start)
      continue;
    const int x = static_cast<int>(pr.left() + w * (g - m_view.start) / m_view.span);
    p.setPen(QPen(QColor(180, 180, 180), 1, Qt::DashLine));
    p.drawLine(x, pr.top(), x, pr.bottom());
    QString label;
    if (m_byTime) {
      // 3725000 milliseconds become 3725 seconds and are shown as 01:02:05.
      const int64_t sec = g / 1000;
      label = QString::asprintf("%.2d:%.2d:%.2d", int(sec / 3600), int(sec / 60 % 60), int(sec % 60));
    } else {
      label = QString::number(g / 1000.0, 'f', 1);
    }
    p.setPen(QColor(120, 120, 120));
    p.drawText(QRect(x - 300, pr.bottom() + 3, 600, 47), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
               label);
  }
  // Series and marks.
  for (int s = 0; s < 2; ++s) {
    if (m_kind[s] == SeriesNone || m_poly[s].empty())
      continue;
    p.setPen(QPen(m_color[s], m_penWidth[s]));
    p.drawPolyline(m_poly[s].data(), static_cast<int>(m_poly[s].size()));
  }
  for (int s = 0; s < 2; ++s) {
    if (m_kind[s] == SeriesNone)
      continue;
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(m_color[s]);
    for (const GraphMark_S& m : m_marks)
      p.drawRoundedRect(QRect(m.xScreen - 4, static_cast<int>(m.y[s]) - 4, 8, 8), 2, 2);
  }
  p.setBrush(Qt::NoBrush);
  // Margins hide what runs past the plot's edges.
  p.fillRect(QRect(QPoint(a.left(), a.top()), QPoint(pr.left() - 1, a.bottom())), kBack);
  p.fillRect(QRect(QPoint(pr.right() + 1, a.top()), QPoint(a.right(), a.bottom())), kBack);
  // Axes.
  for (int s = 0; s < 2; ++s) {
    if (m_kind[s] == SeriesNone)
      continue;
    p.setPen(m_color[s]);
    for (int j = 0; j <= 5; ++j) {
      const int y = pr.bottom() - j * (h / 5);
      if (s == 0)
        p.drawText(QRect(QPoint(a.left(), y - 10), QPoint(pr.left() - 3, y + 40)),
                   Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, m_axisLabels[j]);
      else
        p.drawText(QRect(QPoint(pr.right() + 3, y - 10), QPoint(a.right(), y + 40)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, m_axisLabels[6 + j]);
    }
  }
  p.setPen(QPen(m_color[0], 2));
  p.drawLine(pr.left(), pr.bottom(), pr.left(), pr.top());
  p.setPen(QPen(m_color[1], 2));
  p.drawLine(pr.right(), pr.top(), pr.right(), pr.bottom());
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(pr.left(), pr.bottom(), pr.right(), pr.bottom());
  // Titles.
  p.setPen(QColor(30, 30, 30));
  p.drawText(a.adjusted(0, 0, 0, -5), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, XTitle());
  const QRect t = a.adjusted(5, 5, -5, 0);
  for (int s = 0; s < 2; ++s) {
    if (m_kind[s] == SeriesNone)
      continue;
    const QString name = i_Label(m_kind[s] == SeriesSpeed ? 0 : 1);
    // Speed names are at 0 and 1, altitude names at 2 and 3, the imperial one second in each pair.
    const QString unit = m_unitNames.value((m_kind[s] == SeriesSpeed ? 0 : 2) + (m_unitFlag == 1 ? 1 : 0));
    p.setPen(m_color[s]);
    p.drawText(t, (s == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop | Qt::TextDontClip,
               QStringLiteral("%1(%2)").arg(name, unit));
  }
  // Hover.
  for (int s = 0; s < 2; ++s) {
    // The index dates from the last mouse move, and the polylines may have been rebuilt since, for
    // example by a scroll, so it is checked again before use.
    if (m_hover[s] < 0 || m_hover[s] >= static_cast<int>(m_poly[s].size()))
      continue;
    const int v = m_firstVisible[s] + m_hover[s];
    if (v < 0 || v >= static_cast<int>(m_vertices[s].size()))
      break;
    const int slot = m_vertices[s][v].index;
    if (slot < 0 || slot >= static_cast<int>(m_points.size()))
      break;
    const QPoint at = m_poly[s][m_hover[s]];
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(m_color[s]);
    p.drawRoundedRect(QRect(at.x() - 4, at.y() - 4, 8, 8), 2, 2);
    p.setBrush(Qt::NoBrush);
    const GraphPoint_S& gp = m_points[slot];
    kyWStr_C dv, du;
    g_UnitConv().FormatDistance(gp.distM / 1000.0, dv, du, false);
    const QStringList texts = {QString::number(static_cast<int>(gp.value[s])),
                               uiQStr(trackFormatHoverTime(gp.timeMs)),
                               QStringLiteral("%1(%2)").arg(uiQStr(dv), uiQStr(du))};
    const QFontMetrics fm(p.font());
    int widest = 0;
    for (const QString& x : texts)
      widest = std::max(widest, fm.horizontalAdvance(x));
    int y = at.y();
    for (const QString& x : texts) {
      const int tw = fm.horizontalAdvance(x);
      const int left = at.x() + 20 + widest > pr.right() ? at.x() - 20 - tw : at.x() + 20;
      const QRect box(left, y, tw, fm.height());
      p.fillRect(box, QColor(240, 240, 245));
      p.setPen(m_color[s]);
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop, x);
      y += fm.height();
    }
  }
  // The hovered mark's photo.
  if (m_hoverMark >= 0 && m_hoverMark < static_cast<int>(m_marks.size()) && m_marks[m_hoverMark].photo) {
    const QString thumb = uiQStr(CPhotoManager::g_PhotoMgr().GetThumbnailPath(m_marks[m_hoverMark].photo));
    QImage img(thumb);
    if (!img.isNull()) {
      img = img.scaledToHeight(100);
      p.drawImage(width() - img.width() - 10, 10, img);
    }
  }
}

void CGraphWnd::paintEvent(QPaintEvent*)
{
  if (width() <= 0 || height() <= 0)
    return;
  QImage buffer(size(), QImage::Format_RGB32);
  Render(buffer);
  QPainter(this).drawImage(0, 0, buffer);
}

void CGraphWnd::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  m_layoutDirty = true;
}

// Zooming changes the span and so the pixel scale, which calls for a new layout; scrolling gets by
// with m_viewDirty.
void CGraphWnd::ZoomIn()
{
  m_view.ZoomIn();
  m_layoutDirty = true;
  UpdateScrollBar();
  update();
}

void CGraphWnd::ZoomOut()
{
  m_view.ZoomOut();
  m_layoutDirty = true;
  UpdateScrollBar();
  update();
}

void CGraphWnd::OnScroll(int value)
{
  int pos = value;
  if (!m_view.ScrollTo(value, &pos))
    return;
  m_viewDirty = true;
  update();
  if (m_scroll) {
    // Keeps setValue from emitting valueChanged, which could lead back into this method.
    const QSignalBlocker block(m_scroll);
    m_scroll->setValue(pos);
  }
}

// The bar works in thousandths of the extent: a page of 250 gives the range 0 to 749. A page of
// 1000 means the whole track is visible, and the bar is disabled.
void CGraphWnd::UpdateScrollBar()
{
  if (m_scroll && m_view.extent > 0) {
    const QSignalBlocker block(m_scroll);
    const int page = m_view.Page();
    m_scroll->setRange(0, std::max(0, 999 - page));
    m_scroll->setPageStep(page);
    m_scroll->setValue(m_view.Pos());
    m_scroll->setEnabled(page < 1000);
  }
  if (m_zoomOut)
    m_zoomOut->setEnabled(m_view.span != m_view.extent);
  // Zooming in stays possible until the span falls below a thousandth of the extent, such as 3600
  // out of 3600000.
  if (m_zoomIn)
    m_zoomIn->setEnabled(m_view.span * 1000 >= m_view.extent);
}

// Signals are blocked so that refilling does not look like a choice by the user. Each entry
// carries the track's id, which OnTrackComboChange uses to look the track up.
void CGraphWnd::FillTrackCombo(qelLine_C* track)
{
  if (!m_combo)
    return;
  const QSignalBlocker block(m_combo);
  m_combo->clear();
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return;
  kyPtrList_C lines;
  proj->QueryLines(&lines, nullptr, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    qelLine_C* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    m_combo->addItem(uiQStr(line->GetName()), QVariant::fromValue(line->GetID()));
    if (line == track)
      m_combo->setCurrentIndex(m_combo->count() - 1);
  }
  // QComboBox selects the first entry added to an empty list, so having no track must be set
  // explicitly.
  if (!track)
    m_combo->setCurrentIndex(-1);
}

void CGraphWnd::OnTrackComboChange()
{
  if (!m_combo || m_combo->currentIndex() < 0 || !prjActiveProj())
    return;
  qelLine_C* line =
      static_cast<qelLine_C*>(prjActiveProj()->GetObject(qelUT_Line, m_combo->currentData().toInt()));
  if (!line)
    return;
  evLineSelect_S ev{line->GetKey(), 1};
  m_events.Fire<LineSelect>(ev);
  SetTrack(line, false);
}

// Finds what lies within 5 pixels of the pointer in each direction. At most one series keeps a
// hovered point, the nearest; on a tie the one found first stays. The hovered mark is searched for
// separately.
void CGraphWnd::i_HitTest(const QPoint& at)
{
  const QRect box(at.x() - 5, at.y() - 5, 11, 11);
  int best = 10000;
  for (int s = 0; s < 2; ++s) {
    m_hover[s] = -1;
    if (m_kind[s] == SeriesNone)
      continue;
    for (size_t j = 0; j < m_poly[s].size(); ++j) {
      const QPoint& q = m_poly[s][j];
      if (!box.contains(q))
        continue;
      const int dx = q.x() - at.x(), dy = q.y() - at.y();
      const int sq = dx * dx + dy * dy;
      if (sq < best) {
        // A nearer point in the second series cancels the first one's: squared distances of 25 and
        // then 9 leave just the second hovered.
        for (int e = 0; e < s; ++e)
          m_hover[e] = -1;
        best = sq;
        m_hover[s] = static_cast<int>(j);
      }
    }
  }
  // Here the start value is a real limit: an offset of 4 and 1 gives 17 and hits, 4 and 2 gives 20
  // and misses.
  int bestMark = 20;
  m_hoverMark = -1;
  for (size_t k = 0; k < m_marks.size(); ++k)
    for (int s = 0; s < 2; ++s) {
      const QPoint q(m_marks[k].xScreen, static_cast<int>(m_marks[k].y[s]));
      if (!box.contains(q))
        continue;
      const int dx = q.x() - at.x(), dy = q.y() - at.y();
      if (dx * dx + dy * dy < bestMark) {
        bestMark = dx * dx + dy * dy;
        m_hoverMark = static_cast<int>(k);
      }
    }
}

// m_drag is 0 when idle, 1 after a press inside the plot and 2 once the mouse has moved; a press
// in the margins starts no drag.
void CGraphWnd::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton && m_plot.contains(event->pos())) {
    m_drag = 1;
    m_press = event->pos();
  }
  QWidget::mousePressEvent(event);
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* event)
{
  m_mouse = event->pos();
  if (m_drag == 1)
    m_drag = 2;
  else
    i_HitTest(m_mouse);
  update();
  QWidget::mouseMoveEvent(event);
}

void CGraphWnd::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton) {
    const int x = event->pos().x();
    // Positions are passed relative to the plot's left edge. When there was no drag, or ZoomToDrag
    // refuses it, the release counts as a click on the hovered point.
    if (m_drag == 2 && m_view.ZoomToDrag(m_press.x() - m_plot.left(), x - m_plot.left(), m_plot.width())) {
      m_layoutDirty = true;
      UpdateScrollBar();
      update();
    } else {
      for (int s = 0; s < 2; ++s) {
        if (m_hover[s] < 0)
          continue;
        const int v = m_firstVisible[s] + m_hover[s];
        if (v < 0 || v >= static_cast<int>(m_vertices[s].size()))
          continue;
        const int slot = m_vertices[s][v].index;
        if (slot < 0 || slot >= static_cast<int>(m_points.size()))
          continue;
        // The stored key may name a point deleted since the series was built; it then resolves to
        // null and no event is fired.
        qelWayPoint_C* pt = qelResolveAs<qelWayPoint_C>(m_points[slot].point, qelUT_WP);
        if (!pt)
          continue;
        evWayPointSelect_S sel{pt->GetKey()};
        m_events.Fire<WayPointSelect>(sel);
        evPositionSelect_S pos{pt->GetKey(), pt->GetLongitude(), pt->GetLatitude()};
        m_events.Fire<PositionSelect>(pos);
      }
    }
    m_drag = 0;
  }
  QWidget::mouseReleaseEvent(event);
}

void CGraphWnd::i_OnEvent(int32_t eventId, void* data)
{
  switch (eventId) {
    case ProjectChange:
    case LogChange: SetTrack(FirstLine(), true); break;
    case ProjectClose: SetTrack(nullptr, true); break;
    case PhotoChange:
      // What a mark keeps of its photo is taken in BuildSeries, so a photo change has to rebuild
      // the marks.
      m_seriesDirty = true;
      update();
      break;
    case LineSelect: {
      auto* d = EventData<LineSelect>(data);
      SetTrack(qelResolveAs<qelLine_C>(d->line, qelUT_Line), true);
      break;
    }
    case DBModified: {
      auto* d = EventData<DBModified>(data);
      qelLine_C* line = GetTrack();
      if (!line) {
        // A key that is set but no longer resolves means the shown track was deleted, so the chart
        // is cleared. With no track set there is nothing to do.
        if (!m_track.IsNull())
          SetTrack(nullptr, true);
        break;
      }
      // The shown track still exists and just the list of tracks changed, so the current view is
      // kept.
      if (d->kind == DBModLineDeleted || d->kind == DBModLineAdded) {
        FillTrackCombo(line);
        break;
      }
      // The points changed: rebuild at the next paint (a large undo fires
      // an event per point).
      m_seriesDirty = true;
      // Makes Render work out the extent again, as changed points may alter the track's length or
      // duration.
      m_extentDirty = true;
      update();
      break;
    }
    case UnitChange: {
      auto* d = EventData<UnitChange>(data);
      // The shared converter is switched before the repaint, because the summary and hover texts
      // use it. Values and scales depend on the unit and are rebuilt; the view stays, as its
      // extent does not.
      g_UnitConv().SetUnitSystem(*d);
      m_unitFlag = *d;
      m_seriesDirty = true;
      update();
      break;
    }
    default: break;
  }
}
