// The photo panes, grids, viewer and shift dialog on the offscreen platform,
// on a real project with generated photos.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <map>

#include "CPhoto.h"
#include "CPhotoGrids.h"
#include "CPhotoPanes.h"
#include "CShiftPhotoTimeDlg.h"
#include "optStore.h"
#include "photoUiResource.h"
#include "kyPtrList.h"
#include "missingTool.h"
#include "photoUiTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "skinScope.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

using namespace phototest;

// Looks a control up by the object name uiCtlName makes from its id, at whatever depth below the
// parent. The result is null when the id is absent or the control is not a T, and the tests here
// mostly use it unchecked, so the type asked for must match the real widget.
template <class T>
T* Ctl(QWidget* parent, int id)
{
  return parent->findChild<T*>(uiCtlName(id));
}

// Delivers a left press straight to the widget, before the call returns and without a release. The
// x is in the widget's own coordinates, so on a strip 400 wide, 200 is the centre.
void Press(QWidget* w, int x)
{
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, w->height() / 2), w->mapToGlobal(QPointF(x, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// The photos are kept in the order they were added, so photos[i] is p<i>.jpg. The names start
// again at p0.jpg with each AddPhotos call, and AddPhotos(0) adds nothing.
struct PaneFixture : UiFixture {
  std::vector<CPhoto*> photos;
  void AddPhotos(int n)
  {
    for (int i = 0; i < n; ++i)
      photos.push_back(lib.AddPhoto(W(PhotoAt("p" + std::to_string(i) + ".jpg", i * 60)).c_str()));
  }
};

TEST(PhotoTexts, CellFormats) {
  // A positive exposure is the divisor of a fraction of a second, a negative one counts whole
  // seconds: 125 gives 1/125, -2 gives 2. Zero must not come out as a division.
  struct {
    int32_t exposure;
    const char* text;
  } exposures[] = {{125, "1/125 sec"}, {-2, "2 sec"}, {0, "0 sec"}};
  for (const auto& c : exposures)
    EXPECT_EQ(A(photoExposureText(c.exposure)), c.text);
  // Kind 2 gets N or S and kind 1 gets E; unit 0 is degrees, minutes and seconds, unit 1 six
  // decimals, where alone the flag adds the degree sign. 25.0333333 is the rounding case: 1.999998
  // minutes is 1' and 59.99988", which has to carry over to 2'0" and not show as 1'60".
  struct {
    double value;
    int kind, unit;
    bool sign;
    const char* text;
  } coords[] = {
      {-33.8568, 2, 0, false, "33\u00B051'24\"S"},
      {-33.8568, 2, 1, false, "-33.856800"},
      {-33.8568, 2, 1, true, "-33.856800\u00B0"},
      {25.0333333, 2, 0, true, "25\u00B02'0\"N"},
      {151.2153, 1, 0, false, "151\u00B012'55\"E"},
  };
  for (const auto& c : coords)
    EXPECT_EQ(A(photoCoordText(c.value, c.kind, c.unit, c.sign)), c.text) << c.value;
}

TEST(PhotoTexts, ViewerBorder) {
  int border = 0;
  // The numbers fit a margin of 10 on each side: 180 - 20 leaves a width of 160, and 4:3 makes the
  // height 120. Here the width is the limit.
  QRect r = CImgViewer::PictureRect(QSize(180, 400), QSize(400, 300), &border);
  EXPECT_EQ(r.width(), 160);
  EXPECT_EQ(r.height(), 120);
  EXPECT_EQ(border, 2);
  // Now the height is the limit: 600 - 20 is 580, the width 580 * 4 / 3 is cut to 773, and the 27
  // left over put the left edge at 13.
  r = CImgViewer::PictureRect(QSize(800, 600), QSize(4000, 3000), &border);
  EXPECT_EQ(r, QRect(13, 10, 773, 580));
  EXPECT_EQ(border, 5);
  // A window smaller than its two margins has no room for a picture, and the result is an empty
  // rectangle, not one of negative size.
  EXPECT_TRUE(CImgViewer::PictureRect(QSize(15, 15), QSize(40, 30), &border).isEmpty());
}

TEST(PhotoGrids, RowsAndProperties) {
  PaneFixture f;
  CPhotoGridListWnd grid;
  // With no photos the grid still has its columns and headers, only no rows.
  grid.UpdateContents();
  EXPECT_EQ(grid.Model()->columnCount(), 6);
  EXPECT_EQ(grid.Model()->rowCount(), 0);
  EXPECT_EQ(grid.Model()->headerData(5, Qt::Horizontal).toString(), "Geo Tagged");

  // The photo gets a position of its own, 10/20, far from the placemark's, so the cells below show
  // which of the two the grid took.
  JpegTags tags;
  tags.shot = ExifDate(T0() - 600 * kSecond);
  tags.gps = true;
  tags.lat = 10;
  tags.lon = 20;
  CPhoto* tagged = f.lib.AddPhoto(W(f.Photo("tagged.jpg", tags)).c_str());
  f.AddPhotos(1);
  // The geographic point takes the longitude first, while the grid shows the latitude in column 3
  // and the longitude in column 4.
  qelPOI_C* poi = f.proj->CreatePOI(u"Opera", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                    kyGeoPoint_S(151.2153, -33.8568, 0), nullptr, 0);
  tagged->SetPlacemark(poi, true);
  optSetUnitSink([](bool, int) {});
  // Unit 1 gives the decimal form the cells below expect. The option outlives the grid, which is
  // why the test sets it back to 0 at its end.
  optSetLatLongUnit(1);
  grid.UpdateContents();
  // Has to stop the test on failure: the cell lambda uses the model's items without a null check.
  ASSERT_EQ(grid.Model()->rowCount(), 2);
  auto cell = [&](int r, int c) { return grid.Model()->item(r, c)->text(); };
  // The placemark's coordinates, not the photo's own.
  EXPECT_EQ(cell(0, 0), "tagged.jpg");
  EXPECT_EQ(cell(0, 2), "Opera");
  EXPECT_EQ(cell(0, 3), "-33.856800");
  EXPECT_EQ(cell(0, 4), "151.215300");
  EXPECT_EQ(cell(0, 5), "V");
  // This photo was given no placemark, so its name and coordinate cells stay empty and the last
  // column shows a dash.
  EXPECT_EQ(cell(1, 2), "");
  EXPECT_EQ(cell(1, 3), "");
  EXPECT_EQ(cell(1, 5), "-");

  // Selecting from code has to move the focus along with the selection, as the two are asked for
  // separately.
  grid.SelectPhoto(f.photos[0]);
  std::vector<CPhoto*> selected;
  EXPECT_EQ(grid.GetSelectedPhotos(selected), 1);
  EXPECT_EQ(selected[0], f.photos[0]);
  EXPECT_EQ(grid.GetFocusedPhoto(), f.photos[0]);

  // A press alone announces nothing; the release announces the focused row.
  grid.resize(700, 300);
  grid.show();
  // Made only after SelectPhoto, so that the counts cover the mouse events alone.
  BusRecorder bus;
  // visualRect answers in viewport coordinates, and an item view takes its mouse events through
  // the viewport, so both events are sent there and not to the grid.
  const QPoint at = grid.visualRect(grid.Model()->index(1, 0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid.viewport(), &press);
  EXPECT_EQ(bus.Count(PhotoSelect), 0);
  // On a release the button that changed is still the left one, but no button is held any more,
  // hence NoButton for the state.
  QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid.viewport(), &release);
  EXPECT_EQ(bus.Count(PhotoSelect), 1);
  EXPECT_EQ(grid.GetFocusedPhoto(), f.photos[0]);

  CPhotoPropGridWnd props;
  // The property grid has its ten rows from the start and leaves their texts empty until a photo
  // is shown.
  EXPECT_EQ(props.Model()->rowCount(), 10);
  EXPECT_EQ(props.Model()->headerData(6, Qt::Vertical).toString(), "Exposure Time");
  EXPECT_EQ(props.Model()->item(0, 0)->text(), "");
  // The fields are set directly on the photo, so the texts checked below do not depend on tags in
  // the file.
  tagged->m_nExposure = 125;
  tagged->m_dFNumber = 2.8;
  tagged->m_dFocalLength = 50.7;
  tagged->m_bFlash = true;
  {
    // The decimal point whatever the locale says.
    testenv::ScopedLocale german("de_DE.UTF-8");
    // German writes a decimal comma, so a text that followed the locale would read f/2,8. Without
    // that locale installed the check would prove nothing.
    if (!german.ok())
      MIRELTA_MISSING_TOOL("de_DE.UTF-8 is not installed");
    props.ShowPhoto(tagged);
  }
  EXPECT_EQ(props.Model()->item(0, 0)->text(), "tagged.jpg");
  EXPECT_EQ(props.Model()->item(4, 0)->text(), "Yes");
  // The focal length is cut to whole millimetres, not rounded: 50.7 shows as 50.
  EXPECT_EQ(props.Model()->item(5, 0)->text(), "50 mm");
  EXPECT_EQ(props.Model()->item(6, 0)->text(), "1/125 sec");
  EXPECT_EQ(props.Model()->item(7, 0)->text(), "f/2.8");
  // Null is a valid argument: it empties the texts of the photo shown before.
  props.ShowPhoto(nullptr);
  EXPECT_EQ(props.Model()->item(0, 0)->text(), "");
  optSetLatLongUnit(0);
}

TEST(PhotoViewerPane, StripCellsAndClicks) {
  PaneFixture f;
  f.AddPhotos(3);
  CPhotoMgrDlg pane;
  CPhotoListWnd* strip = pane.Strip();
  strip->resize(400, 60);
  EXPECT_EQ(strip->CellWidth(), 80);
  EXPECT_EQ(strip->CellsPerSide(), 3);
  // The current photo's cell is centred at 200 and reaches 40 to either side. An offset of 30
  // stays in it, 50 is in the next cell, and 130 is past 120, where the second cell begins.
  struct {
    int dx, steps;
  } clicks[] = {{50, 1}, {30, 0}, {-30, 0}, {-50, -1}, {130, 2}, {0, 0}};
  for (const auto& c : clicks)
    EXPECT_EQ(strip->StepsForClick(200 + c.dx), c.steps) << c.dx;

  // Starts on the middle photo, so that there is a photo on either side. The recorder comes after
  // it and counts only what the clicks announce.
  pane.ShowPhoto(f.photos[1], true);
  BusRecorder bus;
  Press(strip, 230);  // 30 right: nothing
  EXPECT_EQ(f.lib.GetCurPhoto(), f.photos[1]);
  Press(strip, 250);
  EXPECT_EQ(f.lib.GetCurPhoto(), f.photos[2]);
  EXPECT_EQ(bus.Count(PhotoSelect), 1);
  Press(strip, 250);  // beyond the last photo: nothing
  EXPECT_EQ(f.lib.GetCurPhoto(), f.photos[2]);
  // The strip shows the photo files as stored.
  strip->grab();
  EXPECT_EQ(strip->CachedCount(), 3);  // the current photo and the two before it
  EXPECT_FALSE(strip->GetThumbnail(f.photos[2]).isNull());
}

TEST(PhotoViewerPane, ButtonsFollowTheCurrentPhoto) {
  PaneFixture f;
  CPhotoMgrDlg pane;
  const int buttons[5] = {IDC_PHOTO_PREV, IDC_PHOTO_NEXT, IDC_PHOTO_ROTATE_LEFT, IDC_PHOTO_ROTATE_RIGHT,
                          IDC_PHOTO_REMOVE};
  // With no photo in the library, not one of the buttons may be enabled.
  pane.UpdateContents(false);
  for (int id : buttons)
    EXPECT_FALSE(Ctl<QPushButton>(&pane, id)->isEnabled()) << id;
  EXPECT_EQ(Ctl<QLabel>(&pane, IDC_PHOTO_NAME)->text(), "");

  f.AddPhotos(3);
  // Listening starts before ShowPhoto on purpose: the count of 2 further down, after two clicks,
  // also shows that this ShowPhoto announced nothing itself.
  BusRecorder bus;
  pane.ShowPhoto(f.photos[0], false);
  EXPECT_FALSE(Ctl<QPushButton>(&pane, IDC_PHOTO_PREV)->isEnabled());
  EXPECT_TRUE(Ctl<QPushButton>(&pane, IDC_PHOTO_NEXT)->isEnabled());
  EXPECT_TRUE(Ctl<QPushButton>(&pane, IDC_PHOTO_REMOVE)->isEnabled());
  EXPECT_EQ(Ctl<QLabel>(&pane, IDC_PHOTO_NAME)->text(), "p0.jpg");
  Ctl<QPushButton>(&pane, IDC_PHOTO_NEXT)->click();
  Ctl<QPushButton>(&pane, IDC_PHOTO_NEXT)->click();
  EXPECT_EQ(f.lib.GetCurPhoto(), f.photos[2]);
  EXPECT_EQ(bus.Count(PhotoSelect), 2);
  EXPECT_TRUE(Ctl<QPushButton>(&pane, IDC_PHOTO_PREV)->isEnabled());
  EXPECT_FALSE(Ctl<QPushButton>(&pane, IDC_PHOTO_NEXT)->isEnabled());
}

// Which way a rotate button's picture turns: the picture is a ring round its
// centre with an arrowhead (ink beyond the ring) at one end that points into
// the ring's gap. Anticlockwise: the gap lies anticlockwise of the head.
// 1 anticlockwise, -1 clockwise, 0 when the picture shows no such arrow.
int TurnOf(const QImage& picture)
{
  const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  // The centre lies between pixels when the size is even: 15.5 for a picture of 32. Taking 16
  // would skew the radii to one side.
  const double cx = (img.width() - 1) / 2.0, cy = (img.height() - 1) / 2.0;
  std::vector<double> radii;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 128)
        radii.push_back(std::hypot(x - cx, y - cy));
  // Too little ink to be an arrow. The check also keeps the median below from indexing an empty
  // list.
  if (radii.size() < 20)
    return 0;
  std::sort(radii.begin(), radii.end());
  // The median distance serves as the ring's radius, because the few pixels of the arrowhead
  // hardly move it, as they would a mean.
  const double ring = radii[radii.size() / 2];
  // Angles as the eye reads them: anticlockwise grows, y upwards.
  auto angleOf = [&](double x, double y) { return std::atan2(cy - y, x - cx); };
  // Directions are added up as unit vectors and turned back into an angle at the end. A plain mean
  // of angles fails where they jump from 180 to -180 degrees.
  double hx = 0, hy = 0;
  int head = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 128 && std::hypot(x - cx, y - cy) > ring + 2.5) {
        hx += std::cos(angleOf(x, y));
        hy += std::sin(angleOf(x, y));
        ++head;
      }
  double gx = 0, gy = 0;
  int gap = 0;
  // Walks the ring in 72 steps of 5 degrees and takes each spot without ink as part of the gap.
  // The sine is subtracted because image rows count downwards.
  for (int deg = 0; deg < 360; deg += 5) {
    const double a = deg * M_PI / 180;
    const int x = int(std::lround(cx + ring * std::cos(a))), y = int(std::lround(cy - ring * std::sin(a)));
    // The rounded spot may fall outside the picture, so the bounds are tested before the pixel is
    // read.
    if (img.rect().contains(x, y) && qAlpha(img.pixel(x, y)) <= 128) {
      gx += std::cos(a);
      gy += std::sin(a);
      ++gap;
    }
  }
  // More than 50 of the 72 spots open, over 250 degrees, is no ring with a gap in it.
  if (head == 0 || gap == 0 || gap > 50)
    return 0;
  // The remainder brings the difference into half a turn either way. With the head at 170 degrees
  // and the gap at -170, the raw -340 becomes +20, so the gap is rightly found anticlockwise of
  // the head. Under 0.1 radian, about 6 degrees, no direction is claimed.
  const double turn = std::remainder(std::atan2(gy, gx) - std::atan2(hy, hx), 2 * M_PI);
  return turn > 0.1 ? 1 : turn < -0.1 ? -1 : 0;
}

TEST(PhotoViewerPane, RotateButtonsShowPicturesThatTurnTheirWay) {
  PaneFixture f;
  CPhotoMgrDlg pane;
  const QImage left = Ctl<QPushButton>(&pane, IDC_PHOTO_ROTATE_LEFT)->icon().pixmap(32, 32).toImage();
  const QImage right = Ctl<QPushButton>(&pane, IDC_PHOTO_ROTATE_RIGHT)->icon().pixmap(32, 32).toImage();
  // Both are brought to one pixel format, so the comparison is of the pictures and catches one
  // icon used for both buttons.
  EXPECT_FALSE(left.convertToFormat(QImage::Format_ARGB32) == right.convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(TurnOf(left), 1) << "rotate left does not turn anticlockwise";
  EXPECT_EQ(TurnOf(right), -1) << "rotate right does not turn clockwise";
}

// A long file name ends in "..." and a long date wraps in the pane instead of
// widening it, and with it the right-hand bar, over the map.
TEST(PhotoViewerPane, LongNameAndDateLeaveThePaneItsWidth) {
  PaneFixture f;
  CPhoto* photo =
      f.lib.AddPhoto(W(f.PhotoAt("holiday_at_the_lake_with_the_whole_family_and_the_dog_0001.jpg", 0)).c_str());
  ASSERT_NE(photo, nullptr);
  QMainWindow frame;
  frame.resize(1000, 700);
  frame.setCentralWidget(new QWidget);
  auto* bar = new QDockWidget(&frame);
  // Neither the bar nor the pane is deleted here: the dock widget takes the pane, and the frame,
  // which is on the stack, deletes the bar with everything in it.
  auto* pane = new CPhotoMgrDlg;
  bar->setWidget(pane);
  frame.addDockWidget(Qt::RightDockWidgetArea, bar);
  frame.resizeDocks({bar}, {400}, Qt::Horizontal);
  frame.show();
  // Lets the layout settle, so that the width read next is the one the bar really has before the
  // long texts arrive.
  uitest::Pump();
  const int width = bar->width();
  ASSERT_LE(width, 400);
  pane->ShowPhoto(photo, true);
  uitest::Pump();
  auto* name = Ctl<QLabel>(pane, IDC_PHOTO_NAME);
  auto* time = Ctl<QLabel>(pane, IDC_PHOTO_TIME);
  // An empty date would meet the wrapping checks below without showing anything.
  ASSERT_FALSE(time->text().isEmpty());
  EXPECT_EQ(bar->width(), width);
  // The date wraps onto lines it has room for; what the name no longer shows
  // whole, its tooltip does.
  EXPECT_LE(time->geometry().right(), pane->width());
  EXPECT_GE(time->height(), time->heightForWidth(time->width()));
  // The grab makes the label paint itself before its tooltip is read.
  name->grab();
  EXPECT_EQ(name->toolTip(), name->text());
}

TEST(PhotoViewerPane, CommentSavedOnce) {
  PaneFixture f;
  f.AddPhotos(2);
  CPhotoMgrDlg pane;
  pane.ShowPhoto(f.photos[0], true);
  BusRecorder bus;
  auto* edit = Ctl<QPlainTextEdit>(&pane, IDC_PHOTO_COMMENT);
  // Two edits well within the timer's two seconds have to end in a single save.
  edit->insertPlainText("Har");
  edit->insertPlainText("bour");
  EXPECT_TRUE(pane.CommentTimer()->isActive());
  EXPECT_EQ(pane.CommentTimer()->interval(), 2000);
  EXPECT_EQ(bus.Count(DBModified), 0);
  // Waits through the timer's real interval and returns at the first save, so the count after it
  // would show one save for each edit.
  ASSERT_TRUE(uitest::PumpUntil([&] { return bus.Count(DBModified) > 0; }));
  EXPECT_EQ(bus.Count(DBModified, DBModRecord), 1);
  EXPECT_EQ(A(f.photos[0]->GetComment()), "Harbour");
  EXPECT_FALSE(pane.CommentTimer()->isActive());

  // A strip click saves at once.
  edit->insertPlainText("!");
  pane.Strip()->resize(400, 60);
  // 250 is 50 right of the centre, one step on to the second photo. No events are pumped in
  // between, so the save cannot come from the timer, and the text has to go to the photo being
  // left, not to the new one.
  Press(pane.Strip(), 250);
  EXPECT_EQ(bus.Count(DBModified, DBModRecord), 2);
  EXPECT_EQ(A(f.photos[0]->GetComment()), "Harbour!");
  EXPECT_EQ(f.lib.GetCurPhoto(), f.photos[1]);
  EXPECT_EQ(edit->toPlainText(), "");
}

TEST(PhotoPanes, HiddenPanesRebuildWhenShown) {
  PaneFixture f;
  f.AddPhotos(2);
  QTabWidget tabs;
  tabs.addTab(new QWidget(), "other");
  auto* viewer = new CPhotoMgrDlg();
  auto* list = new CPhotoListDlg();
  tabs.addTab(viewer, "viewer");
  tabs.addTab(list, "list");
  // The tab widget itself is never shown in this test, so the rebuilding further down has to
  // follow from the change of the current tab.
  viewer->SetTabContainer(&tabs);
  list->SetTabContainer(&tabs);
  // Puts both panes behind another tab; the updates that follow fill them once, as the state to
  // compare with.
  tabs.setCurrentIndex(0);
  viewer->UpdateContents(true);
  list->UpdateContents(true);

  // A hidden pane only marks itself as out of date on a project change, but the viewer drops the
  // old photo's name at once.
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  EXPECT_TRUE(viewer->IsDirty());
  EXPECT_TRUE(list->IsDirty());
  EXPECT_EQ(Ctl<QLabel>(viewer, IDC_PHOTO_NAME)->text(), "");
  f.AddPhotos(0);
  const std::string extra = f.PhotoAt("late.jpg", 600);
  f.lib.AddPhoto(W(extra).c_str());
  CEventTrigger::g_EventTrigger().Fire<PhotoChange>(0, 0);
  EXPECT_EQ(list->Grid()->Model()->rowCount(), 2);  // not rebuilt while hidden

  // Each pane catches up when its own tab comes to the front: the viewer now, the list only with
  // the next switch.
  tabs.setCurrentIndex(1);
  EXPECT_FALSE(viewer->IsDirty());
  EXPECT_FALSE(Ctl<QLabel>(viewer, IDC_PHOTO_NAME)->text().isEmpty());
  tabs.setCurrentIndex(2);
  EXPECT_FALSE(list->IsDirty());
  EXPECT_EQ(list->Grid()->Model()->rowCount(), 3);
}

// A photo whose file was missing at the opening shows as missing: a row
// with its state and a crossed-out card of its own, drawn without the file,
// in the viewer and in the strip; it is removed as any.
TEST(PhotoListPane, AMissingPhotoShowsAsMissingAndIsRemoved) {
  PaneFixture f;
  f.AddPhotos(1);
  const std::string gone = f.PhotoAt("gone.jpg", 600);
  ASSERT_NE(f.lib.AddPhoto(W(gone).c_str()), nullptr);
  // The file goes only after the photo was added, and the library is then loaded again from the
  // project, which is what makes the photo a missing one.
  std::filesystem::remove(gone);
  f.lib.LoadFromProject();
  CPhoto* present = f.lib.GetFirstPhoto();
  CPhoto* missing = f.lib.GetLastPhoto();
  ASSERT_TRUE(missing && missing->IsMissing());

  CPhotoListDlg pane;
  pane.resize(600, 500);
  pane.show();
  pane.UpdateContents(true);
  CPhotoGridListWnd* grid = pane.Grid();
  ASSERT_EQ(grid->Model()->rowCount(), 2);
  const QStandardItem* name = grid->Model()->item(1, 0);
  EXPECT_EQ(name->text(), "gone.jpg");
  EXPECT_EQ(grid->Model()->item(1, 1)->text(), "File missing");
  EXPECT_TRUE(name->toolTip().contains(QString::fromStdString(gone))) << name->toolTip().toStdString();
  // Only the missing row carries a picture in its name cell; the row of the photo that is there
  // has none.
  EXPECT_FALSE(name->data(Qt::DecorationRole).value<QImage>().isNull());
  EXPECT_TRUE(grid->Model()->item(0, 0)->data(Qt::DecorationRole).isNull());

  // Paints the widget and counts the pixels of exactly the card's colour. The count of 0 for the
  // present photo shows that nothing else in the viewer has that colour.
  auto cardPixels = [](QWidget* w) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        n += img.pixel(x, y) == kPhotoMissingCard;
    return n;
  };
  auto* viewer = Ctl<CImgViewer>(&pane, IDC_PHOTOLIST_VIEWER);
  ASSERT_NE(viewer, nullptr);
  pane.ShowPhoto(present, true);
  EXPECT_EQ(cardPixels(viewer), 0);
  pane.ShowPhoto(missing, true);
  EXPECT_GT(cardPixels(viewer), viewer->width() * viewer->height() / 4);
  EXPECT_EQ(pane.Props()->Model()->item(0, 0)->text(), "gone.jpg");
  EXPECT_EQ(pane.Props()->Model()->item(1, 0)->text(), "File missing");

  // In the program's skin, which gives both states of a button one look.
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  CPhotoMgrDlg mgr;
  mgr.Strip()->resize(400, 60);
  EXPECT_FALSE(mgr.Strip()->GetThumbnail(missing).isNull());
  // The rotate buttons look disabled when they are: their pictures, drawn
  // as the user sees them, stand out from the button far less.
  const int rotate[2] = {IDC_PHOTO_ROTATE_LEFT, IDC_PHOTO_ROTATE_RIGHT};
  int enabled[2];
  // The contrast is measured first with a photo that can be rotated. The missing one must then
  // stay under 60 percent of it: with 100 when enabled, below 60.
  mgr.ShowPhoto(present, true);
  for (int i = 0; i < 2; ++i)
    enabled[i] = PictureContrast(Ctl<QPushButton>(&mgr, rotate[i]));
  mgr.ShowPhoto(missing, true);
  for (int i = 0; i < 2; ++i) {
    auto* button = Ctl<QPushButton>(&mgr, rotate[i]);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_LT(PictureContrast(button), enabled[i] * 0.6) << rotate[i];
  }
  EXPECT_TRUE(Ctl<QPushButton>(&mgr, IDC_PHOTO_REMOVE)->isEnabled());

  // Two selected rows bring up the question, so its answer has to be queued before OnRemove is
  // called.
  grid->selectAll();
  f.ui.QueueButton(IDYES);
  pane.OnRemove();
  EXPECT_EQ(f.lib.GetPhotoCount(), 0);
  kyPtrList_C records;
  // The records must be gone from the project as well as from the library, or the photos would
  // return with the next load.
  EXPECT_EQ(f.proj->QueryMedia(&records, 5), 0);
  EXPECT_EQ(grid->Model()->rowCount(), 0);
}

TEST(PhotoListPane, RemoveOneAsksNothingTwoAsk) {
  PaneFixture f;
  f.AddPhotos(3);
  CPhotoListDlg pane;
  auto* remove = Ctl<QPushButton>(&pane, IDC_PHOTOLIST_REMOVE);
  EXPECT_FALSE(remove->isEnabled());
  CPhotoGridListWnd* grid = pane.Grid();
  // The pane filled its grid when it was made: there is a row to select without a call of
  // UpdateContents.
  grid->selectRow(0);
  EXPECT_TRUE(remove->isEnabled());
  pane.OnRemove();
  EXPECT_TRUE(f.ui.GetShown().empty());
  EXPECT_EQ(f.lib.GetPhotoCount(), 3);  // handed to the main window's command

  // Adds the second row to the selection; selectRow would replace the first one.
  grid->selectionModel()->select(grid->Model()->index(1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  f.ui.QueueButton(IDNO);
  pane.OnRemove();
  ASSERT_EQ(f.ui.GetShown().size(), 1u);
  EXPECT_EQ(A(f.ui.GetShown()[0].text), "Are you sure you want to delete selection(s)?");
  EXPECT_EQ(f.lib.GetPhotoCount(), 3);

  // Listens only from here, after the refused removal, so the events below belong to the confirmed
  // one.
  BusRecorder bus;
  f.ui.QueueButton(IDYES);
  pane.OnRemove();
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  // Two photos were removed, yet each event comes once for the whole batch, the change of the
  // project before that of the photos. The size is asserted because the entries are indexed next.
  ASSERT_EQ(bus.fired.size(), 2u);
  EXPECT_EQ(bus.fired[0].event, DBModified);
  EXPECT_EQ(bus.fired[1].event, PhotoChange);
  EXPECT_EQ(bus.fired[1].value, 1);
  EXPECT_TRUE(f.doc.modified);
  EXPECT_EQ(grid->Model()->rowCount(), 1);
}

TEST(ShiftDialog, DefaultsAndOk) {
  PaneFixture f;
  // Two camera models, so that the dialog's list has a second entry to choose.
  JpegTags tags;
  tags.shot = ExifDate(T0());
  tags.model = "Cam A";
  f.lib.AddPhoto(W(f.Photo("a.jpg", tags)).c_str());
  tags.model = "Cam B";
  tags.shot = ExifDate(T0() + 60 * kSecond);
  f.lib.AddPhoto(W(f.Photo("b.jpg", tags)).c_str());

  CShiftPhotoTimeDlg dlg;
  // DoModal blocks until the dialog closes, so the checks and the clicks are queued beforehand and
  // run inside its event loop.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_EQ(dlg.windowTitle(), "Shifting photo/media time...");
    for (int id : {IDC_SHIFT_DAYS, IDC_SHIFT_HOURS, IDC_SHIFT_MINUTES, IDC_SHIFT_SECONDS})
      EXPECT_EQ(Ctl<QLineEdit>(&dlg, id)->text(), "0");
    EXPECT_TRUE(Ctl<QRadioButton>(&dlg, IDC_SHIFT_PLUS)->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(&dlg, IDC_SHIFT_ALL)->isChecked());
    auto* camera = Ctl<QComboBox>(&dlg, IDC_SHIFT_CAMERA);
    EXPECT_FALSE(camera->isEnabled());
    ASSERT_EQ(camera->count(), 2);
    EXPECT_EQ(camera->currentText(), "Cam A");
    Ctl<QRadioButton>(&dlg, IDC_SHIFT_MINUS)->click();
    Ctl<QRadioButton>(&dlg, IDC_SHIFT_BY_CAMERA)->click();
    EXPECT_TRUE(camera->isEnabled());
    camera->setCurrentIndex(1);
    Ctl<QLineEdit>(&dlg, IDC_SHIFT_HOURS)->setText("1");
    // Text that is no number counts as 0 and does not keep OK from closing the dialog.
    Ctl<QLineEdit>(&dlg, IDC_SHIFT_SECONDS)->setText("x");
    Ctl<QPushButton>(&dlg, IDC_BUTTON_OK)->click();
  });
  ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
  // The choices are read from the dialog's fields after it has closed. Rule 2 is the one by
  // camera, picked above with the second model.
  EXPECT_FALSE(dlg.m_bPlus);
  EXPECT_EQ(dlg.m_nHours, 1);
  EXPECT_EQ(dlg.m_nSeconds, 0);
  EXPECT_EQ(dlg.m_nRule, 2);
  EXPECT_EQ(A(dlg.m_strCamera), "Cam B");
}

}  // namespace
