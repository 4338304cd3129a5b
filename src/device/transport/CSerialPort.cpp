/*
 * Offers a serial port as blocking calls on top of a device that is polled. An open stores the
 * path, resets the kept line state and time-outs to their defaults, reads the line state back,
 * changes it and applies it; a failure on the way leaves the port closed. Reads and writes
 * alternate between a device call that moves what it can and a wait cut into short slices, with
 * the idle hook run between them. Errors travel as errno values into one atomic slot, while the
 * return value says just that the call failed.
 */
#include "CSerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CSerialPortDevice.h"
#include "devClock.h"
#include "kyUnicode.h"
#include "platPortMap.h"
#include "platSerial.h"

namespace {

// Longest single poll of a wait, in real milliseconds, so the idle hook runs
// often enough to keep the window alive.
constexpr int kPollSliceMs = 20;

// The switch runs on the line-state codes, not on the SerialParity arguments of Open. An unknown
// code would come out as None, so SetState refuses codes above SPACEPARITY before it calls this.
plat::SerialParity ToPlatParity(uint8_t code)
{
  switch (code) {
    case ODDPARITY: return plat::SerialParity::Odd;
    case EVENPARITY: return plat::SerialParity::Even;
    case MARKPARITY: return plat::SerialParity::Mark;
    case SPACEPARITY: return plat::SerialParity::Space;
    default: return plat::SerialParity::None;
  }
}

uint8_t FromPlatParity(plat::SerialParity parity)
{
  switch (parity) {
    case plat::SerialParity::Odd: return ODDPARITY;
    case plat::SerialParity::Even: return EVENPARITY;
    case plat::SerialParity::Mark: return MARKPARITY;
    case plat::SerialParity::Space: return SPACEPARITY;
    default: return NOPARITY;
  }
}

// What each flow mode sets, in the order of SerialFlowControl: output gated by
// CTS or by DSR, RTS or DTR driven by the handshake, Xon/Xoff both ways.
struct FlowLines {
  bool outxCts, outxDsr, rtsHandshake, dtrHandshake, xonXoff;
};
constexpr FlowLines kFlowLines[] = {
    {false, false, false, false, false},  // NoFlowControl
    {true, false, true, false, false},    // CtsRtsFlowControl
    {true, false, false, true, false},    // CtsDtrFlowControl
    {false, true, true, false, false},    // DsrRtsFlowControl
    {false, true, false, true, false},    // DsrDtrFlowControl
    {false, false, false, false, true},   // XonXoffFlowControl
};

}  // namespace

bool CSerialException::GetErrorMessage(kyWChar* buffer, uint32_t size, uint32_t* helpContext) const
{
  if (!buffer || size == 0)
    return false;
  if (helpContext)
    *helpContext = 0;
  buffer[0] = 0;
  char text[256];
  // The GNU strerror_r returns the address of the text, which need not be the local array, so msg
  // is what counts. For a number it does not know it makes up an "Unknown error" text; comparing
  // 13 characters catches that whatever number follows.
  const char* msg = strerror_r(static_cast<int>(m_dwError), text, sizeof text);
  if (!msg || !*msg || std::strncmp(msg, "Unknown error", 13) == 0)
    return false;
  std::u16string wide = kyUtf8ToWcs(msg);
  // One unit is kept for the terminating zero: with size 5, "Input/output error" is cut to "Inpu".
  // Size 0 was refused above, so size - 1 cannot wrap.
  size_t n = std::min<size_t>(wide.size(), size - 1);
  std::copy(wide.begin(), wide.begin() + static_cast<ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return true;
}

kyWStr_C CSerialException::GetErrorMessage() const
{
  kyWChar text[4096];
  if (!GetErrorMessage(text, 4096))
    return kyWStr_C();
  return kyWStr_C(text);
}

CSerialPort::CSerialPort() : m_impl(new CSerialPortDevice) {}

CSerialPort::~CSerialPort()
{
  // Close reaches the device through m_impl, so it has to run before the delete.
  Close();
  delete m_impl;
}

bool CSerialPort::i_Fail(int error)
{
  // Relaxed order is enough because the number stands alone and guards no other data. Two threads
  // may store here and the later store wins; a successful call does not reset it.
  m_lastError.store(static_cast<uint32_t>(error), std::memory_order_relaxed);
  return false;
}

bool CSerialPort::i_Check()
{
  if (m_impl->dev.IsOpen())
    return true;
  return i_Fail(EBADF);
}

bool CSerialPort::IsOpen() const { return m_impl->dev.IsOpen(); }

void CSerialPort::Close()
{
  // m_lastError is left alone, so a failed open can close the port and still report why. The line
  // state and time-outs stay as they were until the next open resets them.
  m_impl->dev.Close();
  m_path.clear();
}

bool CSerialPort::Open(int port, uint32_t baud, SerialParity parity, uint8_t dataBits, SerialStopBits stopBits,
                       SerialFlowControl flow, bool overlapped)
{
  (void)overlapped;
  // Closing comes before the map lookup, so a number without a device also gives up the port held.
  Close();
  std::string path = plat::ComPortPath(port);
  if (path.empty())
    return i_Fail(ENOENT);
  return i_OpenPath(path, baud, parity, dataBits, stopBits, flow);
}

bool CSerialPort::OpenPath(const std::string& path, uint32_t baud, SerialParity parity, uint8_t dataBits,
                           SerialStopBits stopBits, SerialFlowControl flow)
{
  Close();
  return i_OpenPath(path, baud, parity, dataBits, stopBits, flow);
}

bool CSerialPort::i_OpenPath(const std::string& path, uint32_t baud, SerialParity parity, uint8_t dataBits,
                             SerialStopBits stopBits, SerialFlowControl flow)
{
  int err = m_impl->dev.Open(path);
  if (err != 0)
    return i_Fail(err);
  m_path = path;
  // Both records must be reset before GetState, which starts from m_dcb and would otherwise carry
  // flow and control-line settings of the previous port into this one.
  m_dcb = DCB();  // the known state the device was put in
  m_timeouts = COMMTIMEOUTS();

  DCB dcb;
  if (!GetState(dcb)) {
    Close();
    return false;
  }
  dcb.BaudRate = baud;
  // Argument codes and line-state codes are numbered differently, so a cast would not do:
  // EvenParity is 0, which as a line-state code is NOPARITY, while EVENPARITY is 2.
  switch (parity) {
    case EvenParity: dcb.Parity = EVENPARITY; break;
    case MarkParity: dcb.Parity = MARKPARITY; break;
    case NoParity: dcb.Parity = NOPARITY; break;
    case OddParity: dcb.Parity = ODDPARITY; break;
    case SpaceParity: dcb.Parity = SPACEPARITY; break;
    default: break;
  }
  dcb.ByteSize = dataBits;
  switch (stopBits) {
    case OneStopBit: dcb.StopBits = ONESTOPBIT; break;
    case OnePointFiveStopBits: dcb.StopBits = ONE5STOPBITS; break;
    case TwoStopBits: dcb.StopBits = TWOSTOPBITS; break;
    default: break;
  }
  dcb.fDsrSensitivity = false;
  // The bounds keep the index within the six rows of kFlowLines. CtsRtsFlowControl (1) sets
  // fOutxCtsFlow and puts fRtsControl on handshake, which SetState turns into rtsCtsFlow.
  if (flow >= NoFlowControl && flow <= XonXoffFlowControl) {
    // A mode outside the table leaves the flow settings as they were.
    const FlowLines& f = kFlowLines[flow];
    dcb.fOutxCtsFlow = f.outxCts;
    dcb.fOutxDsrFlow = f.outxDsr;
    if (f.rtsHandshake)
      dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    if (f.dtrHandshake)
      dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fOutX = f.xonXoff;
    dcb.fInX = f.xonXoff;
    if (f.xonXoff) {
      dcb.XonChar = 0x11;
      dcb.XoffChar = 0x13;
      dcb.XonLim = 100;
      dcb.XoffLim = 100;
    }
  }
  if (!SetState(dcb)) {
    // Unlike the original API, a line state that cannot be applied does not
    // leave a half-configured port open.
    Close();
    return false;
  }
  return true;
}

bool CSerialPort::GetState(DCB& dcb)
{
  if (!i_Check())
    return false;
  plat::SerialLine line;
  int err = m_impl->dev.GetLine(line);
  if (err != 0)
    return i_Fail(err);
  // The kept record supplies what the reading does not cover, such as the CTS and DSR flow flags
  // and the RTS and DTR control. The caller's dcb is first written here, so a failed call leaves
  // it as it was.
  dcb = m_dcb;
  if (line.baud != 0)
    dcb.BaudRate = line.baud;
  dcb.ByteSize = static_cast<uint8_t>(line.dataBits);
  dcb.Parity = FromPlatParity(line.parity);
  // The device tells just one or two stop bits apart, so one and a half is recovered from the
  // record: two reported while ONE5STOPBITS is kept stays ONE5STOPBITS.
  if (!line.twoStopBits)
    dcb.StopBits = ONESTOPBIT;
  else if (dcb.StopBits != ONE5STOPBITS)
    dcb.StopBits = TWOSTOPBITS;
  dcb.fOutX = line.xonOutput;
  dcb.fInX = line.xonInput;
  dcb.XonChar = static_cast<char>(line.xonChar);
  dcb.XoffChar = static_cast<char>(line.xoffChar);
  return true;
}

bool CSerialPort::SetState(const DCB& dcb)
{
  if (!i_Check())
    return false;
  if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
    return i_Fail(EINVAL);
  plat::SerialLine line;
  line.baud = dcb.BaudRate;
  line.dataBits = dcb.ByteSize;
  line.parity = ToPlatParity(dcb.Parity);
  // termios has one and a half stop bits only as two (which a UART sends as
  // one and a half at five data bits).
  line.twoStopBits = dcb.StopBits != ONESTOPBIT;
  line.rtsCtsFlow = dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
  line.xonOutput = dcb.fOutX;
  line.xonInput = dcb.fInX;
  line.xonChar = static_cast<uint8_t>(dcb.XonChar);
  line.xoffChar = static_cast<uint8_t>(dcb.XoffChar);
  int err = m_impl->dev.SetLine(line);
  if (err == 0)
    err = m_impl->dev.SetDtr(dcb.fDtrControl != DTR_CONTROL_DISABLE);
  // Under handshake the driver moves RTS itself, so setting it by hand would work against the flow
  // control.
  if (err == 0 && dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
    err = m_impl->dev.SetRts(dcb.fRtsControl == RTS_CONTROL_ENABLE);
  if (err != 0)
    return i_Fail(err);
  // Recorded only once each step has succeeded, so the fields GetState takes from m_dcb do not
  // come from a refused request.
  m_dcb = dcb;
  return true;
}

bool CSerialPort::GetTimeouts(COMMTIMEOUTS& timeouts)
{
  if (!i_Check())
    return false;
  timeouts = m_timeouts;
  return true;
}

bool CSerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
  if (!i_Check())
    return false;
  // Nothing goes to the device: Read and Write copy the record when they start, so a change counts
  // from the next call.
  m_timeouts = timeouts;
  return true;
}

bool CSerialPort::Setup(uint32_t inQueue, uint32_t outQueue)
{
  if (!i_Check())
    return false;
  m_inQueue = inQueue;
  m_outQueue = outQueue;
  return true;
}

// A negative deadline means no limit. A deadline already reached returns 0 without polling the
// device, so a caller that wants to know what is queued now must ask before it waits. A negative
// result is a negated errno, which the callers record with i_Fail(-r).
int CSerialPort::i_WaitReady(bool forWrite, int64_t deadline)
{
  for (;;) {
    int realMs = kPollSliceMs;
    if (deadline >= 0) {
      int64_t remain = deadline - devNowMs();
      if (remain <= 0)
        return 0;
      // The time left shortens the last slice: if it converts to 7 real milliseconds, the poll
      // lasts 7 instead of 20.
      realMs = std::min(realMs, devToRealMs(remain));
    }
    int r = m_impl->dev.WaitReady(forWrite, realMs);
    if (r != 0)
      return r;
    devIdle();
  }
}

int CSerialPort::Read(void* buffer, uint32_t count)
{
  if (!i_Check())
    return -1;
  if (count == 0)
    return 0;
  if (!buffer) {
    i_Fail(EFAULT);
    return -1;
  }
  const COMMTIMEOUTS t = m_timeouts;
  // Two patterns leave the normal rules. immediate ends after one device call, even with 0 bytes.
  // firstByte waits up to the constant for something to arrive: with a constant of 500, three
  // bytes coming after 80 ms end the read with 3.
  const bool immediate =
      t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
  const bool firstByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                         t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
  const int64_t start = devNowMs();
  int64_t totalDeadline = -1;
  uint32_t interval = 0;
  if (firstByte) {
    totalDeadline = start + t.ReadTotalTimeoutConstant;
  } else if (!immediate) {
    // Computed in 64 bits because multiplier times count can pass 32 bits. Multiplier 2, constant
    // 50 and count 10 give 70 ms; a sum of 0 leaves the deadline at -1, no limit.
    uint64_t total = static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
    if (total > 0)
      totalDeadline = start + static_cast<int64_t>(total);
    interval = t.ReadIntervalTimeout;
  }

  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t got = 0;
  int64_t lastByte = start;
  for (;;) {
    long n = m_impl->dev.ReadSome(out + got, count - got);
    if (n < 0) {
      // Bytes already in the buffer must not be lost, so the error is recorded but their count
      // returned; -1 is left for a read that got nothing.
      i_Fail(static_cast<int>(-n));
      return got > 0 ? static_cast<int>(got) : -1;
    }
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      lastByte = devNowMs();
    }
    if (got == count || immediate || (firstByte && got > 0))
      break;
    int64_t deadline = totalDeadline;
    // The interval starts to count once a byte has come, so it cannot end a read on a silent line.
    // The earlier limit wins: last byte at 1000, interval 20 and total deadline 1015 give 1015;
    // without a total, 1020.
    if (interval > 0 && got > 0) {
      int64_t d = lastByte + interval;
      if (deadline < 0 || d < deadline)
        deadline = d;
    }
    int r = i_WaitReady(false, deadline);
    if (r < 0) {
      i_Fail(-r);
      return got > 0 ? static_cast<int>(got) : -1;
    }
    if (r == 0)
      break;
  }
  return static_cast<int>(got);
}

int CSerialPort::Write(const void* buffer, uint32_t count)
{
  if (!i_Check())
    return -1;
  if (count == 0)
    return 0;
  if (!buffer) {
    i_Fail(EFAULT);
    return -1;
  }
  const COMMTIMEOUTS t = m_timeouts;
  uint64_t total = static_cast<uint64_t>(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
  int64_t deadline = total > 0 ? devNowMs() + static_cast<int64_t>(total) : -1;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint32_t sent = 0;
  while (sent < count) {
    long n = m_impl->dev.WriteSome(in + sent, count - sent);
    // Unlike in Read, an error gives -1 even when part of the data has gone out; a time-out
    // returns the count sent so far.
    if (n < 0) {
      i_Fail(static_cast<int>(-n));
      return -1;
    }
    sent += static_cast<uint32_t>(n);
    if (sent == count)
      break;
    int r = i_WaitReady(true, deadline);
    if (r < 0) {
      i_Fail(-r);
      return -1;
    }
    if (r == 0)
      break;
  }
  return static_cast<int>(sent);
}

int CSerialPort::BytesWaiting()
{
  if (!i_Check())
    return -1;
  int n = m_impl->dev.Pending();
  if (n < 0) {
    i_Fail(-n);
    return -1;
  }
  return n;
}

// LastError is not touched, so asking does not hide an earlier failure of a read or write.
bool CSerialPort::IsGone() const
{
  if (!m_impl->dev.IsOpen())
    return false;
  // A hang-up (EIO) or a descriptor the driver dropped (EBADF); a line that
  // is merely quiet reports nothing.
  const int r = m_impl->dev.WaitInput(false, 0);
  return r == -EIO || r == -EBADF;
}

// In this group i_Check ends the expression on a closed port with EBADF, before the device is
// called; otherwise i_Result records the errno the device call returns.
bool CSerialPort::SetDTR() { return i_Check() && i_Result(m_impl->dev.SetDtr(true)); }
bool CSerialPort::ClearDTR() { return i_Check() && i_Result(m_impl->dev.SetDtr(false)); }
bool CSerialPort::SetRTS() { return i_Check() && i_Result(m_impl->dev.SetRts(true)); }
bool CSerialPort::ClearRTS() { return i_Check() && i_Result(m_impl->dev.SetRts(false)); }
bool CSerialPort::SetBreak() { return i_Check() && i_Result(m_impl->dev.SetBreak(true)); }
bool CSerialPort::ClearBreak() { return i_Check() && i_Result(m_impl->dev.SetBreak(false)); }
// Drain is given no deadline, so the write time-out does not bound this call.
bool CSerialPort::Flush() { return i_Check() && i_Result(m_impl->dev.Drain()); }
// Discard takes the receive side first and the send side second.
bool CSerialPort::ClearWriteBuffer() { return i_Check() && i_Result(m_impl->dev.Discard(false, true)); }
bool CSerialPort::ClearReadBuffer() { return i_Check() && i_Result(m_impl->dev.Discard(true, false)); }

bool CSerialPort::i_Result(int error) { return error == 0 ? true : i_Fail(error); }
