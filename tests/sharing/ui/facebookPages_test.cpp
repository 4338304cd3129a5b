// The Facebook wizard's first three pages on a real project: tracks and
// placed photos ticked anew on every visit, the header box, the size option,
// comments stored on leaving, the comment page passed over without photos,
// and the message page's texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

#include "CPhoto.h"
#include "appUi.h"
#include "facebookPages.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

using namespace phototest;

std::string Q8(const QString& s) { return s.toStdString(); }

// Holds the three pages in one sheet over a fresh project. Members are built in the order of their
// declaration: the project comes before the pages that use it, and edit is given msg before msg is
// constructed, so it can bind to it then but not use it.
struct FacebookPages : ::testing::Test {
  FacebookPages()
      : sel(f.mgr, f.lib), edit(sel, msg), msg(f.mgr), sheet(QStringLiteral("Facebook"))
  {
    SetAppUi(&ui);
    // The order of adding is the order in which Next walks the pages.
    for (CWizardPage* p : {static_cast<CWizardPage*>(&sel), static_cast<CWizardPage*>(&edit),
                           static_cast<CWizardPage*>(&msg)})
      sheet.AddPage(p);
  }
  // Runs before the members are destroyed, so the program never keeps a pointer to a dead ui.
  ~FacebookPages() override { SetAppUi(nullptr); }

  // Each photo gets its own multiple of 60 through the counter: 60, 120 and so on. Placed photos
  // all share one position; the others have no placemark at all.
  CPhoto* Add(const std::string& name, bool placed)
  {
    CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt(name, 60 * ++added)).c_str());
    EXPECT_NE(photo, nullptr);
    if (placed) {
      qelPOI_C* poi = f.proj->CreatePOI(u"Mark", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                        kyGeoPoint_S(8, 47, 0), f.proj->GetWorldMap(), 0);
      photo->SetPlacemark(poi, false);
    }
    return photo;
  }
  static int Ticked(QListWidget* list)
  {
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
      n += list->item(i)->checkState() == Qt::Checked;
    return n;
  }

  ScriptedUi_C ui;
  Fixture f;
  CFacebookSelPhotoDlg sel;
  CFacebookEditPhotoCommentDlg edit;
  CSendPrjMsg2FBDlg msg;
  CWizardSheet sheet;
  int added = 0;
};

}  // namespace

TEST_F(FacebookPages, SelectionListsTracksAndPlacedPhotosTickedAnewOnEveryVisit)
{
  f.Track("Morning", {{0, 8.0, 47.0}, {60000, 8.01, 47.0}});
  f.Track("Evening", {{3600000, 8.0, 47.0}});
  CPhoto* a = Add("a.jpg", true);
  Add("loose.jpg", false);
  CPhoto* c = Add("c.jpg", true);
  ASSERT_TRUE(sheet.Start());
  QTableWidget* grid = sel.TrackGrid();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(Q8(grid->horizontalHeaderItem(1)->text()), "Track Name");
  EXPECT_EQ(Q8(grid->item(0, 1)->text()), "Morning");
  // A hundredth of a degree of longitude is about 1112 m at the equator; times the cosine of 47
  // degrees, 0.682, that is 758 m.
  EXPECT_EQ(Q8(grid->item(0, 4)->text()), "758 m");
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
  // The photo without a placemark is never offered.
  QListWidget* list = sel.PhotoList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(Q8(list->item(1)->text()), "c.jpg");
  EXPECT_EQ(Q8(sel.CountLabel()->text()), "2 / 2 selected");
  // The first page has no Back, and Finish is shown but disabled.
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));

  // The header box unticks every row; ticking one row leaves it unticked.
  sel.HeaderCheck()->click();
  EXPECT_EQ(grid->item(1, 0)->checkState(), Qt::Unchecked);
  grid->item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(sel.HeaderCheck()->isChecked());
  // Now only Evening and c.jpg are ticked; leaving with Next is what the selection is read after.
  list->item(0)->setCheckState(Qt::Unchecked);
  sheet.OnCommand(ID_WIZNEXT);
  // Asserted, not just expected, because the next line indexes the first element.
  ASSERT_EQ(sel.GetSelectedTracks().size(), 1u);
  EXPECT_EQ(std::u16string(sel.GetSelectedTracks()[0]->GetName()), u"Evening");
  EXPECT_EQ(sel.m_SelPhotoList, (std::vector<CPhoto*>{c}));

  // Back: everything ticked again.
  sheet.OnCommand(ID_WIZBACK);
  // The list and grid pointers from before stay in use, so a visit must refill the same widgets
  // and not replace them.
  EXPECT_EQ(Ticked(list), 2);
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sel.m_SelPhotoList, (std::vector<CPhoto*>{a, c}));
  EXPECT_EQ(sel.GetSelectedTracks().size(), 2u);

  // "Clear Selection" leaves a highlighted photo ticked.
  sheet.OnCommand(ID_WIZBACK);
  // Highlighting is separate from the tick: the button unticks only rows that are not highlighted.
  list->item(1)->setSelected(true);
  sel.findChild<QPushButton*>("ctl_1254")->click();
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(Q8(sel.CountLabel()->text()), "1 / 2 selected");
}

TEST_F(FacebookPages, DatesFollowTheDisplayBiasAndTheEdgeOption)
{
  // 10:00 UTC shown at a bias of -60 minutes.
  const uint64_t ten = Ft(2012, 7, 14, 10, 0, 0);
  // The bias is subtracted from UTC: 10:00 minus -60 minutes is 11:00.
  EXPECT_NE(Q8(fbFormatTime(ten, -60)).find("11:00:00"), std::string::npos) << Q8(fbFormatTime(ten, -60));
  EXPECT_NE(Q8(fbFormatTime(ten, 0)).find("10:00:00"), std::string::npos);
  // 23:30 plus one hour is 00:30 on the 15th, so the date must be shifted before it is formatted.
  // Only the day is looked for, which leaves the format free.
  EXPECT_NE(Q8(fbFormatDate(Ft(2012, 7, 14, 23, 30, 0), -60)).find("15"), std::string::npos);

  // A stored size that is not offered selects 720; without photos the
  // stored number is the answer.
  optSetMaxFBPhotoSize(1000);
  // Asked before any photo exists, so the stored 1000 comes back although the list does not offer
  // it.
  EXPECT_EQ(sel.GetMaxPhotoEdge(), 1000);
  Add("a.jpg", true);
  ASSERT_TRUE(sheet.Start());
  EXPECT_EQ(Q8(sel.EdgeList()->currentText()), "720");
  // The list is hidden, yet its current entry still decides the answer on the next line.
  EXPECT_TRUE(sel.EdgeList()->isHidden());
  EXPECT_EQ(sel.GetMaxPhotoEdge(), 720);
  sel.EdgeList()->setCurrentIndex(4);
  // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the test sends
  // it itself to get the new size stored.
  emit sel.EdgeList()->activated(4);
  EXPECT_EQ(optGetMaxFBPhotoSize(), 1024);
}

TEST_F(FacebookPages, CommentsAreStoredOnLeavingAndThePageIsPassedOverWithoutPhotos)
{
  CPhoto* a = Add("a.jpg", true);
  CPhoto* b = Add("b.jpg", true);
  a->SetComment(u"Harbour");
  ASSERT_TRUE(sheet.Start());
  sheet.OnCommand(ID_WIZNEXT);
  ASSERT_EQ(sheet.GetActivePage(), &edit);
  // The middle page allows both directions; Finish stays disabled until the message page.
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));
  QTableWidget* grid = edit.Grid();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(Q8(grid->item(0, 1)->text()), "Harbour");
  EXPECT_EQ(grid->item(0, 0)->icon().availableSizes().value(0), QSize(120, 90));

  // Changed in letter case only: written; Back stores the edits too.
  grid->item(0, 1)->setText("harbour");
  // Line breaks and both kinds of quotes must reach the photo unchanged.
  grid->item(1, 1)->setText("Line one\nline 'two' \"3\"");
  sheet.OnCommand(ID_WIZBACK);
  EXPECT_EQ(std::u16string(a->GetComment().GetBuffer()), u"harbour");
  EXPECT_EQ(std::u16string(b->GetComment().GetBuffer()), u"Line one\nline 'two' \"3\"");

  // Nothing ticked: Next goes straight to the message page.
  sel.findChild<QPushButton*>("ctl_1254")->click();
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sheet.GetActivePage(), &msg);
  // The last page has no Next, and Finish is enabled.
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));
}

TEST_F(FacebookPages, MessagePageTakesTheProjectNameOnEveryVisit)
{
  ASSERT_TRUE(sheet.Start());
  // The project has no photos, so a single Next leads past the comment page.
  sheet.OnCommand(ID_WIZNEXT);
  ASSERT_EQ(sheet.GetActivePage(), &msg);
  EXPECT_EQ(Q8(msg.NameEdit()->text()), "p");
  // The typed name is there to be lost: the next visit writes the project name over it.
  msg.NameEdit()->setText("Typed");
  msg.MessageEdit()->setPlainText("Great day\nat the lake");
  sheet.OnCommand(ID_WIZBACK);
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(Q8(msg.NameEdit()->text()), "p");
  kyWStr_C message, name, description;
  msg.GetMessageTexts(message, name, description);
  // The message typed before going back is still there, unlike the name, which is set anew on each
  // visit.
  EXPECT_EQ(A(message), "Great day\nat the lake");
  EXPECT_EQ(A(name), "p");
  EXPECT_TRUE(description.IsEmpty());
}
