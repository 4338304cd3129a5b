// The serial port against real pseudo-terminals.
#include "CSerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <termios.h>
#include <thread>

#include "devClock.h"
#include "hookStandIns.h"
#include "kyIdle.h"
#include "ptyPair.h"
#include "testEnv.h"

using testenv::PtyPair;
using testenv::ScopedEnv;

namespace {

termios LineOf(const PtyPair& pty)
{
  termios tio{};
  tcgetattr(pty.master(), &tio);  // a master reports its slave's line
  return tio;
}

// A port mapped to COM3 and opened at 115200 8N1 without flow control.
struct OpenPort {
  PtyPair pty;
  ScopedEnv ports{"MIRELTA_PORTS", pty.PortEntry(3).c_str()};
  CSerialPort port;

  explicit OpenPort(SerialFlowControl flow = NoFlowControl)
  {
    EXPECT_TRUE(port.Open(3, 115200, NoParity, 8, OneStopBit, flow));
  }
  void SetReadTimeouts(uint32_t interval, uint32_t multiplier, uint32_t constant)
  {
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    ASSERT_TRUE(port.SetTimeouts(t));
  }
};

}  // namespace

TEST(SerialPort, OpensIntoRawModeWhateverTheLineHad)
{
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // A line as a fresh tty has it: canonical, echoing, translating.
  termios cooked = LineOf(pty);
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &cooked), 0);

  ScopedEnv ports("MIRELTA_PORTS", pty.PortEntry(3).c_str());
  CSerialPort port;
  ASSERT_TRUE(port.Open(3, 115200, NoParity, 8, OneStopBit, NoFlowControl));
  EXPECT_EQ(port.GetPath(), pty.slavePath());

  termios tio = LineOf(pty);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));

  // Every byte passes untouched both ways: line ends, control characters, NUL.
  const std::string bytes("a\r\nb\x03\x11\x13\x7f\x00z", 10);
  COMMTIMEOUTS t;
  t.ReadTotalTimeoutConstant = testenv::kWaitMs;  // only bounds a broken read
  ASSERT_TRUE(port.SetTimeouts(t));
  ASSERT_TRUE(pty.Write(bytes));
  char in[32] = {};
  ASSERT_EQ(port.Read(in, static_cast<uint32_t>(bytes.size())), static_cast<int>(bytes.size()));
  EXPECT_EQ(std::string(in, bytes.size()), bytes);
  EXPECT_EQ(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), static_cast<int>(bytes.size()));
  EXPECT_EQ(pty.ReadUntil("z", testenv::kWaitMs), bytes);
}

TEST(SerialPort, OpenFailuresLeaveThePortClosed)
{
  testenv::TempDir dir;
  testenv::WriteText(dir.file("plain"), "not a tty");
  std::string map = "4=" + dir.file("plain") + ";5=" + dir.file("missing");
  ScopedEnv ports("MIRELTA_PORTS", map.c_str());

  struct Case {
    int number;
    uint32_t error;
  } cases[] = {{9, ENOENT}, {4, ENOTTY}, {5, ENOENT}};
  for (const Case& c : cases) {
    CSerialPort port;
    EXPECT_FALSE(port.Open(c.number, 115200)) << c.number;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError().m_dwError, c.error) << c.number;
  }

  // A speed termios has no code for fails the line state: closed, not half set up.
  PtyPair pty;
  CSerialPort port;
  EXPECT_FALSE(port.OpenPath(pty.slavePath(), 12345));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastError().m_dwError, static_cast<uint32_t>(EINVAL));
}

TEST(SerialPort, IsHeldExclusively)
{
  OpenPort a;
  CSerialPort b;
  EXPECT_FALSE(b.Open(3, 115200));
  EXPECT_EQ(b.LastError().m_dwError, static_cast<uint32_t>(EBUSY));

  // Opening again releases the old port, even when the new one fails.
  EXPECT_FALSE(a.port.Open(99, 115200));
  EXPECT_FALSE(a.port.IsOpen());
  EXPECT_TRUE(b.Open(3, 115200));

  // Close twice, and a never-opened object, do nothing; calls then fail.
  b.Close();
  b.Close();
  CSerialPort never;
  never.Close();
  char c;
  EXPECT_EQ(never.Read(&c, 1), -1);
  EXPECT_EQ(never.Write("x", 1), -1);
  EXPECT_EQ(never.BytesWaiting(), -1);
  EXPECT_EQ(never.LastError().m_dwError, static_cast<uint32_t>(EBADF));
}

TEST(SerialPort, LineSettingsFollowTheFlowTable)
{
  {
    OpenPort p(XonXoffFlowControl);
    DCB dcb;
    ASSERT_TRUE(p.port.GetState(dcb));
    EXPECT_TRUE(dcb.fOutX && dcb.fInX);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.XonLim, 100);
    EXPECT_EQ(dcb.XoffLim, 100);
    termios tio = LineOf(p.pty);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
  }
  {
    // No flow control keeps the DTR and RTS control of the known state.
    OpenPort p(NoFlowControl);
    DCB dcb;
    ASSERT_TRUE(p.port.GetState(dcb));
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
    EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutX || dcb.fInX);
  }
  {
    OpenPort p(CtsRtsFlowControl);
    DCB dcb;
    ASSERT_TRUE(p.port.GetState(dcb));
    EXPECT_TRUE(dcb.fOutxCtsFlow);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_NE(LineOf(p.pty).c_cflag & CRTSCTS, 0u);
  }
  {
    // Values outside the tables leave that part as it was; others apply.
    PtyPair pty;
    CSerialPort port;
    ASSERT_TRUE(port.OpenPath(pty.slavePath(), 9600, static_cast<SerialParity>(9), 8,
                              static_cast<SerialStopBits>(7), static_cast<SerialFlowControl>(8)));
    DCB dcb;
    ASSERT_TRUE(port.GetState(dcb));
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
    // A pseudo-terminal takes no framing (7 bits, parity) but the rest applies.
    ASSERT_TRUE(port.OpenPath(pty.slavePath(), 4800, EvenParity, 7, TwoStopBits, NoFlowControl));
    termios tio = LineOf(pty);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B4800));
  }
}

TEST(SerialPort, ReadTimeoutsFollowTheTimeoutRules)
{
  const hooktest::ScopedIdlePump pump;  // nothing to keep alive while it waits
  devScopedClockSpeed_C fast(10);
  OpenPort p;
  char buffer[16];

  // A total time-out with nothing arriving returns 0 after that much device time.
  p.SetReadTimeouts(0, 0, 500);
  int64_t start = devNowMs();
  EXPECT_EQ(p.port.Read(buffer, 10), 0);
  EXPECT_GE(devNowMs() - start, 500);

  // Interval MAXDWORD with no totals: what is queued, at once.
  p.SetReadTimeouts(MAXDWORD, 0, 0);
  ASSERT_TRUE(p.pty.Write("abc"));
  while (p.port.BytesWaiting() < 3)
    devSleepMs(1);
  EXPECT_EQ(p.port.Read(buffer, 10), 3);
  EXPECT_EQ(p.port.Read(buffer, 10), 0);

  // No time-outs at all: the read waits for the whole count.
  p.SetReadTimeouts(0, 0, 0);
  std::thread late([&] {
    p.pty.Write("12");
    devSleepMs(200);
    p.pty.Write("345");
  });
  EXPECT_EQ(p.port.Read(buffer, 5), 5);
  late.join();
  EXPECT_EQ(std::string(buffer, 5), "12345");

  // The interval ends a read once bytes have come and then stop.
  p.SetReadTimeouts(100, 0, 0);
  ASSERT_TRUE(p.pty.Write("xy"));
  EXPECT_EQ(p.port.Read(buffer, 10), 2);
}

TEST(SerialPort, HangUpIsAnErrorNotAHang)
{
  PtyPair pty(false);
  ScopedEnv ports("MIRELTA_PORTS", pty.PortEntry(3).c_str());
  CSerialPort port;
  ASSERT_TRUE(port.Open(3, 115200));
  COMMTIMEOUTS t;
  t.ReadTotalTimeoutConstant = 5000;
  ASSERT_TRUE(port.SetTimeouts(t));
  pty.CloseMaster();
  char c;
  EXPECT_EQ(port.Read(&c, 1), -1);
  EXPECT_EQ(port.LastError().m_dwError, static_cast<uint32_t>(EIO));
}

TEST(SerialPort, WaitsCallTheIdlePumpOnTheMainThreadOnly)
{
  OpenPort p;
  p.SetReadTimeouts(0, 0, 200);
  static std::atomic<int> calls{0};
  calls = 0;
  const kyHook_T<void()> before = idleHooks().pump;
  char c;
  {
    // Emptied, the pump would stop the process: a reader thread never calls it.
    idleHooks().pump = nullptr;
    std::thread other([&] { p.port.Read(&c, 1); });
    other.join();
  }
  // The pump sends the byte the read waits for: the read on the main thread
  // ends once the pump has run, and only a hang reaches its deadline.
  idleHooks().pump = [&p] {
    if (calls++ == 0)
      p.pty.Write("p");
  };
  std::thread other([&] { p.port.Read(&c, 1); });
  other.join();
  EXPECT_EQ(calls.load(), 0);
  p.SetReadTimeouts(0, 0, testenv::kWaitMs);
  EXPECT_EQ(p.port.Read(&c, 1), 1);
  EXPECT_GT(calls.load(), 0);
  idleHooks().pump = before;
}

TEST(SerialPortDeathTest, AWaitOnTheMainThreadWithNoPumpStopsNamingIt)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    OpenPort p;
    // The empty pump stops the read at its first wait; only a hang reaches the deadline.
    p.SetReadTimeouts(0, 0, testenv::kWaitMs);
    idleHooks().pump = nullptr;
    char c;
    p.port.Read(&c, 1);
    std::exit(0);
  };
  EXPECT_DEATH(run(), "hook IdleHooks_S::pump is empty");
}

TEST(SerialException, ErrorMessage)
{
  kyWChar text[64];
  text[0] = u'x';
  EXPECT_FALSE(CSerialException(EIO).GetErrorMessage(text, 0));
  EXPECT_EQ(text[0], u'x');
  EXPECT_FALSE(CSerialException(EIO).GetErrorMessage(nullptr, 64));

  uint32_t help = 7;
  ASSERT_TRUE(CSerialException(ENOENT).GetErrorMessage(text, 64, &help));
  EXPECT_EQ(help, 0u);
  EXPECT_GT(kyWcsLen(text), 0);
  // Truncated to the buffer.
  ASSERT_TRUE(CSerialException(ENOENT).GetErrorMessage(text, 4));
  EXPECT_EQ(kyWcsLen(text), 3);
  // A code the system has no text for.
  EXPECT_FALSE(CSerialException(987654).GetErrorMessage(text, 64));
  EXPECT_EQ(text[0], 0);
}
