/*
 * Sets up a line to one candidate port, hangs a protocol engine on it and asks for the model name.
 * Open and OpenOn differ in who owns the line and meet in i_AttachAndIdentify, which waits for a
 * first sentence and then calls Identify. The trace callback stores the arrival time of incoming
 * sentences in an atomic that the waiting loop polls. After a success the engine stays attached
 * until ReleasePort or Close.
 */
#include "CDeviceProbe.h"

#include <cstring>

#include "DeviceModel.h"
#include "devClock.h"

namespace {

// Wait state 1: the identification query waits; 2: its answer came.
constexpr int kIdentifyState = 1;
constexpr int kWarmUpPollMs = 50;

void ProbeOnZev(CLoggerProtocol& e)
{
  // The state test keeps a PZEV001 that arrives outside the identification from touching another
  // wait.
  if (e.CurrentWait() == kIdentifyState && std::strncmp(e.Field(1).GetBuffer(), "PZEV001", 7) == 0)
    e.CompleteWait(kIdentifyState);
}

const LoggerReplyHandlers_S kProbeReplies = {nullptr, ProbeOnZev, nullptr};

}  // namespace

CDeviceProbe::CDeviceProbe(int vendorType, int portNumber, int baud)
    : m_vendorType(vendorType), m_portNumber(portNumber), m_baud(baud), m_engine(vendorType, portNumber, baud)
{
  // Both slots get the same table, so the answer is recognised whichever of the two the engine
  // consults.
  m_engine.SetReplyHandlers(&kProbeReplies, &kProbeReplies);
}

CDeviceProbe::~CDeviceProbe() { Close(); }

DeviceResult CDeviceProbe::Open(DeviceProgress_S& progress)
{
  if (m_engine.IsAttached())
    Close();
  progress.Report(DEVPROG_SCAN_PORT, m_portNumber);

  DeviceResult result = DEVRES_OK;
  auto* port = new CSerialPort;
  COMMTIMEOUTS timeouts;
  timeouts.ReadTotalTimeoutConstant = 500;
  timeouts.WriteTotalTimeoutConstant = 50;
  // A port whose line settings cannot be read or applied (an adapter pulled
  // out at the wrong moment) is a port that did not open.
  if (!port->Open(m_portNumber, static_cast<uint32_t>(m_baud), NoParity, 8, OneStopBit, NoFlowControl, false) ||
      !port->SetTimeouts(timeouts) || !port->Setup(8194, 1024)) {
    port->Close();
    delete port;
    result = DEVRES_NO_CONNECTION;
  } else {
    result = i_AttachAndIdentify([&] { return m_engine.Attach(port, 0); });
    // Only a failed attach leaves the port with this method. After the other failures Close has
    // already deleted it through the engine, and a second delete here would free it twice.
    if (result == DEVRES_NO_CONNECTION) {
      port->Close();
      delete port;
    }
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_SCAN_PORT, m_portNumber);
  return result;
}

DeviceResult CDeviceProbe::OpenOn(LoggerTransport_I* transport, DeviceProgress_S& progress)
{
  if (m_engine.IsAttached())
    Close();
  progress.Report(DEVPROG_SCAN_PORT, m_portNumber);
  const DeviceResult result = transport
                                  ? i_AttachAndIdentify([&] { return m_engine.AttachTransport(transport, 0, false); })
                                  : DEVRES_NO_CONNECTION;
  progress.pos = progress.max;
  progress.Report(DEVPROG_SCAN_PORT, m_portNumber);
  return result;
}

DeviceResult CDeviceProbe::i_AttachAndIdentify(const std::function<int()>& attach)
{
  // Reset and trace come before the attach, because sentences may arrive as soon as the engine
  // reads.
  m_lastSentence.store(-1, std::memory_order_relaxed);
  m_engine.SetTrace([this](const char* line) {
    if (std::strncmp(line, "IN->", 4) == 0)
      m_lastSentence.store(devNowMs(), std::memory_order_release);
    if (m_trace)
      m_trace(line);
  });
  if (attach() != 0)
    return DEVRES_NO_CONNECTION;
  // Give the logger a moment to start talking; identification follows either
  // way, and ends at once on a Cancel or a line that has gone.
  const int64_t start = devNowMs();
  while (m_lastSentence.load(std::memory_order_acquire) < 0 && devNowMs() - start < kWarmUpMs &&
         !m_engine.Cancelled() && !m_engine.LineGone())
    devPollWait(kWarmUpPollMs);
  if (m_engine.Cancelled() || !Identify(m_modelId)) {
    // Taken before Close, so that the result does not hang on what detaching does to the engine.
    const bool cancelled = m_engine.Cancelled();
    Close();
    return cancelled ? DEVRES_CANCELLED : DEVRES_UNKNOWN_DEVICE;
  }
  return DEVRES_OK;
}

bool CDeviceProbe::Identify(int& modelId)
{
  if (!m_engine.Exchange(kyAStr_C("PZEV000,ZEV"), kIdentifyState, kQueryTimeoutMs, kQuerySends))
    return false;
  const int fields = m_engine.ReplyFields().GetCount();
  const kyAStr_C* name = static_cast<const kyAStr_C*>(m_engine.ReplyFields().GetAt(m_engine.ReplyFields().FindIndex(1)));
  // The name is matched before EndWait, while the engine's field list still holds it. An answer
  // with a third field gives -1 even if its name is known.
  const int id = (fields == 2 && name) ? MatchModelName(m_vendorType, name->GetBuffer()) : -1;
  m_engine.EndWait();
  if (id < 0)
    return false;
  modelId = id;
  return true;
}

CSerialPort* CDeviceProbe::ReleasePort()
{
  CSerialPort* port = m_engine.ReleasePort();
  // The trace captures this probe; it is dropped once the reader has stopped, so no call can be
  // running in it.
  m_engine.SetTrace(nullptr);
  return port;
}

void CDeviceProbe::Close()
{
  m_engine.Detach();
  m_engine.SetTrace(nullptr);
}
