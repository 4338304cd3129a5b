// The media pane: the player's page files byte for byte, their counters and
// the status bridge, the grid and property rows, removal, and real playing
// of a short video and a sound made here, also to a sound server that goes
// away while it plays.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVideoWidget>
#include <QStandardItemModel>
#include <QTabWidget>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "CMedia.h"
#include "CMediaListDlg.h"
#include "CMediaPlayer.h"
#include "photoUiResource.h"
#include "photoUiTestUtil.h"
#include "platDirs.h"
#include "platImage.h"
#include "testEnv.h"
#include "testWait.h"
#include "uiTestApp.h"
#include "uiUtil.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEDIA_PANES_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MEDIA_PANES_LSAN)
#define MEDIA_PANES_LSAN 1
#endif
#ifdef MEDIA_PANES_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

// What the FFmpeg libraries under Qt Multimedia keep to the end is not ours.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libavutil.so\nleak:libavformat.so\nleak:libavcodec.so\n";
}

namespace {

using namespace phototest;

// ---- Media files made on the spot ---------------------------------------------

void Put32(std::vector<unsigned char>& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& b, uint16_t v)
{
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Fourcc(std::vector<unsigned char>& b, const char* f)
{
  b.insert(b.end(), f, f + 4);
}
// A chunk: id, size, data, padding to an even size.
void Chunk(std::vector<unsigned char>& b, const char* id, const std::vector<unsigned char>& data)
{
  Fourcc(b, id);
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2)
    b.push_back(0);
}
std::vector<unsigned char> List(const char* type, const std::vector<unsigned char>& body)
{
  std::vector<unsigned char> d;
  Fourcc(d, type);
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

// Motion-JPEG AVI: frames of w x h at fps frames a second; with sound, a
// second stream of 8 kHz 16-bit mono PCM interleaved with the pictures.
std::vector<unsigned char> MjpegAvi(int w, int h, int frames, int fps, bool sound = false)
{
  plat::Image img;
  img.Create(w, h, 3);
  img.Fill(200, 80, 40);
  std::vector<uint8_t> jpeg;
  plat::EncodeImage(img, plat::ImageFormat::Jpeg, jpeg);
  std::vector<unsigned char> frame(jpeg.begin(), jpeg.end());
  const uint32_t rate = 8000;
  std::vector<unsigned char> samples;
  for (uint32_t i = 0; i < rate / fps; ++i)
    Put16(samples, static_cast<uint16_t>((i % 40 < 20) ? 300 : -300));

  std::vector<unsigned char> avih;
  for (uint32_t v : {uint32_t(1000000 / fps), 0u, 0u, 0x10u, uint32_t(frames), 0u, sound ? 2u : 1u,
                     uint32_t(frame.size()), uint32_t(w), uint32_t(h), 0u, 0u, 0u, 0u})
    Put32(avih, v);
  std::vector<unsigned char> strh;
  Fourcc(strh, "vids");
  Fourcc(strh, "MJPG");
  for (uint32_t v : {0u, 0u, 0u, 1u, uint32_t(fps), 0u, uint32_t(frames), uint32_t(frame.size()), 0xFFFFFFFFu, 0u})
    Put32(strh, v);
  for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(w), uint16_t(h)})
    Put16(strh, v);
  std::vector<unsigned char> strf;
  for (uint32_t v : {40u, uint32_t(w), uint32_t(h)})
    Put32(strf, v);
  Put16(strf, 1);
  Put16(strf, 24);
  Fourcc(strf, "MJPG");
  for (uint32_t v : {uint32_t(w * h * 3), 0u, 0u, 0u, 0u})
    Put32(strf, v);
  std::vector<unsigned char> strl, hdrl, movi, idx;
  Chunk(strl, "strh", strh);
  Chunk(strl, "strf", strf);
  Chunk(hdrl, "avih", avih);
  Chunk(hdrl, "LIST", List("strl", strl));
  if (sound) {
    // Blocks of two bytes, 8000 of them a second.
    std::vector<unsigned char> ash, asf, astrl;
    Fourcc(ash, "auds");
    Put32(ash, 0);
    for (uint32_t v : {0u, 0u, 0u, 2u, rate * 2, 0u, uint32_t(frames) * (rate / fps), uint32_t(samples.size()),
                       0xFFFFFFFFu, 2u})
      Put32(ash, v);
    for (int i = 0; i < 4; ++i)
      Put16(ash, 0);
    Put16(asf, 1);
    Put16(asf, 1);
    Put32(asf, rate);
    Put32(asf, rate * 2);
    Put16(asf, 2);
    Put16(asf, 16);
    Put16(asf, 0);
    Chunk(astrl, "strh", ash);
    Chunk(astrl, "strf", asf);
    Chunk(hdrl, "LIST", List("strl", astrl));
  }
  uint32_t offset = 4;
  auto add = [&](const char* id, const std::vector<unsigned char>& data) {
    Fourcc(idx, id);
    Put32(idx, 0x10);
    Put32(idx, offset);
    Put32(idx, static_cast<uint32_t>(data.size()));
    Chunk(movi, id, data);
    offset += 8 + static_cast<uint32_t>((data.size() + 1) / 2 * 2);
  };
  for (int i = 0; i < frames; ++i) {
    add("00dc", frame);
    if (sound)
      add("01wb", samples);
  }
  std::vector<unsigned char> body;
  Chunk(body, "LIST", List("hdrl", hdrl));
  Chunk(body, "LIST", List("movi", movi));
  Chunk(body, "idx1", idx);
  std::vector<unsigned char> file;
  Chunk(file, "RIFF", List("AVI ", body));
  return file;
}

// 16-bit mono PCM of a quiet tone.
std::vector<unsigned char> Wav(int seconds)
{
  const int rate = 8000;
  std::vector<unsigned char> fmt, data;
  Put16(fmt, 1);
  Put16(fmt, 1);
  Put32(fmt, rate);
  Put32(fmt, rate * 2);
  Put16(fmt, 2);
  Put16(fmt, 16);
  for (int i = 0; i < rate * seconds; ++i)
    Put16(data, static_cast<uint16_t>((i % 40 < 20) ? 300 : -300));
  std::vector<unsigned char> body;
  Chunk(body, "fmt ", fmt);
  Chunk(body, "data", data);
  std::vector<unsigned char> file;
  Chunk(file, "RIFF", List("WAVE", body));
  return file;
}

// ---- Pages --------------------------------------------------------------------

std::string Utf16File(const std::string& path, bool* hasMark)
{
  const std::vector<unsigned char> bytes = testenv::ReadBytes(path);
  *hasMark = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += char16_t(bytes[i] | (bytes[i + 1] << 8));
  return A(text.c_str());
}

const char kHead[] =
    "<html>\n<head>\n<style type='text/css'>\n\thtml, body {\n\t\toverflow: hidden;\n\t\tmargin: 0;\n\t\tpadding: 0;\n"
    "\t\twidth: 100%;\n\t\theight: 100%;\n\t}\n</style>\n</head>\n<body>\n"
    "<OBJECT ID='Player' width=100% height=100% "
    "CLASSID='CLSID:6BF52A52-394A-11d3-B153-00C04F79FAA6'></OBJECT>\n";

std::string PlayerPage(const std::string& scriptPath)
{
  return std::string(kHead) +
         "<SCRIPT LANGUAGE='JScript'  FOR=Player EVENT=playStateChange(NewState)>\n"
         "\tswitch (NewState){\n\tcase 1:\n\t\tInvokeCmd('ntStopEvent', '');\n\t\tbreak;\n"
         "\tcase 2:\n\t\tInvokeCmd('ntPauseEvent', '');\n\t\tbreak;\n"
         "\tcase 3:\n\t\tif (firstTimePlay) {\n\t\t\tPlayer.controls.pause();\n\t\t\tntUpdateMediaInfo();\n"
         "\t\t\tfirstTimePlay = false;\n\t\t} else {\n\t\t\tInvokeCmd('ntPlayEvent', '');\n\t\t}\n\t\tbreak;\n"
         "\tdefault:\n\t\tbreak;\n}\n</SCRIPT>\n<script>\n"
         "function InvokeCmd(cmdName, cmdArg) {\n\twindow.status = 'cmd#'+cmdName+'#'+cmdArg;\n}\n"
         "function ntUpdateMediaInfo() {\n\tvar cmdName = 'updateMediaInfo';\n\tvar mediaSize = '';\n"
         "\tvar duration = '';\n\tif (Player.currentMedia) {\n"
         "\t\tvar Height = Player.currentMedia.imageSourceHeight;\n"
         "\t\tvar Width =  Player.currentMedia.imageSourceWidth;\n"
         "\t\tif (Height != 0 && Width != 0)\n\t\t\tmediaSize = Width + ' x ' + Height;\n"
         "\t\tduration = Player.currentMedia.durationString;\n\t}\n"
         "\tInvokeCmd(cmdName, mediaSize+'#'+duration);\n}\n"
         "function SetFullScreen() {\n"
         "\tif (Player.currentMedia && (Player.playState == 3 || Player.playState == 2)) {\n"
         "\t\tPlayer.fullScreen = true;\n\t}\n}\n"
         "\tfirstTimePlay = true;\n\tPlayer.stretchToFit = true;\n\tPlayer.enableContextMenu = false;\n"
         "\tPlayer.URL = 'file://" +
         scriptPath + "';</script>\n</body>\n</html>\n";
}

struct MediaFixture : UiFixture {
  MediaFixture()
  {
    CMediaPlayerHtmlCtrl::ResetProcessState();
    CMediaPropGridWnd::ResetLastPath();
  }
  CMedia* Add(const std::string& name, const std::vector<unsigned char>& bytes)
  {
    const std::string path = photos + "/" + name;
    testenv::WriteBytes(path, bytes);
    return lib.AddMedia(W(path).c_str());
  }
  std::string PrjFile(const std::string& name) const
  {
    std::string folder = A(mgr.GetActivePrjFolder());
    if (!folder.empty() && folder.back() == '/')
      folder.pop_back();
    return folder + "/" + name;
  }
};

TEST(MediaPages, WrittenByteForByte) {
  MediaFixture f;
  CMediaPlayerHtmlCtrl player(nullptr);
  bool mark = false;
  player.ShowInitPage();
  EXPECT_EQ(Utf16File(f.PrjFile("mediaPlayerInit0.htm"), &mark),
            std::string(kHead) + "<script>\n\tPlayer.stretchToFit = true;\n\tPlayer.enableContextMenu = false;\n"
                                 "</script>\n</body>\n</html>\n");
  EXPECT_TRUE(mark);
  EXPECT_EQ(A(player.GetUrl()), "file://" + f.PrjFile("mediaPlayerInit0.htm"));

  // A quote in a name cannot end the script string; plain names stay as they were.
  CMedia* odd = f.Add("it's <b>\xC3\xA9t\xC3\xA9.wav", Wav(1));
  ASSERT_NE(odd, nullptr);
  player.PlayMedia(odd);
  EXPECT_EQ(Utf16File(f.PrjFile("MediaPlayerTemp0.htm"), &mark),
            PlayerPage(f.photos + "/it\\'s \\x3Cb>\xC3\xA9t\xC3\xA9.wav"));
  CMedia* plain = f.Add("a b.wav", Wav(1));
  player.PlayMedia(plain);
  EXPECT_EQ(Utf16File(f.PrjFile("MediaPlayerTemp1.htm"), &mark), PlayerPage(f.photos + "/a b.wav"));

  CMedia* movie = f.Add("clip.MOV", {0, 0, 0, 8});
  player.PlayMedia(movie);
  const std::string qt = plat::StateDir() + "/QuickTimePlayerTemp0.htm";
  EXPECT_EQ(Utf16File(qt, &mark),
            "<html>\n<head>\n<script src='AC_QuickTime.js' language='javascript'></script>\n"
            "<style type='text/css'>\n\thtml, body {\n\t\toverflow: hidden;\n\t\tmargin: 0;\n\t\tpadding: 0;\n"
            "\t\twidth: 100%;\n\t\theight: 100%;\n\t}\n</style>\n</head>\n<body>\n<script>\n"
            "QT_WriteOBJECT('file://" + f.photos +
                "/clip.MOV', '100%', '100%', '', 'AUTOPLAY', 'False', 'SCALE', 'Aspect');\n"
                "</script>\n</body>\n</html>\n");
  EXPECT_TRUE(mark);
}

TEST(MediaPages, CountersCycleAndTheSameItemIsNotReloaded) {
  MediaFixture f;
  CMediaPlayerHtmlCtrl player(nullptr);
  CMedia* a = f.Add("a.wav", Wav(1));
  CMedia* b = f.Add("b.wav", Wav(1));
  player.PlayMedia(a);
  player.PlayMedia(a);  // the same: no second page
  EXPECT_TRUE(fs::exists(f.PrjFile("MediaPlayerTemp0.htm")));
  EXPECT_FALSE(fs::exists(f.PrjFile("MediaPlayerTemp1.htm")));
  player.PlayMedia(b);
  player.PlayMedia(a);  // another one in between: written again
  EXPECT_TRUE(fs::exists(f.PrjFile("MediaPlayerTemp2.htm")));
  for (int i = 0; i < 6; ++i)
    player.ShowInitPage();
  // After 0..4 comes 0 again.
  EXPECT_EQ(A(player.GetUrl()), "file://" + f.PrjFile("mediaPlayerInit0.htm"));
  EXPECT_FALSE(fs::exists(f.PrjFile("mediaPlayerInit5.htm")));
  // The empty page holds no item: the last one is loaded again.
  player.PlayMedia(a);
  EXPECT_TRUE(fs::exists(f.PrjFile("MediaPlayerTemp3.htm")));
}

TEST(MediaPages, StatusBridge) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  QStandardItemModel* props = dlg.Props()->Model();
  struct {
    const char16_t* status;
    bool handled;
    const char* size;
    const char* duration;
  } cases[] = {
      {u"cmd#updateMediaInfo#640 x 480#01:30", true, "640 x 480", "01:30"},
      // A sound's empty size and a video's empty duration split into three
      // parts; the separator left in the text tells them apart.
      {u"cmd#updateMediaInfo##03:25", true, "", "03:25"},
      {u"cmd#updateMediaInfo#640 x 480#", true, "640 x 480", ""},
      {u"cmd#updateMediaInfo#03:25", false, "", ""},
      {u"cmd#ntPlayEvent#", true, "", ""},
      {u"cmd#ntPauseEvent", true, "", ""},
      {u"cmd#ntStopEvent#x", true, "", ""},
      {u"cmd", false, "", ""},
      {u"xcmd#ntPlayEvent", false, "", ""},
      {u"Done", false, "", ""},
      {u"", false, "", ""},
      {u"##cmd##ntPlayEvent##", true, "", ""},
  };
  for (const auto& c : cases) {
    dlg.Props()->Reset(false);
    EXPECT_EQ(player->OnStatusCmd(c.status), c.handled) << A(c.status);
    EXPECT_EQ(props->item(2, 0)->text().toStdString(), c.size) << A(c.status);
    EXPECT_EQ(props->item(3, 0)->text().toStdString(), c.duration) << A(c.status);
  }
}

TEST(MediaList, StatesAndRemoval) {
  MediaFixture f;
  CMediaListDlg dlg;
  EXPECT_EQ(dlg.Grid()->Model()->columnCount(), 5);
  EXPECT_EQ(dlg.Grid()->Model()->rowCount(), 0);
  dlg.Refresh(true);
  EXPECT_FALSE(dlg.FullScreenButton()->isEnabled());
  EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
  EXPECT_TRUE(A(dlg.Player()->GetUrl()).find("mediaPlayerInit") != std::string::npos);

  CMedia* a = f.Add("a.wav", Wav(1));
  CMedia* movie = f.Add("m.mp4", {0, 0, 0, 8});
  f.Add("c.mpg", {0, 0, 1, 0xBA});
  QTabWidget tabs;
  tabs.addTab(new QWidget(), "other");
  tabs.addTab(&dlg, "media");
  dlg.SetTabContainer(&tabs);
  tabs.setCurrentIndex(0);
  // Hidden: the change only marks the refresh.
  CEventTrigger::g_EventTrigger().Fire<MediaChange>(0, 0);
  EXPECT_TRUE(dlg.IsRefreshPending());
  EXPECT_EQ(dlg.Grid()->Model()->rowCount(), 0);
  tabs.setCurrentIndex(1);
  EXPECT_FALSE(dlg.IsRefreshPending());
  ASSERT_EQ(dlg.Grid()->Model()->rowCount(), 3);
  EXPECT_EQ(dlg.Grid()->Model()->headerData(0, Qt::Horizontal).toString(), "Name");

  dlg.ShowMedia(a, false);
  EXPECT_TRUE(dlg.FullScreenButton()->isEnabled());
  EXPECT_EQ(dlg.Props()->Model()->item(0, 0)->text(), "a.wav");
  dlg.UpdateMediaInfo(u"1 x 1", u"00:01");
  dlg.ShowMedia(a, false);  // the same item keeps its size and duration
  EXPECT_EQ(dlg.Props()->Model()->item(3, 0)->text(), "00:01");
  dlg.ShowMedia(movie, false);
  EXPECT_FALSE(dlg.FullScreenButton()->isEnabled());
  EXPECT_TRUE(dlg.RemoveButton()->isEnabled());

  // Removing two selected rows after Yes: both gone, one MediaChange.
  dlg.Grid()->selectAll();
  dlg.Grid()->selectionModel()->select(dlg.Grid()->Model()->index(2, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  f.ui.QueueButton(IDNO);
  dlg.OnRemove();
  EXPECT_EQ(f.lib.GetMediaCount(), 3);
  BusRecorder bus;
  f.ui.QueueButton(IDYES);
  dlg.OnRemove();
  EXPECT_EQ(f.lib.GetMediaCount(), 1);
  EXPECT_EQ(bus.Count(MediaChange, 1), 1);
  EXPECT_EQ(dlg.Grid()->Model()->rowCount(), 1);
  EXPECT_TRUE(f.doc.modified);
  tabs.removeTab(1);
  dlg.setParent(nullptr);
}

TEST(MediaList, PlayingFillsSizeAndDuration) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMedia* video = f.Add("clip.avi", MjpegAvi(64, 48, 25, 5));
  CMedia* sound = f.Add("tone.wav", Wav(2));
  CMedia* broken = f.Add("broken.avi", {'R', 'I', 'F', 'F', 0, 0});
  ASSERT_TRUE(video && sound && broken);
  QStandardItemModel* props = dlg.Props()->Model();
  dlg.ShowMedia(video, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !props->item(3, 0)->text().isEmpty(); }));
  EXPECT_EQ(props->item(2, 0)->text(), "64 x 48");
  EXPECT_EQ(props->item(3, 0)->text(), "00:05");
  EXPECT_TRUE(dlg.Player()->CanFullScreen());

  // A sound has a duration and no size, with or without a sound device.
  const int reports = dlg.Player()->InfoReports();
  dlg.ShowMedia(sound, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.Player()->InfoReports() > reports; }));
  EXPECT_TRUE(dlg.Player()->CanFullScreen());
  EXPECT_EQ(props->item(2, 0)->text(), "");
  EXPECT_EQ(props->item(3, 0)->text(), "00:02");

  // A file that does not decode: the call returns and the pane shows it.
  dlg.ShowMedia(broken, true);
  EXPECT_EQ(props->item(0, 0)->text(), "broken.avi");
}

// Whether a control's part of the picture shows something drawn on it: some
// of its pixels stand well apart from the most common one.
bool ShowsDrawing(const QImage& shot, const QRect& rect)
{
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ++counts[shot.pixel(x, y)];
  QRgb back = 0;
  int most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > most)
      most = n, back = rgb;
  int apart = 0;
  for (const auto& [rgb, n] : counts)
    if (std::abs(qGray(rgb) - qGray(back)) > 60)
      apart += n;
  return apart >= 8;
}

// The player shows its own play, pause and stop buttons, the position slider
// and the time under the picture, whole and inside the pane at the size the
// main window gives it, and readable in the program's dark skin.
TEST(MediaList, PlayerShowsItsControlsAtThePanesSize) {
  MediaFixture f;
  QFile skin(QStringLiteral(MIRELTA_SOURCE_DATA_DIR "/skin/ZEV_BlackDiamond.qss"));
  ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
  qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
  struct PlainLook {
    ~PlainLook() { qApp->setStyleSheet(QString()); }
  } plain;
  // In a main window, which the skin paints, as the program's right pane is.
  QMainWindow frame;
  auto* dlgPtr = new CMediaListDlg();
  CMediaListDlg& dlg = *dlgPtr;
  frame.setCentralWidget(dlgPtr);
  frame.resize(400, 640);
#ifdef MEDIA_PANES_LSAN
  // Shown without OpenGL, Qt Multimedia's video window paints through a
  // backing store of its own that it never frees: what is made while the
  // pane is on the screen is not looked at for leaks (the runs that never
  // show it are).
  __lsan::ScopedDisabler shownVideoWindow;
#endif
  frame.show();
  CMedia* sound = f.Add("tone.wav", Wav(2));
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  dlg.ShowMedia(sound, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  uitest::PumpUntil([&] { return !player->TimeLabel()->text().isEmpty(); });

  const QImage shot = frame.grab().toImage();
  if (const char* keep = std::getenv("MEDIA_SHOT"))
    shot.save(keep);
  const QRect pane(player->mapTo(&frame, QPoint(0, 0)), player->size());
  QWidget* controls[] = {dlg.findChild<QToolButton*>(uiCtlName(IDC_MEDIA_PLAY)),
                         dlg.findChild<QToolButton*>(uiCtlName(IDC_MEDIA_PAUSE)),
                         dlg.findChild<QToolButton*>(uiCtlName(IDC_MEDIA_STOP)),
                         dlg.findChild<QSlider*>(uiCtlName(IDC_MEDIA_SEEK)),
                         dlg.findChild<QLabel*>(uiCtlName(IDC_MEDIA_TIME))};
  std::vector<QRect> rects;
  for (QWidget* c : controls) {
    ASSERT_NE(c, nullptr);
    const QRect r(c->mapTo(&frame, QPoint(0, 0)), c->size());
    EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    EXPECT_TRUE(pane.contains(r)) << c->objectName().toStdString();
    EXPECT_GE(r.width(), 16) << c->objectName().toStdString();
    EXPECT_GE(r.height(), c->sizeHint().height()) << c->objectName().toStdString();
    EXPECT_TRUE(ShowsDrawing(shot, r)) << c->objectName().toStdString();
    for (const QRect& other : rects)
      EXPECT_FALSE(other.intersects(r)) << c->objectName().toStdString();
    rects.push_back(r);
  }
  // Below the picture, which keeps most of the player's room.
  EXPECT_GE(rects[3].top(), player->Video()->mapTo(&frame, QPoint(0, player->Video()->height())).y());
  EXPECT_GT(player->Video()->height(), pane.height() / 2);
  auto* time = static_cast<QLabel*>(controls[4]);
  EXPECT_EQ(time->text(), "00:00 / 00:02");
  EXPECT_GE(time->width(), time->sizeHint().width());
  EXPECT_EQ(static_cast<QToolButton*>(controls[0])->toolTip(), "Play");
  EXPECT_EQ(static_cast<QToolButton*>(controls[1])->toolTip(), "Pause");
  EXPECT_EQ(static_cast<QToolButton*>(controls[2])->toolTip(), "Stop");
  // Paused on its start: play and seek may be used, pause not, and the
  // picture tells them apart.
  EXPECT_TRUE(controls[0]->isEnabled());
  EXPECT_FALSE(controls[1]->isEnabled());
  EXPECT_TRUE(controls[3]->isEnabled());
  auto brightest = [&](const QRect& r) {
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        most = std::max(most, qGray(shot.pixel(x, y)));
    return most;
  };
  EXPECT_GT(brightest(rects[0]), brightest(rects[1]) + 40);
}

// The controls play a sound and a video to their end, with or without a
// sound device (a machine without one plays them silently), pause and
// resume them and move them to a position.
TEST(MediaList, ControlsPlaySoundAndVideoToTheirEnd) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMedia* sound = f.Add("tone.wav", Wav(2));
  CMedia* video = f.Add("clip.avi", MjpegAvi(32, 24, 10, 10, true));
  ASSERT_TRUE(sound && video);
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  for (CMedia* item : {sound, video}) {
    const std::string what = A(item->GetFileName());
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; })) << what;
    const int64_t duration = player->Player()->duration();
    ASSERT_GT(duration, 0) << what;

    // Play, pause at once, resume: it runs on to its end.
    int ends = player->EndsReached();
    player->PlayButton()->click();
    EXPECT_TRUE(player->IsPlaying()) << what;
    EXPECT_TRUE(player->PauseButton()->isEnabled()) << what;
    EXPECT_FALSE(player->PlayButton()->isEnabled()) << what;
    player->PauseButton()->click();
    EXPECT_FALSE(player->IsPlaying()) << what;
    EXPECT_TRUE(player->PlayButton()->isEnabled()) << what;
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; })) << what;
    EXPECT_FALSE(player->IsPlaying()) << what;
    EXPECT_TRUE(player->PlayButton()->isEnabled()) << what;
    EXPECT_FALSE(player->PauseButton()->isEnabled()) << what;

    // Moved by the slider to its middle; stop goes back to the start.
    player->SeekSlider()->setValue(static_cast<int>(duration / 2));
    ASSERT_TRUE(uitest::PumpUntil([&] { return std::abs(player->Position() - duration / 2) < 100; }))
        << what << " " << player->Position();
    player->StopButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->Position() == 0; })) << what;
    EXPECT_EQ(player->SeekSlider()->value(), 0) << what;

    // Played again from a position near the end: it ends again.
    ends = player->EndsReached();
    player->Seek(duration - 200);
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; })) << what;
  }
}

// Playing, switching, stopping and closing over and over, and a video with
// sound resumed after its first pause and played to its end: with or
// without a sound device, nothing may write the sound to a device that is
// not there.
TEST(MediaList, PlaySwitchStopAndCloseOverAndOver) {
  MediaFixture f;
  CMedia* sounds[] = {f.Add("one.wav", Wav(1)), f.Add("two.wav", Wav(1))};
  CMedia* video = f.Add("clip.avi", MjpegAvi(32, 24, 10, 10, true));
  ASSERT_TRUE(sounds[0] && sounds[1] && video);
  for (int round = 0; round < 4; ++round) {
    CMediaListDlg dlg;
    CMediaPlayerHtmlCtrl* player = dlg.Player();
    for (CMedia* item : {sounds[0], video, sounds[1]}) {
      const int reports = player->InfoReports();
      dlg.ShowMedia(item, true);
      ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; })) << round;
    }
    // The video again, paused on its first picture, then resumed as the
    // page's play button does and played to its end.
    const int reports = player->InfoReports();
    dlg.ShowMedia(video, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; })) << round;
    QMediaPlayer* media = player->Player();
    EXPECT_EQ(media->playbackState(), QMediaPlayer::PausedState);
    media->play();
    ASSERT_TRUE(uitest::PumpUntil([&] { return media->mediaStatus() == QMediaPlayer::EndOfMedia; }))
        << round << " " << media->mediaStatus();
    dlg.ShowMedia(sounds[round % 2], true);
    dlg.ShowMedia(nullptr, true);
    CMediaPlayerHtmlCtrl::ResetProcessState();
  }
}

// A sound removed and added again, or added again to a project emptied by
// a new project, loads, reports and plays as the first time: the empty page
// and the empty property grid hold no item.
TEST(MediaList, AnItemRemovedAndAddedAgainPlays) {
  MediaFixture f;
  QTabWidget tabs;
  auto* dlg = new CMediaListDlg();
  tabs.addTab(dlg, "media");
  dlg->SetTabContainer(&tabs);
  CMediaPlayerHtmlCtrl* player = dlg->Player();
  QStandardItemModel* props = dlg->Props()->Model();
  auto fire = [](int32_t eventId) {
    if (eventId == ProjectChange)
      CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
    else
      CEventTrigger::g_EventTrigger().Fire<MediaChange>(0, 0);
  };
  // Added as Add Media does it; the pane then shows the item and its player
  // pauses on its start.
  auto add = [&](const char* what) {
    const int reports = player->InfoReports();
    ASSERT_NE(f.Add("tone.wav", Wav(1)), nullptr) << what;
    fire(MediaChange);
    ASSERT_EQ(dlg->Grid()->Model()->rowCount(), 1) << what;
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; })) << what;
    EXPECT_EQ(props->item(0, 0)->text(), "tone.wav") << what;
    EXPECT_FALSE(props->item(1, 0)->text().trimmed().isEmpty()) << what;
    EXPECT_EQ(props->item(3, 0)->text(), "00:01") << what;
    EXPECT_TRUE(player->PlayButton()->isEnabled()) << what;
  };
  add("first");
  struct {
    const char* what;
    std::function<void()> empty;
  } cases[] = {
      {"removed",
       [&] {
         dlg->Grid()->selectAll();
         f.ui.QueueButton(IDYES);
         dlg->RemoveButton()->click();
       }},
      {"new project",
       [&] {
         f.lib.RemoveMedia(f.lib.GetFirstMedia());
         fire(ProjectChange);
       }},
  };
  for (const auto& c : cases) {
    c.empty();
    ASSERT_EQ(f.lib.GetMediaCount(), 0) << c.what;
    EXPECT_EQ(dlg->Grid()->Model()->rowCount(), 0) << c.what;
    EXPECT_EQ(props->item(0, 0)->text(), "") << c.what;
    EXPECT_FALSE(player->PlayButton()->isEnabled()) << c.what;
    add(c.what);
  }
}

// A sound server of the test's own: pulseaudio with a null sink, its socket
// in a fresh folder, named to the player by PULSE_SERVER.
class SoundServer {
public:
  SoundServer() : m_socket(m_dir.file("native")), m_env("PULSE_SERVER", ("unix:" + m_socket).c_str()) {}
  ~SoundServer() { Stop(); }

  bool Start()
  {
    const std::string socketArg = "--load=module-native-protocol-unix socket=" + m_socket;
    const std::string runtime = "XDG_RUNTIME_DIR=" + m_dir.path();
    const std::string home = "HOME=" + m_dir.path();
    std::vector<std::string> args = {"pulseaudio",   "--daemonize=no",       "-n",
                                     "--load=module-null-sink", socketArg,   "--exit-idle-time=-1",
                                     "--use-pid-file=no",       "--system=no", "--log-target=stderr"};
    std::vector<std::string> env = {runtime, home, "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_dir.file("server" + std::to_string(m_starts++) + ".log");
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawnp(&m_pid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      m_pid = -1;
      return false;
    }
    // Up once its socket takes a connection.
    return testenv::WaitUntil([&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_socket.c_str());
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      return up;
    });
  }

  // Stopped as its user stops it, or as it ends when its only device goes.
  void Stop()
  {
    if (m_pid <= 0)
      return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

private:
  testenv::TempDir m_dir;
  std::string m_socket;
  testenv::ScopedEnv m_env;
  pid_t m_pid = -1;
  int m_starts = 0;
};

// The sound server goes away while a sound plays through it: the sound goes
// on silently to its end, a click on another row loads that one, which
// plays silently, and a server that is there again is played to.
TEST(MediaList, TheSoundServerGoingAwayLeavesThePlayerAnswering) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  CMediaListDlg dlg;
  CMedia* first = f.Add("first.wav", Wav(6));
  CMedia* second = f.Add("second.wav", Wav(1));
  CMedia* video = f.Add("clip.avi", MjpegAvi(32, 24, 10, 10, true));
  ASSERT_TRUE(first && second && video);
  dlg.Refresh(true);
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  int reports = player->InfoReports();
  dlg.ShowMedia(first, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));

  // Playing: the server takes more than its buffer holds, so it plays.
  player->PlayButton()->click();
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundBytesWritten() > 8000; }))
      << player->SoundBytesWritten();
  ASSERT_TRUE(player->IsPlaying());
  int ends = player->EndsReached();
  server.Stop();
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundLost(); }));
  const int64_t at = player->Position();
  EXPECT_TRUE(uitest::PumpUntil([&] { return player->Position() > at; })) << at;
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_TRUE(player->PauseButton()->isEnabled());
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(player->PlayButton()->isEnabled());

  // Another row clicked: it loads and reports.
  reports = player->InfoReports();
  CMediaGridListWnd* grid = dlg.Grid();
  int row = -1;
  for (int r = 0; r < grid->Model()->rowCount(); ++r)
    if (grid->Model()->item(r, 0)->text() == "second.wav")
      row = r;
  ASSERT_GE(row, 0);
  const QPoint at2 = grid->visualRect(grid->Model()->index(row, 0)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at2, grid->viewport()->mapToGlobal(at2), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &click);
  }
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
  EXPECT_EQ(dlg.Props()->Model()->item(0, 0)->text(), "second.wav");
  EXPECT_EQ(dlg.Props()->Model()->item(3, 0)->text(), "00:01");

  // Played with no server: silently, to its end.
  ends = player->EndsReached();
  player->PlayButton()->click();
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundLost(); }));
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));

  // A server again: the next play is heard through it, a video's sound too.
  ASSERT_TRUE(server.Start());
  player->PlayButton()->click();
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundBytesWritten() > 0; }));
  EXPECT_FALSE(player->SoundLost());
  player->StopButton()->click();
  EXPECT_FALSE(player->IsPlaying());
  reports = player->InfoReports();
  dlg.ShowMedia(video, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
  EXPECT_EQ(player->SoundBytesWritten(), 0);
  player->PlayButton()->click();
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundBytesWritten() > 0; }));
  EXPECT_TRUE(player->IsPlaying());
}

}  // namespace
