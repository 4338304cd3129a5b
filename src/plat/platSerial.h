// Serial ports over termios: the stand-in for the Windows COM port handle.
//
// A port is opened non-blocking (reads and writes are waited for with poll by
// the caller), refused unless it is a terminal, and held exclusively with an
// flock: the exclusive-open ioctl does not stop root, and a second open in this
// or another process must fail as on Windows. It starts from a known raw state
// (no echo, no line editing, no translation, 9600 8N1, no flow control, DTR and
// RTS raised), never from what the tty had. Modem-control requests that a
// pseudo-terminal refuses count as success.
//
// Functions return 0 on success or an errno value.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum class SerialParity { None, Odd, Even, Mark, Space };

// What termios can set of a line.
struct SerialLine {
  uint32_t baud = 9600;
  int dataBits = 8;  // 5 to 8
  SerialParity parity = SerialParity::None;
  bool twoStopBits = false;
  bool rtsCtsFlow = false;  // CRTSCTS
  bool xonOutput = false;   // IXON
  bool xonInput = false;    // IXOFF
  uint8_t xonChar = 0x11;
  uint8_t xoffChar = 0x13;
};

// The line error counters a UART driver keeps (TIOCGICOUNT), since the port
// was opened.
struct SerialErrorCounts {
  uint32_t frame = 0;
  uint32_t overrun = 0;     // the UART's own buffer
  uint32_t parity = 0;
  uint32_t brk = 0;         // breaks received
  uint32_t bufOverrun = 0;  // the tty's input buffer
};

// Modem input lines, as bits of ModemLines().
enum : unsigned { kSerialCts = 1, kSerialDsr = 2, kSerialRing = 4, kSerialCarrier = 8 };

class SerialDevice {
public:
  SerialDevice() = default;
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Opens, locks and resets the line; closes anything held first. EBUSY when
  // another open holds the port, ENOTTY when the path is not a terminal.
  int Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }

  int GetLine(SerialLine& line) const;
  // EINVAL for a speed termios does not know or a data-bit count outside 5..8.
  int SetLine(const SerialLine& line);

  // Bytes read or written without waiting (0 when none could be), or -errno.
  // A hung-up line reads as -EIO.
  long ReadSome(void* buffer, size_t count);
  long WriteSome(const void* buffer, size_t count);
  // Received bytes queued, or -errno.
  int Pending() const;
  // Waits up to realMs (real milliseconds, -1 without limit) until readable or
  // writable: 1 ready, 0 timed out, -errno on an error (EIO for a hang-up with
  // nothing left to read).
  int WaitReady(bool forWrite, int realMs) const;

  // Raises (on) or drops a modem line; refusals of a pseudo-terminal are success.
  int SetDtr(bool on);
  int SetRts(bool on);
  int SetBreak(bool on);
  // Waits until the output has gone out.
  int Drain();
  // Drops queued input and/or output.
  int Discard(bool input, bool output);

  // Takes over an open terminal descriptor as it is (its line is not reset
  // and it is not locked); closes anything held first. EBADF or ENOTTY, and
  // the descriptor left to the caller, when it is not a terminal.
  int Adopt(int fd);
  // Hands the descriptor to the caller; -1 when none is held.
  int Release();
  bool IsPty() const;

  // Bits of the modem input lines; a tty without modem lines has none.
  int ModemLines(unsigned& lines) const;
  // Error counts since the last call (or the open); a tty whose driver keeps
  // no counts reports none.
  int TakeErrors(SerialErrorCounts& counts);
  // The counts as the driver has them; zeros without counts.
  int ErrorCounts(SerialErrorCounts& counts) const;
  // Bytes written but not yet sent, or -errno.
  int OutputQueued() const;
  // Suspends or resumes sending, as a received XOFF or XON would.
  int StopOutput(bool stop);
  // Waits up to realMs (-1 without limit) for input when wantInput, else
  // only for a hang-up: 1 input, 0 timed out, -errno (EIO for a hang-up).
  int WaitInput(bool wantInput, int realMs) const;

private:
  int i_ModemLine(int bit, bool on);

  int m_fd = -1;
  SerialErrorCounts m_errorBase;
};

// The termios speed constant of a baud rate; false when there is none.
bool SerialSpeedCode(uint32_t baud, unsigned& code);

}  // namespace plat
