// The media pane: the player's page files byte for byte, their counters and
// the status bridge, the grid and property rows, removal, and real playing
// of a short video and a sound made here, also to a sound server that goes
// away while it plays.
#include <QApplication>
#include <QColor>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QThread>
#include <QTimer>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <pulse/simple.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "CMedia.h"
#include "colourContrast.h"
#include "filmSync.h"
#include "CMediaListDlg.h"
#include "CMediaPlayer.h"
#include "mediaSound.h"
#include "photoUiResource.h"
#include "photoUiTestUtil.h"
#include "platFilm.h"
#include "platDirs.h"
#include "missingTool.h"
#include "platImage.h"
#include "testEnv.h"
#include "testWait.h"
#include "toolRunner.h"
#include "uiTestApp.h"
#include "uiUtil.h"
#include "xDisplay.h"

namespace fs = std::filesystem;

// What the FFmpeg libraries keep to the end is not ours.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libavutil.so\nleak:libavformat.so\nleak:libavcodec.so\n";
}

namespace {

using namespace phototest;
using namespace mediatest;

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

// A WAV file of its format and data chunks.
std::vector<unsigned char> WavFile(const std::vector<unsigned char>& fmt, const std::vector<unsigned char>& data)
{
  std::vector<unsigned char> body;
  Chunk(body, "fmt ", fmt);
  Chunk(body, "data", data);
  std::vector<unsigned char> file;
  Chunk(file, "RIFF", List("WAVE", body));
  return file;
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

// The same AVI with its video stream of a kind that nothing decodes, as a
// damaged header leaves it.
std::vector<unsigned char> UndecodableAvi()
{
  std::vector<unsigned char> file = MjpegAvi(64, 48, 25, 5);
  for (size_t i = 0; i + 4 <= file.size(); ++i)
    if (std::equal(file.begin() + i, file.begin() + i + 4, "MJPG"))
      std::copy_n("QZXW", 4, file.begin() + i);
  return file;
}

// Big-endian boxes of the ISO (MP4) and QuickTime (MOV) files.
void Be32(std::vector<unsigned char>& b, uint32_t v)
{
  for (int i = 3; i >= 0; --i)
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Be16(std::vector<unsigned char>& b, uint16_t v)
{
  b.push_back(static_cast<unsigned char>(v >> 8));
  b.push_back(static_cast<unsigned char>(v));
}
void Zeros(std::vector<unsigned char>& b, int n)
{
  b.insert(b.end(), n, 0);
}
std::vector<unsigned char> Box(const char* type, std::initializer_list<std::vector<unsigned char>> parts)
{
  std::vector<unsigned char> b;
  for (const auto& p : parts)
    b.insert(b.end(), p.begin(), p.end());
  std::vector<unsigned char> out;
  Be32(out, static_cast<uint32_t>(b.size() + 8));
  Fourcc(out, type);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A motion-JPEG movie of w x h, frames at fps a second, in one chunk: an
// MP4 ("isom") or, with quickTime, a MOV ("qt  ").
std::vector<unsigned char> MjpegMovie(int w, int h, int frames, int fps, bool quickTime)
{
  plat::Image img;
  img.Create(w, h, 3);
  img.Fill(40, 160, 220);
  std::vector<uint8_t> frame;
  plat::EncodeImage(img, plat::ImageFormat::Jpeg, frame);
  const uint32_t scale = 1000, duration = uint32_t(frames) * scale / uint32_t(fps);
  std::vector<unsigned char> matrix;
  for (uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
    Be32(matrix, v);
  std::vector<unsigned char> ftyp;
  Fourcc(ftyp, quickTime ? "qt  " : "isom");
  Be32(ftyp, 0x200);
  Fourcc(ftyp, quickTime ? "qt  " : "isom");
  auto moov = [&](uint32_t dataOffset) {
    std::vector<unsigned char> mvhd, tkhd, mdhd, hdlr, vmhd, url, dref, entry, stsd, stts, stsc, stsz, stco;
    Zeros(mvhd, 12);
    Be32(mvhd, scale);
    Be32(mvhd, duration);
    Be32(mvhd, 0x10000);
    Be16(mvhd, 0x100);
    Zeros(mvhd, 10);
    mvhd.insert(mvhd.end(), matrix.begin(), matrix.end());
    Zeros(mvhd, 24);
    Be32(mvhd, 2);
    Be32(tkhd, 3);  // enabled, in the movie
    Zeros(tkhd, 8);
    Be32(tkhd, 1);
    Zeros(tkhd, 4);
    Be32(tkhd, duration);
    Zeros(tkhd, 16);
    tkhd.insert(tkhd.end(), matrix.begin(), matrix.end());
    Be32(tkhd, uint32_t(w) << 16);
    Be32(tkhd, uint32_t(h) << 16);
    Zeros(mdhd, 12);
    Be32(mdhd, scale);
    Be32(mdhd, duration);
    Be16(mdhd, 0x55C4);  // "und"
    Be16(mdhd, 0);
    Zeros(hdlr, 4);
    if (quickTime)
      Fourcc(hdlr, "mhlr");
    else
      Zeros(hdlr, 4);
    Fourcc(hdlr, "vide");
    Zeros(hdlr, 13);
    Be32(vmhd, 1);
    Zeros(vmhd, 8);
    Be32(url, 1);  // the data is in this file
    Zeros(dref, 4);
    Be32(dref, 1);
    const auto urlBox = Box("url ", {url});
    dref.insert(dref.end(), urlBox.begin(), urlBox.end());
    Zeros(entry, 6);
    Be16(entry, 1);
    Zeros(entry, 16);
    Be16(entry, uint16_t(w));
    Be16(entry, uint16_t(h));
    Be32(entry, 0x480000);
    Be32(entry, 0x480000);
    Zeros(entry, 4);
    Be16(entry, 1);
    Zeros(entry, 32);
    Be16(entry, 24);
    Be16(entry, 0xFFFF);
    Zeros(stsd, 4);
    Be32(stsd, 1);
    const auto jpeg = Box("jpeg", {entry});
    stsd.insert(stsd.end(), jpeg.begin(), jpeg.end());
    for (uint32_t v : {0u, 1u, uint32_t(frames), scale / uint32_t(fps)})
      Be32(stts, v);
    for (uint32_t v : {0u, 1u, 1u, uint32_t(frames), 1u})
      Be32(stsc, v);
    for (uint32_t v : {0u, uint32_t(frame.size()), uint32_t(frames)})
      Be32(stsz, v);
    for (uint32_t v : {0u, 1u, dataOffset})
      Be32(stco, v);
    return Box("moov",
               {Box("mvhd", {mvhd}),
                Box("trak", {Box("tkhd", {tkhd}),
                             Box("mdia", {Box("mdhd", {mdhd}), Box("hdlr", {hdlr}),
                                          Box("minf", {Box("vmhd", {vmhd}), Box("dinf", {Box("dref", {dref})}),
                                                       Box("stbl", {Box("stsd", {stsd}), Box("stts", {stts}),
                                                                    Box("stsc", {stsc}), Box("stsz", {stsz}),
                                                                    Box("stco", {stco})})})})})});
  };
  const auto type = Box("ftyp", {ftyp});
  const size_t moovSize = moov(0).size();
  std::vector<unsigned char> data;
  for (int i = 0; i < frames; ++i)
    data.insert(data.end(), frame.begin(), frame.end());
  std::vector<unsigned char> file = type;
  const auto head = moov(static_cast<uint32_t>(type.size() + moovSize + 8));
  file.insert(file.end(), head.begin(), head.end());
  const auto mdat = Box("mdat", {data});
  file.insert(file.end(), mdat.begin(), mdat.end());
  return file;
}

// Bits, the most significant first, and the start codes of MPEG streams.
struct BitWriter {
  std::vector<unsigned char> bytes;
  int used = 8;
  void Put(uint32_t value, int count)
  {
    for (int i = count - 1; i >= 0; --i) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1)
        bytes.back() |= static_cast<unsigned char>(0x80 >> used);
      ++used;
    }
  }
  void Put(const char* code)
  {
    for (; *code; ++code)
      Put(*code == '1', 1);
  }
  void StartCode(uint8_t code)
  {
    used = 8;
    bytes.insert(bytes.end(), {0, 0, 1, code});
  }
  // A 33-bit time of the system layer after its 4-bit prefix.
  void Stamp(uint64_t t)
  {
    Put(2, 4);
    Put(static_cast<uint32_t>(t >> 30) & 7, 3);
    Put(1, 1);
    Put(static_cast<uint32_t>(t >> 15) & 0x7FFF, 15);
    Put(1, 1);
    Put(static_cast<uint32_t>(t) & 0x7FFF, 15);
    Put(1, 1);
  }
};

// An MPEG-1 system stream of w x h (whole macroblocks) pictures of one
// colour (y, cb, cr), each coded whole, 25 a second: every block holds only
// its mean, the first of each slice against 128 and the others equal to it.
std::vector<unsigned char> FlatMpeg1(int w, int h, int frames, int y, int cb, int cr)
{
  static const char* const kLumaSize[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
  static const char* const kChromaSize[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110"};
  auto block = [](BitWriter& b, int diff, const char* const* sizes) {
    int size = 0;
    for (int a = std::abs(diff); a; a >>= 1)
      ++size;
    b.Put(sizes[size]);
    if (size)
      b.Put(static_cast<uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
    b.Put("10");  // end of block
  };
  const uint64_t tick = 90000 / 25;
  std::vector<unsigned char> out;
  for (int f = 0; f < frames; ++f) {
    BitWriter v;
    if (f == 0) {
      v.StartCode(0xB3);  // sequence: size, square pels, 25 a second, rates
      for (const auto& [value, count] : {std::pair{w, 12}, {h, 12}, {1, 4}, {3, 4}, {1000, 18}, {1, 1}, {20, 10},
                                         {0, 3}})
        v.Put(static_cast<uint32_t>(value), count);
      v.StartCode(0xB8);  // a closed group from 00:00:00
      v.Put(1 << 12, 25);
      v.Put(2, 2);
    }
    v.StartCode(0x00);  // an intra picture
    v.Put(static_cast<uint32_t>(f), 10);
    v.Put(1, 3);
    v.Put(0xFFFF, 16);
    v.Put(0, 1);
    for (int row = 0; row < h / 16; ++row) {
      v.StartCode(static_cast<uint8_t>(row + 1));
      v.Put(8, 5);  // quantiser
      v.Put(0, 1);
      for (int col = 0; col < w / 16; ++col) {
        v.Put("11");  // the next macroblock, intra
        for (int i = 0; i < 4; ++i)
          block(v, col == 0 && i == 0 ? y - 128 : 0, kLumaSize);
        block(v, col == 0 ? cb - 128 : 0, kChromaSize);
        block(v, col == 0 ? cr - 128 : 0, kChromaSize);
      }
    }
    if (f == frames - 1)
      v.StartCode(0xB7);  // sequence end
    // A pack, then the picture in a packet with its presentation time.
    const uint64_t pts = tick * static_cast<uint64_t>(f + 1);
    BitWriter p;
    p.StartCode(0xBA);
    p.Stamp(pts - tick);
    p.Put(1, 1);
    p.Put(2000, 22);
    p.Put(1, 1);
    p.StartCode(0xE0);
    p.Put(static_cast<uint32_t>(v.bytes.size() + 5), 16);
    p.Stamp(pts);
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    out.insert(out.end(), v.bytes.begin(), v.bytes.end());
  }
  out.insert(out.end(), {0, 0, 1, 0xB9});
  return out;
}

// A second of 16-bit PCM whose header claims `channels` channels.
std::vector<unsigned char> WavOfChannels(int channels)
{
  const int rate = 8000;
  std::vector<unsigned char> fmt, data;
  Put16(fmt, 1);
  Put16(fmt, static_cast<uint16_t>(channels));
  Put32(fmt, static_cast<uint32_t>(rate * 2 * channels));
  Put32(fmt, static_cast<uint32_t>(rate * 2 * channels));
  Put16(fmt, static_cast<uint16_t>(2 * channels));
  Put16(fmt, 16);
  for (int i = 0; i < rate * channels; ++i)
    Put16(data, static_cast<uint16_t>((i / channels % 40 < 20) ? 300 : -300));
  return WavFile(fmt, data);
}

// The first bytes of `file`, up to and with `mark` (all of it when there is
// none), then random bytes up to `size`, the same on every run.
std::vector<unsigned char> NoiseAfter(const std::vector<unsigned char>& file, const std::string& mark, size_t size)
{
  auto end = std::search(file.begin(), file.end(), mark.begin(), mark.end());
  std::vector<unsigned char> head(file.begin(), end == file.end() ? end : end + static_cast<ptrdiff_t>(mark.size()));
  uint32_t x = 2463534242u;
  while (head.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    head.push_back(static_cast<unsigned char>(x));
  }
  return head;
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
  return WavFile(fmt, data);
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

// With no project open the pane opens quietly on its empty page, kept in the
// program's state folder and never in the root folder; once a project is
// open its pages go to the project's folder and an item plays.
TEST(MediaPages, NoProjectOpenKeepsThePagesOutOfTheRoot) {
  MediaFixture f;
  auto atRoot = [] {
    std::error_code ec;
    for (int i = 0; i < 5; ++i)
      if (fs::exists("/mediaPlayerInit" + std::to_string(i) + ".htm", ec) ||
          fs::exists("/MediaPlayerTemp" + std::to_string(i) + ".htm", ec))
        return true;
    return false;
  };
  // Left by an earlier run (as root the write succeeds).
  std::error_code ec;
  for (int i = 0; i < 5; ++i) {
    fs::remove("/mediaPlayerInit" + std::to_string(i) + ".htm", ec);
    fs::remove("/MediaPlayerTemp" + std::to_string(i) + ".htm", ec);
  }
  f.mgr.CloseActiveProject();
  ASSERT_EQ(A(f.mgr.GetActivePrjFolder()), "");

  QTabWidget tabs;
  tabs.addTab(new QWidget(), "other");
  auto* dlg = new CMediaListDlg();
  tabs.addTab(dlg, "media");
  dlg->SetTabContainer(&tabs);
  CMediaPlayerHtmlCtrl* player = dlg->Player();
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  // The user opens the Media List.
  tabs.setCurrentIndex(1);
  const std::string statePage = plat::StateDir() + "/mediaPlayerInit0.htm";
  EXPECT_EQ(A(player->GetUrl()), "file://" + statePage);
  EXPECT_TRUE(fs::exists(statePage));
  EXPECT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);
  EXPECT_FALSE(atRoot());

  kyWStr_C name(u"q");
  int code = -1;
  ASSERT_NE(f.mgr.CreateNewProject(name, code, true), nullptr);
  ASSERT_NE(A(f.mgr.GetActivePrjFolder()), "");
  const int reports = player->InfoReports();
  ASSERT_NE(f.Add("tone.wav", Wav(1)), nullptr);
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports || !f.ui.GetShown().empty(); }));
  EXPECT_EQ(A(player->GetUrl()), "file://" + f.PrjFile("MediaPlayerTemp0.htm"));
  EXPECT_TRUE(player->PlayButton()->isEnabled());
  f.lib.RemoveMedia(f.lib.GetFirstMedia());
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  EXPECT_EQ(A(player->GetUrl()), "file://" + f.PrjFile("mediaPlayerInit1.htm"));
  EXPECT_TRUE(fs::exists(f.PrjFile("mediaPlayerInit1.htm")));
  EXPECT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);
  EXPECT_FALSE(atRoot());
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

// Each kind shows its size and duration once loaded: a video and a sound
// paused on their start, a movie unstarted (its page does not start it).
TEST(MediaList, PlayingFillsSizeAndDuration) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  QStandardItemModel* props = dlg.Props()->Model();
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* size;
    const char* duration;
    bool movie;
  } cases[] = {
      {"clip.avi", MjpegAvi(64, 48, 25, 5), "64 x 48", "00:05", false},
      {"clip.mp4", MjpegMovie(64, 48, 20, 5, false), "64 x 48", "00:04", true},
      {"clip.MOV", MjpegMovie(48, 32, 15, 5, true), "48 x 32", "00:03", true},
      // A sound has a duration and no size, with or without a sound device.
      {"tone.wav", Wav(2), "", "00:02", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMedia* item = f.Add(c.name, c.bytes);
    ASSERT_NE(item, nullptr);
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    EXPECT_EQ(props->item(2, 0)->text().toStdString(), c.size);
    EXPECT_EQ(props->item(3, 0)->text().toStdString(), c.duration);
    EXPECT_EQ(player->CanFullScreen(), !c.movie && *c.size);
    EXPECT_EQ(player->PlayState(), c.movie ? CMediaPlayerHtmlCtrl::State::Stopped : CMediaPlayerHtmlCtrl::State::Paused);
    EXPECT_EQ(player->TimeLabel()->text().toStdString(), std::string("00:00 / ") + c.duration);
  }
}

// A medium that does not decode stops at once, and a box titled as the
// program's others says which file and why, once; Play stays off. The
// next good one plays.
TEST(MediaList, UndecodableMediaStopsAndSaysWhy) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const char* const damaged = "The file is damaged, or this computer cannot decode its kind.";
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    bool gone;
    const char* reason;
  } cases[] = {
      // Loads, and its pictures have no decoder: it would stay "playing".
      {"codec.avi", UndecodableAvi(), false, damaged},
      // Cut inside its header.
      {"broken.avi", {'R', 'I', 'F', 'F', 0, 0}, false, damaged},
      // Taken away after it was added.
      {"gone.avi", MjpegAvi(32, 24, 5, 5), true, "The file cannot be read."},
      // Headers that promise what the bytes after them do not hold.
      {"channels64.wav", WavOfChannels(64), false, damaged},
      {"channels1000.wav", WavOfChannels(1000), false, damaged},
      {"noise.avi", NoiseAfter(MjpegAvi(64, 48, 25, 5, true), "movi", 65536), false, damaged},
      {"noise.mp3", NoiseAfter({0xFF, 0xFB, 0x90, 0x64}, "", 65536), false, damaged},
      // Only the start of a header, then noise: an AVI's first 64 bytes, an
      // ID3 tag's first 4, an MPEG audio frame header.
      {"head.avi",
       NoiseAfter(
           [] {
             std::vector<unsigned char> head = MjpegAvi(64, 48, 25, 5, true);
             head.resize(64);
             return head;
           }(),
           "", 65536),
       false, damaged},
      {"id3.mp3", NoiseAfter({'I', 'D', '3', 4}, "", 65536), false, damaged},
      {"frame.mp2", NoiseAfter({0xFF, 0xFD, 0x94, 0x04}, "", 65536), false, damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMedia* item = f.Add(c.name, c.bytes);
    ASSERT_NE(item, nullptr);
    if (c.gone)
      fs::remove(f.photos + "/" + c.name);
    f.ui.ClearShown();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !f.ui.GetShown().empty(); }));
    const auto& box = f.ui.GetShown().front();
    EXPECT_EQ(A(box.caption), "Mirelta");
    EXPECT_EQ(A(box.text), "The media file " + f.photos + "/" + c.name + " cannot be played. " + c.reason);
    EXPECT_EQ(dlg.Props()->Model()->item(0, 0)->text().toStdString(), c.name);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->PlayButton()->isEnabled());
    EXPECT_FALSE(player->PauseButton()->isEnabled());
    player->Play();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->PlayState(), CMediaPlayerHtmlCtrl::State::Stopped);
    EXPECT_EQ(f.ui.GetShown().size(), 1u);
  }
  CMedia* good = f.Add("clip.avi", MjpegAvi(32, 24, 5, 5));
  const int reports = player->InfoReports();
  dlg.ShowMedia(good, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
  EXPECT_TRUE(player->PlayButton()->isEnabled());
  EXPECT_EQ(f.ui.GetShown().size(), 1u);
}

// The AVI with sound whose sound's format tag and channels are given.
std::vector<unsigned char> AviOfSound(uint16_t tag, uint16_t channels)
{
  std::vector<unsigned char> file = MjpegAvi(64, 48, 25, 5, true);
  const unsigned char pcm[] = {'s', 't', 'r', 'f', 18, 0, 0, 0, 1, 0, 1, 0};
  auto at = std::search(file.begin(), file.end(), std::begin(pcm), std::end(pcm));
  if (at != file.end()) {
    at += 8;
    at[0] = static_cast<unsigned char>(tag);
    at[1] = static_cast<unsigned char>(tag >> 8);
    at[2] = static_cast<unsigned char>(channels);
    at[3] = static_cast<unsigned char>(channels >> 8);
  }
  return file;
}

// A film whose sound cannot be played shows its pictures to its end, and
// the user is told once, as it loads, that its sound cannot be played.
TEST(MediaList, AFilmWhoseSoundCannotBePlayedShowsItsPicturesAndSaysSoOnce) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"channels1000.avi", AviOfSound(1, 1000)},
      // A format tag nothing here decodes.
      {"unknown-sound.avi", AviOfSound(0x7A21, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMedia* item = f.Add(c.name, c.bytes);
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports && !f.ui.GetShown().empty(); }));
    EXPECT_EQ(A(f.ui.GetShown().front().text), "The sound of the media file " + f.photos + "/" + c.name +
                                                   " cannot be played; its pictures are shown without it.");
    EXPECT_TRUE(player->HasPictures());
    ASSERT_TRUE(player->PlayButton()->isEnabled());
    const int ends = player->EndsReached();
    player->Play();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends || f.ui.GetShown().size() > 1; }));
    EXPECT_EQ(player->Position(), 5000);
    EXPECT_EQ(f.ui.GetShown().size(), 1u);
  }
}

// The pane shown in a main window, as the program's right pane is; with
// tabs, as the "Media List" page of a tab container with another page.
struct ShownPane {
  QMainWindow frame;
  CMediaListDlg* dlg = new CMediaListDlg();
  QTabWidget* tabs = nullptr;
  explicit ShownPane(bool inTabs = false)
  {
    if (inTabs) {
      tabs = new QTabWidget();
      tabs->addTab(new QWidget(), "Photo List");
      tabs->addTab(dlg, "Media List");
      tabs->setCurrentWidget(dlg);
      dlg->SetTabContainer(tabs);
      frame.setCentralWidget(tabs);
    } else {
      frame.setCentralWidget(dlg);
    }
    frame.resize(400, 640);
    frame.show();
  }
  // What the player's picture widget paints, as the user sees it.
  QImage Picture() const { return dlg->Player()->PictureWidget()->grab().toImage(); }
};

// Paused on its start, a video shows its first picture, not a black one.
TEST(MediaList, PausedVideoShowsItsFirstPicture) {
  MediaFixture f;
  ShownPane pane;
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {{"clip.avi", MjpegAvi(64, 48, 25, 5)},
               {"sound.avi", MjpegAvi(64, 48, 10, 5, true)},
               // The same orange in the video's colours.
               {"clip.mpg", FlatMpeg1(64, 48, 25, 112, 93, 184)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMedia* item = f.Add(c.name, c.bytes);
    ASSERT_NE(item, nullptr);
    const int reports = player->InfoReports();
    pane.dlg->ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    EXPECT_EQ(player->PlayState(), CMediaPlayerHtmlCtrl::State::Paused);
    // The clip's orange, as its pictures decode.
    QRgb middle = 0;
    EXPECT_TRUE(uitest::PumpUntil([&] {
      const QImage shot = pane.Picture();
      if (shot.isNull())
        return false;
      middle = shot.pixel(shot.width() / 2, shot.height() / 2);
      return std::abs(qRed(middle) - 200) < 40 && std::abs(qGreen(middle) - 80) < 40 &&
             std::abs(qBlue(middle) - 40) < 40;
    })) << QColor(middle).name().toStdString();
    EXPECT_EQ(player->Position(), 0);
  }
}

// Paints of a widget whose picture holds the clip's orange in its middle.
class OrangePaints : public QObject {
public:
  explicit OrangePaints(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_widget && event->type() == QEvent::Paint && !m_grabbing) {
      // What it paints, after it painted it.
      QTimer::singleShot(0, this, [this] {
        m_grabbing = true;
        const QImage shot = m_widget->grab().toImage();
        m_grabbing = false;
        const QRgb c = shot.pixel(shot.width() / 2, shot.height() / 2);
        if (std::abs(qRed(c) - 200) < 40 && std::abs(qGreen(c) - 80) < 40 && std::abs(qBlue(c) - 40) < 40)
          ++count;
      });
    }
    return false;
  }

private:
  QWidget* m_widget;
  bool m_grabbing = false;
};

// A player that was never shown loads, reports, plays, moves and ends
// videos and sounds without painting; shown, the next medium's pictures
// are painted.
TEST(MediaList, APlayerNeverShownPlaysAndPaintsOnceShown) {
  MediaFixture f;
  CMediaPlayerHtmlCtrl player(nullptr);
  player.resize(320, 240);
  CMedia* items[] = {f.Add("clip.avi", MjpegAvi(64, 48, 25, 25, true)), f.Add("tone.wav", Wav(1)),
                     f.Add("clip.mpg", FlatMpeg1(64, 48, 25, 112, 93, 184))};
  OrangePaints paints(player.PictureWidget());
  for (CMedia* item : items) {
    const std::string what = A(item->GetFileName());
    ASSERT_NE(item, nullptr);
    const int reports = player.InfoReports();
    player.PlayMedia(item);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player.InfoReports() > reports; })) << what;
    const int ends = player.EndsReached();
    player.Play();
    player.Seek(player.Duration() / 2);
    player.Pause();
    player.Play();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player.EndsReached() > ends; })) << what;
  }
  player.show();
  const int reports = player.InfoReports();
  player.PlayMedia(items[0]);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player.InfoReports() > reports; }));
  EXPECT_TRUE(uitest::PumpUntil([&] { return paints.count > 0; }));
}

// The pane in a dock of the main window, as the program holds it, with a
// video paused on its picture and then playing: the picture is painted by a
// widget of the window itself, with no native window of its own, so that
// the dock floated, docked again and moved under it (the dock's own
// geometry animation) leaves nothing behind to reach a window that is gone.
TEST(MediaList, AVideoInADockHasNoWindowOfItsOwn) {
  MediaFixture f;
  QMainWindow frame;
  auto* dock = new QDockWidget(QStringLiteral("Media List"), &frame);
  auto* dlg = new CMediaListDlg();
  dock->setWidget(dlg);
  frame.setCentralWidget(new QWidget());
  frame.addDockWidget(Qt::RightDockWidgetArea, dock);
  frame.resize(800, 600);
  frame.show();
  CMediaPlayerHtmlCtrl* player = dlg->Player();
  dlg->ShowMedia(f.Add("clip.avi", MjpegAvi(64, 48, 50, 10)), true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  OrangePaints paints(player->PictureWidget());
  player->Play();
  for (const bool floating : {true, false, true, false}) {
    const int before = paints.count;
    dock->setFloating(floating);
    frame.resizeDocks({dock}, {floating ? 300 : 360}, Qt::Horizontal);
    ASSERT_TRUE(uitest::PumpUntil([&] { return paints.count > before || !player->IsPlaying(); })) << floating;
    EXPECT_FALSE(player->PictureWidget()->testAttribute(Qt::WA_NativeWindow));
    for (QWindow* w : QGuiApplication::allWindows())
      EXPECT_EQ(w->parent(), nullptr) << w->metaObject()->className();
    if (!player->IsPlaying())
      player->Play();
  }
}

// A click on the position bar moves the medium to where it was clicked.
TEST(MediaList, ClickOnThePositionBarMovesThere) {
  MediaFixture f;
  ShownPane pane;
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  CMedia* item = f.Add("clip.avi", MjpegAvi(64, 48, 25, 5));
  pane.dlg->ShowMedia(item, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  QSlider* bar = player->SeekSlider();
  ASSERT_TRUE(bar->isEnabled());
  const int64_t duration = player->Duration();
  for (const double at : {0.75, 0.25, 0.5}) {
    const QPoint point(static_cast<int>(bar->width() * at), bar->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(point), QPointF(bar->mapToGlobal(point)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(bar, &event);
    }
    const int64_t want = static_cast<int64_t>(duration * at);
    EXPECT_TRUE(uitest::PumpUntil([&] { return std::abs(player->Position() - want) < duration / 10; }))
        << at << ": " << player->Position() << " of " << duration;
  }
}

// ---- Full screen on a real display ------------------------------------------

bool IsClipOrange(QRgb c)
{
  return std::abs(qRed(c) - 200) < 40 && std::abs(qGreen(c) - 80) < 40 && std::abs(qBlue(c) - 40) < 40;
}

bool ShowsDrawing(const QImage& shot, const QRect& rect);

// Run on an X display of its own (see below): the Full Screen button puts a
// video's picture on the whole screen, over the pane's controls; Escape, a
// double click (given through the display, as the user's keyboard and
// mouse give them), the medium's end, closing the window or leaving it for
// the main window (with a window manager, by its keys), another page of the
// program picked and a new project bring it back into the pane with the
// controls under it (the new project's empty page without the picture), and
// the pane then plays on a real click. A sound has no picture and no full
// screen.
void FullScreenOnTheDisplay(bool managed)
{
  const std::string xdotool = testenv::FindProgram("xdotool");
  ASSERT_FALSE(xdotool.empty());
  MediaFixture f;
  ShownPane pane(true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return pane.frame.windowHandle() && pane.frame.windowHandle()->isExposed(); }));
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  QPushButton* full = pane.dlg->FullScreenButton();
  const testenv::TempDir dir;
  auto input = [&](std::vector<std::string> args) {
    args.insert(args.begin(), xdotool);
    EXPECT_EQ(testenv::RunTool(args, dir.file("xdotool.log"), dir.file("xdotool.log")), 0);
  };
  QImage shot;
  auto at = [&](const QWidget* w) {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return shot.pixel(r.center());
  };
  auto screenShot = [&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return !shot.isNull();
  };
  // The pane as the user sees it: the picture in it, the play button and
  // the position bar drawn under it.
  auto inThePane = [&](bool picture) {
    if (!screenShot() || player->IsFullScreen())
      return false;
    const QRect play(player->PlayButton()->mapToGlobal(QPoint(0, 0)), player->PlayButton()->size());
    const QRect bar(player->SeekSlider()->mapToGlobal(QPoint(0, 0)), player->SeekSlider()->size());
    return ShowsDrawing(shot, play) && ShowsDrawing(shot, bar) && (!picture || IsClipOrange(at(player->PictureWidget())));
  };
  // The picture over the whole screen, the pane's controls under it.
  auto onTheScreen = [&] {
    if (!screenShot())
      return false;
    const QSize size = shot.size();
    return IsClipOrange(shot.pixel(size.width() / 2, size.height() / 2)) && IsClipOrange(shot.pixel(8, 8)) &&
           IsClipOrange(shot.pixel(size.width() - 8, size.height() - 8)) && IsClipOrange(at(player->PlayButton()));
  };

  CMedia* sound = f.Add("tone.wav", Wav(2));
  pane.dlg->ShowMedia(sound, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  full->click();
  EXPECT_FALSE(player->IsFullScreen());
  EXPECT_TRUE(!player->FullScreenWindow() || !player->FullScreenWindow()->isVisible());
  EXPECT_TRUE(uitest::PumpUntil([&] { return inThePane(false); })) << "a sound";

  auto clickAt = [&](const QWidget* w, QPoint at) {
    const QPoint global = w->mapToGlobal(at);
    input({"mousemove", std::to_string(global.x()), std::to_string(global.y()), "click", "1"});
  };
  auto load = [&](const char* name) {
    const int reports = player->InfoReports();
    pane.dlg->ShowMedia(f.Add(name, MjpegAvi(64, 48, 10, 5)), true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    ASSERT_TRUE(uitest::PumpUntil([&] { return inThePane(true); }));
  };

  const struct {
    const char* name;
    std::function<void()> leave;
    // Whether the picture comes back into the pane (the empty page has none).
    bool picture;
    // Keys that only a window manager answers.
    bool needsManager;
  } cases[] = {
      {"escape.avi", [&] { input({"key", "Escape"}); }, true, false},
      {"double.avi",
       [&] {
         input({"mousemove", std::to_string(shot.width() / 2), std::to_string(shot.height() / 2), "click", "--repeat",
                "2", "--delay", "100", "1"});
       },
       true, false},
      // Played to its end while it fills the screen.
      {"end.avi", [&] { player->Play(); }, true, false},
      {"close.avi", [&] { input({"key", "alt+F4"}); }, true, true},
      {"away.avi", [&] { input({"key", "alt+Tab"}); }, true, true},
      // Another page of the program picked, then the Media List again by a
      // click on its tab.
      {"page.avi",
       [&] {
         pane.tabs->setCurrentIndex(0);
         ASSERT_TRUE(uitest::PumpUntil([&] {
           return screenShot() && player->FullScreenWindow()->isHidden() && !IsClipOrange(shot.pixel(8, 8));
         }));
         // The keys go to the page picked.
         EXPECT_TRUE(
             uitest::PumpUntil([&] { return QGuiApplication::focusWindow() == pane.frame.windowHandle(); }));
         QTabBar* bar = pane.tabs->tabBar();
         clickAt(bar, bar->tabRect(1).center());
       },
       true, false},
      // A new project: the library emptied, the pane shows the empty page.
      {"new.avi",
       [&] {
         while (CMedia* item = f.lib.GetFirstMedia())
           f.lib.RemoveMedia(item);
         CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
       },
       false, false},
  };
  for (const auto& c : cases) {
    if (c.needsManager && !managed)
      continue;
    SCOPED_TRACE(c.name);
    load(c.name);
    ASSERT_TRUE(full->isEnabled());
    full->click();
    ASSERT_TRUE(player->IsFullScreen());
    ASSERT_TRUE(uitest::PumpUntil(onTheScreen));
    c.leave();
    EXPECT_TRUE(uitest::PumpUntil([&] { return inThePane(c.picture); }));
    EXPECT_TRUE(player->FullScreenWindow()->isHidden());
    // The keyboard goes to the main window again.
    EXPECT_TRUE(uitest::PumpUntil([&] { return QGuiApplication::focusWindow() == pane.frame.windowHandle(); }));
    if (!c.picture) {
      // No picture of the video stays on the empty page.
      EXPECT_FALSE(IsClipOrange(at(player->PictureWidget())));
      load("again.avi");
    }
    // Usable: the pane's Play button, clicked, plays the video.
    const int ends = player->EndsReached();
    clickAt(player->PlayButton(), player->PlayButton()->rect().center());
    EXPECT_TRUE(uitest::PumpUntil([&] { return player->IsPlaying() || player->EndsReached() > ends; }));
    player->Stop();
  }
}

// The full screen above on a virtual display, with a window manager and
// without one, each in a run of this program of its own on that display.
TEST(MediaList, FullScreenGoesBackToThePane) {
  if (const char* on = std::getenv("MEDIA_TEST_ON_DISPLAY")) {
    FullScreenOnTheDisplay(std::strcmp(on, "managed") == 0);
    return;
  }
  MIRELTA_NEED_TOOL(xvfb, "Xvfb");
  MIRELTA_NEED_TOOL(openbox, "openbox");
  MIRELTA_NEED_TOOL(xdotool, "xdotool");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const testenv::TempDir dir;
  for (const bool managed : {true, false}) {
    SCOPED_TRACE(managed ? "openbox" : "no window manager");
    testenv::XDisplay display(xvfb, managed ? openbox : std::string());
    ASSERT_FALSE(display.Name().empty()) << display.Error();
    const std::string log = dir.file(managed ? "managed.log" : "bare.log");
    // On a real display the xcb platform and its D-Bus connection keep
    // allocations to the end from code loaded at run time, which the leak
    // check cannot name; our own code's leaks are looked for by the offscreen
    // media tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
    // Bounded beyond the run's own waits, so that a step that never comes
    // is told by the run itself.
    const int rc = testenv::RunTool({"/usr/bin/env", "DISPLAY=" + display.Name(), "MIRELTA_TEST_QPA=xcb",
                                     "ASAN_OPTIONS=" + asanOptions,
                                     std::string("MEDIA_TEST_ON_DISPLAY=") + (managed ? "managed" : "bare"), self,
                                     "--gtest_filter=MediaList.FullScreenGoesBackToThePane"},
                                    log, log, testenv::kWaitMs / 1000 + 60);
    const std::vector<unsigned char> out = testenv::ReadBytes(log);
    EXPECT_EQ(rc, 0) << std::string(out.begin(), out.end());
  }
}

// The strongest contrast (as the web's accessibility guidelines measure it)
// between the commonest colour of a part of the picture, its face, and any
// other of its colours, its sign's.
double SignContrast(const QImage& shot, const QRect& rect)
{
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ++counts[shot.pixel(x, y) & 0xFFFFFF];
  const QRgb face =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double best = 1;
  for (const auto& [colour, n] : counts)
    best = std::max(best, testenv::Contrast(colour, face));
  return best;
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
  EXPECT_GE(rects[3].top(), player->PictureWidget()->mapTo(&frame, QPoint(0, player->PictureWidget()->height())).y());
  EXPECT_GT(player->PictureWidget()->height(), pane.height() / 2);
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

  // The Full Screen button's sign stands out from its face when enabled,
  // and fainter when disabled (a movie's page has no full screen).
  QPushButton* full = dlg.FullScreenButton();
  auto fullSign = [&] {
    const QImage now = frame.grab().toImage();
    return SignContrast(now, QRect(full->mapTo(&frame, QPoint(0, 0)), full->size()).adjusted(3, 3, -3, -3));
  };
  ASSERT_TRUE(full->isEnabled());
  const double enabled = fullSign();
  EXPECT_GE(enabled, 4.5);
  dlg.ShowMedia(f.Add("clip.mp4", MjpegMovie(32, 24, 5, 5, false)), true);
  ASSERT_FALSE(full->isEnabled());
  const double disabled = fullSign();
  EXPECT_GE(disabled, 1.5);
  EXPECT_LT(disabled, enabled);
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
    const int64_t duration = player->Duration();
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
    // At its end the time reads the whole duration, a video's too, whose
    // last picture starts before it.
    const std::string whole = A(mediaDurationText(duration));
    EXPECT_EQ(player->TimeLabel()->text().toStdString(), whole + " / " + whole) << what;
    EXPECT_EQ(player->SeekSlider()->value(), player->SeekSlider()->maximum()) << what;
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
    EXPECT_EQ(player->PlayState(), CMediaPlayerHtmlCtrl::State::Paused);
    const int ends = player->EndsReached();
    player->Play();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; })) << round;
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

// The streams the sound server plays now, by their numbers, which it counts
// up for every stream that connects to it.
std::vector<int> ServerStreams(const std::string& pactl)
{
  const testenv::TempDir dir;
  std::vector<int> streams;
  if (testenv::RunTool({pactl, "list", "short", "sink-inputs"}, dir.file("out"), dir.file("err")) != 0)
    return {-1};
  const std::vector<unsigned char> out = testenv::ReadBytes(dir.file("out"));
  std::string line;
  for (const unsigned char c : out) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
      streams.push_back(std::atoi(line.c_str()));
    line.clear();
  }
  return streams;
}

// Run on an X display of its own (see below): the position handle taken
// with the display's mouse and dragged step by step over time is silent
// from the moment it is taken until it is let go. The sound server is
// listened to while the handle is held, for half a second of the medium's
// own clock after each step; only once let go does the sound connect again,
// once, from where the handle was let go.
void DragOnTheDisplay()
{
  const std::string xdotool = testenv::FindProgram("xdotool");
  const std::string pactl = testenv::FindProgram("pactl");
  ASSERT_FALSE(xdotool.empty() || pactl.empty());
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  ShownPane pane;
  ASSERT_TRUE(uitest::PumpUntil([&] { return pane.frame.windowHandle() && pane.frame.windowHandle()->isExposed(); }));
  const testenv::TempDir dir;
  auto input = [&](std::vector<std::string> args) {
    args.insert(args.begin(), xdotool);
    ASSERT_EQ(testenv::RunTool(args, dir.file("xdotool.log"), dir.file("xdotool.log")), 0);
  };
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  // Long enough to play on well after the handle is let go, also on a
  // loaded machine.
  pane.dlg->ShowMedia(f.Add("long.wav", Wav(120)), true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  player->PlayButton()->click();
  std::vector<int> streams;
  ASSERT_TRUE(uitest::PumpUntil([&] { return !(streams = ServerStreams(pactl)).empty(); }));
  ASSERT_GE(streams.front(), 0) << "pactl failed";
  const int before = *std::max_element(streams.begin(), streams.end());

  QSlider* bar = player->SeekSlider();
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  const QRect handle = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
  QPoint at = bar->mapToGlobal(handle.center());
  auto moveTo = [&](QPoint p) { input({"mousemove", std::to_string(p.x()), std::to_string(p.y())}); };
  moveTo(at);
  input({"mousedown", "1"});
  ASSERT_TRUE(uitest::PumpUntil([&] { return bar->isSliderDown(); }));
  // Any stream the server counts after the one that played is sound
  // started again while the handle is held.
  auto heard = [&] {
    std::vector<int> now = ServerStreams(pactl);
    now.erase(std::remove_if(now.begin(), now.end(), [&](int s) { return s >= 0 && s <= before; }), now.end());
    return now;
  };
  for (int step = 0; step < 6; ++step) {
    const int was = bar->sliderPosition();
    at.rx() += bar->width() / 24;
    moveTo(at);
    ASSERT_TRUE(uitest::PumpUntil([&] { return bar->sliderPosition() > was; })) << step;
    // Held: nothing plays while the medium's clock runs on.
    const int64_t from = player->Position();
    std::vector<int> started;
    ASSERT_TRUE(uitest::PumpUntil([&] {
      started = heard();
      return !started.empty() || player->Position() >= from + 500;
    })) << step;
    ASSERT_EQ(started, std::vector<int>{}) << "step " << step;
    ASSERT_TRUE(player->IsPlaying()) << step;
  }
  // The sound that played when it was taken is gone.
  ASSERT_TRUE(uitest::PumpUntil([&] { return ServerStreams(pactl).empty(); }));
  const int letGo = bar->value();
  EXPECT_GT(letGo, bar->maximum() / 5);
  input({"mouseup", "1"});
  ASSERT_TRUE(uitest::PumpUntil([&] { return !bar->isSliderDown(); }));
  // Let go: one stream, the next the server counts, plays from there.
  ASSERT_TRUE(uitest::PumpUntil([&] { return !(streams = ServerStreams(pactl)).empty(); }));
  EXPECT_EQ(streams, std::vector<int>{before + 1});
  EXPECT_GE(player->Position(), letGo);
}

// The drag above on a virtual display, in a run of this program of its own.
TEST(MediaList, ADragOfThePositionHandleIsSilentUntilLetGo) {
  if (std::getenv("MEDIA_TEST_ON_DISPLAY")) {
    DragOnTheDisplay();
    return;
  }
  MIRELTA_NEED_TOOL(xvfb, "Xvfb");
  MIRELTA_NEED_TOOL(xdotool, "xdotool");
  MIRELTA_NEED_TOOL(pactl, "pactl");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const testenv::TempDir dir;
  testenv::XDisplay display(xvfb, std::string());
  ASSERT_FALSE(display.Name().empty()) << display.Error();
  const std::string log = dir.file("drag.log");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
  const int rc = testenv::RunTool({"/usr/bin/env", "DISPLAY=" + display.Name(), "MIRELTA_TEST_QPA=xcb",
                                   "ASAN_OPTIONS=" + asanOptions, "MEDIA_TEST_ON_DISPLAY=bare", self,
                                   "--gtest_filter=MediaList.ADragOfThePositionHandleIsSilentUntilLetGo"},
                                  log, log, testenv::kWaitMs / 1000 + 60);
  const std::vector<unsigned char> out = testenv::ReadBytes(log);
  EXPECT_EQ(rc, 0) << std::string(out.begin(), out.end());
}

// A film's sound keeps to its pictures where the user meets them: each
// click the sound server plays (recorded from its monitor) is heard within
// a few frames of the white picture the picture widget paints with it, on
// one steady clock, from its start, after a pause and after moves on and
// back. The bounds hold at the load CI runs under; the tighter figure is
// the benchmark's.
TEST(MediaList, AFilmsSoundKeepsToItsPictures) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  filmsync::ClickListener listener("test");
  ASSERT_TRUE(listener.Ok());
  {
    // A fresh test server plays its first stream after a second's wait
    // and its first moments unevenly: it is woken with some silence first.
    pa_sample_spec format{PA_SAMPLE_S16LE, 8000, 1};
    pa_simple* warm = pa_simple_new(nullptr, "test", PA_STREAM_PLAYBACK, nullptr, "warm", &format, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(warm, nullptr);
    const std::vector<int16_t> silence(8000);
    EXPECT_GE(pa_simple_write(warm, silence.data(), silence.size() * 2, nullptr), 0);
    EXPECT_GE(pa_simple_drain(warm, nullptr), 0);
    pa_simple_free(warm);
  }
  ShownPane pane;
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  QWidget* picture = pane.dlg->findChild<QWidget*>(QStringLiteral("mediaPicture"));
  ASSERT_EQ(picture, player->PictureWidget());
  filmsync::FlashWatcher watcher(picture);
  // Three white pictures a flash: a loaded machine may drop a late picture,
  // or have shown the next by the time the watcher grabs, and the flash is
  // still seen (at worst two pictures late, well inside the bounds).
  ASSERT_TRUE(filmsync::MakeFlashFilm(f.photos + "/film.avi", 40, 3));
  pane.dlg->ShowMedia(f.lib.AddMedia(W(f.photos + "/film.avi").c_str()), true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > 0; }));
  const struct {
    const char* when;
    std::function<void()> act;
  } cases[] = {
      {"started", [&] { player->Play(); }},
      {"after a pause",
       [&] {
         // Paused a third of a second after a click, so that the play
         // goes on before the next one (the clock stands a little behind
         // what was heard: paused right after a click, it would be heard
         // again).
         ASSERT_TRUE(uitest::PumpUntil([&] {
           const int64_t at = player->Position() % 1000;
           return at >= 800 && at < 950;
         }));
         player->Pause();
         const int64_t at = player->Position(), pausedAt = plat::SteadyNowUs();
         // For a second and a half, a click of the film's time included:
         // the place stands, and no click is heard once the server has
         // played what it held (a fifth of a second).
         testenv::WaitUntil(
             [] {
               QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
               return false;
             },
             1500);
         EXPECT_EQ(player->Position(), at);
         const int64_t resumedAt = plat::SteadyNowUs();
         for (const int64_t click : listener.Clicks())
           EXPECT_FALSE(click > pausedAt + 250000 && click < resumedAt) << (click - pausedAt) / 1000 << " ms";
         player->Play();
       }},
      {"moved on", [&] { player->Seek(25000); }},
      {"moved back", [&] { player->Seek(4000); }},
      // Its thread starved as a click is heard, until past the next flash:
      // the sound runs dry, and that flash waits for its click to be played.
      {"starved",
       [&] {
         const size_t heard = listener.Clicks().size();
         ASSERT_TRUE(uitest::PumpUntil([&] { return listener.Clicks().size() > heard; }));
         plat::Film::StallForTest(1200);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const size_t heardBefore = listener.Clicks().size();
    c.act();
    const int64_t from = player->Position();
    // Four clicks heard (four seconds of the film) from this place on.
    ASSERT_TRUE(uitest::PumpUntil([&] { return listener.Clicks().size() >= heardBefore + 4; }))
        << "from " << from << ", now " << player->Position();
    // The flash painted with the last of them.
    uitest::PumpUntil([&] { return !watcher.flashes.empty() && watcher.flashes.back() > listener.Clicks().back() - 500000; });
    ASSERT_TRUE(player->IsPlaying());
  }
  player->Stop();
  const std::vector<int64_t> clicks = listener.Clicks();
  std::vector<int64_t> offsets;  // ms, positive when the sound comes late
  for (const int64_t click : clicks) {
    int64_t best = INT64_MAX;
    for (const int64_t flash : watcher.flashes)
      if (std::llabs(click - flash) < std::llabs(best))
        best = click - flash;
    offsets.push_back(best == INT64_MAX ? best : best / 1000);
  }
  ASSERT_GE(offsets.size(), 16u);
  std::string all;
  for (const int64_t o : offsets)
    all += std::to_string(o) + " ";
  // Every click has its flash, the common offset stands within 25 ms (the
  // benchmark's), and every click but one (a loaded machine's hiccup) is
  // within what is not seen: 40 ms early, 60 ms late.
  std::vector<int64_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_LE(std::llabs(sorted[sorted.size() / 2]), 25) << all;
  const auto apart = std::count_if(offsets.begin(), offsets.end(), [](int64_t o) { return o < -40 || o > 60; });
  EXPECT_LE(apart, 1) << all;
}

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

// Any name the file system allows plays, through the Media List, to its
// end and is heard whole: letters outside ASCII in the name or in a folder
// above it, and the characters a URL would escape (a name that reads as an
// escape included, which must not open another file).
TEST(MediaList, NamesOutsideAsciiPlayToTheirEnd) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  fs::create_directories(f.photos + "/dir\xC3\xA4");
  fs::create_directories(f.photos + "/j\xC3\xB3zef home");
  const char* const names[] = {
      "Urlaub_M\xC3\xBCller.wav", "\xE6\xBC\xA2\xE5\xAD\x97.wav", "dir\xC3\xA4/p.wav",
      "j\xC3\xB3zef home/a b.wav", "it's \"q\".wav", "take #2.wav", "100%.wav", "%C3%A4.wav",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Long enough to be heard while the test's idle server first wakes.
    CMedia* item = f.Add(name, Wav(4));
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports || !f.ui.GetShown().empty(); }));
    ASSERT_TRUE(f.ui.GetShown().empty()) << A(f.ui.GetShown().front().text);
    EXPECT_EQ(dlg.Props()->Model()->item(3, 0)->text(), "00:04");
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    // Heard: the server takes its sound (8 kHz 16-bit mono) while it plays.
    ASSERT_TRUE(
        uitest::PumpUntil([&] { return player->SoundBytesWritten() >= 8000 || player->EndsReached() > ends; }));
    EXPECT_GE(player->SoundBytesWritten(), 8000);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
    EXPECT_FALSE(player->SoundLost());
    EXPECT_TRUE(f.ui.GetShown().empty());
  }
}

// A 32-bit float WAV of the same tone, with a sample that is no number
// (NaN, then plus and minus infinity) in every ten, as a broken encoder
// leaves them: each must be heard as a gap, never as full scale.
std::vector<unsigned char> FloatWavWithBadSamples(int rate, double seconds, double hz, double scale)
{
  std::vector<unsigned char> fmt, data;
  Put16(fmt, 3);  // IEEE float
  Put16(fmt, 1);
  Put32(fmt, static_cast<uint32_t>(rate));
  Put32(fmt, static_cast<uint32_t>(rate * 4));
  Put16(fmt, 4);
  Put16(fmt, 32);
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (int i = 0; i < static_cast<int>(rate * seconds); ++i) {
    float v = static_cast<float>(scale * std::sin(2 * M_PI * hz * i / rate));
    if (i % 10 == 0)
      v = bad[(i / 10) % 3];
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(data, bits);
  }
  return WavFile(fmt, data);
}

// Every kind of sound the list takes is heard as it was made, played
// through the Media List: a 550 Hz tone at an eighth of full scale keeps
// its pitch and level, whatever its encoding and container.
TEST(MediaList, EveryKindOfSoundIsHeardAsMade) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  SoundRecorder recorder;
  ASSERT_TRUE(recorder.Ok());
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const struct {
    const char* name;
    const char* format;
    const char* codec;
    int rate;
    int channels;
  } cases[] = {
      {"pcm16.wav", "wav", "pcm_s16le", 8000, 1},      {"pcm8.wav", "wav", "pcm_u8", 22050, 1},
      {"pcm24.wav", "wav", "pcm_s24le", 48000, 2},     {"float.wav", "wav", "pcm_f32le", 44100, 2},
      {"alaw.wav", "wav", "pcm_alaw", 8000, 1},        {"ima.wav", "wav", "adpcm_ima_wav", 22050, 1},
      {"tone.mp2", "mp2", "mp2", 44100, 2},            {"layer2.mpa", "mp2", "mp2", 48000, 1},
      {"layer3.mpa", "mp3", "libmp3lame", 44100, 2},   {"tone.wma", "asf", "wmav2", 44100, 2},
      {"tone.au", "au", "pcm_s16be", 22050, 1},        {"tone.aif", "aiff", "pcm_s16be", 44100, 2},
      {"sound.avi", "avi", "mp2", 44100, 2},           {"sound.mp4", "mp4", "aac", 48000, 2},
      {"sound.mov", "mov", "pcm_s16le", 44100, 2},     {"sound.mpg", "mpeg", "mp2", 48000, 2},
      // Made by hand: no encoder writes such samples.
      {"badfloat.wav", nullptr, nullptr, 22050, 1},
  };
  const double level = 32767.0 / 8 / std::sqrt(2.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.codec)
      ASSERT_TRUE(MakeTone(f.photos + "/" + c.name, c.format, c.codec, c.rate, c.channels, 4, 550, 0.125));
    else
      ASSERT_TRUE(testenv::WriteBytes(f.photos + "/" + c.name, FloatWavWithBadSamples(c.rate, 4, 550, 0.125)));
    CMedia* item = f.lib.AddMedia(W(f.photos + "/" + c.name).c_str());
    ASSERT_NE(item, nullptr);
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    recorder.Clear();
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
    const auto [pitch, rms, seconds] = recorder.Heard();
    EXPECT_NEAR(pitch, 550, 550 * 0.03) << rms;
    EXPECT_NEAR(rms, level, level * 0.15) << pitch;
  }
}

// A sound whose form changes mid-way, as a damaged frame header or a
// recording switched from stereo to mono leaves it, is heard through the
// Media List whole, at its pitch and for its length: each frame is taken
// in its own rate and channels. Each stretch is measured on its own, in the
// sound heard with any break the server made left out: a loaded machine
// breaks it anywhere.
TEST(MediaList, ASoundWhoseFormChangesIsHeardAtItsPitchAndLength) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  SoundRecorder recorder;
  ASSERT_TRUE(recorder.Ok());
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const struct {
    const char* name;
    const char* format;
    const char* codec;
    std::vector<TonePart> parts;
  } cases[] = {
      {"stereo-mono.mp2", "mp2", "mp2", {{44100, 2, 2}, {44100, 1, 2}}},
      {"mono-stereo.mp2", "mp2", "mp2", {{44100, 1, 2}, {44100, 2, 2}}},
      {"stereo-mono.mpg", "mpeg", "mp2", {{48000, 2, 2}, {48000, 1, 2}}},
      {"stereo-six.mpg", "mpeg", "ac3", {{48000, 2, 2}, {48000, 6, 2}}},
      {"rate-down.mp2", "mp2", "mp2", {{48000, 2, 3}, {44100, 2, 3}}},
      {"rate-up.mpa", "mp2", "mp2", {{32000, 1, 3}, {48000, 1, 3}}},
      {"to-and-fro.mp2", "mp2", "mp2", {{44100, 2, 1.5}, {32000, 1, 1.5}, {48000, 2, 1.5}, {44100, 1, 1.5}}},
  };
  // The tone in every channel, as the monitor's mix hears it. A mono
  // stretch played on the server's two channels is heard at that level in
  // each, or 3 dB lower when mixed to both with the power kept.
  const double level = 32767.0 / 8 / std::sqrt(2.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeTone(f.photos + "/" + c.name, c.format, c.codec, c.parts, 550, 0.125));
    double length = 0;
    std::vector<double> lengths;
    for (const TonePart& part : c.parts) {
      length += part.seconds;
      lengths.push_back(part.seconds);
    }
    CMedia* item = f.lib.AddMedia(W(f.photos + "/" + c.name).c_str());
    ASSERT_NE(item, nullptr);
    f.ui.ClearShown();
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    recorder.Clear();
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
    // The writer plays out what it has left once the clock stopped.
    ASSERT_TRUE(uitest::PumpUntil([&] { return recorder.Heard().seconds >= length * 0.97; }))
        << recorder.Heard().seconds;
    EXPECT_NEAR(recorder.Heard().seconds, length, length * 0.03);
    const std::vector<SoundRecorder::Sound> heard = recorder.Parts(lengths);
    for (size_t n = 0; n < c.parts.size(); ++n) {
      SCOPED_TRACE("stretch " + std::to_string(n) + ", " + std::to_string(c.parts[n].channels) + " channel(s) at " +
                   std::to_string(c.parts[n].rate));
      EXPECT_NEAR(heard[n].pitch, 550, 550 * 0.03) << heard[n].rms;
      const double low = c.parts[n].channels == 1 ? level / std::sqrt(2.0) : level;
      EXPECT_GE(heard[n].rms, low * 0.85) << heard[n].pitch;
      EXPECT_LE(heard[n].rms, level * 1.15) << heard[n].pitch;
    }
    EXPECT_TRUE(f.ui.GetShown().empty());
    EXPECT_FALSE(player->SoundLost());
  }
}

// A cut MP3 plays what it holds, and its clock ends where its sound ends,
// not at the length its header still claims.
TEST(MediaList, ACutSoundEndsWhereItsSoundEnds) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  const std::string path = f.photos + "/cut.mp3";
  ASSERT_TRUE(MakeTone(path, "mp3", "libmp3lame", 44100, 2, 6, 550, 0.125));
  // A third of it: the header's frame count still says six seconds.
  fs::resize_file(path, fs::file_size(path) / 3);
  CMedia* item = f.lib.AddMedia(W(path).c_str());
  ASSERT_NE(item, nullptr);
  f.ui.ClearShown();
  const int reports = player->InfoReports();
  dlg.ShowMedia(item, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
  EXPECT_EQ(dlg.Props()->Model()->item(3, 0)->text(), "00:06");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
    EXPECT_NEAR(player->Position(), 2000, 200);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->TimeLabel()->text().toStdString(), A(mediaDurationText(player->Position())) + " / 00:06");
  }
  EXPECT_TRUE(f.ui.GetShown().empty());
}

// A sound shorter than the time its writer takes to start, or than the
// server's buffer, is heard whole: the clock ends before the server has
// played it, and its end is not cut off.
TEST(MediaList, AShortSoundIsHeardWhole) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  // The last: the window's thread held a third of a second as the play
  // starts (a busy machine): the sound still starts at its start.
  const struct {
    double seconds;
    const char* hold;
  } cases[] = {{0.3, ""}, {0.05, ""}, {0.6, "300"}};
  for (const auto& [seconds, hold] : cases) {
    SCOPED_TRACE(std::to_string(seconds) + " s, held " + hold);
    testenv::ScopedEnv held("MIRELTA_TEST_PLAY_HOLD_MS", hold);
    const std::string name = "short" + std::to_string(static_cast<int>(seconds * 1000)) + ".wav";
    ASSERT_TRUE(MakeTone(f.photos + "/" + name, "wav", "pcm_s16le", 8000, 1, seconds, 550, 0.125));
    CMedia* item = f.lib.AddMedia(W(f.photos + "/" + name).c_str());
    ASSERT_NE(item, nullptr);
    const int reports = player->InfoReports();
    dlg.ShowMedia(item, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    const int ends = player->EndsReached();
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->EndsReached() > ends; }));
    // 16-bit mono at 8 kHz, all of it taken by the server.
    const int64_t whole = static_cast<int64_t>(seconds * 8000) * 2;
    EXPECT_TRUE(uitest::PumpUntil([&] { return player->SoundBytesWritten() >= whole; }))
        << player->SoundBytesWritten() << " of " << whole;
    EXPECT_FALSE(player->SoundLost());
  }
}

// A sound whose file goes away while it plays (its disk taken away) is not
// left running on in silence once its sound can no longer be read: moved
// to another place, it stops, and a box says why.
TEST(MediaList, ASoundWhoseFileGoesAwayStopsAndSaysWhy) {
  MediaFixture f;
  CMediaListDlg dlg;
  CMediaPlayerHtmlCtrl* player = dlg.Player();
  CMedia* item = f.Add("gone.wav", Wav(6));
  ASSERT_NE(item, nullptr);
  const int reports = player->InfoReports();
  dlg.ShowMedia(item, true);
  ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
  player->PlayButton()->click();
  ASSERT_TRUE(player->IsPlaying());
  f.ui.ClearShown();
  fs::remove(f.photos + "/gone.wav");
  player->Seek(3000);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !f.ui.GetShown().empty(); }));
  EXPECT_EQ(A(f.ui.GetShown().front().text),
            "The media file " + f.photos + "/gone.wav cannot be played. The file cannot be read.");
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(player->PlayButton()->isEnabled());
  EXPECT_EQ(f.ui.GetShown().size(), 1u);
}

// A sound picked while a video starts to play shows no picture of that
// video, whenever it is picked: at once, with the video's first picture
// painted, and while it plays (the film's thread has pictures decoded and
// waiting by then). With the sound playing, the pane then shows what it
// shows for any sound.
TEST(MediaList, ASoundPickedWhileAVideoStartsShowsNoPictureOfIt) {
  MediaFixture f;
  SoundServer server;
  ASSERT_TRUE(server.Start());
  ShownPane pane;
  CMediaPlayerHtmlCtrl* player = pane.dlg->Player();
  CMedia* video = f.Add("clip.avi", MjpegAvi(64, 48, 50, 10));
  CMedia* sound = f.Add("tone.wav", Wav(30));
  ASSERT_TRUE(video && sound);
  OrangePaints paints(player->PictureWidget());
  auto middle = [&] {
    const QImage shot = pane.Picture();
    return shot.isNull() ? QRgb(0) : shot.pixel(shot.width() / 2, shot.height() / 2);
  };
  // Picked, loaded and played until the sound server takes its sound.
  auto playSound = [&] {
    const int reports = player->InfoReports();
    pane.dlg->ShowMedia(sound, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->SoundBytesWritten() > 0; }));
  };
  playSound();
  ASSERT_FALSE(HasFatalFailure());
  const QRgb soundLooks = middle();
  ASSERT_FALSE(IsClipOrange(soundLooks));

  const struct {
    const char* when;
    int paintsAfterPlay;
  } cases[] = {{"at once", 0}, {"with its first picture", 1}, {"while it plays", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const int reports = player->InfoReports();
    pane.dlg->ShowMedia(video, true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return player->InfoReports() > reports; }));
    ASSERT_TRUE(uitest::PumpUntil([&] { return IsClipOrange(middle()); }));
    const int before = paints.count;
    player->PlayButton()->click();
    ASSERT_TRUE(uitest::PumpUntil([&] { return paints.count >= before + c.paintsAfterPlay; }));
    playSound();
    ASSERT_FALSE(HasFatalFailure());
    // Looked at again after the event loop has had its turn.
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents();
    EXPECT_EQ(QColor(middle()).name().toStdString(), QColor(soundLooks).name().toStdString());
  }
}

}  // namespace
