// Films through the Media List, made here by the ffmpeg program in each
// container the list takes, in the forms films come in: plain, joined from
// parts whose times start again, joined across a change of the sound's
// form, cut, with a header that claims less than the file holds, and with
// pictures that stall. Every part has a tone and a colour of its own, so
// that what is heard (its length, each tone's pitch and level, their order)
// and the colours the picture widget shows, in order, tell the film's parts
// apart. Then what the file says beyond its pictures and sound: a joined
// film's length however long reading it through takes, and the turn its
// pictures are shown with; and files that only begin as media, which must
// stop with a box.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QSlider>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CMedia.h"
#include "CMediaListDlg.h"
#include "CMediaPlayer.h"
#include "mediaSound.h"
#include "missingTool.h"
#include "photoUiTestUtil.h"
#include "platFilm.h"
#include "platProcess.h"
#include "platSoundDecode.h"
#include "platSoundOut.h"
#include "testEnv.h"
#include "testWait.h"
#include "toolRunner.h"
#include "uiTestApp.h"

namespace {

using namespace phototest;
using namespace mediatest;
namespace fs = std::filesystem;

// The event loop until done(), for at most a minute (scaled as the other
// waits are): far more than any file here takes to load or play, and a
// player that has not done it by then fails that row alone, leaving the
// table's other rows to run.
bool PumpAMinute(const std::function<bool()>& done)
{
  return testenv::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
      },
      60000 * testenv::kTimeScale);
}

// What the player's picture widget shows now.
QImage ShownPicture(CMediaPlayerHtmlCtrl* player)
{
  return player->PictureWidget()->grab().toImage();
}

// One part of a film: its tone, its pictures' colour and its sound's form.
struct Part {
  double hz;
  QRgb colour;
  int rate = 48000;
  int channels = 2;
};
constexpr double kPartSeconds = 1.2;
const QRgb kRed = 0xD02020, kGreen = 0x20B020, kBlue = 0x2040D0;

// The colour of the picture's middle among the parts' colours, or -1.
int ColourOf(const QImage& picture, const std::vector<Part>& parts)
{
  if (picture.isNull())
    return -1;
  const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  for (size_t n = 0; n < parts.size(); ++n) {
    const QColor p(parts[n].colour);
    const int dr = c.red() - p.red(), dg = c.green() - p.green(), db = c.blue() - p.blue();
    if (dr * dr + dg * dg + db * db < 60 * 60)
      return static_cast<int>(n);
  }
  return -1;
}

// A container and the codecs a film in it is made with.
struct Kind {
  const char* format;
  std::vector<std::string> codecs;
  bool pictures = true;
};
const Kind kAvi{"avi", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}};
const Kind kMp4{"mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                        "-movflags", "+faststart"}};
const Kind kMov{"mov", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}};
const Kind kMpg{"mpeg", {"-c:v", "mpeg1video", "-q:v", "3", "-c:a", "mp2"}};
const Kind kVob{"vob", {"-c:v", "mpeg2video", "-q:v", "3", "-c:a", "ac3"}};
const Kind kTs{"mpegts", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}};
const Kind kMp3{"mp3", {"-c:a", "libmp3lame"}, false};
const Kind kMp2{"mp2", {"-c:a", "mp2"}, false};
const Kind kWmv{"asf", {"-c:v", "wmv2", "-q:v", "3", "-c:a", "wmav2"}};
const Kind kWma{"asf", {"-c:a", "wmav2"}, false};

enum class Form {
  Plain,   // the parts one after the other in one stream
  Joined,  // each part a file of its own, joined byte after byte: times start again
  Cut,     // plain, the second half of its bytes gone
  Freeze,  // plain, with no pictures for a second inside the second part
  Stop,    // plain, with pictures of the first two parts only
};

struct Film {
  const char* name;
  const Kind* kind;
  Form form;
  std::vector<Part> parts;
};

const std::vector<Part> kThree = {{400, kRed}, {560, kGreen}, {800, kBlue}};

// The ffmpeg run that makes `parts` (as one stream, the form's pictures) at
// `path`.
bool MakeParts(const std::string& ffmpeg, const std::string& path, const Kind& kind, Form form,
               const std::vector<Part>& parts)
{
  const bool pictures = kind.pictures;
  std::string graph, video, sound;
  char step[320];
  const size_t shown = form == Form::Stop ? parts.size() - 1 : parts.size();
  for (size_t n = 0; n < parts.size(); ++n) {
    const Part& p = parts[n];
    std::string tone;
    for (int c = 0; c < p.channels; ++c) {
      std::snprintf(step, sizeof step, "%s0.125*sin(2*PI*%g*t)", c ? "|" : "", p.hz);
      tone += step;
    }
    std::snprintf(step, sizeof step, "aevalsrc=%s:s=%d:d=%g[a%zu];", tone.c_str(), p.rate, kPartSeconds, n);
    graph += step;
    sound += "[a" + std::to_string(n) + "]";
    if (pictures && n < shown) {
      std::snprintf(step, sizeof step, "color=c=0x%06X:s=160x120:r=25:d=%g[v%zu];", p.colour & 0xFFFFFF,
                    kPartSeconds, n);
      graph += step;
      video += "[v" + std::to_string(n) + "]";
    }
  }
  graph += sound + "concat=n=" + std::to_string(parts.size()) + ":v=0:a=1[a]";
  if (pictures) {
    graph += ";" + video + "concat=n=" + std::to_string(shown) + ":v=1:a=0";
    if (form == Form::Freeze)
      graph += ",select=not(between(t\\," + std::to_string(kPartSeconds * 1.25) + "\\," +
               std::to_string(kPartSeconds * 2.1) + "))";
    graph += "[v]";
  }
  std::vector<std::string> args = {ffmpeg, "-y", "-v", "error", "-filter_complex", graph, "-map", "[a]"};
  if (pictures)
    args.insert(args.end(), {"-map", "[v]", "-fps_mode", "passthrough"});
  args.insert(args.end(), kind.codecs.begin(), kind.codecs.end());
  args.insert(args.end(), {"-f", kind.format, path});
  return testenv::RunTool(args, path + ".log", path + ".log") == 0;
}

bool MakeFilm(const std::string& ffmpeg, const std::string& path, const Film& film)
{
  if (film.form != Form::Joined) {
    if (!MakeParts(ffmpeg, path, *film.kind, film.form, film.parts))
      return false;
    if (film.form == Form::Cut)
      fs::resize_file(path, fs::file_size(path) / 2);
    return true;
  }
  std::vector<unsigned char> joined;
  for (size_t n = 0; n < film.parts.size(); ++n) {
    const std::string part = path + ".part" + std::to_string(n);
    if (!MakeParts(ffmpeg, part, *film.kind, Form::Plain, {film.parts[n]}))
      return false;
    const std::vector<unsigned char> bytes = testenv::ReadBytes(part);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  return testenv::WriteBytes(path, joined);
}

// How much sound (or pictures) a film's packets hold, from the first one's
// start to the last one's end, as FFmpeg reads them (a cut film holds less
// than it was made with; an MPEG file's pictures run ahead of its sound).
double HeldSound(const std::string& path, AVMediaType type = AVMEDIA_TYPE_AUDIO)
{
  AVFormatContext* ic = nullptr;
  if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
    return 0;
  const int sound = avformat_find_stream_info(ic, nullptr) >= 0 ? av_find_best_stream(ic, type, -1, -1, nullptr, 0)
                                                                : -1;
  double first = -1, end = 0;
  AVPacket* pkt = av_packet_alloc();
  while (sound >= 0 && av_read_frame(ic, pkt) >= 0) {
    const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (pkt->stream_index == sound && t != AV_NOPTS_VALUE) {
      const double unit = av_q2d(ic->streams[sound]->time_base);
      if (first < 0)
        first = double(t) * unit;
      end = std::max(end, double(t + pkt->duration) * unit);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ic);
  return first < 0 ? 0 : end - first;
}

struct FilmFixture : UiFixture {
  FilmFixture()
  {
    CMediaPlayerHtmlCtrl::ResetProcessState();
    CMediaPropGridWnd::ResetLastPath();
  }
};

// The Media List on the screen with its own sound server listened to:
// films are made, added, played to their end and judged one after the
// other in its one player.
class FilmBench {
public:
  FilmBench()
  {
    m_frame.setCentralWidget(m_dlg);
    m_frame.resize(400, 640);
    m_frame.show();
  }
  bool Start()
  {
    if (!m_server.Start() || !m_recorder.emplace().Ok())
      return false;
    // A fresh test server's monitor loses the first moments of the first
    // sound it plays to a recorder: it is woken with some silence first,
    // recorded, so that the table's first row is heard whole.
    pa_sample_spec format{PA_SAMPLE_S16LE, 8000, 1};
    pa_simple* warm = pa_simple_new(nullptr, "test", PA_STREAM_PLAYBACK, nullptr, "warm", &format, nullptr, nullptr,
                                    nullptr);
    if (!warm)
      return false;
    const std::vector<int16_t> silence(8000);
    const bool woken = pa_simple_write(warm, silence.data(), silence.size() * 2, nullptr) >= 0 &&
                       pa_simple_drain(warm, nullptr) >= 0;
    pa_simple_free(warm);
    return woken;
  }
  FilmFixture f;

  void Play(const std::string& ffmpeg, const Film& film)
  {
    SCOPED_TRACE(film.name);
    const std::string path = f.photos + "/" + film.name;
    ASSERT_TRUE(MakeFilm(ffmpeg, path, film)) << path;
    const bool pictures = film.kind->pictures;
    // What the film holds: its parts' tones (a cut film's first ones), and
    // the colours of the parts that have pictures.
    size_t heardParts = film.parts.size(), seenParts = pictures ? film.parts.size() : 0;
    double length = kPartSeconds * double(film.parts.size());
    if (film.form == Form::Cut) {
      length = HeldSound(path);
      ASSERT_GT(length, kPartSeconds * 1.2);
      ASSERT_LT(length, kPartSeconds * 1.8);
      heardParts = 2;
      // The parts whose pictures it still holds, the last one begun.
      seenParts = std::min(film.parts.size(),
                           static_cast<size_t>(std::ceil(HeldSound(path, AVMEDIA_TYPE_VIDEO) / kPartSeconds - 0.05)));
    } else if (film.form == Form::Stop) {
      seenParts = film.parts.size() - 1;
    }
    CMedia* item = f.lib.AddMedia(W(path).c_str());
    ASSERT_NE(item, nullptr);
    CMediaPlayerHtmlCtrl* player = m_dlg->Player();
    f.ui.ClearShown();
    const int reports = player->InfoReports();
    m_dlg->ShowMedia(item, true);
    ASSERT_TRUE(PumpAMinute([&] { return player->InfoReports() > reports || !f.ui.GetShown().empty(); }));
    if (!f.ui.GetShown().empty()) {
      ADD_FAILURE() << A(f.ui.GetShown().front().text);
      return;
    }

    m_recorder->Clear();
    std::vector<int> seen;
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    ASSERT_TRUE(PumpAMinute([&] {
      const int colour = ColourOf(ShownPicture(player), film.parts);
      if (colour >= 0 && (seen.empty() || seen.back() != colour))
        seen.push_back(colour);
      return player->EndsReached() > ends || !f.ui.GetShown().empty();
    }));
    EXPECT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);
    // The writer plays out what it has left once the clock stopped.
    // A player that lost sound leaves its server silent for good, one that
    // plays on too long is not waited for.
    ASSERT_TRUE(PumpAMinute([&] {
      const double heard = m_recorder->Heard().seconds;
      return heard >= length * 0.99 || m_recorder->QuietSeconds() > 3 || heard > length * 1.5;
    }));

    const double heard = m_recorder->Heard().seconds;
    EXPECT_NEAR(heard, length, film.form == Form::Cut ? 0.06 + length * 0.01 : length * 0.01)
        << "heard (from the recording's start, for how long, at what pitch): " << m_recorder->RunsText();
    // Each part follows the one before: a join leaves no silence.
    if (film.form == Form::Joined) {
      EXPECT_LT(m_recorder->LongestBreak(), kPartSeconds / 2) << m_recorder->RunsText();
    }
    const std::vector<SoundRecorder::Sound> tones = m_recorder->Tones();
    std::string told;
    for (const SoundRecorder::Sound& t : tones)
      told += std::to_string(int(std::lround(t.pitch))) + " Hz for " + std::to_string(t.seconds) + " s at " +
              std::to_string(int(t.rms)) + "; ";
    EXPECT_EQ(tones.size(), heardParts) << told;
    const double level = 32767.0 / 8 / std::sqrt(2.0);
    for (size_t n = 0; n < std::min(tones.size(), heardParts); ++n) {
      SCOPED_TRACE("part " + std::to_string(n + 1) + ": " + told);
      const Part& p = film.parts[n];
      EXPECT_NEAR(tones[n].pitch, p.hz, p.hz * 0.005);
      // A mono part on the server's two channels: at its level in each, or
      // 3 dB lower when mixed to both with the power kept.
      EXPECT_GE(tones[n].rms, (p.channels == 1 ? level / std::sqrt(2.0) : level) * 0.85);
      EXPECT_LE(tones[n].rms, level * 1.15);
    }
    std::vector<int> colours;
    for (size_t n = 0; n < seenParts; ++n)
      colours.push_back(static_cast<int>(n));
    EXPECT_EQ(seen, colours) << "the parts' colours in the order shown";
    EXPECT_FALSE(player->SoundLost());
  }

private:
  // The server outlives the player that plays to it.
  SoundServer m_server;
  std::optional<SoundRecorder> m_recorder;
  QMainWindow m_frame;
  CMediaListDlg* m_dlg = new CMediaListDlg();
};

void PlayFilms(const std::vector<Film>& films)
{
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmBench bench;
  ASSERT_TRUE(bench.Start());
  // A row that fails leaves the player to the next one.
  for (const Film& film : films)
    bench.Play(ffmpeg, film);
}

// A read-through's pace on a busy machine: a little held at each packet.
void BusyPace()
{
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A film of many parts joined end to end lasts as long as its parts
// together, the same on a busy machine as on a quiet one: read through
// slowly (as a loaded machine reads it), and with its last part beyond
// 4 GB (the bytes between are padding that the MPEG reader skips: sparse on
// the disk). The length and the bar follow once the film has been read
// through, and a move into its last part plays on to its end.
TEST(MediaFilms, AJoinedFilmLastsAsLongAsItsPartsHoweverLongReadingIt) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const std::string part = f.photos + "/part.vob";
  ASSERT_TRUE(MakeParts(ffmpeg, part, kVob, Form::Plain, {kThree[0]}));
  const std::vector<unsigned char> bytes = testenv::ReadBytes(part);
  // Loaded, and its length known (read through, for a kind that is).
  auto length = [&](const std::string& path, int64_t atLeast) {
    CMedia* item = f.lib.AddMedia(W(path).c_str());
    EXPECT_NE(item, nullptr);
    if (!item)
      return int64_t(-1);
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    EXPECT_TRUE(PumpAMinute([&] { return player->InfoReports() > reports; }));
    PumpAMinute([&] { return player->Duration() >= atLeast; });
    return player->Duration();
  };
  const int64_t one = length(part, 1);
  ASSERT_GT(one, 1000);

  const struct {
    const char* name;
    int parts;
    bool slow;       // its read-through held a little at each packet
    bool past4GiB;   // its last part beyond 4 GB
  } cases[] = {
      {"thirty.vob", 30, true, false},
      {"beyond-4-GB.vob", 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f.photos + "/" + c.name;
    std::vector<unsigned char> joined;
    for (int n = 0; n < (c.past4GiB ? 1 : c.parts); ++n)
      joined.insert(joined.end(), bytes.begin(), bytes.end());
    ASSERT_TRUE(testenv::WriteBytes(path, joined));
    if (c.past4GiB) {
      // Padding packets (each its 6-byte header and 65535 bytes left
      // unwritten), then the part again.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const unsigned char padding[6] = {0, 0, 1, 0xBE, 0xFF, 0xFF};
      off_t at = static_cast<off_t>(joined.size());
      for (; at < (off_t(4) << 30) + (1 << 20); at += 6 + 0xFFFF)
        ASSERT_EQ(::pwrite(fd, padding, sizeof padding, at), 6);
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
    const plat::FilmScanPaceFn was = plat::SetFilmScanPace(c.slow ? BusyPace : nullptr);
    const int64_t whole = one * c.parts;
    const int64_t got = length(path, whole - c.parts);
    plat::SetFilmScanPace(was);
    // A ms at most for each part, whose own length counts whole ms.
    EXPECT_NEAR(got, whole, c.parts) << "one part lasts " << one << " ms";
    EXPECT_EQ(player->SeekSlider()->maximum(), got);
    // Into the middle of its last part: it plays on to its end.
    const int ends = player->EndsReached();
    player->Seek(got - one / 2);
    player->Play();
    EXPECT_TRUE(PumpAMinute([&] { return player->EndsReached() > ends || !f.ui.GetShown().empty(); }));
    EXPECT_TRUE(f.ui.GetShown().empty());
    EXPECT_EQ(player->Position(), got);
    dlg.ShowMedia(nullptr, true);
    fs::remove(path);
  }
}

// The side of a picture that is red (the picture inside the black the
// widget draws around it): "top", "right", "bottom" or "left"; empty when
// no side or several are.
std::string RedSide(const QImage& shown)
{
  auto lit = [](QColor c) { return std::max({c.red(), c.green(), c.blue()}) > 60; };
  QRect box;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (lit(shown.pixelColor(x, y)))
        box |= QRect(x, y, 1, 1);
  if (box.width() < 16 || box.height() < 16)
    return {};
  const QRect in = box.adjusted(4, 4, -4, -4);
  const struct {
    const char* side;
    QPoint at;
  } sides[] = {{"top", {in.center().x(), in.top()}},
               {"right", {in.right(), in.center().y()}},
               {"bottom", {in.center().x(), in.bottom()}},
               {"left", {in.left(), in.center().y()}}};
  std::string red;
  for (const auto& s : sides) {
    const QColor c = shown.pixelColor(s.at);
    if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
      red += red.empty() ? s.side : "+";
  }
  return red.find('+') == std::string::npos ? red : std::string();
}

// A phone's film shot upright is stored on its side with the turn it is
// shown with: each quarter turn an MP4 can say (its display matrix, written
// by ffmpeg from a "rotate" tag) is shown the way ffmpeg's own player shows
// it, its red top edge where the file puts it, upright or across.
TEST(MediaFilms, ATurnedFilmIsShownAsItsFileSays) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmFixture f;
  QMainWindow frame;
  auto* dlg = new CMediaListDlg();
  frame.setCentralWidget(dlg);
  frame.resize(400, 640);
  frame.show();
  CMediaPlayerHtmlCtrl* player = dlg->Player();
  const std::string stored = f.photos + "/stored.mp4";
  ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i",
                              "color=c=0x2040D0:s=160x120:r=25:d=1,drawbox=x=0:y=0:w=160:h=30:color=0xD02020:t=fill",
                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", stored},
                             stored + ".log", stored + ".log"),
            0);
  std::set<std::string> sides;
  for (const int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE("rotate=" + std::to_string(rotate));
    const std::string path = f.photos + "/turned" + std::to_string(rotate) + ".mp4";
    ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-i", stored, "-c", "copy", "-metadata:s:v",
                                "rotate=" + std::to_string(rotate), path},
                               path + ".log", path + ".log"),
              0);
    // Its first picture as ffmpeg shows it.
    ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-i", path, "-frames:v", "1", "-c:v", "ppm",
                                path + ".ppm"},
                               path + ".log", path + ".log"),
              0);
    const QImage truth(QString::fromStdString(path + ".ppm"));
    ASSERT_FALSE(truth.isNull());
    const std::string side = RedSide(truth);
    ASSERT_FALSE(side.empty());
    sides.insert(side);

    CMedia* item = f.lib.AddMedia(W(path).c_str());
    ASSERT_NE(item, nullptr);
    const int reports = player->InfoReports();
    dlg->ShowMedia(item, true);
    ASSERT_TRUE(PumpAMinute([&] { return player->InfoReports() > reports && !RedSide(ShownPicture(player)).empty(); }));
    EXPECT_EQ(RedSide(ShownPicture(player)), side);
    EXPECT_TRUE(f.ui.GetShown().empty());
  }
  // Each turn puts the top edge on a side of its own.
  EXPECT_EQ(sides.size(), 4u);
}

// A film's thread that the system holds (a read on a mount that no longer
// answers; here the read-through held at a packet, whatever the stop says)
// does not hold the program's end: StopAll leaves it behind, and it ends
// by itself once let go.
std::atomic<bool> g_paceHeld{false};
std::atomic<bool> g_paceLetGo{false};
TEST(MediaFilms, TheEndWaitsForNoFilmThreadWithoutBound) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmFixture f;
  const std::string path = f.photos + "/held.mpg";
  ASSERT_TRUE(MakeParts(ffmpeg, path, kMpg, Form::Plain, kThree));
  const plat::FilmScanPaceFn was = plat::SetFilmScanPace([] {
    g_paceHeld = true;
    while (!g_paceLetGo)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  {
    plat::FilmProbe probe(path);
    ASSERT_TRUE(testenv::WaitUntil([] { return g_paceHeld.load(); }));
    std::future<void> stopped = std::async(std::launch::async, [] { plat::Film::StopAll(); });
    const bool returned = stopped.wait_for(std::chrono::milliseconds(testenv::kWaitMs)) == std::future_status::ready;
    g_paceLetGo = true;
    stopped.wait();
    EXPECT_TRUE(returned) << "StopAll waited for a thread held in a read";
    int64_t ms = 0;
    EXPECT_TRUE(testenv::WaitUntil([&] { return probe.ReadThrough(&ms); }));
  }
  plat::SetFilmScanPace(was);
}

// A read inside the file's reader gives up once its look-through is
// stopped: dropped while the MPEG reader searches 4 GB of nothing after a
// film's first 2 KB (sparse on the disk) for its streams, the probe's
// thread ends at once, not after reading on to the file's end.
TEST(MediaFilms, AFilmsReadsGiveUpOnceStopped) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmFixture f;
  const std::string path = f.photos + "/nothing-after.mpg";
  ASSERT_TRUE(MakeParts(ffmpeg, path, kMpg, Form::Plain, kThree));
  fs::resize_file(path, 2048);
  fs::resize_file(path, uintmax_t(4) << 30);
  const size_t threads = plat::OwnThreadsRunning().size();
  {
    plat::FilmProbe probe(path);
  }
  plat::Film::StopAll();
  EXPECT_EQ(plat::OwnThreadsRunning().size(), threads) << "the probe's thread read on after its stop";
}

// The length (ms) the file's look-through gives; -1 when it fails.
int64_t ProbedMs(const std::string& path)
{
  plat::FilmInfo info;
  return plat::ProbeFilm(path, &info, nullptr) ? info.durationMs : -1;
}

// How long the file's sound lasts decoded to its end (ms), -1 when it does
// not open; ended: whether its decoder ended there rather than failed.
int64_t DecodedMs(const std::string& path, bool* ended)
{
  plat::SoundDecoder sound;
  if (!sound.Open(path))
    return -1;
  std::vector<int16_t> pcm(4096 * 2);
  int64_t frames = 0, n = 0;
  while ((n = sound.Read(pcm.data(), 4096)) > 0)
    frames += n;
  *ended = n == 0;
  return frames * 1000 / sound.Rate();
}

// A sound whose frames are followed by a long run of none (the zeros of a
// damaged copy; sparse here) lasts as long as its frames, plays them and
// stops, and is never held in memory: its look-through and its decoding,
// each in a child process, stay far below the run's size.
TEST(MediaFilms, ASoundsLongTailOfNoFramesIsNeverHeld) {
  FilmFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  constexpr long kBoundKb = 256 * 1024;
  constexpr int64_t kHeadMs = 1000;
  const struct {
    const char* name;
    const char* format;
    const char* codec;
  } cases[] = {
      {"tail.mp3", "mp3", "libmp3lame"},
      {"tail.mp2", "mp2", "mp2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f.photos + "/" + c.name;
    ASSERT_TRUE(MakeTone(path, c.format, c.codec, 44100, 1, kHeadMs / 1000.0, 440, 0.125));
    fs::resize_file(path, uintmax_t(1) << 30);
    const long probeKb = testenv::ChildPeakKb([&] { return std::abs(ProbedMs(path) - kHeadMs) < 100; });
    EXPECT_GE(probeKb, 0) << "the look-through failed or gave another length";
    EXPECT_LE(probeKb, kBoundKb);
    // Decoded to its end: the head's sound, then the end (or the damage
    // the tail is) said.
    const long decodeKb = testenv::ChildPeakKb([&] {
      bool ended = false;
      return std::abs(DecodedMs(path, &ended) - kHeadMs) < 100;
    });
    EXPECT_GE(decodeKb, 0) << "the decoding failed or gave another length";
    EXPECT_LE(decodeKb, kBoundKb);

    CMedia* item = f.lib.AddMedia(W(path).c_str());
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports(), ends = player->EndsReached();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(PumpAMinute([&] { return player->InfoReports() > reports; }));
    // The length follows once the sound is read through.
    EXPECT_TRUE(PumpAMinute([&] { return std::abs(player->Duration() - kHeadMs) < 100; }))
        << "length " << player->Duration() << " ms";
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(PumpAMinute([&] { return !f.ui.GetShown().empty() || player->EndsReached() > ends; }))
        << "neither stopped nor ended; at " << player->Position() << " ms";
  }
}

// A 32-bit little-endian value, as a WAV's header holds it.
void PutLe32(std::vector<unsigned char>* bytes, size_t at, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A chunk at the WAV's end, padded to an even size as its header counts it.
void AppendChunk(std::vector<unsigned char>* bytes, const char* name, const std::string& body)
{
  bytes->insert(bytes->end(), name, name + 4);
  bytes->resize(bytes->size() + 4);
  PutLe32(bytes, bytes->size() - 4, static_cast<uint32_t>(body.size()));
  bytes->insert(bytes->end(), body.begin(), body.end());
  if (body.size() % 2)
    bytes->push_back(0);
}

// Where the WAV's chunk of that name stands; 0 when it has none.
size_t ChunkAt(const std::vector<unsigned char>& bytes, const char* name)
{
  for (size_t at = 12; at + 8 <= bytes.size();) {
    if (std::equal(name, name + 4, bytes.begin() + static_cast<ptrdiff_t>(at)))
      return at;
    const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
    at += 8 + size + (size & 1);
  }
  return 0;
}

// A sound file whose header's sizes fall short of its file, followed by a
// long run of zeros (a damaged copy, a recorder that died; sparse here),
// lasts as long as the sound its header gives, and loads and plays at once
// and to its end only: a WAV's reader does not look through the zeros for
// chunks, an AIFF's end is no fault, and an AU's zeros (or noise, in
// mu-law) are not played. A WAV with tags and cue points after its sound,
// and one whose sizes say that its sound runs to the file's end (0, or all
// ones, as a recorder streaming leaves them), and an AU of unknown size
// keep all of it. Its look-through and its decoding, each in a child, stay
// far below the tail's size, and its decoding ends without a fault.
TEST(MediaFilms, ASoundFilesTailPastItsOwnDataIsNoPartOfIt) {
  SoundServer server;
  ASSERT_TRUE(server.Start());
  FilmFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  constexpr long kBoundKb = 256 * 1024;
  constexpr int64_t kSoundMs = 1000;
  const int aMinute = 60000 * testenv::kTimeScale;
  const std::string made = f.photos + "/made.wav";
  ASSERT_TRUE(MakeTone(made, "wav", "pcm_s16le", 44100, 1, kSoundMs / 1000.0, 440, 0.125));
  const std::vector<unsigned char> tone = testenv::ReadBytes(made);
  // The same tone as AIFF, as AU, and as AU in mu-law at 8 kHz (a byte a
  // sample: what is read past its end is heard long).
  std::vector<unsigned char> aiff, au, mulaw;
  for (auto [bytes, format, codec, rate] : {std::tuple{&aiff, "aiff", "pcm_s16be", 44100},
                                            std::tuple{&au, "au", "pcm_s16be", 44100},
                                            std::tuple{&mulaw, "au", "pcm_mulaw", 8000}}) {
    const std::string other = f.photos + "/made." + format;
    ASSERT_TRUE(MakeTone(other, format, codec, rate, 1, kSoundMs / 1000.0, 440, 0.125));
    *bytes = testenv::ReadBytes(other);
  }
  // An AU's data size of all ones: unknown, its data runs to the file's end.
  std::vector<unsigned char> auUnknown = au;
  PutLe32(&auUnknown, 8, 0xFFFFFFFFu);
  const size_t data = ChunkAt(tone, "data");
  ASSERT_GT(data, 0u);
  // Tags (one of an odd size) and cue points after the sound, counted in
  // the file's size.
  std::vector<unsigned char> tagged = tone;
  AppendChunk(&tagged, "LIST", std::string("INFOINAM\x05\0\0\0Tone\0\0", 18));
  AppendChunk(&tagged, "id3 ", std::string("ID3\x03\0\0\0\0\0\x11TIT2\0\0\0\x07\0\0\0Tone\0\0", 27));
  AppendChunk(&tagged, "cue ", std::string(4, '\0'));
  PutLe32(&tagged, 4, static_cast<uint32_t>(tagged.size() - 8));
  std::vector<unsigned char> zeroSizes = tone, onesSizes = tone;
  for (auto [bytes, size] : {std::pair{&zeroSizes, 0u}, std::pair{&onesSizes, 0xFFFFFFFFu}}) {
    PutLe32(bytes, 4, size);
    PutLe32(bytes, data + 4, size);
  }
  const struct {
    const char* name;
    const std::vector<unsigned char>& bytes;
    bool tail;
  } cases[] = {
      {"tail.wav", tone, true},
      {"tagged-tail.wav", tagged, true},
      {"tagged.wav", tagged, false},
      {"zero-sizes.wav", zeroSizes, false},
      {"ones-sizes.wav", onesSizes, false},
      {"tail.aiff", aiff, true},
      {"tone.aiff", aiff, false},
      {"tail.au", au, true},
      {"tone.au", au, false},
      {"unknown-size.au", auUnknown, false},
      {"mulaw-tail.au", mulaw, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f.photos + "/" + c.name;
    ASSERT_TRUE(testenv::WriteBytes(path, c.bytes));
    if (c.tail)
      fs::resize_file(path, uintmax_t(1) << 30);

    CMedia* item = f.lib.AddMedia(W(path).c_str());
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports(), ends = player->EndsReached();
    dlg.ShowMedia(item, true);
    if (!PumpAMinute([&] { return player->InfoReports() > reports && std::abs(player->Duration() - kSoundMs) < 100; })) {
      ADD_FAILURE() << "no length of its sound within a minute: " << player->Duration() << " ms";
      continue;
    }
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(PumpAMinute([&] { return player->EndsReached() > ends || !f.ui.GetShown().empty(); }))
        << "still playing at " << player->Position() << " ms";
    EXPECT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);

    const long probeKb = testenv::ChildPeakKb([&] { return std::abs(ProbedMs(path) - kSoundMs) < 100; }, aMinute);
    EXPECT_GE(probeKb, 0) << "the look-through failed, gave another length or took a minute";
    EXPECT_LE(probeKb, kBoundKb);
    // Ended, not failed: what follows its chunks is no damage of its sound.
    const long decodeKb = testenv::ChildPeakKb(
        [&] {
          bool ended = false;
          return std::abs(DecodedMs(path, &ended) - kSoundMs) < 100 && ended;
        },
        aMinute);
    EXPECT_GE(decodeKb, 0) << "the decoding failed, gave another length or took a minute";
    EXPECT_LE(decodeKb, kBoundKb);
  }
}

// A sound's thread that the system holds (a read on a mount that no longer
// answers; here held before its first read, whatever the stop says) does
// not hold the program's end: StopAll leaves it behind, and it ends by
// itself once let go.
TEST(MediaFilms, TheEndWaitsForNoSoundThreadWithoutBound) {
  FilmFixture f;
  const std::string path = f.photos + "/held.wav";
  ASSERT_TRUE(MakeTone(path, "wav", "pcm_s16le", 44100, 1, 1.0, 440, 0.125));
  const size_t threads = plat::OwnThreadsRunning().size();
  plat::SoundOut::StallForTest(3600 * 1000);
  {
    plat::SoundOut sound(path);
    sound.Play(0);
    std::future<void> stopped = std::async(std::launch::async, [] { plat::SoundOut::StopAll(); });
    const bool returned =
        stopped.wait_for(std::chrono::milliseconds(60000 * testenv::kTimeScale)) == std::future_status::ready;
    plat::SoundOut::StallForTest(0);
    stopped.wait();
    EXPECT_TRUE(returned) << "StopAll waited for a thread held in a read";
  }
  EXPECT_TRUE(testenv::WaitUntil([&] { return plat::OwnThreadsRunning().size() == threads; }))
      << "the thread let go did not end";
}

// Each container the list takes, its parts in one stream.
TEST(MediaFilms, EveryContainerIsSeenAndHeardWhole) {
  PlayFilms({
      {"film.avi", &kAvi, Form::Plain, kThree},
      {"film.mp4", &kMp4, Form::Plain, kThree},
      {"film.mov", &kMov, Form::Plain, kThree},
      {"film.mpg", &kMpg, Form::Plain, kThree},
      {"film.vob", &kVob, Form::Plain, kThree},
      // A transport stream as a broadcast recording is kept: under the name
      // of the kind the list takes.
      {"broadcast.mpg", &kTs, Form::Plain, kThree},
  });
}

// Parts joined byte after byte, as a camera splits a recording or a DVD its
// titles: each part's times start again, and at a join the sound's form
// may change. Every part is heard and seen, in order. A joined MP3's first
// header counts the first part's frames only.
TEST(MediaFilms, JoinedFilmsPlayEveryPartInOrder) {
  const std::vector<Part> mono = {{400, kRed}, {560, kGreen, 48000, 1}, {800, kBlue}};
  const std::vector<Part> rate = {{400, kRed}, {560, kGreen, 44100}, {800, kBlue}};
  PlayFilms({
      {"joined.mpg", &kMpg, Form::Joined, kThree},
      {"joined.vob", &kVob, Form::Joined, kThree},
      {"joined-broadcast.mpg", &kTs, Form::Joined, kThree},
      {"mono-part.vob", &kVob, Form::Joined, mono},
      {"mono-part.mpg", &kMpg, Form::Joined, mono},
      {"rate-part-broadcast.mpg", &kTs, Form::Joined, rate},
      {"joined.mp3", &kMp3, Form::Joined, kThree},
  });
}

// A cut film plays what its bytes hold; pictures that pause for a second,
// or end before the sound does, hold their last picture while the sound
// is heard whole.
TEST(MediaFilms, CutAndStalledFilmsPlayWhatTheyHold) {
  PlayFilms({
      {"cut.avi", &kAvi, Form::Cut, kThree},
      {"cut.mp4", &kMp4, Form::Cut, kThree},
      {"cut.mpg", &kMpg, Form::Cut, kThree},
      {"cut-broadcast.mpg", &kTs, Form::Cut, kThree},
      {"freeze.mp4", &kMp4, Form::Freeze, kThree},
      {"freeze-broadcast.mpg", &kTs, Form::Freeze, kThree},
      {"stop.mp4", &kMp4, Form::Stop, kThree},
      {"stop.avi", &kAvi, Form::Stop, kThree},
  });
}

// A film whose pictures end long before its sound, played with no sound
// server (its sound read and not decoded): it plays to its end without a
// box, its sound's bytes being no noise.
TEST(MediaFilms, PicturesThatEndEarlyPlayToTheEndWithoutASoundServer) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  FilmFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const std::string path = f.photos + "/short-pictures.avi";
  ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=0.5", "-f",
                              "lavfi", "-i", "sine=f=440:r=48000:d=4", "-c:v", "mjpeg", "-c:a", "pcm_s16le", path},
                             path + ".log", path + ".log"),
            0);
  CMedia* item = f.lib.AddMedia(W(path).c_str());
  ASSERT_NE(item, nullptr);
  f.ui.ClearShown();
  const int reports = player->InfoReports(), ends = player->EndsReached();
  dlg.ShowMedia(item, true);
  ASSERT_TRUE(PumpAMinute([&] { return player->InfoReports() > reports || !f.ui.GetShown().empty(); }));
  player->Play();
  ASSERT_TRUE(PumpAMinute([&] { return player->EndsReached() > ends || !f.ui.GetShown().empty(); }));
  EXPECT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);
}

// The first bytes of a medium, then bytes of no meaning (the same on every
// run).
std::vector<unsigned char> NoiseAfter(std::vector<unsigned char> head, size_t size)
{
  uint32_t x = 2463534242u;
  while (head.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    head.push_back(static_cast<unsigned char>(x));
  }
  return head;
}

// Files that begin as a medium and go on as noise stop with the one box
// that says which file and why; Play stays off. Each kind the chooser
// offers, its real first 64 bytes (inside its header), 2 KB (its header
// and little more) and 64 KB (its first moments too). The kinds of plain
// samples (WAV, AU, AIFF) are not among them: their noise is sound. A
// sound server is there, as for a user who hears them. The sounds' decoders
// start late, as on a busy machine: a sound that claims less than a tick
// (a few noise packets taken for one) is due to end long before its decoder
// reaches the noise, and must still end in the box.
TEST(MediaFilms, FilesThatOnlyBeginAsMediaStopAndSayWhy) {
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  SoundServer server;
  ASSERT_TRUE(server.Start());
  struct Busy {
    Busy() { plat::SoundOut::StallForTest(300); }
    ~Busy() { plat::SoundOut::StallForTest(0); }
  } busy;
  FilmFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const struct {
    const char* name;
    const Kind* kind;
  } kinds[] = {
      {"avi", &kAvi}, {"mp4", &kMp4}, {"mov", &kMov}, {"mpg", &kMpg}, {"vob", &kVob},
      // A transport stream under the name of the kind the list takes.
      {"ts.mpg", &kTs}, {"wmv", &kWmv}, {"wma", &kWma}, {"mp3", &kMp3}, {"mp2", &kMp2},
  };
  struct Case {
    std::string name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  // Long enough that a sound's first 64 KB are its start only.
  std::vector<Part> nine;
  for (int n = 0; n < 3; ++n)
    nine.insert(nine.end(), kThree.begin(), kThree.end());
  for (const auto& k : kinds) {
    const std::string real = f.photos + "/real." + k.name;
    ASSERT_TRUE(MakeParts(ffmpeg, real, *k.kind, Form::Plain, nine)) << real;
    const std::vector<unsigned char> bytes = testenv::ReadBytes(real);
    fs::remove(real);
    for (size_t size : {size_t(64), size_t(2048), size_t(65536)}) {
      ASSERT_GT(bytes.size(), size * 2) << real;
      const std::vector<unsigned char> head(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
      cases.push_back({"noise" + std::to_string(size) + "." + k.name, NoiseAfter(head, size + (1 << 17))});
    }
  }
  // An ID3 tag's first bytes; an MPEG sound frame's header alone.
  cases.push_back({"noise-id3.mp3", NoiseAfter({'I', 'D', '3', 4}, 1 << 16)});
  const std::string mp2 = f.photos + "/frame.mp2";
  ASSERT_TRUE(MakeTone(mp2, "mp2", "mp2", 48000, 2, 1, 550, 0.125));
  std::vector<unsigned char> frame = testenv::ReadBytes(mp2);
  frame.resize(4);
  cases.push_back({"noise-frame.mp2", NoiseAfter(frame, 1 << 16)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = f.photos + "/" + c.name;
    ASSERT_TRUE(testenv::WriteBytes(path, c.bytes));
    CMedia* item = f.lib.AddMedia(W(path).c_str());
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports(), ends = player->EndsReached();
    dlg.ShowMedia(item, true);
    EXPECT_TRUE(PumpAMinute([&] { return !f.ui.GetShown().empty() || player->InfoReports() > reports; }));
    // Taken for a medium: played, it must stop as soon as its noise begins.
    if (f.ui.GetShown().empty()) {
      player->Play();
      EXPECT_TRUE(PumpAMinute([&] { return !f.ui.GetShown().empty() || player->EndsReached() > ends; }))
          << "neither stopped nor ended; at " << player->Position() << " ms";
    }
    if (f.ui.GetShown().empty()) {
      ADD_FAILURE() << "no box; " << (player->EndsReached() > ends ? "played to its end" : "still playing");
      continue;
    }
    EXPECT_EQ(A(f.ui.GetShown().front().text),
              "The media file " + path +
                  " cannot be played. The file is damaged, or this computer cannot decode its kind.");
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->PlayButton()->isEnabled());
    EXPECT_EQ(f.ui.GetShown().size(), 1u);
  }
}
}  // namespace

