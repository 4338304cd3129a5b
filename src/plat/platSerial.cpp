/*
 * Drives a Linux tty as a serial port through termios, ioctl and poll, around one descriptor,
 * m_fd, where -1 means closed. A descriptor comes in by Open, which locks it and resets the line,
 * or by Adopt, which keeps its line settings, and goes out by Close or Release. Because it is
 * non-blocking, callers pair ReadSome and WriteSome with WaitReady or WaitInput. Methods that
 * return a count or a readiness give failures as negative errno values, while those that return
 * just a status give them as positive ones. Open and Adopt also record the driver's error
 * counters, the base from which TakeErrors reckons.
 */
#include "platSerial.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace plat {

namespace {

struct SpeedEntry {
  uint32_t baud;
  speed_t code;
};

// Searched both ways: by baud in SerialSpeedCode and by code in GetLine. A rate added here becomes
// available to both.
const SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

// Refusals of modem-control and break requests by ttys without modem lines
// (pseudo-terminals answer ENOTTY or EINVAL).
bool IsNoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

// Pseudo-terminal slaves are character devices of majors 136 to 143.
bool IsPseudoTerminal(int fd)
{
  // Asks the device number rather than the path, so it also works for adopted descriptors, whose
  // path is not known.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
    return false;
  unsigned major = ::major(st.st_rdev);
  return major >= 136 && major <= 143;
}

}  // namespace

bool SerialSpeedCode(uint32_t baud, unsigned& code)
{
  for (const SpeedEntry& e : kSpeeds) {
    if (e.baud == baud) {
      code = e.code;
      return true;
    }
  }
  return false;
}

SerialDevice::~SerialDevice() { Close(); }

int SerialDevice::Open(const std::string& path)
{
  Close();
  // O_NOCTTY keeps the port from becoming the process's controlling terminal. O_NONBLOCK also
  // keeps the open itself from waiting for a carrier.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno;
  if (!::isatty(fd)) {
    ::close(fd);
    return ENOTTY;
  }
  // An flock belongs to the open, not to the process, so a second Open of the same port in this
  // process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return err;
  }
  // The known raw state.
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    ::close(fd);
    return err;
  }
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  // Received breaks are dropped from the input rather than read as zero bytes; the driver's
  // counters can still report them.
  tio.c_iflag |= IGNBRK;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  // CLOCAL ignores the modem status lines, so a missing carrier does not stop the port, and CREAD
  // turns the receiver on.
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // With both at zero a read returns at once with what is queued, possibly nothing. ReadSome
  // relies on this when it gets 0.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  ::tcflush(fd, TCIOFLUSH);
  // Set only once the line is configured, so a failed Open leaves the object closed. The calls
  // below need it, as they work on m_fd.
  m_fd = fd;
  SetDtr(true);
  SetRts(true);
  // Errors counted before this open become the base and are not reported by TakeErrors.
  ErrorCounts(m_errorBase);
  return 0;
}

void SerialDevice::Close()
{
  if (m_fd >= 0) {
    ::close(m_fd);  // releases the flock too
    m_fd = -1;
  }
}

int SerialDevice::GetLine(SerialLine& line) const
{
  if (m_fd < 0)
    return EBADF;
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0)
    return errno;
  speed_t code = ::cfgetospeed(&tio);
  // Stays 0 when the tty runs at a speed the table lacks. SetLine would refuse such a line with
  // EINVAL.
  line.baud = 0;
  for (const SpeedEntry& e : kSpeeds) {
    if (e.code == code)
      line.baud = e.baud;
  }
  // The size is a field of several bits, so it is masked and compared whole rather than tested bit
  // by bit.
  switch (tio.c_cflag & CSIZE) {
    case CS5: line.dataBits = 5; break;
    case CS6: line.dataBits = 6; break;
    case CS7: line.dataBits = 7; break;
    default: line.dataBits = 8; break;
  }
  // PARODD and CMSPAR mean something only with PARENB set. CMSPAR fixes the parity bit, and PARODD
  // then picks mark (1) over space (0).
  if (!(tio.c_cflag & PARENB))
    line.parity = SerialParity::None;
  else if (tio.c_cflag & CMSPAR)
    line.parity = (tio.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
  else
    line.parity = (tio.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
  line.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
  line.rtsCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
  line.xonOutput = (tio.c_iflag & IXON) != 0;
  line.xonInput = (tio.c_iflag & IXOFF) != 0;
  line.xonChar = tio.c_cc[VSTART];
  line.xoffChar = tio.c_cc[VSTOP];
  return 0;
}

int SerialDevice::SetLine(const SerialLine& line)
{
  if (m_fd < 0)
    return EBADF;
  unsigned code = 0;
  // Tested before the tty is touched, and the table index below depends on the range: 7 data bits
  // give index 2, CS7.
  if (!SerialSpeedCode(line.baud, code) || line.dataBits < 5 || line.dataBits > 8)
    return EINVAL;
  termios tio{};
  // Starts from the present settings, so what SerialLine does not describe, such as raw mode and
  // CLOCAL, is kept.
  if (::tcgetattr(m_fd, &tio) != 0)
    return errno;
  ::cfsetispeed(&tio, code);
  ::cfsetospeed(&tio, code);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= kSizes[line.dataBits - 5];
  switch (line.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: tio.c_cflag |= PARENB; break;
    case SerialParity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  if (line.twoStopBits)
    tio.c_cflag |= CSTOPB;
  if (line.rtsCtsFlow)
    tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF);
  if (line.xonOutput)
    tio.c_iflag |= IXON;
  if (line.xonInput)
    tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = line.xonChar;
  tio.c_cc[VSTOP] = line.xoffChar;
  if (::tcsetattr(m_fd, TCSANOW, &tio) == 0)
    return 0;
  int err = errno;
  // Only a pseudo-terminal gets the second try; on a real port EINVAL goes back to the caller, so
  // an unsupported framing is not silently replaced.
  if (err != EINVAL || !IsPseudoTerminal(m_fd))
    return err;
  // A pseudo-terminal has no framing and refuses any but 8 bits without
  // parity; the rest of the line still applies.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
  tio.c_cflag |= CS8;
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
    return errno;
  return 0;
}

long SerialDevice::ReadSome(void* buffer, size_t count)
{
  if (m_fd < 0)
    return -EBADF;
  if (count == 0)
    return 0;
  for (;;) {
    ssize_t n = ::read(m_fd, buffer, count);
    if (n > 0)
      return n;
    if (n == 0) {
      // With VMIN 0 an empty queue reads as 0, and so does a hung-up line;
      // only the latter reports a hang-up.
      pollfd p{};
      p.fd = m_fd;
      p.events = POLLIN;
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)))
        return -EIO;
      return 0;
    }
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    return -errno;
  }
}

long SerialDevice::WriteSome(const void* buffer, size_t count)
{
  if (m_fd < 0)
    return -EBADF;
  if (count == 0)
    return 0;
  for (;;) {
    ssize_t n = ::write(m_fd, buffer, count);
    if (n >= 0)
      return n;
    if (errno == EINTR)
      continue;
    // A full output queue is no error: 0 tells the caller to wait with WaitReady(true, ...) and
    // try again. A short count likewise leaves the rest to the caller.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    return -errno;
  }
}

int SerialDevice::Pending() const
{
  if (m_fd < 0)
    return -EBADF;
  int n = 0;
  if (::ioctl(m_fd, FIONREAD, &n) != 0)
    return -errno;
  return n;
}

int SerialDevice::WaitReady(bool forWrite, int realMs) const
{
  if (m_fd < 0)
    return -EBADF;
  pollfd p{};
  p.fd = m_fd;
  p.events = forWrite ? POLLOUT : POLLIN;
  for (;;) {
    int r = ::poll(&p, 1, realMs);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      return -errno;
    }
    if (r == 0)
      return 0;
    if (p.revents & POLLNVAL)
      return -EBADF;
    // Tested before the hang-up, so input still queued when the other end goes is reported as 1
    // and can be read first.
    if (p.revents & p.events)
      return 1;
    // POLLHUP or POLLERR without data: the other end is gone.
    return -EIO;
  }
}

int SerialDevice::i_ModemLine(int bit, bool on)
{
  if (m_fd < 0)
    return EBADF;
  // The set and clear requests touch only the lines named in bit, so changing DTR leaves RTS
  // alone.
  if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !IsNoModemLines(errno))
    return errno;
  return 0;
}

int SerialDevice::SetDtr(bool on) { return i_ModemLine(TIOCM_DTR, on); }

int SerialDevice::SetRts(bool on) { return i_ModemLine(TIOCM_RTS, on); }

int SerialDevice::SetBreak(bool on)
{
  if (m_fd < 0)
    return EBADF;
  if (::ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) != 0 && !IsNoModemLines(errno))
    return errno;
  return 0;
}

int SerialDevice::Drain()
{
  if (m_fd < 0)
    return EBADF;
  if (::tcdrain(m_fd) != 0 && errno != EINTR)
    return errno;
  return 0;
}

int SerialDevice::Discard(bool input, bool output)
{
  if (m_fd < 0)
    return EBADF;
  if (!input && !output)
    return 0;
  int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  if (::tcflush(m_fd, which) != 0)
    return errno;
  return 0;
}

int SerialDevice::Adopt(int fd)
{
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0)
    return EBADF;
  // Must come before Close, which would otherwise close the very descriptor being adopted.
  if (fd == m_fd)
    return 0;
  if (!::isatty(fd))
    return ENOTTY;
  // Reads and writes here never block; waits are polls.
  const int flags = ::fcntl(fd, F_GETFL);
  // This flag belongs to the open file, not the descriptor: duplicates of fd see it too, and it
  // stays set after Release.
  if (flags < 0 || (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
    return errno;
  // Only now, with the checks passed, is the old port given up; a refused descriptor leaves it
  // open.
  Close();
  m_fd = fd;
  ErrorCounts(m_errorBase);
  return 0;
}

int SerialDevice::Release()
{
  // The descriptor is not closed, so a lock taken by Open goes along with it.
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

bool SerialDevice::IsPty() const { return m_fd >= 0 && IsPseudoTerminal(m_fd); }

int SerialDevice::ModemLines(unsigned& lines) const
{
  lines = 0;
  if (m_fd < 0)
    return EBADF;
  int bits = 0;
  // A tty without modem lines succeeds with lines left at 0.
  if (::ioctl(m_fd, TIOCMGET, &bits) != 0)
    return IsNoModemLines(errno) ? 0 : errno;
  if (bits & TIOCM_CTS)
    lines |= kSerialCts;
  if (bits & TIOCM_DSR)
    lines |= kSerialDsr;
  if (bits & TIOCM_RNG)
    lines |= kSerialRing;
  if (bits & TIOCM_CAR)
    lines |= kSerialCarrier;
  return 0;
}

int SerialDevice::ErrorCounts(SerialErrorCounts& counts) const
{
  // Zeroed first, so a closed port, a failure or a driver without counters leaves no stale
  // numbers.
  counts = SerialErrorCounts();
  if (m_fd < 0)
    return EBADF;
  serial_icounter_struct ic{};
  if (::ioctl(m_fd, TIOCGICOUNT, &ic) != 0)
    return IsNoModemLines(errno) ? 0 : errno;
  counts.frame = static_cast<uint32_t>(ic.frame);
  counts.overrun = static_cast<uint32_t>(ic.overrun);
  counts.parity = static_cast<uint32_t>(ic.parity);
  counts.brk = static_cast<uint32_t>(ic.brk);
  counts.bufOverrun = static_cast<uint32_t>(ic.buf_overrun);
  return 0;
}

int SerialDevice::TakeErrors(SerialErrorCounts& counts)
{
  SerialErrorCounts now;
  const int err = ErrorCounts(now);
  counts = SerialErrorCounts();
  // m_errorBase is untouched on failure, so the errors of this span appear in the next successful
  // call.
  if (err != 0)
    return err;
  // The driver's counters only grow (and wrap), so differences are exact.
  counts.frame = now.frame - m_errorBase.frame;
  counts.overrun = now.overrun - m_errorBase.overrun;
  counts.parity = now.parity - m_errorBase.parity;
  counts.brk = now.brk - m_errorBase.brk;
  counts.bufOverrun = now.bufOverrun - m_errorBase.bufOverrun;
  m_errorBase = now;
  return 0;
}

int SerialDevice::OutputQueued() const
{
  if (m_fd < 0)
    return -EBADF;
  int n = 0;
  if (::ioctl(m_fd, TIOCOUTQ, &n) != 0)
    return -errno;
  return n;
}

int SerialDevice::StopOutput(bool stop)
{
  if (m_fd < 0)
    return EBADF;
  if (::tcflow(m_fd, stop ? TCOOFF : TCOON) != 0)
    return errno;
  return 0;
}

int SerialDevice::WaitInput(bool wantInput, int realMs) const
{
  // Without wantInput, queued bytes must not end the wait, or a caller that is not reading would
  // be woken again and again.
  if (wantInput)
    return WaitReady(false, realMs);
  if (m_fd < 0)
    return -EBADF;
  pollfd p{};
  p.fd = m_fd;
  p.events = 0;  // a hang-up and errors are reported anyway
  for (;;) {
    int r = ::poll(&p, 1, realMs);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      return -errno;
    }
    if (r == 0)
      return 0;
    // With no events requested, a positive result can only be an invalid descriptor, a hang-up or
    // an error.
    return (p.revents & POLLNVAL) ? -EBADF : -EIO;
  }
}

}  // namespace plat
