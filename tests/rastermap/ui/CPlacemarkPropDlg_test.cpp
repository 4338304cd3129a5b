// The placemark dialog on a real project: what it shows, the thumbnail
// placement, and OK handing the record to the track commands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CPlacemarkPropDlg.h"
#include "platImage.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "mapTrackCmds.h"
#include "objectProps.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

// Stands in for the track commands so a test can see what the dialog passes on. ObjectProperty
// keeps a text copy of each call and leaves the object itself untouched; the other commands just
// report success.
struct RecordingCmds : MapTrackCmds_I {
  std::vector<std::string> props;
  bool MoveObject(qelObj_C*, const kyGeoPoint_S&) override { return true; }
  bool RemoveObject(qelObjList_C&) override { return true; }
  bool SplitTrack(qelWayPoint_C*) override { return true; }
  bool ObjectProperty(qelPOI_C* poi, const ObjectProperty_S& p) override
  {
    // One call becomes one string, id|name|description|icon, so a test can compare a whole record
    // at once. Line breaks in the description are kept as they are.
    props.push_back(std::to_string(poi->GetID()) + "|" + kyWcsToUtf8(p.name.GetBuffer()) + "|" +
                    kyWcsToUtf8(p.description.GetBuffer()) + "|" + kyWcsToUtf8(p.iconName.GetBuffer()));
    return true;
  }
};

TEST(PlacemarkThumb, FitsAndCentres)
{
  // The picture is scaled to fit 120 x 90 with its shape kept, fractions dropped, and the spare
  // room is split evenly. For 600 x 800 the height limits: 600 * 90 / 800 gives 67, and (120 - 67)
  // / 2 gives x 26. A picture without width gives an empty rectangle.
  const struct {
    int w, h;
    QRect want;
  } cases[] = {
      {600, 800, QRect(26, 0, 67, 90)},   // portrait: narrower, centred across
      {800, 600, QRect(0, 0, 120, 90)},   // the thumbnail's own shape
      {1200, 600, QRect(0, 15, 120, 60)}, // wide: centred up and down
      {0, 10, QRect()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(placemarkThumbRect(c.w, c.h), c.want) << c.w << "x" << c.h;
}

// Gives each test a fresh project in a temporary folder. The project manager and the installed
// commands are process-wide, so TearDown has to undo what SetUp did.
class PlacemarkDialog : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;
  RecordingCmds cmds;

  void SetUp() override
  {
    rmapSetTrackCmds(&cmds);
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"pm");
    int code = -1;
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
  }
  void TearDown() override
  {
    mgr.CloseActiveProject();
    // cmds dies with the fixture, so the global pointer must not outlive it.
    rmapSetTrackCmds(nullptr);
  }
};

TEST_F(PlacemarkDialog, ShowsTheObjectAndHandsTheEditsOn)
{
  qelPOI_C* poi = proj->CreatePOI(u"Caf\u00e9 & Bar", mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                  kyGeoPoint_S(11.5, 48.25, 512.7), nullptr, 0);
  ASSERT_TRUE(poi);
  ASSERT_TRUE(i_SetObjDescription(poi, u"open late"));
  ASSERT_TRUE(proj->CreateObjStyle(poi));
  ASSERT_TRUE(i_SetObjIcon(poi, u"cup.png"));
  CPlacemarkPropDlg dlg(poi);
  EXPECT_EQ(dlg.objectName(), "dlg_264");
  EXPECT_EQ(dlg.windowTitle(), "Place Mark Property");
  auto* name = dlg.findChild<QLineEdit*>("ctl_1194");
  auto* desc = dlg.findChild<QPlainTextEdit*>("ctl_1205");
  ASSERT_TRUE(name && desc);
  EXPECT_EQ(name->text(), QString::fromUtf8("Caf\u00e9 & Bar"));
  EXPECT_EQ(desc->toPlainText(), "open late");
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1197")->text(), "-");  // no time
  // The altitude 512.7 loses its fraction; rounding would show 513.
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1201")->text(), "512 m");
  // 48.25 degrees is 48 degrees and 0.25 * 60 = 15 minutes. Only the start is compared, which
  // leaves the rest of the format open.
  EXPECT_TRUE(dlg.findChild<QLabel*>("ctl_1198")->text().startsWith(QString::fromUtf8("48\u00B015'")));
  EXPECT_EQ(dlg.PhotoList()->count(), 0);
  EXPECT_FALSE(dlg.findChild<QPushButton*>("ctl_1329")->isEnabled());

  name->setText("Renamed");
  desc->setPlainText("line one\nline two");
  dlg.accept();
  // Comparing the whole list also proves that OK sends exactly one call. The icon was not edited,
  // yet it must travel with the new texts.
  EXPECT_EQ(cmds.props, (std::vector<std::string>{std::to_string(poi->GetID()) +
                                                  "|Renamed|line one\nline two|cup.png"}));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(PlacemarkDialog, PhotoThumbnailsAndUnreadablePhotos)
{
  qelPOI_C* poi = proj->CreatePOI(u"P", mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(11.5, 48.25, 0),
                                  nullptr, 0);
  plat::Image img;
  ASSERT_TRUE(img.Create(600, 800, 3));
  // A strong red, so picture pixels can be told from the white margins.
  img.Fill(200, 30, 30);
  // Both files start as valid pictures, so adding them to the library does not depend on how bad
  // files are treated.
  for (const char* name : {"tall.jpg", "gone.jpg"})
    ASSERT_TRUE(plat::SaveImageFile(img, dir.file(name), plat::ImageFormat::Jpeg));
  CPhotoManager& photos = CPhotoManager::g_PhotoMgr();
  for (const char* name : {"tall.jpg", "gone.jpg"}) {
    CPhoto* photo = photos.AddPhoto(kyUtf8ToWcs(dir.file(name).c_str()).c_str());
    ASSERT_TRUE(photo) << name;
    photo->SetPlacemark(poi, true);
  }
  // The second picture cannot be read any more when the dialog opens.
  ASSERT_TRUE(testenv::WriteText(dir.file("gone.jpg"), "no longer a picture"));
  CPlacemarkPropDlg dlg(poi);
  ASSERT_EQ(dlg.PhotoList()->count(), 2);
  // In the library's order; found by name here.
  const auto tallFound = dlg.PhotoList()->findItems("tall.jpg", Qt::MatchExactly);
  const auto goneFound = dlg.PhotoList()->findItems("gone.jpg", Qt::MatchExactly);
  ASSERT_EQ(tallFound.size(), 1);
  ASSERT_EQ(goneFound.size(), 1);
  QListWidgetItem* tall = tallFound[0];
  QListWidgetItem* gone = goneFound[0];
  // 600 x 800 shows as 67 x 90 at x 26 in the 120 x 90 thumbnail.
  const QImage thumb = tall->data(Qt::UserRole + 1).value<QImage>();
  ASSERT_EQ(thumb.size(), QSize(120, 90));
  // The picture covers x 26 to 92, so 20 and 100 fall in the margins and 60 inside it. JPEG is
  // lossy, so the inner pixel is only required not to be white.
  EXPECT_EQ(thumb.pixel(20, 45), qRgb(255, 255, 255));
  EXPECT_NE(thumb.pixel(60, 45), qRgb(255, 255, 255));
  EXPECT_EQ(thumb.pixel(100, 45), qRgb(255, 255, 255));
  // An unreadable photo keeps its row in the list, with neither icon nor stored image.
  EXPECT_TRUE(gone->icon().isNull());
  EXPECT_TRUE(gone->data(Qt::UserRole + 1).isNull());
  // The photo manager outlives the test, so its entries would otherwise carry over into later
  // ones.
  photos.Clear();
}

}  // namespace
