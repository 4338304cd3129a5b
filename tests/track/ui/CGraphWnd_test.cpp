// The chart offscreen: its series and summary for a track, the pixels of the
// plot, a click on a vertex (WayPointSelect then PositionSelect), the pane's
// layout, and dropping a track that went.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

#include "CGraphWnd.h"
#include "CSpeedAltitudeViewDlg.h"
#include "appUi.h"
#include "resStrings.h"
#include "resource.h"
#include "trackTestUtil.h"
#include "uiStrings.h"
#include "uiTestApp.h"

using namespace tracktest;

namespace {

struct Chart : TrackFixture {
  ScriptedUi_C ui;
  void SetUp() override
  {
    TrackFixture::SetUp();
    SetAppUi(&ui);
  }
  void TearDown() override
  {
    SetAppUi(nullptr);
    TrackFixture::TearDown();
  }
  static void Mouse(QWidget* w, QEvent::Type type, QPoint at)
  {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static int CountColour(const QImage& img, QColor c)
  {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        n += img.pixelColor(x, y) == c;
    return n;
  }
};

}  // namespace

TEST_F(Chart, SeriesSummaryAndPixels)
{
  qelLine_C* line = Track(u"Ride", 200);
  CGraphWnd g(0);
  g.resize(800, 600);
  g.SetTrack(line, false);
  QImage img(800, 600, QImage::Format_RGB32);
  g.Render(img);
  ASSERT_EQ(g.GetPoints().size(), 200u);
  EXPECT_EQ(g.GetStats().maxSpeed, 204);
  // Speeds 5..204: five steps of 50 from 0; altitudes 10..209: 50 from 0.
  EXPECT_EQ(g.GetYStep(0), 50);
  EXPECT_EQ(g.GetYStep(1), 50);
  EXPECT_EQ(g.SummaryText(0, 0).toStdString(), "Time: 3min");
  EXPECT_EQ(g.SummaryText(3, 0).toStdString(), "Total Ascent: 199 m");
  // Both series are drawn in their colours; the plot is 710 wide.
  EXPECT_EQ(g.PlotRect().width(), 710);
  EXPECT_GT(CountColour(img, QColor(0, 150, 0)), 300);
  EXPECT_GT(CountColour(img, QColor(150, 150, 0)), 300);
  // A point every pixel or so: fewer vertices than points after decimation.
  EXPECT_LE(g.GetPolyline(0).size(), 200u);
  EXPECT_GE(g.GetPolyline(0).size(), 2u);

  g.SetByTime();
  g.Render(img);
  EXPECT_EQ(g.GetView().extent, 199000);
  g.SetSeriesKind(1, SeriesNone);
  g.Render(img);
  // Only its axis line at the plot's right edge is left.
  EXPECT_EQ(CountColour(img.copy(0, 0, g.PlotRect().right() - 2, 600), QColor(150, 150, 0)), 0);
}

TEST_F(Chart, SeriesColourAndDistanceUnitName)
{
  qelLine_C* line = Track(u"Ride", 50);
  CGraphWnd g(0);
  g.resize(800, 600);
  g.SetTrack(line, false);
  g.SetSeriesColor(0, QColor(0, 0, 255));
  g.SetSeriesColor(2, QColor(255, 0, 255));  // no such series: ignored
  QImage img(800, 600, QImage::Format_RGB32);
  g.Render(img);
  EXPECT_GT(CountColour(img, QColor(0, 0, 255)), 100);
  EXPECT_EQ(CountColour(img, QColor(0, 150, 0)), 0);
  EXPECT_GT(CountColour(img, QColor(150, 150, 0)), 100);
  EXPECT_EQ(CountColour(img, QColor(255, 0, 255)), 0);

  EXPECT_EQ(g.GetDistanceUnitName().toStdString(), "km");
  EXPECT_EQ(CGraphWnd(1).GetDistanceUnitName().toStdString(), "mi");
  EXPECT_EQ(CGraphWnd(2).GetDistanceUnitName().toStdString(), "mi");
}

TEST_F(Chart, ClickOnAVertexSelectsItsPoint)
{
  qelLine_C* line = Track(u"Ride", 20);
  CGraphWnd g(0);
  g.resize(800, 600);
  g.SetTrack(line, false);
  g.SetSeriesKind(1, SeriesNone);
  QImage img(800, 600, QImage::Format_RGB32);
  g.Render(img);
  const QPoint at = g.GetPolyline(0)[5];
  Mouse(&g, QEvent::MouseMove, at);
  EXPECT_EQ(g.GetHover(0), 5);
  events.clear();
  Mouse(&g, QEvent::MouseButtonPress, at);
  Mouse(&g, QEvent::MouseButtonRelease, at);
  const int32_t id = Points(line)[5]->GetID();
  std::vector<Event> sel;
  for (const Event& e : events)
    if (e.id == WayPointSelect || e.id == PositionSelect)
      sel.push_back(e);
  EXPECT_EQ(sel, (std::vector<Event>{{WayPointSelect, 0, id}, {PositionSelect, 0, id}}));

  // A drag of more than two pixels zooms instead.
  const GraphView_S before = g.GetView();
  Mouse(&g, QEvent::MouseButtonPress, at);
  Mouse(&g, QEvent::MouseMove, at + QPoint(100, 0));
  Mouse(&g, QEvent::MouseButtonRelease, at + QPoint(100, 0));
  EXPECT_LT(g.GetView().span, before.span);
}

TEST_F(Chart, FollowsTheProjectAndDropsAVanishedTrack)
{
  qelLine_C* a = Track(u"A", 5);
  Track(u"B", 5);
  CGraphWnd g(0);
  evLineSelect_S sel{a->GetKey(), 1};
  CEventTrigger::g_EventTrigger().Fire<LineSelect>(0, sel);
  EXPECT_EQ(g.GetTrack(), a);
  // Points removed: the series is rebuilt at the next paint.
  QImage img(400, 300, QImage::Format_RGB32);
  g.Render(img);
  EXPECT_EQ(g.GetPoints().size(), 5u);
  Points(a)[2]->Delete();
  trackFireModified(0, DBModPointsRemoved, a);
  g.Render(img);
  EXPECT_EQ(g.GetPoints().size(), 4u);
  // The shown track deleted: dropped.
  const int32_t id = a->GetID();
  qelLine_C::Delete(a, false);
  trackFireModified(0, DBModLineDeleted, nullptr, id);
  EXPECT_EQ(g.GetTrack(), nullptr);
  g.Render(img);
  EXPECT_TRUE(g.GetPoints().empty());
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  EXPECT_EQ(A(g.GetTrack()->GetName()), "B");
  CEventTrigger::g_EventTrigger().Fire<ProjectClose>(0);
  EXPECT_EQ(g.GetTrack(), nullptr);
}

TEST_F(Chart, OddTracksDrawWithoutPoints)
{
  // One point; zero duration; times out of order; no times at all.
  qelLine_C* one = Track(u"One", 1);
  qelLine_C* still = p.proj->CreateLine(u"Still", lineType, nullptr, nullptr);
  qelLine_C* back = p.proj->CreateLine(u"Back", lineType, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    const uint64_t u = kT0 + (3 - i) * 100 * kSecond;
    qelLine_C::AddLoggedPoint(p.proj, still, kyIntPoint_S(0, 0), kyGeoPoint_S(121 + i * 0.01, 24, 5), nullptr,
                              uint32_t(kT0 >> 32), uint32_t(kT0), 3, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    qelLine_C::AddLoggedPoint(p.proj, back, kyIntPoint_S(0, 0), kyGeoPoint_S(121 + i * 0.01, 24, 5), nullptr,
                              uint32_t(u >> 32), uint32_t(u), 3, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  back->SetTime(uint32_t((kT0 + 300 * kSecond) >> 32), uint32_t(kT0 + 300 * kSecond));
  qelLine_C* untimed = p.proj->CreateLine(u"Untimed", lineType, nullptr, nullptr);
  for (int i = 0; i < 3; ++i)
    qelLine_C::InsertPointAfter(p.proj, untimed, kyIntPoint_S(0, 0), kyGeoPoint_S(121 + i * 0.01, 24, 5), nullptr,
                                nullptr, 0, 0, 0, 0, 0);
  CGraphWnd g(0);
  QImage img(400, 300, QImage::Format_RGB32);
  for (bool byTime : {false, true})
    for (qelLine_C* line : {one, still, back, untimed}) {
      byTime ? g.SetByTime() : g.SetByDistance();
      g.SetTrack(line, false);
      g.Render(img);
      g.ZoomIn();
      g.ZoomOut();
      g.OnScroll(999);
      g.Render(img);
      for (const GraphPoint_S& pt : g.GetPoints())
        EXPECT_GE(pt.timeMs, 0);
    }
  EXPECT_EQ(g.SummaryText(0, 0).toStdString(), "Time: 0min");
}

TEST_F(Chart, PaneLayoutAndControls)
{
  Track(u"A", 50);
  CSpeedAltitudeViewDlg pane;
  pane.OnInitDialog();
  pane.resize(300, 99);
  pane.show();
  uitest::Pump();
  const QRect before = pane.GetTrackCombo()->geometry();
  pane.resize(300, 400);
  uitest::Pump();
  EXPECT_NE(pane.GetTrackCombo()->geometry(), before);
  EXPECT_EQ(pane.GetTrackCombo()->geometry().left(), 3);
  EXPECT_EQ(pane.GetTrackCombo()->geometry().right() + 1, 174);
  EXPECT_EQ(pane.GetSeriesCombo()->geometry().left(), 174);
  EXPECT_EQ(pane.GetSeriesCombo()->geometry().right() + 1, 297);
  EXPECT_EQ(pane.GetChart()->geometry().top(), 49);
  EXPECT_TRUE(pane.GetDistanceRadio()->isChecked());

  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  EXPECT_EQ(pane.GetTrackCombo()->count(), 1);
  pane.GetTimeRadio()->click();
  EXPECT_TRUE(pane.GetChart()->IsByTime());
  EXPECT_FALSE(pane.GetDistanceRadio()->isChecked());
  pane.GetTimeRadio()->click();  // already on: stays by time
  EXPECT_TRUE(pane.GetChart()->IsByTime());
  EXPECT_TRUE(pane.GetTimeRadio()->isChecked());
  pane.OnSeriesSelChange(1);
  EXPECT_EQ(pane.GetChart()->GetSeriesKind(1), SeriesNone);
  EXPECT_FALSE(pane.GetZoomOut()->isEnabled());
  pane.GetZoomIn()->click();
  EXPECT_TRUE(pane.GetZoomOut()->isEnabled());
}

// In every language of the tables the series choice shows each of its
// entries whole and the time and distance buttons their whole texts
// ("Geschwindigkeit/Höhe" and "Entfernung" in German), in the program's
// style, at the pane's width in a new window's bar (400 wide), with nothing
// over another or off the pane and room left for the track's name; the zoom
// buttons' tooltips are the language's own. The summary over the chart shows
// each of its texts whole in the pane's width, none over another, above the
// plot ("Durchschnittsgeschwindigkeit" beside "Höchstgeschwindigkeit" does
// not fit: it goes below).
TEST_F(Chart, EveryLanguagesTextsFitThePane)
{
  const QString style = QApplication::style()->name();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  Track(u"A", 50);
  CSpeedAltitudeViewDlg pane;
  pane.OnInitDialog();
  pane.resize(390, 400);
  pane.show();
  uitest::Pump();
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  ASSERT_NE(pane.GetChart()->GetTrack(), nullptr);
  for (kyLangId lang : {0x0409, 0x0402, 0x0405, 0x0407, 0x0C0A, 0x040C, 0x0410, 0x0411, 0x0412, 0x0413, 0x0415,
                        0x0416, 0x0419, 0x041B, 0x041E, 0x041F, 0x0804, 0x0404}) {
    SetResLanguage(lang);
    pane.ResetLocalizedResources();
    uitest::Pump();
    const QString at = QString::number(lang, 16);
    QComboBox* series = pane.GetSeriesCombo();
    for (int i = 0; i < series->count(); ++i) {
      series->setCurrentIndex(i);
      QStyleOptionComboBox option;
      option.initFrom(series);
      option.currentText = series->currentText();
      const QRect field =
          series->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, series);
      EXPECT_GE(field.width(), series->fontMetrics().horizontalAdvance(series->currentText()))
          << at.toStdString() << " " << series->currentText().toStdString();
    }
    for (QRadioButton* radio : {pane.GetTimeRadio(), pane.GetDistanceRadio()})
      EXPECT_GE(radio->width(), radio->sizeHint().width()) << at.toStdString() << " " << radio->text().toStdString();
    const QRect time = pane.GetTimeRadio()->geometry(), distance = pane.GetDistanceRadio()->geometry();
    EXPECT_LT(pane.GetZoomOut()->geometry().right(), time.left()) << at.toStdString();
    EXPECT_LT(time.right(), distance.left()) << at.toStdString();
    EXPECT_LE(distance.right(), pane.width()) << at.toStdString();
    EXPECT_LT(pane.GetTrackCombo()->geometry().right(), series->geometry().left()) << at.toStdString();
    EXPECT_GE(pane.GetTrackCombo()->width(), 150) << at.toStdString();
    EXPECT_LE(series->geometry().right(), pane.width()) << at.toStdString();
    // The zoom buttons' tooltips follow the language with the rest.
    EXPECT_EQ(pane.GetZoomIn()->toolTip(), uiLoadString(IDS_MAP_ZOOM_IN)) << at.toStdString();
    EXPECT_EQ(pane.GetZoomOut()->toolTip(), uiLoadString(IDS_MAP_ZOOM_OUT)) << at.toStdString();

    CGraphWnd* chart = pane.GetChart();
    ASSERT_EQ(chart->width(), 390);
    QImage picture(chart->size(), QImage::Format_RGB32);
    chart->Render(picture);
    const std::vector<CGraphWnd::SummaryPlace_S> places = chart->SummaryPlaces(chart->width());
    ASSERT_EQ(places.size(), 8u) << at.toStdString();
    for (size_t i = 0; i < places.size(); ++i) {
      const QRect r = places[i].rect;
      const std::string what = at.toStdString() + " " + places[i].text.toStdString();
      EXPECT_GE(r.width(), chart->fontMetrics().horizontalAdvance(places[i].text)) << what;
      EXPECT_TRUE(QRect(0, 0, chart->width(), chart->PlotRect().top()).contains(r)) << what;
      for (size_t j = i + 1; j < places.size(); ++j)
        EXPECT_FALSE(r.intersects(places[j].rect)) << what << " / " << places[j].text.toStdString();
      // The text is drawn there: dark glyphs on the light summary.
      int ink = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right() && x < picture.width(); ++x)
          ink += qGray(picture.pixel(x, y)) < 128;
      EXPECT_GE(ink, 10) << what;
    }
  }
  // The axis title names the time's units in the language too.
  SetResLanguage(0x0407);
  pane.ResetLocalizedResources();
  pane.GetTimeRadio()->click();
  EXPECT_EQ(pane.GetChart()->XTitle(), QStringLiteral("Zeit (Std.:Min.:Sek.)"));
  pane.GetDistanceRadio()->click();
  EXPECT_EQ(pane.GetChart()->XTitle(), QStringLiteral("Entfernung (km)"));
  SetResLanguage(kLangEnglishUS);
  QApplication::setStyle(QStyleFactory::create(style));
}
