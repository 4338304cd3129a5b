// The serial port's less used calls against real pseudo-terminals.
#include "CSerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "devClock.h"
#include "hookStandIns.h"
#include "platRegistry.h"
#include "ptyPair.h"
#include "testEnv.h"
#include "testWait.h"

using testenv::PtyPair;
using testenv::ScopedEnv;

namespace {

// Bounds both Eventually and PacketStatus. A run that passes leaves them as soon as the awaited
// thing happens, so a larger value only makes a broken test slower to fail.
constexpr auto kPatience = std::chrono::milliseconds(testenv::kWaitMs);

// A port mapped to COM3 and opened at 115200 8N1.
struct OpenPort {
  // The body runs after the members are built, in declaration order: pty, then ports, then port.
  // MIRELTA_PORTS therefore already maps COM3 to the slave when Open looks it up.
  explicit OpenPort(bool holdSlave = true) : pty(holdSlave) { EXPECT_TRUE(port.Open(3, 115200)); }

  // Must stay declared before ports, whose initialiser calls PortEntry on it. Destruction runs the
  // other way, so the port goes before its mapping and its terminal do.
  PtyPair pty;
  ScopedEnv ports{"MIRELTA_PORTS", pty.PortEntry(3).c_str()};
  CSerialPort port;
};

uint32_t Error(const CSerialPort& port) { return port.LastError().m_dwError; }

// Waits until the condition holds; false only when the generous deadline passes.
bool Eventually(const std::function<bool()>& condition, const std::function<void()>& nudge = nullptr)
{
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The condition is tested before the deadline, so one that already holds returns true without a
  // sleep or a nudge. A nudge runs only after a failed test, then a pause of a millisecond.
  while (!condition()) {
    // Measured on steady_clock and not with devNowMs, so a test that changes the speed of the
    // device clock leaves this deadline alone.
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    if (nudge)
      nudge();
    usleep(1000);
  }
  return true;
}

// The next packet-mode status byte the master end reads.
int PacketStatus(int master)
{
  // In packet mode each read of the master starts with a control byte: 0 when data follows,
  // otherwise TIOCPKT_ flags. The -1 for a failure has every bit set, so masked with STOP and
  // START it gives both flags and never matches the single one a test expects.
  pollfd p{master, POLLIN, 0};
  // Without poll the read below could block for good when no status comes. Time-out (0) and error
  // (-1) both give up here.
  if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1)
    return -1;
  unsigned char buf[64];
  const ssize_t n = read(master, buf, sizeof buf);
  return n >= 1 ? buf[0] : -1;
}

}  // namespace

TEST(SerialPortExtra, AttachAndDetachHandTheDescriptorOver)
{
  OpenPort held;
  PtyPair pty;
  // O_NOCTTY keeps the slave from becoming the controlling terminal of the test process.
  const int fd = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);

  // Attaching gives up the port held: COM3 is free for another object.
  ASSERT_TRUE(held.port.Attach(fd));
  // The mapping belongs to held, so COM3 still means held's own pseudo-terminal and not the
  // attached one. As a port is held exclusively, this Open would fail with EBUSY if Attach had
  // kept the old descriptor.
  CSerialPort other;
  EXPECT_TRUE(other.Open(3, 115200));
  CSerialPort& port = held.port;
  // Attach was given only a number, so the path has to be found from the descriptor itself.
  EXPECT_EQ(port.GetPath(), pty.slavePath());
  COMMTIMEOUTS t;
  t.ReadTotalTimeoutConstant = testenv::kWaitMs;  // only bounds a broken read
  ASSERT_TRUE(port.SetTimeouts(t));
  // No line end follows the two bytes. A line left in canonical mode would hold them back, and the
  // read would run into its time-out.
  ASSERT_TRUE(pty.Write("ab"));
  char in[2] = {};
  ASSERT_EQ(port.Read(in, 2), 2);
  EXPECT_EQ(std::string(in, 2), "ab");
  EXPECT_EQ(port.Write("xy", 2), 2);
  EXPECT_EQ(pty.ReadUntil("y", testenv::kWaitMs), "xy");

  // Detached, the descriptor is the caller's and still open.
  EXPECT_EQ(port.Detach(), fd);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Detach(), -1);
  // Close has to find nothing to close after Detach. If the port still kept the number, this would
  // close fd and the write below would fail.
  port.Close();
  EXPECT_EQ(write(fd, "z", 1), 1);
  EXPECT_EQ(pty.ReadUntil("z", testenv::kWaitMs), "z");
  close(fd);

  // What is refused stays the caller's.
  int pipeFds[2];
  // A pipe end is a valid descriptor but no terminal, hence ENOTTY, while -1 is no descriptor at
  // all and gives EBADF. F_GETFD succeeds only on an open descriptor, so it shows that the refused
  // Attach did not close the pipe.
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_FALSE(port.Attach(pipeFds[0]));
  EXPECT_EQ(Error(port), static_cast<uint32_t>(ENOTTY));
  EXPECT_NE(fcntl(pipeFds[0], F_GETFD), -1);
  EXPECT_FALSE(port.Attach(-1));
  EXPECT_EQ(Error(port), static_cast<uint32_t>(EBADF));
  EXPECT_FALSE(port.IsOpen());
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(SerialPortExtra, ConfigRecordsAndStoredDefaults)
{
  OpenPort p;
  COMMCONFIG c;
  ASSERT_TRUE(p.port.GetConfig(c));
  EXPECT_EQ(c.dcb.BaudRate, 115200u);
  EXPECT_EQ(c.dwProviderSubType, PST_RS232);
  c.dcb.BaudRate = 9600;
  ASSERT_TRUE(p.port.SetConfig(c));
  // The master reports its slave's line, so this checks what reached the terminal and not what the
  // port remembers.
  termios tio{};
  ASSERT_EQ(tcgetattr(p.pty.master(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));

  // The default of a port number needs no open port; until one is set it is
  // the state a port opens into.
  CSerialPort any;
  COMMCONFIG d;
  // Has to run before SetDefaultConfig below, while COM3 has no stored value. COM3 is open in p at
  // 9600 by now, but the expected speed is that of a fresh DCB.
  ASSERT_TRUE(any.GetDefaultConfig(3, d));
  EXPECT_EQ(d.dcb.BaudRate, DCB().BaudRate);
  d.dcb.BaudRate = 4800;
  d.dcb.Parity = EVENPARITY;
  d.dcb.StopBits = TWOSTOPBITS;
  // fOutX is set while fInX stays off, so a mix-up of the two flags would show when the record is
  // read back.
  d.dcb.fOutX = true;
  d.dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  // Too large for one byte: cut to 8 bits, 300 would come back as 44.
  d.dcb.XonLim = 300;
  d.dcb.XoffChar = 0x19;
  ASSERT_TRUE(any.SetDefaultConfig(3, d));
  // Read back from the store file, as the next run of the program would.
  plat::CloseRegistryStores();
  COMMCONFIG back;
  ASSERT_TRUE(CSerialPort().GetDefaultConfig(3, back));
  EXPECT_EQ(back.dcb.BaudRate, 4800u);
  EXPECT_EQ(back.dcb.Parity, EVENPARITY);
  EXPECT_EQ(back.dcb.StopBits, TWOSTOPBITS);
  EXPECT_TRUE(back.dcb.fOutX);
  EXPECT_FALSE(back.dcb.fInX);
  EXPECT_EQ(back.dcb.fDtrControl, DTR_CONTROL_HANDSHAKE);
  EXPECT_EQ(back.dcb.XonLim, 300);
  EXPECT_EQ(back.dcb.XoffChar, 0x19);
  plat::RegistryStore* store = plat::Registry(plat::RegRoot::LocalMachine);
  const char16_t key[] = u"Software\\Vantoria Applications\\Mirelta\\Ports";
  plat::RegValue stored;
  ASSERT_TRUE(store->GetValue(key, u"COM3", stored));
  EXPECT_EQ(stored.type, static_cast<uint32_t>(plat::kRegBinary));

  COMMCONFIG bad = d;
  bad.dcb.ByteSize = 9;
  struct Case {
    const char* what;
    std::function<bool(CSerialPort&)> call;
    uint32_t error;
  } cases[] = {
      {"read, no such port", [](CSerialPort& s) { COMMCONFIG x; return s.GetDefaultConfig(99, x); }, ENOENT},
      {"write, no such port", [&](CSerialPort& s) { return s.SetDefaultConfig(99, d); }, ENOENT},
      {"write, no such line", [&](CSerialPort& s) { return s.SetDefaultConfig(3, bad); }, EINVAL},
      {"read, damaged value",
       [&](CSerialPort& s) {
         // Three bytes cannot hold a whole record, so the read is refused with EINVAL. This
         // overwrites the good COM3 value, so a case that needs that value must come earlier in
         // the table.
         store->SetValue(key, u"COM3", plat::kRegBinary, "\x01\x02\x03", 3);
         COMMCONFIG x;
         return s.GetDefaultConfig(3, x);
       },
       EINVAL},
  };
  for (const Case& k : cases) {
    // A new object for each case, so the error checked cannot be left over from the case before.
    CSerialPort s;
    EXPECT_FALSE(k.call(s)) << k.what;
    EXPECT_EQ(Error(s), k.error) << k.what;
  }
}

TEST(SerialPortExtra, TimeoutPresets)
{
  OpenPort p;
  struct Case {
    const char* what;
    bool (CSerialPort::*preset)();
    // In the order of got below: read interval, read multiplier, read constant, write multiplier,
    // write constant. MAXDWORD with two zero read totals makes a read return at once with whatever
    // is queued.
    uint32_t expected[5];
  } cases[] = {
      {"all", &CSerialPort::Set0Timeout, {MAXDWORD, 0, 0, 0, 0}},
      {"write", &CSerialPort::Set0WriteTimeout, {7, 8, 9, 0, 0}},
      {"read", &CSerialPort::Set0ReadTimeout, {MAXDWORD, 0, 0, 10, 11}},
  };
  for (const Case& c : cases) {
    // Five different non-zero values show which fields a preset leaves alone: Set0WriteTimeout
    // turns 7, 8, 9, 10, 11 into 7, 8, 9, 0, 0. They are set again for each case because all
    // presets act on the same port.
    ASSERT_TRUE(p.port.SetTimeouts(COMMTIMEOUTS{7, 8, 9, 10, 11}));
    ASSERT_TRUE((p.port.*c.preset)()) << c.what;
    COMMTIMEOUTS t;
    ASSERT_TRUE(p.port.GetTimeouts(t));
    const uint32_t got[5] = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                             t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(got[i], c.expected[i]) << c.what << " " << i;
  }
}

TEST(SerialPortExtra, WaitForDataAndPurge)
{
  const hooktest::ScopedIdlePump pump;  // nothing to keep alive while it waits
  devScopedClockSpeed_C fast(10);
  OpenPort p;
  EXPECT_FALSE(p.port.WaitForData(0));
  // Measured in device time, the clock the wait runs on. Only the lower bound is checked, since a
  // busy machine may wake the thread late.
  const int64_t start = devNowMs();
  EXPECT_FALSE(p.port.WaitForData(300));
  EXPECT_GE(devNowMs() - start, 300);

  std::thread sender([&] { p.pty.Write("abc"); });
  // -1 sets no limit. The bytes may arrive before the wait starts or during it, and either must
  // end it.
  EXPECT_TRUE(p.port.WaitForData(-1));
  sender.join();
  // WaitForData can return at the first byte, so the other two may still be on their way.
  ASSERT_TRUE(Eventually([&] { return p.port.BytesWaiting() == 3; }));
  EXPECT_TRUE(p.port.WaitForData(0));

  EXPECT_TRUE(p.port.Purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR));
  EXPECT_EQ(p.port.BytesWaiting(), 3) << "the receive queue is kept";
  EXPECT_TRUE(p.port.Purge(PURGE_RXCLEAR));
  EXPECT_EQ(p.port.BytesWaiting(), 0);
  EXPECT_TRUE(p.port.TerminateOutstandingReads());
  EXPECT_TRUE(p.port.TerminateOutstandingWrites());
  // The four PURGE_ flags take up bits 0 to 3, so 0x10 is the first bit with no meaning.
  EXPECT_FALSE(p.port.Purge(0x10));
  EXPECT_EQ(Error(p.port), static_cast<uint32_t>(EINVAL));

  // A hang-up ends a wait as an error.
  OpenPort gone(false);
  gone.pty.CloseMaster();
  // The master is already closed when this wait starts. With no limit set, a port that missed the
  // hang-up would never return.
  EXPECT_FALSE(gone.port.WaitForData(-1));
  EXPECT_EQ(Error(gone.port), static_cast<uint32_t>(EIO));
}

TEST(SerialPortExtra, EventWaits)
{
  OpenPort p;
  // 99 is neither an empty mask nor an expected result, so a call that leaves its argument
  // untouched fails the checks.
  uint32_t mask = 99, events = 99;
  ASSERT_TRUE(p.port.GetMask(mask));
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(p.port.WaitEvent(events)) << "nothing to wait for";
  EXPECT_EQ(Error(p.port), static_cast<uint32_t>(EINVAL));

  // A received byte ends the wait; the modem lines of a pseudo-terminal never change.
  ASSERT_TRUE(p.port.SetMask(EV_RXCHAR | EV_CTS | EV_BREAK | EV_ERR));
  ASSERT_TRUE(p.port.GetMask(mask));
  EXPECT_EQ(mask, EV_RXCHAR | EV_CTS | EV_BREAK | EV_ERR);
  // A plain bool is enough: the thread writes ok and events, and they are read only after join.
  bool ok = false;
  std::thread waiter([&] { ok = p.port.WaitEvent(events); });
  ASSERT_TRUE(p.pty.Write("q"));
  waiter.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(events, EV_RXCHAR);

  // Every event that is there is reported: the byte is still queued and
  // nothing waits to be sent.
  ASSERT_TRUE(p.port.SetMask(EV_RXCHAR | EV_TXEMPTY));
  // Both conditions held before the mask was set, so WaitEvent reports states and not just
  // changes. The first wait did not take the byte out of the queue.
  ASSERT_TRUE(p.port.WaitEvent(events));
  EXPECT_EQ(events, EV_RXCHAR | EV_TXEMPTY);

  // Setting the mask ends a wait on another thread with no events.
  ASSERT_TRUE(p.port.ClearReadBuffer());
  ASSERT_TRUE(p.port.SetMask(EV_CTS));
  // Atomic because Eventually polls it while the other thread is still running.
  std::atomic<bool> done{false};
  events = 99;
  std::thread blocked([&] {
    ok = p.port.WaitEvent(events);
    done = true;
  });
  // A SetMask that comes before the thread has entered WaitEvent ends nothing, so the nudge
  // repeats it until the wait is over.
  EXPECT_TRUE(Eventually([&] { return done.load(); }, [&] { p.port.SetMask(EV_CTS); }));
  blocked.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(events, 0u);

  // A hang-up ends it as an error.
  OpenPort gone(false);
  ASSERT_TRUE(gone.port.SetMask(EV_CTS));
  std::thread hungUp([&] { ok = gone.port.WaitEvent(events); });
  // The close may come before the wait or during it; both have to end in EIO.
  gone.pty.CloseMaster();
  hungUp.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(Error(gone.port), static_cast<uint32_t>(EIO));
}

TEST(SerialPortExtra, FlowEscapesAndWhatAPseudoTerminalLacks)
{
  OpenPort p;
  // The master end in packet mode sees sending stop and go on again.
  int on = 1;
  ASSERT_EQ(ioctl(p.pty.master(), TIOCPKT, &on), 0);
  ASSERT_TRUE(p.port.SetXOFF());
  // Masked because the status byte can carry other flags as well.
  EXPECT_EQ(PacketStatus(p.pty.master()) & (TIOCPKT_STOP | TIOCPKT_START), TIOCPKT_STOP);
  ASSERT_TRUE(p.port.SetXON());
  EXPECT_EQ(PacketStatus(p.pty.master()) & (TIOCPKT_STOP | TIOCPKT_START), TIOCPKT_START);
  // Left on, packet mode would put a control byte in front of the Z read below.
  on = 0;
  ASSERT_EQ(ioctl(p.pty.master(), TIOCPKT, &on), 0);
  ASSERT_TRUE(p.port.TransmitChar('Z'));
  EXPECT_EQ(p.pty.ReadUntil("Z", testenv::kWaitMs), "Z");

  // No modem lines, no error counts, no break: each counts as success.
  uint32_t status = 99, errors = 99;
  EXPECT_TRUE(p.port.GetModemStatus(status));
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(p.port.ClearError(errors));
  EXPECT_EQ(errors, 0u);
  EXPECT_TRUE(p.port.SetBreak());
  EXPECT_TRUE(p.port.ClearBreak());

  // 8194 is no power of two, so a size that was rounded would not come back equal.
  ASSERT_TRUE(p.port.Setup(8194, 1024));
  COMMPROP props;
  ASSERT_TRUE(p.port.GetProperties(props));
  EXPECT_EQ(props.dwCurrentRxQueue, 8194u);
  EXPECT_EQ(props.dwCurrentTxQueue, 1024u);
  EXPECT_EQ(props.wSettableData, DATABITS_8) << "a pseudo-terminal has no framing";
  EXPECT_NE(props.dwSettableBaud & BAUD_115200, 0u);
}

TEST(SerialPortExtra, ClosedPortRefusesEveryCall)
{
  CSerialPort port;
  uint32_t value = 0;
  COMMCONFIG config;
  COMMPROP props;
  // These calls must be refused before any waiting starts: WaitForData(-1) on a port that is not
  // open has no other way to end.
  const std::function<bool()> calls[] = {
      [&] { return port.TransmitChar('x'); },
      [&] { return port.GetConfig(config); },
      [&] { return port.SetConfig(config); },
      [&] { return port.ClearError(value); },
      [&] { return port.SetXOFF(); },
      [&] { return port.SetXON(); },
      [&] { return port.GetProperties(props); },
      [&] { return port.GetModemStatus(value); },
      [&] { return port.Set0Timeout(); },
      [&] { return port.Set0WriteTimeout(); },
      [&] { return port.Set0ReadTimeout(); },
      [&] { return port.SetMask(EV_RXCHAR); },
      [&] { return port.GetMask(value); },
      [&] { return port.WaitEvent(value); },
      [&] { return port.Purge(PURGE_RXCLEAR); },
      [&] { return port.WaitForData(-1); },
  };
  // The lambdas have no names, so a failure prints the position in the list, counted from 0.
  int i = 0;
  for (const auto& call : calls) {
    EXPECT_FALSE(call()) << i;
    EXPECT_EQ(Error(port), static_cast<uint32_t>(EBADF)) << i;
    ++i;
  }
}
