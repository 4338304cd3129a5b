// The engine over a real pseudo-terminal through the serial transport, and
// the byte-wise parser in memory: framing, the reader thread with its
// dispatch, the wait-state handshake with time-outs and resends, the trace,
// and link-speed changes.
#include "CLoggerProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devClock.h"
#include "hookStandIns.h"
#include "ptyPair.h"
#include "testEnv.h"
#include "testWait.h"

using testenv::FrameSentence;
using testenv::PtyPair;

namespace {

// A device on the master end: records every sentence body it receives and
// writes whatever the reply function returns for it (nothing for "").
class Responder {
public:
  using ReplyFn = std::function<std::string(const std::string& body, int timesSeen)>;

  Responder(PtyPair& pty, ReplyFn reply) : m_pty(pty), m_reply(std::move(reply)), m_thread([this] { i_Run(); }) {}
  ~Responder()
  {
    m_stop = true;
    m_thread.join();
  }
  int Count(const std::string& body)
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen[body];
  }
  std::string Raw()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_raw;
  }

private:
  void i_Run()
  {
    std::string pending;
    char buffer[4096];
    while (!m_stop) {
      pollfd pfd{m_pty.master(), POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0 || !(pfd.revents & POLLIN))
        continue;
      ssize_t n = read(m_pty.master(), buffer, sizeof buffer);
      if (n <= 0)
        continue;
      pending.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find("\r\n")) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        size_t star = line.find('*');
        std::string body = line.substr(1, star == std::string::npos ? std::string::npos : star - 1);
        int times;
        {
          std::lock_guard<std::mutex> lock(m_lock);
          m_raw += line + "\n";
          times = ++m_seen[body];
        }
        std::string reply = m_reply(body, times);
        if (!reply.empty())
          m_pty.Write(reply);
      }
    }
  }

  PtyPair& m_pty;
  ReplyFn m_reply;
  std::mutex m_lock;
  std::map<std::string, int> m_seen;
  std::string m_raw;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Handlers of a small command set: PMTK605 (wait 105, PMTK705 completes),
// PMTK300 (wait 109, acknowledged by PMTK001,300), login (wait 37, PZEV182),
// Wexlan item 0 (wait 1). The wrapped family completes PMTK605 at 89.
void MainMtk(CLoggerProtocol& e)
{
  int w = e.CurrentWait();
  if (w == 105 && e.ReplyNumber() == 705 && e.FieldCount() >= 2)
    e.CompleteWait(w);
  else if (w == 109 && e.ReplyNumber() == 1 && e.Field(2) == "300")
    e.AckWait(w);
}
void MainZev(CLoggerProtocol& e)
{
  if (e.CurrentWait() == 37 && e.ReplyNumber() == 182)
    e.CompleteWait(37);
}
void MainWexlan(CLoggerProtocol& e)
{
  if (e.CurrentWait() == 1 && e.Field(2) == "0")
    e.CompleteWait(1);
}
void WrappedMtk(CLoggerProtocol& e)
{
  if (e.CurrentWait() == 89 && e.ReplyNumber() == 705)
    e.CompleteWait(89);
}
const LoggerReplyHandlers_S kMain{MainMtk, MainZev, MainWexlan};
const LoggerReplyHandlers_S kWrapped{WrappedMtk, nullptr, nullptr};

std::vector<std::string> Replies(const CLoggerProtocol& e)
{
  std::vector<std::string> out;
  for (kyPtrNode_S* pos = e.ReplyFields().GetHeadPosition(); pos;)
    out.push_back(static_cast<kyAStr_C*>(e.ReplyFields().GetNext(pos))->GetBuffer());
  return out;
}

CSerialPort* OpenOn(const PtyPair& pty, uint32_t baud = 115200)
{
  auto* port = new CSerialPort;
  EXPECT_TRUE(port->OpenPath(pty.slavePath(), baud));
  return port;
}

// An engine attached to a pseudo-terminal, device time running 20 times fast.
// The device clock runs at real speed unless a case waits out time-outs: a
// sped-up time-out on a loaded machine would resend before the answer comes.
struct Attached {
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  devScopedClockSpeed_C clock;
  PtyPair pty;
  CLoggerProtocol engine{1, 3, 115200};

  explicit Attached(bool wrapped = false, double clockSpeed = 1) : clock(clockSpeed)
  {
    engine.SetReplyHandlers(&kMain, &kWrapped);
    CSerialPort* port = OpenOn(pty);
    EXPECT_EQ(wrapped ? engine.AttachWrapped(port, 5) : engine.Attach(port, 5), 0);
  }
};

}  // namespace

TEST(LoggerProtocol, FramesSentencesWithTheXorOfTheBody)
{
  CLoggerProtocol engine(1, 3, 115200);
  struct Case {
    const char* body;
    const char* frame;
  } cases[] = {
      {"PMTK605", "$PMTK605*31\r\n"},
      {"PMTK182,2,9", "$PMTK182,2,9*32\r\n"},
      {"PMTK182,7,10000,8000", "$PMTK182,7,10000,8000*1B\r\n"},
      {"", "$*00\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(engine.FrameSentence(kyAStr_C(c.body)), c.frame) << c.body;

  // The longest body fills the send buffer exactly; one more byte is not framed.
  std::string longest(CLoggerProtocol::kMaxBodyLength, 'A');
  EXPECT_EQ(std::strlen(engine.FrameSentence(kyAStr_C(longest.c_str()))),
            static_cast<size_t>(CLoggerProtocol::kSendBufferSize));
  EXPECT_STREQ(engine.FrameSentence(kyAStr_C((longest + "A").c_str())), "");
}

TEST(LoggerProtocol, ParsesRepliesByteByByte)
{
  std::string field4351(4351, 'D');
  std::string field4352(4352, 'D');
  struct Case {
    std::string input;
    std::vector<std::string> sentences;  // fields joined by '|'
  } cases[] = {
      {"$PMTK001,182,7,3*20\r\n", {"PMTK001|182|7|3"}},
      // Ends before its checksum: complete, without the last field.
      {"$PMTK001,182\r\n", {"PMTK001"}},
      // Lower-case checksum digits.
      {"$PMTK182,7,10000,8000*1b\r\n", {"PMTK182|7|10000|8000"}},
      // Noise before the "$", two sentences back to back.
      {"xx\r\n$PMTK605*31\r\n$PMTK001,182,7,3*20\r\n", {"PMTK605", "PMTK001|182|7|3"}},
      // A wrong checksum, a digit that is not hexadecimal, text after the
      // checksum: each line is dropped, the next one still parses.
      {"$PMTK001,182,7,3*21\r\n$PMTK605*31\r\n", {"PMTK605"}},
      {"$PMTK001,182,7,3*2G\r\n$PMTK605*31\r\n", {"PMTK605"}},
      {"$PMTK001,182,7,3*20x\r\n$PMTK605*31\r\n", {"PMTK605"}},
      // Field length limit: 4351 bytes pass, 4352 drop the line.
      {FrameSentence("PMTK182,8," + field4351), {"PMTK182|8|" + field4351}},
      {FrameSentence("PMTK182,8," + field4352) + "$PMTK605*31\r\n", {"PMTK605"}},
  };
  // A last sentence after each input shows that the parser has taken every
  // byte before it.
  const std::string endBody = "PMTK999,END";
  const std::string endFields = "PMTK999|END";
  for (const Case& c : cases) {
    LoggerFramer framer;
    const std::string bytes = c.input + FrameSentence(endBody);
    std::vector<std::string> got;
    bool ended = false;
    for (size_t at = 0; at < bytes.size() && !ended; ++at) {
      if (!framer.Push(static_cast<uint8_t>(bytes[at])))
        continue;
      const int n = static_cast<int>(framer.Fields().size());
      std::string joined;
      for (int i = 1; i <= framer.FieldCount(); ++i)
        joined += (i > 1 ? "|" : "") + std::string(framer.Field(i).GetBuffer());
      EXPECT_EQ(n, framer.FieldCount());
      if (joined == endFields)
        ended = true;
      else
        got.push_back(joined);
    }
    EXPECT_TRUE(ended) << c.input.substr(0, 40);
    EXPECT_EQ(got, c.sentences) << c.input.substr(0, 40);
  }
}

TEST(LoggerProtocol, ExchangeCompletesOnTheMatchingReply)
{
  Attached a;
  Responder device(a.pty, [](const std::string& body, int) {
    if (body == "PMTK605")
      return FrameSentence("GPGGA,1,2") + FrameSentence("PMTK705,AXN_1.0,0001,MODEL,1.0");
    if (body.rfind("PMTK300", 0) == 0)
      return FrameSentence("PMTK001,300,3");
    return std::string();
  });
  ASSERT_TRUE(a.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  EXPECT_EQ(a.engine.CurrentWait(), 106);
  EXPECT_EQ(Replies(a.engine), (std::vector<std::string>{"PMTK705", "AXN_1.0", "0001", "MODEL", "1.0"}));
  a.engine.EndWait();
  EXPECT_EQ(a.engine.CurrentWait(), 0);

  // An acknowledgement only moves the state; the reply list stays.
  ASSERT_TRUE(a.engine.Exchange(kyAStr_C("PMTK300,200,0,0,0,0"), 109, 1000));
  EXPECT_EQ(Replies(a.engine).front(), "PMTK705");
  EXPECT_EQ(device.Count("PMTK605"), 1);
}

TEST(LoggerProtocol, SilentDeviceGetsThreeSendsThenFails)
{
  Attached a(false, 20);
  Responder device(a.pty, [](const std::string&, int) { return std::string(); });
  int64_t start = devNowMs();
  EXPECT_FALSE(a.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  EXPECT_GE(devNowMs() - start, 3000);
  EXPECT_EQ(a.engine.CurrentWait(), 0);
  testenv::WaitUntil([&] { return device.Count("PMTK605") >= 3; });
  EXPECT_EQ(device.Count("PMTK605"), 3);

  // A single exchange sends once: a sentence sent after it arrives after
  // anything the exchange sent.
  EXPECT_FALSE(a.engine.Exchange(kyAStr_C("PMTK300,200,0,0,0,0"), 109, 1000, 1));
  a.engine.SendSentence(a.engine.FrameSentence(kyAStr_C("PMTK999,MARK")));
  ASSERT_TRUE(testenv::WaitUntil([&] { return device.Count("PMTK999,MARK") == 1; }));
  EXPECT_EQ(device.Count("PMTK300,200,0,0,0,0"), 1);
}

TEST(LoggerProtocol, CorruptedReplyIsDroppedAndTheResendRecovers)
{
  Attached a;
  Responder device(a.pty, [](const std::string& body, int times) {
    if (body != "PMTK605")
      return std::string();
    std::string reply = FrameSentence("PMTK705,AXN_1.0");
    if (times == 1)
      reply[reply.size() - 3] ^= 1;  // one bit of the checksum flipped
    return reply;
  });
  ASSERT_TRUE(a.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  EXPECT_EQ(device.Count("PMTK605"), 2);
}

TEST(LoggerProtocol, RepliesReachOnlyTheirFamilysHandlers)
{
  std::string replies = FrameSentence("GPRMC,1,2") + FrameSentence("PZEVWexlanB") + FrameSentence("PMTK705,X");
  {
    // Other addresses and a one-field Wexlan sentence complete nothing.
    Attached a;
    Responder device(a.pty, [&](const std::string& body, int) {
      return body == "PZEVWexlanB,0" ? FrameSentence("GPRMC,0") + FrameSentence("PZEVWexlanB") : std::string();
    });
    EXPECT_FALSE(a.engine.Exchange(kyAStr_C("PZEVWexlanB,0"), 1, 300, 1));
  }
  {
    Attached a(true);
    Responder device(a.pty, [](const std::string& body, int) {
      return body == "PMTK605" ? FrameSentence("PMTK705,X") : std::string();
    });
    // The main family's state is not the wrapped family's.
    EXPECT_FALSE(a.engine.Exchange(kyAStr_C("PMTK605"), 105, 300, 1));
    EXPECT_TRUE(a.engine.Exchange(kyAStr_C("PMTK605"), 89, 1000));
  }
}

TEST(LoggerProtocol, TraceShowsTrafficButNoPassword)
{
  Attached a;
  std::vector<std::string> lines;
  std::mutex lock;
  a.engine.Detach();
  a.engine.SetTrace([&](const char* line) {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(line);
  });
  ASSERT_EQ(a.engine.Attach(OpenOn(a.pty), 5), 0);
  Responder device(a.pty, [](const std::string& body, int) {
    return body.rfind("PZEV182,10,1,", 0) == 0 ? FrameSentence("PZEV182,10,1,1") : std::string();
  });
  ASSERT_TRUE(a.engine.Exchange(kyAStr_C("PZEV182,10,1,admin,s3cr3t"), 37, 5000));
  a.engine.Detach();
  EXPECT_NE(device.Raw().find("s3cr3t"), std::string::npos);  // the device got it
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(lines, (std::vector<std::string>{"OUT->$PZEV182,10,1,admin,****XX", "IN->PZEV182,10,1,1"}));
}

TEST(LoggerProtocol, RedactsThePasswordFieldsOnly)
{
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PZEV182,10,1,user,pw", "PZEV182,10,1,user,***"},
      {"$PZEV182,10,2,old,pw1,new,pw2*5A", "$PZEV182,10,2,old,***,new,****XX"},
      {"PZEV182,10,5,user,pw,1", "PZEV182,10,5,user,***,1"},
      {"PZEV182,10,6", "PZEV182,10,6"},
      {"PZEV182,10,1,1", "PZEV182,10,1,1"},
      {"$PMTK605*31", "$PMTK605*31"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CLoggerProtocol::RedactForTrace(c.in).GetBuffer(), c.out) << c.in;
}

TEST(LoggerProtocol, PacedSendGoesOutInSixBytePieces)
{
  Attached a;
  a.engine.SetPacedSend(true);
  std::string frame = a.engine.FrameSentence(kyAStr_C("PMTK182,7,0,8000,XXX"));
  ASSERT_EQ(frame.size(), 26u);  // 6, 6, 6, 6 and 2 bytes
  int64_t start = devNowMs();
  a.engine.SendSentence(frame.c_str());
  EXPECT_GE(devNowMs() - start, 5 * 100);  // five pieces, 100 ms after each
  EXPECT_EQ(a.pty.ReadUntil("\r\n", testenv::kWaitMs), frame);
}

TEST(LoggerProtocol, AttachRefusesUnusablePorts)
{
  PtyPair pty;
  CLoggerProtocol engine(1, 3, 115200);
  EXPECT_EQ(engine.Attach(nullptr, 5), 1);
  CSerialPort closed;
  EXPECT_EQ(engine.Attach(&closed, 5), 1);
  CSerialPort* port = OpenOn(pty);
  EXPECT_EQ(engine.Attach(port, -1), 1);
  EXPECT_FALSE(engine.IsAttached());
  EXPECT_EQ(engine.Exchange(kyAStr_C("PMTK605"), 105, 100), false);

  // Attached, then detached: the port is closed and free for the next user.
  ASSERT_EQ(engine.Attach(port, 5), 0);
  EXPECT_EQ(engine.Attach(port, 6), 0);  // the same port again is kept, not deleted
  EXPECT_EQ(engine.ModelId(), 6);
  engine.Detach();
  EXPECT_FALSE(engine.IsAttached());
  CSerialPort next;
  EXPECT_TRUE(next.OpenPath(pty.slavePath(), 115200));
}

TEST(LoggerProtocol, LinkSpeedChangeRestartsTheReader)
{
  Attached a;
  Responder device(a.pty, [](const std::string& body, int) {
    return body == "PMTK605" ? FrameSentence("PMTK705,X") : std::string();
  });
  termios tio{};
  ASSERT_EQ(a.engine.SetLinkSpeed(921600), 0);
  tcgetattr(a.pty.master(), &tio);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B921600));
  EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_TRUE(a.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));

  ASSERT_EQ(a.engine.SetLinkSpeed(38400), 0);
  tcgetattr(a.pty.master(), &tio);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400));
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));

  EXPECT_EQ(a.engine.SetLinkSpeed(12345), 1);
  CLoggerProtocol detached(1, 3, 115200);
  EXPECT_EQ(detached.SetLinkSpeed(115200), 1);
}

TEST(LoggerProtocol, HexHelpers)
{
  EXPECT_EQ(HexToInt(kyAStr_C("1F")), 31);
  EXPECT_EQ(HexToInt(kyAStr_C("ff")), 255);
  EXPECT_EQ(HexToInt(kyAStr_C("1G")), 16);  // other characters add 0
  EXPECT_EQ(HexToInt(kyAStr_C("")), 0);

  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(HexToBytes(kyAStr_C("0aFfz1"), out, 4), 6);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x01);
  EXPECT_EQ(out[3], 0xEE);
  EXPECT_EQ(HexToBytes(kyAStr_C("12345"), out, 4), 4);  // odd length: the last digit left
  EXPECT_EQ(HexToBytes(kyAStr_C("0102030405"), out, 2), 4);  // never past the output
}
