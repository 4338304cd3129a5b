// The track pane offscreen: grid edits stored and announced, playback ticks
// at each speed, the photo pause, the hidden pane, and Remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QToolButton>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include "CPhotoManager.h"
#include "CTrackListDlg.h"
#include "appUi.h"
#include "photoTestUtil.h"
#include "platDirs.h"
#include "qelPageText.h"
#include "trackTestUtil.h"
#include "uiTestApp.h"

using namespace tracktest;

namespace {

struct TrackPane : TrackFixture {
  ScriptedUi_C ui;
  std::unique_ptr<CTrackListDlg> pane;
  void SetUp() override
  {
    TrackFixture::SetUp();
    SetAppUi(&ui);
  }
  void TearDown() override
  {
    pane.reset();
    CPhotoManager::g_PhotoMgr().Clear();
    SetAppUi(nullptr);
    TrackFixture::TearDown();
  }
  CTrackListDlg* Open()
  {
    pane = std::make_unique<CTrackListDlg>();
    pane->OnInitDialog();
    pane->UpdateContents(true);
    return pane.get();
  }
  // Ticks until the slider stops; the count.
  int PlayThrough(CTrackListDlg* p)
  {
    p->OnPlay();
    int ticks = 0;
    while (p->IsPlaying() && ticks < 5000) {
      p->OnTimer();
      ++ticks;
    }
    return ticks;
  }
};

// The first and last columns of rect holding pixels that stand apart from its
// commonest colour (a text's ink); -1 when none.
std::pair<int, int> InkColumns(const QImage& img, QRect rect)
{
  rect &= img.rect();
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ++counts[img.pixel(x, y) & 0xFFFFFF];
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      background = colour;
    }
  int first = -1, last = -1;
  for (int x = rect.left(); x <= rect.right(); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const QRgb c = img.pixel(x, y);
      if (std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
              std::abs(qBlue(c) - qBlue(background)) > 96) {
        if (first < 0)
          first = x;
        last = x;
        break;
      }
    }
  return {first, last};
}

// The program's skin on the application while it lives.
struct ProgramSkin {
  ProgramSkin()
  {
    QFile skin(QString::fromStdString(plat::DataDir() + "/skin/ZEV_BlackDiamond.qss"));
    EXPECT_TRUE(skin.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
  }
  ~ProgramSkin() { qApp->setStyleSheet(QString()); }
};

int CountColour(const QImage& img, const QRect& rect, QRgb colour)
{
  int n = 0;
  for (int x = rect.left(); x <= rect.right(); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

}  // namespace

// A track without a style of its own is listed as the maps draw it (solid
// red, 3 wide), and the first edit of one property keeps the other as shown:
// in the style record and in what the web map page is given.
TEST_F(TrackPane, TrackWithoutStyleIsListedAsTheMapsDrawItAndAnEditKeepsTheOtherProperty)
{
  const struct {
    int column;
    QVariant value;
    QRgb colour;
    int width;
    const char* pageColour;
  } cases[] = {{CTrackObjGridListWnd::ColWidth, QStringLiteral("5"), qRgb(255, 0, 0), 5, "#ff0000"},
               {CTrackObjGridListWnd::ColColor, QColor(0, 0, 255), qRgb(0, 0, 255), 3, "#0000ff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    qelLine_C* line = Track(u"Plain", 3);
    ASSERT_EQ(line->GetStyle(), nullptr);
    kyWStr_C pageColour;
    int32_t pageWidth = -1;
    qelLineStyleColor(line, &pageColour, &pageWidth);
    // The web map page draws a line without colour or width in that look.
    EXPECT_EQ(A(pageColour.GetBuffer()), "null");
    CTrackListDlg* p = Open();
    p->resize(400, 500);
    p->show();
    uitest::Pump();
    CTrackObjGridListWnd* grid = p->GetGrid();
    const int row = grid->GetRowCount() - 1;
    ASSERT_EQ(grid->GetRowTrack(row), line);
    EXPECT_EQ(grid->GetModel()->item(row, CTrackObjGridListWnd::ColWidth)->text().toStdString(), "3");
    auto swatch = [&] {
      // Off the selection, which tints a selected row's swatch.
      grid->clearSelection();
      grid->setCurrentIndex(QModelIndex());
      uitest::Pump();
      const QImage shot = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      return CountColour(shot, grid->visualRect(grid->GetModel()->index(row, CTrackObjGridListWnd::ColColor)),
                         qRgb(255, 0, 0));
    };
    EXPECT_GE(swatch(), 20) << "the colour cell shows no red";

    grid->OnCellInputComplete(row, c.column, c.value);
    ASSERT_NE(line->GetStyle(), nullptr);
    uint8_t r, g, b, a;
    line->GetStyle()->GetFColorRGBA(&r, &g, &b, &a);
    EXPECT_EQ(qRgb(r, g, b), c.colour);
    EXPECT_EQ(line->GetStyle()->GetWidth(), c.width);
    qelLineStyleColor(line, &pageColour, &pageWidth);
    EXPECT_EQ(A(pageColour.GetBuffer()), c.pageColour);
    EXPECT_EQ(pageWidth, c.width);
    // Filled again from the record, the row shows the same.
    grid->Fill();
    uitest::Pump();
    EXPECT_EQ(grid->GetModel()->item(row, CTrackObjGridListWnd::ColWidth)->text().toStdString(),
              std::to_string(c.width));
    EXPECT_EQ(swatch() >= 20, c.colour == qRgb(255, 0, 0));
    pane.reset();
  }
}

// In the program's skin at the right-hand pane's width, with the row selected
// (its column titles then bold), the import's default track name shows whole
// beside its rename button and no column title is cut.
TEST_F(TrackPane, DefaultTrackNameAndColumnTitlesShowWhole)
{
  const ProgramSkin skin;
  const QString name = QStringLiteral("Track2009/03/05_06:25");
  qelLine_C* line = Track(reinterpret_cast<const char16_t*>(name.utf16()), 3);
  CTrackListDlg* p = Open();
  p->resize(400, 500);
  p->show();
  p->SelectTrack(line);
  uitest::Pump();
  CTrackObjGridListWnd* grid = p->GetGrid();
  const QModelIndex cell = grid->GetModel()->index(0, CTrackObjGridListWnd::ColName);
  QWidget* button = grid->indexWidget(cell)->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  const QImage rows = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int buttonLeft = button->mapTo(grid->viewport(), QPoint(0, 0)).x();
  QRect text = grid->visualRect(cell);
  text.setRight(buttonLeft - 1);
  const auto [left, right] = InkColumns(rows, text.adjusted(1, 1, -1, -1));
  ASSERT_GE(left, 0) << "no name drawn";
  EXPECT_LT(right, buttonLeft - 1) << "the name runs under the button";
  EXPECT_GE(right - left + 1, grid->fontMetrics().horizontalAdvance(name) - 3) << "the name is cut";

  QHeaderView* header = grid->horizontalHeader();
  QFont bold = header->font();
  bold.setBold(true);
  const QImage titles = header->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int c = 0; c < 3; ++c) {
    const QString title = grid->GetModel()->headerData(c, Qt::Horizontal).toString();
    // Inside the section's border line. A whole text's ink is as wide as its
    // advance but for the glyphs' side bearings.
    const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c) - 1, titles.height() - 1);
    const auto [from, to] = InkColumns(titles, section);
    ASSERT_GE(from, 0) << title.toStdString();
    EXPECT_GE(to - from + 1, QFontMetrics(bold).horizontalAdvance(title) - 3) << title.toStdString() << " is cut";
  }
}

// A 70-character name at the right-hand pane's width: Color, Line Width and
// the rename button stay in view, the name ends before the button, cut, and
// its tooltip holds it whole.
TEST_F(TrackPane, ALongTrackNameLeavesTheOtherColumnsInViewAndShowsWholeInItsTooltip)
{
  const ProgramSkin skin;
  const QString name = QStringLiteral("A walk along the lake shore from the old harbour up to the castle hill");
  ASSERT_EQ(name.size(), 70);
  Track(reinterpret_cast<const char16_t*>(name.utf16()), 3);
  CTrackListDlg* p = Open();
  p->resize(400, 500);
  p->show();
  uitest::Pump();
  CTrackObjGridListWnd* grid = p->GetGrid();
  grid->clearSelection();
  uitest::Pump();
  QHeaderView* header = grid->horizontalHeader();
  const int shown = grid->viewport()->width();
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(header->sectionViewportPosition(c), 0) << c;
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), shown) << c << " is out of view";
  }
  const QModelIndex cell = grid->GetModel()->index(0, CTrackObjGridListWnd::ColName);
  QWidget* button = grid->indexWidget(cell)->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  const QRect buttonAt(button->mapTo(grid->viewport(), QPoint(0, 0)), button->size());
  EXPECT_TRUE(grid->viewport()->rect().contains(buttonAt)) << "the rename button is out of view";

  const QImage rows = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QRect text = grid->visualRect(cell);
  text.setRight(buttonAt.left() - 1);
  const auto [left, right] = InkColumns(rows, text.adjusted(1, 1, -1, -1));
  ASSERT_GE(left, 0) << "no name drawn";
  EXPECT_LT(right, buttonAt.left() - 1) << "the name runs under the button";
  EXPECT_LT(right - left + 1, grid->fontMetrics().horizontalAdvance(name)) << "the name is not cut";
  EXPECT_GE(CountColour(rows, grid->visualRect(grid->GetModel()->index(0, CTrackObjGridListWnd::ColColor)),
                        qRgb(255, 0, 0)),
            20)
      << "the colour cell shows no red";
  EXPECT_GE(InkColumns(rows, grid->visualRect(grid->GetModel()->index(0, CTrackObjGridListWnd::ColWidth))
                                 .adjusted(1, 1, -1, -1))
                .first,
            0)
      << "the width cell shows nothing";

  // Over the name, which the rename button's cell covers.
  QWidget* over = grid->indexWidget(cell);
  const QPoint at(text.left() + 20, text.center().y());
  QHelpEvent help(QEvent::ToolTip, at - over->pos(), grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(over, &help);
  EXPECT_EQ(QToolTip::text().toStdString(), name.toStdString());
  QToolTip::hideText();
}

TEST_F(TrackPane, GridShowsAndStoresEdits)
{
  qelLine_C* line = Track(u"Two\tLines\nhere", 3);
  CTrackListDlg* p = Open();
  CTrackObjGridListWnd* grid = p->GetGrid();
  ASSERT_EQ(grid->GetRowCount(), 1);
  EXPECT_EQ(A(line->GetName()), "Two Lines here");  // cleaned in the project too
  EXPECT_EQ(grid->GetModel()->item(0, 0)->text().toStdString(), "Two Lines here");
  // No style of its own; the first edit gives it one.
  EXPECT_EQ(line->GetStyle(), nullptr);
  events.clear();
  grid->OnCellInputComplete(0, CTrackObjGridListWnd::ColWidth, QStringLiteral("8"));
  ASSERT_NE(line->GetStyle(), nullptr);
  EXPECT_EQ(line->GetStyle()->GetWidth(), 8);
  grid->OnCellInputComplete(0, CTrackObjGridListWnd::ColColor, QColor(1, 2, 3));
  uint8_t r, g, b, a;
  line->GetStyle()->GetFColorRGBA(&r, &g, &b, &a);
  EXPECT_EQ(r + g * 10 + b * 100, 321);
  EXPECT_EQ(Of(DBModified), (std::vector<Event>{{DBModified, DBModRecord, line->GetID()},
                                                 {DBModified, DBModRecord, line->GetID()}}));
  // The chart and map follow the focused row.
  grid->SelectTrack(line);
  kyPtrList_C sel;
  EXPECT_EQ(grid->GetSelectedTracks(&sel), 1);
}

TEST_F(TrackPane, ANewProjectOrLogFillsTheGridBeforeTheNextCommand)
{
  CTrackListDlg* p = Open();
  for (int eventId : {ProjectChange, LogChange}) {
    qelLine_C* line = Track(u"Tab\there\nand there", 3);
    if (eventId == ProjectChange)
      CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
    else
      CEventTrigger::g_EventTrigger().Fire<LogChange>(0, 0);
    // No turn of the event loop: a replayed save would come next.
    EXPECT_EQ(A(line->GetName()), "Tab here and there") << eventId;
    EXPECT_EQ(p->GetGrid()->GetRowCount(), static_cast<int>(Lines().size())) << eventId;
  }
}

TEST_F(TrackPane, RenameAndRowSelection)
{
  qelLine_C* line = Track(u"Old", 3);
  Track(u"Other", 3);
  CTrackListDlg* p = Open();
  p->show();
  uitest::Pump();
  CTrackObjGridListWnd* grid = p->GetGrid();
  // Renamed through the dialog; the same name again changes nothing, yet
  // both announce the edit.
  for (const char* name : {"New", "New"}) {
    QTimer::singleShot(0, [name] {
      QWidget* dlg = uitest::TopLevel("dlg_296");
      ASSERT_NE(dlg, nullptr);
      dlg->findChild<QLineEdit*>("ctl_1226")->setText(QString::fromUtf8(name));
      static_cast<QDialog*>(dlg)->accept();
    });
    events.clear();
    grid->OnRenamePressed(0);
    EXPECT_EQ(A(line->GetName()), "New");
    EXPECT_EQ(Of(DBModified), (std::vector<Event>{{DBModified, DBModRecord, line->GetID()}}));
  }
  // A click announces the row once, on the release; a key release again.
  events.clear();
  const QPoint at = grid->visualRect(grid->GetModel()->index(1, 1)).center();
  auto mouse = [&](QEvent::Type type) {
    QMouseEvent e(type, QPointF(at), grid->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &e);
  };
  mouse(QEvent::MouseButtonPress);
  EXPECT_TRUE(Of(LineSelect).empty());
  mouse(QEvent::MouseButtonRelease);
  ASSERT_EQ(Of(LineSelect).size(), 1u);
  EXPECT_EQ(Of(LineSelect)[0].recId, grid->GetRowTrack(1)->GetID());
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(grid, &up);
  EXPECT_EQ(Of(LineSelect).size(), 2u);
}

TEST_F(TrackPane, NoProjectTracksGivesColumnsOnly)
{
  CTrackListDlg* p = Open();
  EXPECT_EQ(p->GetGrid()->GetModel()->columnCount(), 3);
  EXPECT_EQ(p->GetGrid()->GetRowCount(), 0);
  kyPtrList_C sel;
  EXPECT_EQ(p->GetGrid()->GetSelectedTracks(&sel), 0);
  EXPECT_FALSE(p->GetPlayButton()->isEnabled());
}

TEST_F(TrackPane, ColumnTitlesAreSetAgainFromTheStringTable)
{
  Track(u"T", 3);
  CTrackObjGridListWnd* grid = Open()->GetGrid();
  QStandardItemModel* model = grid->GetModel();
  for (int c = 0; c < 3; ++c)
    model->setHeaderData(c, Qt::Horizontal, QStringLiteral("stale"));
  grid->ResetColumnTitles();
  const char* titles[3] = {"Track Name", "Color", "Line Width"};
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString().toStdString(), titles[c]) << c;
  EXPECT_EQ(grid->GetRowCount(), 1);
  // Without columns nothing is added.
  grid->Clear();
  grid->ResetColumnTitles();
  EXPECT_EQ(model->columnCount(), 0);
}

TEST_F(TrackPane, PlaybackTicksBySpeed)
{
  qelLine_C* line = Track(u"Run", 101);
  CTrackListDlg* p = Open();
  p->SelectTrack(line);
  ASSERT_TRUE(p->GetPlayButton()->isEnabled());
  const struct {
    int index;
    int ticks;
  } cases[] = {{2, 125}, {4, 1000}, {0, 25}, {-1, 100}};
  for (const auto& c : cases) {
    p->GetSpeedList()->setCurrentIndex(c.index);
    p->GetSlider()->setValue(0);
    // The tick after the slider stood at 1000 rewinds and stops.
    EXPECT_EQ(PlayThrough(p), c.ticks + 1) << c.index;
    EXPECT_EQ(p->GetSlider()->value(), 0);
    EXPECT_EQ(p->GetPlayButton()->text().toStdString(), "Play");
  }
  // Each step announces the point there, and the slider follows selections.
  p->GetSpeedList()->setCurrentIndex(2);
  events.clear();
  p->OnPlay();
  p->OnTimer();
  ASSERT_EQ(Of(WayPointSelect).size(), 1u);
  EXPECT_EQ(Of(PositionSelect).size(), 1u);
  p->OnPlay();
  evWayPointSelect_S sel{Points(line)[50]->GetKey()};
  CEventTrigger::g_EventTrigger().Fire<WayPointSelect>(0, sel);
  EXPECT_EQ(p->GetSlider()->value(), 500);
}

TEST_F(TrackPane, SlideShowPausesOnAPhoto)
{
  phototest::JpegTags tags;
  tags.shot = "2000:01:01 00:00:00";  // before the track: position 0
  const std::string jpg = p.dir.file("early.jpg");
  ASSERT_TRUE(phototest::MakeJpeg(jpg, tags));
  ASSERT_NE(CPhotoManager::g_PhotoMgr().AddPhoto(W(jpg).c_str()), nullptr);
  qelLine_C* line = Track(u"Run", 101);
  CTrackListDlg* pn = Open();
  pn->SelectTrack(line);
  pn->GetSlideShowBox()->setChecked(true);
  events.clear();
  pn->OnPlay();
  std::vector<int> photoSelect, show, hide;
  int firstMove = 0;
  for (int tick = 1; tick <= 40; ++tick) {
    const size_t before = events.size();
    const int pos = pn->GetSlider()->value();
    pn->OnTimer();
    for (size_t i = before; i < events.size(); ++i) {
      if (events[i].id == PhotoSelect)
        photoSelect.push_back(tick);
      if (events[i].id == PlaybackMove)
        (events[i].kind ? show : hide).push_back(tick);
    }
    if (!firstMove && pn->GetSlider()->value() != pos)
      firstMove = tick;
  }
  EXPECT_EQ(photoSelect, std::vector<int>{1});
  EXPECT_EQ(show, std::vector<int>{6});
  EXPECT_EQ(hide, std::vector<int>{30});
  EXPECT_EQ(firstMove, 37);
}

TEST_F(TrackPane, HiddenPaneMarksDirtyButDropsAVanishedTrack)
{
  qelLine_C* line = Track(u"Run", 11);
  QTabWidget tabs;
  CTrackListDlg* p = new CTrackListDlg(&tabs);
  p->OnInitDialog();
  tabs.addTab(new QWidget, QStringLiteral("other"));
  tabs.addTab(p, QStringLiteral("tracks"));
  p->SetTabContainer(&tabs);
  tabs.setCurrentIndex(0);
  p->SelectTrack(line);
  p->OnPlay();
  ASSERT_TRUE(p->IsPlaying());
  const int32_t id = line->GetID();
  qelLine_C::Delete(line, false);
  trackFireModified(0, DBModLineDeleted, nullptr, id);
  uitest::Pump();
  EXPECT_TRUE(p->IsDirty());
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_EQ(p->GetSlider()->GetTrack(), nullptr);
  p->OnTimer();  // a tick that was due does nothing
  EXPECT_EQ(p->GetSlider()->value(), 0);
}

TEST_F(TrackPane, RemoveAsksOnceAndClearsTheHistory)
{
  Track(u"A", 3);
  Track(u"B", 3);
  Track(u"C", 3);
  CTrackListDlg* p = Open();
  PushUndo(new MultiUndoObj_C(0));
  p->GetGrid()->selectAll();
  ui.QueueButton(IDNO);
  p->OnRemoveTracks();
  EXPECT_EQ(Lines().size(), 3u);
  events.clear();
  ui.QueueButton(IDYES);
  p->OnRemoveTracks();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Of(LineSelect), (std::vector<Event>{{LineSelect, 1, 0}}));
  EXPECT_EQ(Of(DBModified).size(), 3u);
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(ui.GetShown().size(), 2u);
}

TEST_F(TrackPane, DriftCorrectionReportsEachSelectedTrack)
{
  // 150 points at 40 km/h one second apart, a jump of 0.35 km the speed cannot
  // explain, then on from there; and a track without drift.
  constexpr double kKmPerDegree = 60 * 1.1515 * 1.609344;
  qelLine_C* drifting = p.proj->CreateLine(u"Drift", lineType, nullptr, nullptr);
  double km = 0;
  const double step = 40.0 / 3600.0;
  for (int i = 0; i < 155; ++i) {
    km += i == 150 ? 0.35 : step;
    const uint64_t t = kT0 + i * kSecond;
    qelLine_C::AddLoggedPoint(p.proj, drifting, kyIntPoint_S(i, 0), kyGeoPoint_S(km / kKmPerDegree, 0, 100), nullptr,
                              uint32_t(t >> 32), uint32_t(t), 40.0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  drifting->SetTime(uint32_t(kT0 >> 32), uint32_t(kT0));
  qelLine_C* clean = Track(u"Clean", 3);
  CTrackListDlg* pane = Open();
  EXPECT_TRUE(pane->GetDriftButton()->isHidden());

  pane->OnDriftCorrection();  // nothing selected
  EXPECT_TRUE(ui.GetShown().empty());

  PushUndo(new MultiUndoObj_C(0));
  pane->GetGrid()->selectAll();
  events.clear();
  pane->OnDriftCorrection();
  EXPECT_EQ(Points(drifting).size(), 154u);
  EXPECT_EQ(Points(clean).size(), 3u);
  ASSERT_EQ(ui.GetShown().size(), 2u);
  std::vector<std::string> texts{A(ui.GetShown()[0].text), A(ui.GetShown()[1].text)};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"0 drift points corrected", "1 drift points corrected"}));
  std::vector<Event> modified = Of(DBModified);
  std::sort(modified.begin(), modified.end(), [](const Event& a, const Event& b) { return a.recId < b.recId; });
  std::vector<Event> want{{DBModified, DBModPointsRemoved, drifting->GetID()},
                          {DBModified, DBModPointsRemoved, clean->GetID()}};
  std::sort(want.begin(), want.end(), [](const Event& a, const Event& b) { return a.recId < b.recId; });
  EXPECT_EQ(modified, want);
  // Removed points leave no record, so the history that could name them goes.
  EXPECT_FALSE(CanUndo());
}
