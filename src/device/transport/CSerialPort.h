// CSerialPort: one serial port with blocking reads and writes, over the
// platform's termios port (plat/platSerial.h).
//
// Ports are opened by COM number; the port map (plat/platPortMap.h) turns the
// number into a device path. A port opens into a known raw state (never what
// the tty had: a new Linux tty echoes and edits lines), is held exclusively
// with flock, and its read time-outs follow the COMMTIMEOUTS rules the callers
// were written for, measured on the device clock. Modem-control requests that a
// pseudo-terminal refuses count as success.
//
// Failures are results, never exceptions: calls that can fail return false or
// -1 and keep the error (an errno value) for LastError().
//
// One port object may be shared by two threads: a reader thread calling
// BytesWaiting and Read, and the owner calling Write. Close only after the
// reader has stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kyMem.h"
#include "kyWStr.h"

// Line-setting arguments of CSerialPort::Open (not the line-state codes).
// They come from stored settings too, so any int is a value of them (Open
// leaves a value outside the tables alone).
enum SerialParity : int { EvenParity = 0, MarkParity = 1, NoParity = 2, OddParity = 3, SpaceParity = 4 };
enum SerialStopBits : int { OneStopBit = 0, OnePointFiveStopBits = 1, TwoStopBits = 2 };
enum SerialFlowControl : int {
  NoFlowControl = 0,
  CtsRtsFlowControl = 1,
  CtsDtrFlowControl = 2,
  DsrRtsFlowControl = 3,
  DsrDtrFlowControl = 4,
  XonXoffFlowControl = 5
};

// The line state in the communications API's own terms, so the callers keep
// their settings as written. Parity and stop-bit codes are the line-state codes
// below. Members termios cannot express (DSR flow and sensitivity, DTR
// handshake, the XON/XOFF limits) are kept and read back but change nothing.
constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
constexpr uint8_t DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                  RTS_CONTROL_TOGGLE = 3;
constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

struct DCB {
  uint32_t BaudRate = 9600;
  uint8_t ByteSize = 8;
  uint8_t Parity = NOPARITY;
  uint8_t StopBits = ONESTOPBIT;
  bool fOutxCtsFlow = false;
  bool fOutxDsrFlow = false;
  uint8_t fDtrControl = DTR_CONTROL_ENABLE;
  uint8_t fRtsControl = RTS_CONTROL_ENABLE;
  bool fDsrSensitivity = false;
  bool fOutX = false;
  bool fInX = false;
  uint16_t XonLim = 2048;
  uint16_t XoffLim = 512;
  char XonChar = 0x11;
  char XoffChar = 0x13;
};

// Read and write time-outs in milliseconds of the device clock, with the
// communications API's meanings: a read ends when the count is reached, when
// the total (multiplier x count + constant) has passed, or when the interval
// passes between two bytes; 0 switches a limit off. Interval MAXDWORD with both
// read totals 0 returns at once with what is queued. All zero: a read waits
// for the whole count.
struct COMMTIMEOUTS {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};

// The port's configuration record: the line state and who provides it.
constexpr uint32_t PST_RS232 = 1;
struct COMMCONFIG {
  uint32_t dwSize = sizeof(COMMCONFIG);
  uint16_t wVersion = 1;
  DCB dcb;
  uint32_t dwProviderSubType = PST_RS232;
};

// What the port can do (GetProperties), in the communications API's flags.
constexpr uint32_t SP_SERIALCOMM = 1;
constexpr uint32_t BAUD_075 = 0x1, BAUD_110 = 0x2, BAUD_134_5 = 0x4, BAUD_150 = 0x8, BAUD_300 = 0x10,
                   BAUD_600 = 0x20, BAUD_1200 = 0x40, BAUD_1800 = 0x80, BAUD_2400 = 0x100, BAUD_4800 = 0x200,
                   BAUD_9600 = 0x800, BAUD_19200 = 0x2000, BAUD_38400 = 0x4000, BAUD_115200 = 0x20000,
                   BAUD_57600 = 0x40000, BAUD_USER = 0x10000000;
constexpr uint32_t PCF_RTSCTS = 0x2, PCF_XONXOFF = 0x10, PCF_SETXCHAR = 0x20, PCF_TOTALTIMEOUTS = 0x40,
                   PCF_INTTIMEOUTS = 0x80;
constexpr uint32_t SP_PARITY = 0x1, SP_BAUD = 0x2, SP_DATABITS = 0x4, SP_STOPBITS = 0x8, SP_HANDSHAKING = 0x10;
constexpr uint16_t DATABITS_5 = 0x1, DATABITS_6 = 0x2, DATABITS_7 = 0x4, DATABITS_8 = 0x8;
constexpr uint16_t STOPBITS_10 = 0x1, STOPBITS_15 = 0x2, STOPBITS_20 = 0x4, PARITY_NONE = 0x100, PARITY_ODD = 0x200,
                   PARITY_EVEN = 0x400, PARITY_MARK = 0x800, PARITY_SPACE = 0x1000;
struct COMMPROP {
  uint32_t dwServiceMask = SP_SERIALCOMM;
  uint32_t dwMaxTxQueue = 0;  // 0: no fixed limit
  uint32_t dwMaxRxQueue = 0;
  uint32_t dwMaxBaud = BAUD_USER;
  uint32_t dwProvSubType = PST_RS232;
  uint32_t dwProvCapabilities = 0;
  uint32_t dwSettableParams = 0;
  uint32_t dwSettableBaud = 0;
  uint16_t wSettableData = 0;
  uint16_t wSettableStopParity = 0;
  uint32_t dwCurrentTxQueue = 0;  // as given to Setup
  uint32_t dwCurrentRxQueue = 0;
};

// Events of SetMask and WaitEvent.
constexpr uint32_t EV_RXCHAR = 0x1, EV_RXFLAG = 0x2, EV_TXEMPTY = 0x4, EV_CTS = 0x8, EV_DSR = 0x10,
                   EV_RLSD = 0x20, EV_BREAK = 0x40, EV_ERR = 0x80, EV_RING = 0x100;
// Modem status bits of GetModemStatus.
constexpr uint32_t MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80;
// Line errors of ClearError.
constexpr uint32_t CE_RXOVER = 0x1, CE_OVERRUN = 0x2, CE_RXPARITY = 0x4, CE_FRAME = 0x8, CE_BREAK = 0x10;
// Flags of Purge.
constexpr uint32_t PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8;

// A serial error: the errno value of the failed call.
class CSerialException {
public:
  explicit CSerialException(uint32_t error = 0) : m_dwError(error) {}

  // The system's text for the error, truncated to the buffer; false (and
  // nothing written) for a null buffer or size 0, and false with an empty
  // buffer when there is no text. helpContext, when given, becomes 0.
  bool GetErrorMessage(kyWChar* buffer, uint32_t size, uint32_t* helpContext = nullptr) const;
  kyWStr_C GetErrorMessage() const;

  uint32_t m_dwError;
};

class CSerialPort {
public:
  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Closes any port held, then opens COM<port> (through the port map) with the
  // line settings. Returns IsOpen(): a missing, busy or unopenable port and a
  // line state that cannot be applied leave the object closed, with the error
  // in LastError(). overlapped is accepted and ignored (reads never overlap here).
  bool Open(int port, uint32_t baud, SerialParity parity = NoParity, uint8_t dataBits = 8,
            SerialStopBits stopBits = OneStopBit, SerialFlowControl flow = NoFlowControl,
            bool overlapped = false);
  // The same on a device path (a pseudo-terminal in tests, a path the user named).
  bool OpenPath(const std::string& path, uint32_t baud, SerialParity parity = NoParity,
                uint8_t dataBits = 8, SerialStopBits stopBits = OneStopBit,
                SerialFlowControl flow = NoFlowControl);
  bool IsOpen() const;
  // Closing a closed port does nothing.
  void Close();

  // Blocking read under the time-outs: the bytes read (fewer than count when a
  // time-out ends it, 0 when none came), -1 on an error (a hung-up line included).
  int Read(void* buffer, uint32_t count);
  // Blocking write under the write time-out: the bytes written, -1 on an error.
  int Write(const void* buffer, uint32_t count);
  // Received bytes queued in the driver; -1 on an error.
  int BytesWaiting();
  // Whether the port's device has gone for good (a USB adapter pulled out,
  // the other end of a pseudo-terminal closed): the line is hung up and can
  // never carry an answer again. Asks without waiting; false while closed.
  // The owner may ask while a reader thread reads.
  bool IsGone() const;

  bool GetState(DCB& dcb);
  bool SetState(const DCB& dcb);
  bool GetTimeouts(COMMTIMEOUTS& timeouts);
  bool SetTimeouts(const COMMTIMEOUTS& timeouts);
  // Queue sizes: kept for the record; the tty's own buffers serve.
  bool Setup(uint32_t inQueue, uint32_t outQueue);

  // Modem lines and queues.
  bool SetDTR();
  bool ClearDTR();
  bool SetRTS();
  bool ClearRTS();
  bool SetBreak();
  bool ClearBreak();
  // Waits until every queued byte has been sent.
  bool Flush();
  // Drops queued bytes (the *WriteBuffer/*ReadBuffer shortcuts of the API).
  bool ClearWriteBuffer();
  bool ClearReadBuffer();

  // ---- Less used calls (CSerialPortExtra.cpp) ----------------------------------
  // Each is the termios counterpart of the communications call of its name,
  // with the same failure rule as the rest. There is no overlapped or
  // completion-routine I/O here (reads and writes block under the time-outs),
  // so nothing is ever pending in the background: no overlapped result to
  // collect and nothing to cancel.

  // Takes over an open terminal descriptor (its line as it is, without the
  // exclusive lock) in place of the port held, which is closed. False (EBADF,
  // ENOTTY) keeps the port held and leaves the descriptor to the caller.
  bool Attach(int fd);
  // Hands the descriptor to the caller, who closes it; -1 when closed.
  int Detach();

  // One character, under the write time-out.
  bool TransmitChar(char c);
  bool GetConfig(COMMCONFIG& config);
  bool SetConfig(const COMMCONFIG& config);
  // The line state a port number starts from, kept in the registry store
  // under the port's "COM<n>" name; the known open state until one is set.
  // They need no open port. ENOENT for a number without a device.
  bool GetDefaultConfig(int port, COMMCONFIG& config);
  bool SetDefaultConfig(int port, const COMMCONFIG& config);
  // The line errors (CE_*) since the last call or the open. A tty whose
  // driver counts none (a pseudo-terminal) has none.
  bool ClearError(uint32_t& errors);
  // Sending stops as if an XOFF had come, and goes on as if an XON had.
  bool SetXOFF();
  bool SetXON();
  bool GetProperties(COMMPROP& properties);
  // MS_* bits; a tty without modem lines reports none.
  bool GetModemStatus(uint32_t& status);

  // Time-out presets: reads return what is queued at once, writes have no
  // limit; only the write limits cleared; only the reads made immediate.
  bool Set0Timeout();
  bool Set0WriteTimeout();
  bool Set0ReadTimeout();

  // The events WaitEvent waits for (EV_*). Changing the mask ends a wait in
  // progress on another thread with no events.
  bool SetMask(uint32_t mask);
  bool GetMask(uint32_t& mask);
  // Blocks until a masked event is there, then reports them all: received
  // bytes queued (EV_RXCHAR), nothing left to send (EV_TXEMPTY), a change of
  // a modem line (EV_CTS, EV_DSR, EV_RLSD, EV_RING), a break or line error
  // counted (EV_BREAK, EV_ERR). EV_RXFLAG never comes: the line state has no
  // event character. False with EINVAL for an empty mask, EIO on a hang-up.
  bool WaitEvent(uint32_t& events);
  // Drops what the flags say (PURGE_*). The abort flags find nothing to abort.
  bool Purge(uint32_t flags);
  bool TerminateOutstandingWrites();
  bool TerminateOutstandingReads();
  // Whether a received byte is queued within the time (milliseconds of the
  // device clock, negative without limit); false also on an error.
  bool WaitForData(int milliseconds);

  // The error of the last call that failed (0 when none has).
  CSerialException LastError() const { return CSerialException(m_lastError.load(std::memory_order_relaxed)); }
  // The device path of the open port; empty while closed.
  const std::string& GetPath() const { return m_path; }

private:
  bool i_OpenPath(const std::string& path, uint32_t baud, SerialParity parity, uint8_t dataBits,
                  SerialStopBits stopBits, SerialFlowControl flow);
  bool i_Fail(int error);
  bool i_Result(int error);
  bool i_Check();
  // Waits on the device clock until the port is readable (or writable) or the
  // deadline passes, calling the idle hook; -1 error, 0 timed out, 1 ready.
  int i_WaitReady(bool forWrite, int64_t deadline);

  struct CSerialPortDevice* m_impl;  // the termios device
  std::string m_path;
  DCB m_dcb;
  COMMTIMEOUTS m_timeouts;
  uint32_t m_inQueue = 0;
  uint32_t m_outQueue = 0;
  std::atomic<uint32_t> m_lastError{0};
  // The wait mask and a count of its changes, which ends a wait on another thread.
  std::atomic<uint32_t> m_eventMask{0};
  std::atomic<uint32_t> m_maskChanges{0};
};
