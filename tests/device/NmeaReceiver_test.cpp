// The live position receiver: NMEA framing and parsing through a feed, and the
// receiver on a pseudo-terminal with a talker at 4800 baud.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "CNmeaReceiver.h"
#include "HsCOM.h"
#include "devClock.h"
#include "nmeaTalker.h"
#include "testEnv.h"
#include "testWait.h"

using nmeasim::BadSentence;
using nmeasim::Sentence;

namespace {

const char kGga[] = "GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,";
const char kGgaNoFix[] = "GPGGA,123519,4807.0380,N,01131.0000,E,0,08,0.9,545.4,M,46.9,M,,";
const char kRmc[] = "GPRMC,123520,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W";
const char kGsa[] = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";

struct Client {
  std::atomic<int> changes{0};
  std::atomic<int> raw{0};
  static void Fn(int kind, void* user, const void* data)
  {
    auto* c = static_cast<Client*>(user);
    if (kind == 0)
      c->changes.fetch_add(1);
    else if (kind == 1 && data && static_cast<const char16_t*>(data)[0] == u'$')
      c->raw.fetch_add(1);
  }
};

// A receiver fed from text, without a port.
struct Fed {
  CNmeaReceiver rx;
  int raws = 0;
  Fed()
  {
    EXPECT_EQ(NmeaParserInit(-1, &Fed::Handler, nullptr, this), 0);
  }
  ~Fed() { NmeaParserClose(); }
  static void Handler(NmeaFraming_S* s, int kind, const void* record, void* user)
  {
    auto* f = static_cast<Fed*>(user);
    if (kind == NMEA_RAW)
      ++f->raws;
    f->rx.HandleSentence(s, kind, record);
  }
  void Feed(const std::string& bytes) { NmeaParserFeed(bytes.data(), bytes.size()); }
};

template <typename Pred>
bool WaitFor(Pred pred)
{
  return testenv::WaitUntil(pred);
}

} // namespace

TEST(NmeaFraming, GgaExampleAndWhatAFixlessOneLeaves)
{
  Fed f;
  f.Feed(Sentence(kGgaNoFix));
  double lat, lon;
  EXPECT_FALSE(f.rx.GetLatLon(lat, lon));
  EXPECT_EQ(f.rx.GetFlags(), 0u);
  EXPECT_TRUE(f.rx.GetUpdated());
  EXPECT_EQ(f.raws, 1);

  f.rx.ClearUpdated();
  f.Feed(Sentence(kGga));
  ASSERT_TRUE(f.rx.GetLatLon(lat, lon));
  EXPECT_NEAR(lat, 48.1173, 1e-9);
  EXPECT_NEAR(lon, 11.516667, 1e-6);
  double alt;
  ASSERT_TRUE(f.rx.GetAltitude(alt));
  EXPECT_NEAR(alt, 545.4, 1e-4);
  EXPECT_EQ(f.rx.GetSatellites(), 8);
  float p, h, v;
  f.rx.GetDop(p, h, v);
  EXPECT_FLOAT_EQ(h, 0.9f);
  // No RMC yet, so no date: the time stays invalid.
  NmeaFixTime_S t;
  EXPECT_FALSE(f.rx.GetTime(t));
  EXPECT_TRUE(f.rx.GetUpdated());

  // A count of more digits than an int holds saturates instead of wrapping.
  f.Feed(Sentence("GPGGA,123519,4807.0380,N,01131.0000,E,1,99999999999,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(f.rx.GetSatellites(), 2147483647);

  // So does a fraction of a second: its first nine digits count.
  NmeaGGA_S gga;
  ASSERT_TRUE(NmeaParseGGA(Sentence("GPGGA,123519.77777777777777,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,")
                               .c_str(),
                           gga));
  EXPECT_EQ(gga.time.fraction, 777777777);
  EXPECT_EQ(gga.time.second, 19);
}

TEST(NmeaFraming, RmcGivesDateSpeedAndCourseAndAVoidOneNothing)
{
  Fed f;
  f.Feed(Sentence("GPRMC,123520,V,5000.0000,N,00100.0000,W,010.0,100.0,230394,,"));
  double lat, lon;
  EXPECT_FALSE(f.rx.GetLatLon(lat, lon));
  f.Feed(Sentence(kRmc));
  float kmh, course;
  ASSERT_TRUE(f.rx.GetSpeedKmh(kmh));
  EXPECT_NEAR(kmh, 22.4 * 1.852, 1e-3);
  ASSERT_TRUE(f.rx.GetHeading(course));
  EXPECT_FLOAT_EQ(course, 84.4f);
  EXPECT_EQ(f.rx.GetCompassText(), u"E");
  f.Feed(Sentence(kGga));
  NmeaFixTime_S t;
  ASSERT_TRUE(f.rx.GetTime(t));
  EXPECT_EQ(t.year, 2094); // two-digit years count from 2000
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 23);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.second, 19);
  // A jump of exactly ten knots keeps the previous speed.
  f.Feed(Sentence("GPRMC,123521,A,4807.0380,N,01131.0000,E,032.4,084.4,230394,,"));
  ASSERT_TRUE(f.rx.GetSpeedKmh(kmh));
  EXPECT_NEAR(kmh, 22.4 * 1.852, 1e-3);
  // VTG replaces a known course.
  f.Feed(Sentence("GPVTG,200.0,T,,M,022.4,N,041.5,K,A"));
  EXPECT_EQ(f.rx.GetCompassText(), u"S");
}

TEST(NmeaFraming, GsaSetsTheDilutionsItCarriesOnly)
{
  Fed f;
  f.Feed(Sentence(kGsa));
  float p, h, v;
  f.rx.GetDop(p, h, v);
  EXPECT_FLOAT_EQ(p, 2.5f);
  EXPECT_FLOAT_EQ(h, 1.3f);
  EXPECT_FLOAT_EQ(v, 2.1f);
  EXPECT_EQ(f.rx.GetFlags() & 0x700u, 0x700u);
  f.Feed(Sentence("GPGSA,A,1,,,,,,,,,,,,,,,"));
  f.rx.GetDop(p, h, v);
  EXPECT_FLOAT_EQ(p, 2.5f);
  EXPECT_FLOAT_EQ(h, 1.3f);
  EXPECT_FLOAT_EQ(v, 2.1f);
}

TEST(NmeaFraming, LengthLimitNoiseAndChecksums)
{
  Fed f;
  // 511 characters from "$" through the checksum pass; 512 are dropped.
  const std::string fits = Sentence("GPTXT," + std::string(501, 'x'));
  const std::string tooLong = Sentence("GPTXT," + std::string(502, 'x'));
  ASSERT_EQ(fits.size(), 511u + 2);
  f.Feed("garbage before the first dollar\r\n");
  f.Feed(fits);
  EXPECT_EQ(f.raws, 1);
  f.Feed(tooLong);
  EXPECT_EQ(f.raws, 1);
  f.Feed(Sentence(kGsa));
  EXPECT_EQ(f.raws, 2);

  // A wrong checksum drops the sentence; a line cut short does not take the
  // next sentence with it.
  f.Feed(BadSentence(kGga));
  f.Feed("$GPGGA,1235");
  double lat, lon;
  EXPECT_FALSE(f.rx.GetLatLon(lat, lon));
  EXPECT_EQ(NmeaProcessFraming().checksumErrors.load(), 1);
  f.Feed(Sentence(kGga));
  EXPECT_TRUE(f.rx.GetLatLon(lat, lon));
  EXPECT_EQ(f.raws, 3);

  // Zero bytes leave the XOR as it was; a sentence holding them is damaged
  // all the same and must not move the position.
  std::string zeros = Sentence("GPRMC,123521,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W");
  zeros.insert(15, std::string(3, '\0'));
  f.Feed(zeros);
  EXPECT_EQ(f.raws, 3);
  EXPECT_EQ(NmeaProcessFraming().checksumErrors.load(), 2);
}

TEST(NmeaFraming, CompassPoints)
{
  const std::pair<double, const char16_t*> cases[] = {
      {0, u"N"},      {22.5, u"N"},  {22.6, u"NE"}, {67.5, u"NE"}, {112.5, u"E"}, {157.5, u"SE"},
      {202.5, u"S"},  {247.5, u"SW"}, {292.5, u"W"}, {337.5, u"NW"}, {337.6, u"N"}};
  for (auto [course, text] : cases)
    EXPECT_EQ(std::u16string(CNmeaReceiver::CompassText(course)), text) << course;
  CNmeaReceiver rx;
  EXPECT_EQ(rx.GetCompassText(), u"--");
}

TEST(NmeaReceiver, LiveStreamOnAPort)
{
  nmeasim::NmeaTalker talker;
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(7).c_str());
  CNmeaReceiver rx;
  Client client;
  ASSERT_TRUE(rx.Connect(7, &Client::Fn, &client));
  EXPECT_TRUE(rx.Connect(7, &Client::Fn, &client)); // already connected

  ASSERT_TRUE(talker.SendPaced(Sentence(kRmc) + Sentence(kGga) + Sentence(kGsa)));
  double lat = 0, lon = 0;
  ASSERT_TRUE(WaitFor([&] {
    float p, h, v;
    rx.GetDop(p, h, v);
    return v > 2.0f;
  }));
  ASSERT_TRUE(rx.GetLatLon(lat, lon));
  EXPECT_NEAR(lat, 48.1173, 1e-9);
  EXPECT_NEAR(lon, 11.516667, 1e-6);
  float p, h, v;
  rx.GetDop(p, h, v);
  EXPECT_FLOAT_EQ(p, 2.5f);
  EXPECT_FLOAT_EQ(h, 1.3f);
  NmeaFixTime_S t;
  EXPECT_TRUE(rx.GetTime(t));
  EXPECT_EQ(client.raw.load(), 3);
  EXPECT_EQ(client.changes.load(), 2); // RMC and GGA; this GSA is no alarm

  // A corrupted sentence is counted and changes nothing.
  ASSERT_TRUE(talker.Send(BadSentence("GPGGA,123519,1000.0000,S,01000.0000,W,1,08,0.9,5.0,M,,M,,")));
  ASSERT_TRUE(WaitFor([&] { return rx.GetChecksumErrors() == 1; }));
  ASSERT_TRUE(rx.GetLatLon(lat, lon));
  EXPECT_GT(lat, 48.0);

  // Silence shows on the device clock; a sentence has just come, so only a
  // hang could make the line look silent this long.
  EXPECT_FALSE(rx.IsSilent(testenv::kWaitMs));
  EXPECT_TRUE(WaitFor([&] { return rx.IsSilent(200); }));

  // Closing stops the reader promptly; later sentences reach nobody.
  auto start = std::chrono::steady_clock::now();
  rx.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testenv::kWaitMs));
  EXPECT_FALSE(rx.IsConnected());
  const int raw = client.raw.load();
  const std::string later = Sentence("GPGGA,123519,1000.0000,S,01000.0000,W,1,08,0.9,5.0,M,,M,,");
  talker.Send(later);
  // The sentence is still waiting in the line: nobody read it.
  EXPECT_NE(talker.ReadUnreadUntil(later).find(later), std::string::npos);
  EXPECT_EQ(client.raw.load(), raw);
  ASSERT_TRUE(rx.GetLatLon(lat, lon));
  EXPECT_GT(lat, 48.0);
}

TEST(NmeaReceiver, FindsTheCableByDriverNameAndFailsWithoutOne)
{
  nmeasim::NmeaTalker talker;
  ASSERT_TRUE(talker.ok());
  {
    testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(9, "Prolific USB-to-Serial Comm Port").c_str());
    CNmeaReceiver rx;
    ASSERT_TRUE(rx.Connect(0, nullptr, nullptr));
    // The port record is taken while the receiver holds it.
    HsComPort_S* rec = nullptr;
    uint32_t err = 0;
    EXPECT_EQ(HsCOMOpenPort(8, &NmeaProcessFraming(), &rec, &err), HSCOM_IN_USE);
    ASSERT_TRUE(talker.Send(Sentence(kGga)));
    EXPECT_TRUE(WaitFor([&] { return rx.GetSatellites() == 8; }));
    rx.Disconnect();
  }
  {
    testenv::ScopedEnv ports("MIRELTA_PORTS", "9=/nonexistent/tty");
    CNmeaReceiver rx;
    EXPECT_FALSE(rx.Connect(9, nullptr, nullptr));
    EXPECT_FALSE(rx.IsConnected());
    HsComPort_S* rec = nullptr;
    uint32_t err = 0;
    EXPECT_EQ(HsCOMOpenPort(8, nullptr, &rec, &err), HSCOM_OPEN_FAILED);
    EXPECT_NE(err, 0u);
    EXPECT_EQ(HsCOMOpenPort(255, nullptr, &rec, &err), HSCOM_BAD_ARGUMENT);
    EXPECT_EQ(HsCOMOpenPort(0, nullptr, nullptr, &err), HSCOM_BAD_ARGUMENT);
  }
}

TEST(NmeaReceiver, TalkerHangingUpDoesNotHangTheReader)
{
  nmeasim::NmeaTalker talker;
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(5).c_str());
  CNmeaReceiver rx;
  ASSERT_TRUE(rx.Connect(5, nullptr, nullptr));
  talker.HangUp();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = std::chrono::steady_clock::now();
  rx.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testenv::kWaitMs));
}

namespace {

// Puts bytes into the port's write queue as a producer would; false when full.
bool Queue(HsComPort_S* rec, const std::string& bytes)
{
  {
    std::lock_guard<std::mutex> lock(rec->writeLock);
    const int next = (rec->writeWrite + 1) % HsComPort_S::kWriteQueueSize;
    if (next == rec->writeRead)
      return false;
    HsComWriteEntry_S& e = rec->writeQueue[rec->writeWrite];
    e.length = uint32_t(bytes.size());
    std::memcpy(e.bytes, bytes.data(), bytes.size());
    rec->writeWrite = next;
  }
  rec->writeRequest.notify_one();
  return true;
}

int ThreadCount()
{
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// A joined thread's task can stay listed for a moment after the join returns
// (the kernel reaps it a little later), so the count is read until it shows
// the expected number; the deadline only fails the test.
int ThreadCountOnceSettled(int expected)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testenv::kWaitMs);
  int n = ThreadCount();
  while (n != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    n = ThreadCount();
  }
  return n;
}

} // namespace

TEST(HsCom, WriterSendsTheQueueInOrderAcrossTheRingsEnd)
{
  nmeasim::NmeaTalker talker;
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(3).c_str());
  HsComPort_S* rec = nullptr;
  uint32_t err = 0;
  ASSERT_EQ(HsCOMOpenPort(2, nullptr, &rec, &err), HSCOM_OK);
  std::string expected;
  for (int batch = 0; batch < 3; ++batch) {
    std::string sent;
    for (int i = 0; i < 7; ++i) {
      std::string line = Sentence("PMTK" + std::to_string(batch * 10 + i));
      ASSERT_TRUE(Queue(rec, line));
      sent += line;
    }
    EXPECT_EQ(talker.ReadUntil(sent, testenv::kWaitMs), sent);
  }
  // A full entry goes out whole.
  ASSERT_TRUE(Queue(rec, std::string(HsComWriteEntry_S::kMaxBytes, 'x')));
  EXPECT_EQ(talker.ReadUntil(std::string(HsComWriteEntry_S::kMaxBytes, 'x'), testenv::kWaitMs).size(),
            size_t(HsComWriteEntry_S::kMaxBytes));
  HsCOMClosePort(rec);
}

TEST(HsCom, OpeningAndClosingLeavesNoThreadBehind)
{
  nmeasim::NmeaTalker talker;
  ASSERT_TRUE(talker.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", talker.PortEntry(4).c_str());
  // Counted around each close: a sanitizer may start threads of its own.
  int idle = -1;
  for (int i = 0; i < 20; ++i) {
    HsComPort_S* rec = nullptr;
    uint32_t err = 0;
    ASSERT_EQ(HsCOMOpenPort(3, nullptr, &rec, &err), HSCOM_OK) << i;
    const int open = ThreadCount();
    if (i % 2)
      Queue(rec, "$PMTK000*32\r\n"); // closing with the writer busy or idle
    HsCOMClosePort(rec);
    EXPECT_FALSE(rec->inUse.load());
    const int closed = ThreadCountOnceSettled(open - 2);
    EXPECT_EQ(open - closed, 2) << i;
    if (idle < 0)
      idle = closed;
    EXPECT_EQ(closed, idle) << i;
  }
}
