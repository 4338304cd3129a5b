// The live tracking panel fed by a simulated receiver on a pseudo-terminal:
// the position text, the track it records into the open project (a point
// only after a move of more than 50 metres), the broadcast of the position,
// stopping, and a panel destroyed while the receiver still talks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>

#include "../../device/deviceProjectFixture.h"
#include "CDlgTracker.h"
#include "CEventTrigger.h"
#include "CNmeaReceiver.h"
#include "devCfgUi.h"
#include "appUi.h"
#include "nmeaTalker.h"
#include "resStrings.h"
#include "uiTestApp.h"
#include "uiUtil.h"

namespace {

// What OnEvent has counted. It sits in a global because the callback is a plain function, so SetUp
// has to clear it or one test's counts would run into the next.
struct Heard {
  int live = 0;
  int modified = 0;
  double heading = 0;
};
Heard g_heard;

// The id is tested before the data pointer is cast: only a LiveGpsUpdate is read as
// evLiveGpsUpdate_S.
void OnEvent(int32_t, int32_t id, void* data, void*)
{
  if (id == LiveGpsUpdate) {
    ++g_heard.live;
    g_heard.heading = static_cast<evLiveGpsUpdate_S*>(data)->heading;
  } else if (id == DBModified) {
    ++g_heard.modified;
  }
}

// 2024-03-05 07:09 UTC.
constexpr int64_t kNow = 19787ll * 86400 + 7 * 3600 + 9 * 60;

class TrackerTest : public DeviceProjectTest {
protected:
  TrackerTest() : DeviceProjectTest(u"Live") {}
  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    // No gauges of the track part here: the panel's plain ones.
    devCfgUiHooks().makeGauges = [](QWidget*) { return DevGauges_S(); };
    g_heard = Heard();
    events = CEventTrigger::g_EventTrigger().Subscribe(OnEvent, nullptr);
  }
  void TearDown() override
  {
    // The listener goes first, so that nothing the last pump delivers is counted.
    CEventTrigger::g_EventTrigger().Unsubscribe(events);
    receiver.Disconnect();
    uitest::Pump();
    DeviceProjectTest::TearDown();
  }

  // A fix at lat 48 deg + minutes, heading 359.7, 10 knots.
  bool SendFix(const char* latMinutes)
  {
    // RMC carries speed and heading, GGA the altitude. With "06.0000" the latitude field reads
    // 4806.0000, which is 48 + 6/60 = 48.1 degrees; 01130.0000 is 11.5. GGA goes out last, and
    // only if RMC was sent.
    return talker.SendSentence(std::string("GPRMC,070900.00,A,48") + latMinutes +
                               ",N,01130.0000,E,10.0,359.7,050324,,,A") &&
           talker.SendSentence(std::string("GPGGA,070900.00,48") + latMinutes + ",N,01130.0000,E,1,08,1.0,512.0,M,0.0,M,,");
  }

  // Without a track the count is 0, so it can be polled at any time; after a stop it says nothing
  // about what was recorded.
  int Points(CDlgTracker& panel)
  {
    qelLine_C* line = panel.GetTrackingTrack();
    int n = 0;
    for (qelWayPoint_C* p = line ? line->GetFirstPoint() : nullptr; p; p = p->GetNext(-1))
      ++n;
    return n;
  }

  // Declared before the receiver and so destroyed after it: the port outlives its reader.
  nmeasim::NmeaTalker talker;
  CNmeaReceiver receiver;
  int events = 0;
};

}  // namespace

TEST_F(TrackerTest, ShowsRecordsBroadcastsAndStops)
{
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(3).c_str());
  CDlgTracker panel(nullptr, &receiver);
  panel.SetClockForTest([] { return kNow; });
  auto* portList = panel.findChild<QComboBox*>(uiCtlName(1232));
  // "Auto Scan" takes row 0 and leaves 128 rows, so row 3 matches PortEntry(3).
  ASSERT_EQ(portList->count(), 129);
  EXPECT_EQ(portList->itemText(0), QStringLiteral("Auto Scan"));
  portList->setCurrentIndex(3);
  // OnTracking is a toggle: this call connects, the one at the end of the test disconnects.
  panel.OnTracking();
  ASSERT_TRUE(receiver.IsConnected());
  auto* text = panel.findChild<QPlainTextEdit*>(uiCtlName(1226));

  ASSERT_TRUE(SendFix("06.0000"));
  // The altitude comes with the second sentence, so once it shows, the speed and heading sent
  // before it can be checked too.
  ASSERT_TRUE(uitest::PumpUntil([&] { return text->toPlainText().contains(QStringLiteral("Altitude: 512")); }));
  const QString shown = text->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Lat: 48.10000000 Lon: 11.50000000\n"))) << shown.toStdString();
  // 10 knots are 18.52 km/h, shown rounded to 19.
  EXPECT_TRUE(shown.contains(QStringLiteral("Speed: 19 km/h"))) << shown.toStdString();
  // The heading is cut, not rounded: 359.7 shows as 359 and never as 360.
  EXPECT_TRUE(shown.contains(QStringLiteral("(359)"))) << shown.toStdString();
  ASSERT_NE(panel.GetTrackingTrack(), nullptr);
  // The test clock's 07:09 on 2024-03-05, each one-digit part padded with a blank.
  EXPECT_EQ(std::u16string(panel.GetTrackingTrack()->GetName()), u"Tracking2024 3 5_ 7 9");
  EXPECT_EQ(Points(panel), 1);
  ASSERT_TRUE(uitest::PumpUntil([&] { return g_heard.live > 0; }));
  // The float literal matters: 359.7 as a double differs from the widened float by more than the
  // comparison allows.
  EXPECT_DOUBLE_EQ(g_heard.heading, 359.7f);

  // 0.0250 minutes of latitude is about 46 m: too near; 0.0300 more is 56 m.
  ASSERT_TRUE(SendFix("06.0250"));
  // 48 + 6.025/60 = 48.10041667. An unchanged count gives nothing to wait for, so the text proves
  // that the fix was handled.
  ASSERT_TRUE(uitest::PumpUntil([&] { return text->toPlainText().contains(QStringLiteral("48.10041667")); }));
  EXPECT_EQ(Points(panel), 1);
  // About 102 m from the recorded point and 56 m from the last fix, so over 50 metres by either
  // measure.
  ASSERT_TRUE(SendFix("06.0550"));
  ASSERT_TRUE(uitest::PumpUntil([&] { return Points(panel) == 2; }));

  panel.OnTracking();
  EXPECT_FALSE(receiver.IsConnected());
  EXPECT_EQ(panel.GetTrackingTrack(), nullptr);
  // Two points were recorded, yet the whole run raised DBModified once.
  EXPECT_EQ(g_heard.modified, 1);
}

TEST_F(TrackerTest, PanelDestroyedWhileTheReceiverTalks)
{
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(4).c_str());
  {
    auto panel = std::make_unique<CDlgTracker>(nullptr, &receiver);
    panel->findChild<QComboBox*>(uiCtlName(1232))->setCurrentIndex(4);
    panel->OnTracking();
    ASSERT_TRUE(receiver.IsConnected());
  }
  // The receiver goes on; its reports reach no panel.
  const int before = g_heard.live;
  ASSERT_TRUE(SendFix("06.0000"));
  // Proves that the receiver took the fix; otherwise an unchanged count could just mean that
  // nothing had arrived.
  ASSERT_TRUE(testenv::WaitUntil([&] { return receiver.GetUpdated(); }));
  uitest::Pump(50);
  EXPECT_EQ(g_heard.live, before);
}

// A failed connection and the position lines in the interface language; the
// lines follow a change of language while the panel runs.
TEST_F(TrackerTest, LinesAndConnectFailureSpeakTheInterfaceLanguage)
{
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(3).c_str());
  ScriptedUi_C ui;
  SetAppUi(&ui);
  // Runs even when an ASSERT leaves the test early. Being declared after ui, it detaches ui before
  // that is destroyed.
  struct Restore {
    ~Restore()
    {
      SetAppUi(nullptr);
      SetResLanguage(kLangEnglishUS);
    }
  } restore;
  SetResLanguage(0x0407);
  CDlgTracker panel(nullptr, &receiver);
  panel.SetClockForTest([] { return kNow; });
  auto* portList = panel.findChild<QComboBox*>(uiCtlName(1232));
  portList->setCurrentIndex(5);  // no receiver there
  panel.OnTracking();
  EXPECT_FALSE(receiver.IsConnected());
  // One message, and still disconnected, so the next OnTracking on the same panel tries to connect
  // again.
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(kyWcsToUtf8(ui.GetShown()[0].text.GetBuffer()), "Verbindung fehlgeschlagen");

  portList->setCurrentIndex(3);
  panel.OnTracking();
  ASSERT_TRUE(receiver.IsConnected());
  auto* text = panel.findChild<QPlainTextEdit*>(uiCtlName(1226));
  ASSERT_TRUE(SendFix("06.0000"));
  ASSERT_TRUE(uitest::PumpUntil([&] { return text->toPlainText().contains(QString::fromUtf8("Höhe: 512")); }))
      << text->toPlainText().toStdString();
  QString shown = text->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Breite: 48.10000000 Länge: 11.50000000\n"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("\nGeschwindigkeit: 19 km/h\n"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("\nKurs: "))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("(359)\n"))) << shown.toStdString();

  SetResLanguage(0x0411);
  // The new latitude tells this fix from the earlier one, whose lines were German.
  ASSERT_TRUE(SendFix("06.0250"));
  ASSERT_TRUE(uitest::PumpUntil([&] { return text->toPlainText().contains(QString::fromUtf8("高度: 512")); }))
      << text->toPlainText().toStdString();
  shown = text->toPlainText();
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("緯度: 48.10041667 経度: 11.50000000\n"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromUtf8("\n速度: 19 km/h\n"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromUtf8("\n進行方向: "))) << shown.toStdString();
  panel.OnTracking();
  EXPECT_FALSE(receiver.IsConnected());
}
