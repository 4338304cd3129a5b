// The serial port's less used calls: descriptor hand-over, configuration
// records and the stored default per port, line errors and modem status,
// flow escapes, properties, time-out presets, event waits and purging.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "CSerialPort.h"
#include "CSerialPortDevice.h"
#include "devClock.h"
#include "platPortMap.h"
#include "platRegistry.h"

namespace {

// Same slice as the port's other waits, so the idle hook keeps the window alive.
constexpr int kEventSliceMs = 20;

// Where the default line state of each port is kept.
constexpr char16_t kDefaultConfigKey[] = u"Software\\Vantoria Applications\\Mirelta\\Ports";

// The stored form of a default line state: 16 bytes, little endian.
//   0 baud (4), 4 data bits, 5 parity, 6 stop bits, 7 flags (bit 0 CTS output
//   flow, 1 DSR output flow, 2 DSR sensitivity, 3 XON/XOFF out, 4 XON/XOFF in),
//   8 DTR control, 9 RTS control, 10 XON limit (2), 12 XOFF limit (2),
//   14 XON character, 15 XOFF character.
constexpr size_t kStoredDcbSize = 16;

// Lowest byte first, whatever the byte order of the machine: 9600 is 0x2580, so four bytes become
// 80 25 00 00. bytes must be at most 4, since shifting a 32-bit value by 32 is undefined.
void PutLe(uint8_t* p, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe(const uint8_t* p, int bytes)
{
  uint32_t v = 0;
  // The cast comes before the shift because p[i] would otherwise be promoted to int, where a top
  // byte of 0x80 or more shifted by 24 does not fit.
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// p needs room for kStoredDcbSize bytes. A default DCB gives 80 25 00 00 08 00 00 00 01 01 00 08
// 00 02 11 13. LoadDcb has to change together with this, and a new layout would misread values
// stored earlier.
void StoreDcb(const DCB& d, uint8_t* p)
{
  PutLe(p, d.BaudRate, 4);
  p[4] = d.ByteSize;
  p[5] = d.Parity;
  p[6] = d.StopBits;
  p[7] = static_cast<uint8_t>((d.fOutxCtsFlow ? 1 : 0) | (d.fOutxDsrFlow ? 2 : 0) | (d.fDsrSensitivity ? 4 : 0) |
                              (d.fOutX ? 8 : 0) | (d.fInX ? 16 : 0));
  p[8] = d.fDtrControl;
  p[9] = d.fRtsControl;
  PutLe(p + 10, d.XonLim, 2);
  PutLe(p + 12, d.XoffLim, 2);
  p[14] = static_cast<uint8_t>(d.XonChar);
  p[15] = static_cast<uint8_t>(d.XoffChar);
}

// Takes the bytes as they are, without range checks: the caller has to make sure that there are 16
// of them and pass the result through DcbUsable.
DCB LoadDcb(const uint8_t* p)
{
  DCB d;
  d.BaudRate = GetLe(p, 4);
  d.ByteSize = p[4];
  d.Parity = p[5];
  d.StopBits = p[6];
  d.fOutxCtsFlow = (p[7] & 1) != 0;
  d.fOutxDsrFlow = (p[7] & 2) != 0;
  d.fDsrSensitivity = (p[7] & 4) != 0;
  d.fOutX = (p[7] & 8) != 0;
  d.fInX = (p[7] & 16) != 0;
  d.fDtrControl = p[8];
  d.fRtsControl = p[9];
  d.XonLim = static_cast<uint16_t>(GetLe(p + 10, 2));
  d.XoffLim = static_cast<uint16_t>(GetLe(p + 12, 2));
  d.XonChar = static_cast<char>(p[14]);
  d.XoffChar = static_cast<char>(p[15]);
  return d;
}

// A line state a port could take.
bool DcbUsable(const DCB& d)
{
  // Just the yes or no of the speed lookup matters here; code is a place for the result it also
  // delivers. The XON and XOFF members are not tested.
  unsigned code = 0;
  return plat::SerialSpeedCode(d.BaudRate, code) && d.ByteSize >= 5 && d.ByteSize <= 8 && d.Parity <= SPACEPARITY &&
         d.StopBits <= TWOSTOPBITS && d.fDtrControl <= DTR_CONTROL_HANDSHAKE && d.fRtsControl <= RTS_CONTROL_TOGGLE;
}

std::u16string PortValueName(int port)
{
  char name[24];
  // "COM", the longest int (11 characters) and the zero take 15 bytes. The text is plain ASCII, so
  // it can be widened character by character.
  std::snprintf(name, sizeof name, "COM%d", port);
  return std::u16string(name, name + std::char_traits<char>::length(name));
}

// The API's speed flags of the speeds termios has.
constexpr struct {
  // Rates are whole numbers, so 134 stands for the 134.5 baud of its flag.
  uint32_t baud, flag;
} kBaudFlags[] = {
    {75, BAUD_075},    {110, BAUD_110},     {134, BAUD_134_5},   {150, BAUD_150},     {300, BAUD_300},
    {600, BAUD_600},   {1200, BAUD_1200},   {1800, BAUD_1800},   {2400, BAUD_2400},   {4800, BAUD_4800},
    {9600, BAUD_9600}, {19200, BAUD_19200}, {38400, BAUD_38400}, {57600, BAUD_57600}, {115200, BAUD_115200},
};

// Events of a change between two readings of the modem lines.
uint32_t LineEvents(unsigned before, unsigned now)
{
  // A line that went on and one that went off both count as changed. One that changed and returned
  // between the two readings leaves no trace.
  const unsigned changed = before ^ now;
  uint32_t events = 0;
  if (changed & plat::kSerialCts)
    events |= EV_CTS;
  if (changed & plat::kSerialDsr)
    events |= EV_DSR;
  if (changed & plat::kSerialCarrier)
    events |= EV_RLSD;
  if (changed & plat::kSerialRing)
    events |= EV_RING;
  return events;
}

}  // namespace

// ---- Descriptor hand-over -----------------------------------------------------

bool CSerialPort::Attach(int fd)
{
  // Adopt comes first, so a refused descriptor leaves the path, line state and time-outs of the
  // port held untouched.
  const int err = m_impl->dev.Adopt(fd);
  if (err != 0)
    return i_Fail(err);
  char name[256];
  // A terminal whose name cannot be found is still attached, so an empty path does not prove that
  // the port is closed; IsOpen tells.
  m_path = ttyname_r(fd, name, sizeof name) == 0 ? name : "";
  // The defaults stand in for what the device does not report; GetState overlays the descriptor's
  // real speed and framing on them.
  m_dcb = DCB();
  m_timeouts = COMMTIMEOUTS();
  return true;
}

int CSerialPort::Detach()
{
  m_path.clear();
  return m_impl->dev.Release();
}

// ---- Line state and configuration ----------------------------------------------

bool CSerialPort::TransmitChar(char c)
{
  const int n = Write(&c, 1);
  if (n == 1)
    return true;
  // Write returns 0 when its time-out ends it and records no error, so one is set here. After -1
  // the error is already recorded and must not be replaced.
  return n == 0 ? i_Fail(EAGAIN) : false;
}

bool CSerialPort::GetConfig(COMMCONFIG& config)
{
  // Filled in a local record, so the caller's config changes only on success.
  COMMCONFIG c;
  if (!GetState(c.dcb))
    return false;
  config = c;
  return true;
}

// The size, version and provider members of the record are ignored.
bool CSerialPort::SetConfig(const COMMCONFIG& config) { return SetState(config.dcb); }

bool CSerialPort::GetDefaultConfig(int port, COMMCONFIG& config)
{
  if (plat::ComPortPath(port).empty())
    return i_Fail(ENOENT);
  plat::RegistryStore* store = plat::Registry(plat::RegRoot::LocalMachine);
  plat::RegValue value;
  COMMCONFIG c;
  // A value that is not there is no error: c keeps its defaults, 9600 baud with 8 data bits, no
  // parity and one stop bit. A value of the wrong type, size or range is refused with EINVAL
  // instead of being replaced by the defaults.
  if (store && store->GetValue(kDefaultConfigKey, PortValueName(port), value)) {
    if (value.type != plat::kRegBinary || value.data.size() != kStoredDcbSize)
      return i_Fail(EINVAL);
    c.dcb = LoadDcb(value.data.data());
    if (!DcbUsable(c.dcb))
      return i_Fail(EINVAL);
  }
  config = c;
  return true;
}

bool CSerialPort::SetDefaultConfig(int port, const COMMCONFIG& config)
{
  if (plat::ComPortPath(port).empty())
    return i_Fail(ENOENT);
  // The same test as in GetDefaultConfig, so a state that could not be read back is not stored.
  if (!DcbUsable(config.dcb))
    return i_Fail(EINVAL);
  plat::RegistryStore* store = plat::Registry(plat::RegRoot::LocalMachine);
  uint8_t bytes[kStoredDcbSize];
  StoreDcb(config.dcb, bytes);
  // The key is created before the value is set in it. The line of an open port is not changed by
  // this call.
  if (!store || !store->CreateKey(kDefaultConfigKey) ||
      !store->SetValue(kDefaultConfigKey, PortValueName(port), plat::kRegBinary, bytes, sizeof bytes))
    return i_Fail(EIO);
  return true;
}

bool CSerialPort::ClearError(uint32_t& errors)
{
  errors = 0;
  if (!i_Check())
    return false;
  plat::SerialErrorCounts n;
  if (!i_Result(m_impl->dev.TakeErrors(n)))
    return false;
  // Each count becomes a single flag, so how often an error occurred is lost: three parity errors
  // and one break give 0x4 + 0x10 = 0x14.
  if (n.bufOverrun)
    errors |= CE_RXOVER;
  if (n.overrun)
    errors |= CE_OVERRUN;
  if (n.parity)
    errors |= CE_RXPARITY;
  if (n.frame)
    errors |= CE_FRAME;
  if (n.brk)
    errors |= CE_BREAK;
  return true;
}

bool CSerialPort::SetXOFF() { return i_Check() && i_Result(m_impl->dev.StopOutput(true)); }
bool CSerialPort::SetXON() { return i_Check() && i_Result(m_impl->dev.StopOutput(false)); }

bool CSerialPort::GetProperties(COMMPROP& properties)
{
  if (!i_Check())
    return false;
  COMMPROP p;
  p.dwProvCapabilities = PCF_RTSCTS | PCF_XONXOFF | PCF_SETXCHAR | PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
  p.dwSettableParams = SP_PARITY | SP_BAUD | SP_DATABITS | SP_STOPBITS | SP_HANDSHAKING;
  for (const auto& b : kBaudFlags)
    p.dwSettableBaud |= b.flag;
  p.dwSettableBaud |= BAUD_USER;  // the higher speeds termios knows
  if (m_impl->dev.IsPty()) {
    // No framing on a pseudo-terminal: 8 bits without parity only.
    p.wSettableData = DATABITS_8;
    p.wSettableStopParity = STOPBITS_10 | STOPBITS_20 | PARITY_NONE;
  } else {
    p.wSettableData = DATABITS_5 | DATABITS_6 | DATABITS_7 | DATABITS_8;
    p.wSettableStopParity =
        STOPBITS_10 | STOPBITS_15 | STOPBITS_20 | PARITY_NONE | PARITY_ODD | PARITY_EVEN | PARITY_MARK | PARITY_SPACE;
  }
  // These are the numbers last given to Setup, not measured sizes; opening another port does not
  // reset them.
  p.dwCurrentTxQueue = m_outQueue;
  p.dwCurrentRxQueue = m_inQueue;
  properties = p;
  return true;
}

bool CSerialPort::GetModemStatus(uint32_t& status)
{
  status = 0;
  if (!i_Check())
    return false;
  unsigned lines = 0;
  if (!i_Result(m_impl->dev.ModemLines(lines)))
    return false;
  // Reports the present level of each line, where LineEvents reports changes. Carrier goes by the
  // name RLSD in the API's flags.
  if (lines & plat::kSerialCts)
    status |= MS_CTS_ON;
  if (lines & plat::kSerialDsr)
    status |= MS_DSR_ON;
  if (lines & plat::kSerialRing)
    status |= MS_RING_ON;
  if (lines & plat::kSerialCarrier)
    status |= MS_RLSD_ON;
  return true;
}

// ---- Time-out presets ------------------------------------------------------------

bool CSerialPort::Set0Timeout()
{
  COMMTIMEOUTS t;
  // With the totals left at their default 0 this is the pattern Read treats as immediate. The
  // write limits are 0 as well, so writes wait without limit.
  t.ReadIntervalTimeout = MAXDWORD;
  return SetTimeouts(t);
}

bool CSerialPort::Set0WriteTimeout()
{
  COMMTIMEOUTS t;
  // Starts from the current record so that the read limits survive.
  if (!GetTimeouts(t))
    return false;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 0;
  return SetTimeouts(t);
}

bool CSerialPort::Set0ReadTimeout()
{
  COMMTIMEOUTS t;
  if (!GetTimeouts(t))
    return false;
  t.ReadIntervalTimeout = MAXDWORD;
  // Both totals must be cleared too: with a constant of 500 left over and multiplier 0, Read would
  // not see the immediate pattern and would wait up to 500 ms for the full count.
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  return SetTimeouts(t);
}

// ---- Events, purging, waiting for data ----------------------------------------------

bool CSerialPort::SetMask(uint32_t mask)
{
  if (!i_Check())
    return false;
  // The mask is stored before the count goes up, so a waiter that sees the new count also sees the
  // new mask. The count rises even when the mask stays the same, so setting it again also ends a
  // wait.
  m_eventMask.store(mask, std::memory_order_release);
  m_maskChanges.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool CSerialPort::GetMask(uint32_t& mask)
{
  if (!i_Check())
    return false;
  mask = m_eventMask.load(std::memory_order_acquire);
  return true;
}

// Polls in rounds: each one gathers the masked events, returns if there are some, then checks for
// a mask change and sleeps for one slice. The time-outs of the port do not apply. A return of true
// with events 0 means that the mask was changed.
bool CSerialPort::WaitEvent(uint32_t& events)
{
  events = 0;
  if (!i_Check())
    return false;
  // Read before the mask, the reverse of the order in SetMask. The other way round, a change
  // between the two loads could pair the old mask with the new count, and the wait would go on for
  // events no longer wanted.
  const uint32_t changes = m_maskChanges.load(std::memory_order_acquire);
  const uint32_t mask = m_eventMask.load(std::memory_order_acquire);
  // Without a masked event nothing but a mask change or an error could end the loop.
  if (mask == 0)
    return i_Fail(EINVAL);
  plat::SerialDevice& dev = m_impl->dev;
  // Line changes and error counts are measured from the start of the wait.
  unsigned lines0 = 0;
  plat::SerialErrorCounts counts0;
  const bool watchLines = (mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING)) != 0;
  const bool watchErrors = (mask & (EV_BREAK | EV_ERR)) != 0;
  // Without a starting reading there is nothing to compare with, so a failure here ends the call.
  // The readings are not renewed during the loop; a line that flips and flips back between two
  // rounds is missed.
  if ((watchLines && !i_Result(dev.ModemLines(lines0))) || (watchErrors && !i_Result(dev.ErrorCounts(counts0))))
    return false;
  for (;;) {
    uint32_t got = 0;
    if (mask & EV_RXCHAR) {
      const int n = dev.Pending();
      if (n < 0)
        return i_Fail(-n);
      if (n > 0)
        got |= EV_RXCHAR;
    }
    // This tests a state, not a change: with nothing queued when the wait starts, the first round
    // already returns EV_TXEMPTY.
    if (mask & EV_TXEMPTY) {
      const int n = dev.OutputQueued();
      if (n < 0)
        return i_Fail(-n);
      if (n == 0)
        got |= EV_TXEMPTY;
    }
    if (watchLines) {
      unsigned lines = 0;
      if (!i_Result(dev.ModemLines(lines)))
        return false;
      // One reading covers four lines, so changes the caller did not ask for are masked out;
      // otherwise they would end the wait.
      got |= LineEvents(lines0, lines) & mask;
    }
    if (watchErrors) {
      plat::SerialErrorCounts now;
      if (!i_Result(dev.ErrorCounts(now)))
        return false;
      if (now.brk != counts0.brk)
        got |= EV_BREAK & mask;
      if (now.frame != counts0.frame || now.overrun != counts0.overrun || now.parity != counts0.parity ||
          now.bufOverrun != counts0.bufOverrun)
        got |= EV_ERR & mask;
    }
    if (got) {
      events = got;
      return true;
    }
    // Checked after the events, so those found in the same round are still delivered.
    if (m_maskChanges.load(std::memory_order_acquire) != changes)
      return true;  // the mask changed: the wait ends without events
    // Input may end the sleep only when EV_RXCHAR is wanted. Otherwise bytes that nobody reads
    // would end each sleep at once and the loop would spin. The other events are noticed when the
    // next round polls them.
    const int r = dev.WaitInput((mask & EV_RXCHAR) != 0, kEventSliceMs);
    if (r < 0)
      return i_Fail(-r);
    if (r == 0)
      devIdle();
  }
}

bool CSerialPort::Purge(uint32_t flags)
{
  if (!i_Check())
    return false;
  // An unknown flag fails the whole call before anything is dropped. PURGE_RXCLEAR with
  // PURGE_TXABORT is 8 + 1 = 9, passes, and discards the receive side only.
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return i_Fail(EINVAL);
  // The abort flags: reads and writes here never run in the background.
  return i_Result(m_impl->dev.Discard((flags & PURGE_RXCLEAR) != 0, (flags & PURGE_TXCLEAR) != 0));
}

// Purge turns a lone abort flag into Discard(false, false), so queued bytes are kept.
bool CSerialPort::TerminateOutstandingWrites() { return Purge(PURGE_TXABORT); }
bool CSerialPort::TerminateOutstandingReads() { return Purge(PURGE_RXABORT); }

bool CSerialPort::WaitForData(int milliseconds)
{
  if (!i_Check())
    return false;
  const int64_t deadline = milliseconds < 0 ? -1 : devNowMs() + milliseconds;
  // Asked before waiting because i_WaitReady returns 0 for a deadline already reached: with
  // milliseconds 0, a byte that is already queued would go unnoticed.
  const int n = m_impl->dev.Pending();
  if (n < 0)
    return i_Fail(-n);
  if (n > 0)
    return true;
  const int r = i_WaitReady(false, deadline);
  if (r < 0)
    return i_Fail(-r);
  return r > 0;
}
