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
enum SerialParity { EvenParity = 0, MarkParity = 1, NoParity = 2, OddParity = 3, SpaceParity = 4 };
enum SerialStopBits { OneStopBit = 0, OnePointFiveStopBits = 1, TwoStopBits = 2 };
enum SerialFlowControl {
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
};
