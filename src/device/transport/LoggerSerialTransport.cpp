#include "LoggerSerialTransport.h"

#include "devClock.h"

namespace {

// The reader's nap when nothing is queued, in device milliseconds.
constexpr int kReaderIdleMs = 50;
// Reads wait at most 500 ms (the reader only asks for queued bytes), writes 50 ms.
const COMMTIMEOUTS kEngineTimeouts{0, 0, 500, 0, 50};
constexpr uint32_t kInQueue = 8194;
constexpr uint32_t kOutQueue = 1024;

}  // namespace

LoggerSerialTransport::LoggerSerialTransport(CSerialPort* port) : m_port(port)
{
  // The engine's own time-outs and queue sizes, whatever the opener set.
  if (m_port) {
    m_port->SetTimeouts(kEngineTimeouts);
    m_port->Setup(kInQueue, kOutQueue);
  }
}

LoggerSerialTransport::~LoggerSerialTransport()
{
  Stop();
  if (m_port) {
    m_port->Close();
    delete m_port;
  }
}

int LoggerSerialTransport::Write(const void* bytes, uint32_t count)
{
  return m_port ? m_port->Write(bytes, count) : -1;
}

bool LoggerSerialTransport::Gone() const
{
  if (m_gone.load(std::memory_order_acquire))
    return true;
  // The port is only swapped or closed with the reader stopped, by the
  // thread that asks here.
  if (m_port && m_port->IsGone())
    m_gone.store(true, std::memory_order_release);
  return m_gone.load(std::memory_order_acquire);
}

void LoggerSerialTransport::Start(Receiver receiver)
{
  Stop();
  m_receiver = std::move(receiver);
  m_stop.store(false, std::memory_order_relaxed);
  m_reader = std::thread([this] { i_Run(); });
}

void LoggerSerialTransport::Stop()
{
  if (!m_reader.joinable())
    return;
  m_stop.store(true, std::memory_order_release);
  m_reader.join();
}

void LoggerSerialTransport::i_Run()
{
  while (!m_stop.load(std::memory_order_acquire)) {
    int waiting = m_port ? m_port->BytesWaiting() : -1;
    if (waiting <= 0) {
      // A hung-up line has nothing left to read and never will.
      if (m_port && m_port->IsGone()) {
        m_gone.store(true, std::memory_order_release);
        return;
      }
      devNapMs(kReaderIdleMs);
      continue;
    }
    if (waiting > kReadBufferSize)
      waiting = kReadBufferSize;
    const int got = m_port->Read(m_buffer, static_cast<uint32_t>(waiting));
    if (got > 0 && m_receiver)
      m_receiver(m_buffer, static_cast<size_t>(got));
  }
}

int LoggerSerialTransport::SetLineSpeed(int baud)
{
  if (!m_port)
    return 1;
  DCB dcb;
  if (!m_port->GetState(dcb))
    return 1;
  dcb.BaudRate = static_cast<uint32_t>(baud);
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = false;
  dcb.fOutxDsrFlow = false;
  if (baud == 921600) {
    dcb.fOutxCtsFlow = true;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = false;
    dcb.fInX = false;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    dcb.XonChar = 0;
    dcb.XoffChar = 0;
  } else {
    dcb.fOutxCtsFlow = false;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutX = true;
    dcb.fInX = true;
    dcb.XonLim = 0x8000;
    dcb.XoffLim = 0x2000;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
  }
  if (!m_port->SetState(dcb))
    return 1;
  if (!m_port->SetTimeouts(kEngineTimeouts) || !m_port->Setup(kInQueue, kOutQueue))
    return 1;
  return 0;
}

CSerialPort* LoggerSerialTransport::ReleasePort()
{
  Stop();
  CSerialPort* port = m_port;
  m_port = nullptr;
  return port;
}
