/*
 * Talks to a logger in '$...*XX' sentences over a serial port or another transport. Received bytes
 * go through the framer, and complete sentences are dispatched by address prefix to the handler
 * table of the active family. On the sending side, Exchange frames a body, sends it and polls the
 * shared wait state until it reads one more than the awaited state. An attach call must come
 * first, since it picks the family, clears old state and starts receiving.
 */
#include "CLoggerProtocol.h"

#include <cstring>

#include "DeviceResult.h"
#include "devClock.h"
#include "kyFormat.h"

namespace {

// Copied into an engine when it is constructed, so a later change reaches only new engines. Only
// pointers are kept, so the tables must outlive their users.
std::atomic<const LoggerReplyHandlers_S*> g_defaultMain{nullptr};
std::atomic<const LoggerReplyHandlers_S*> g_defaultWrapped{nullptr};

// The caller's poll of the wait state, in device milliseconds.
constexpr int kWaitPollMs = 5;
// Paced sends: piece size and pause after each piece.
constexpr int kPaceBytes = 6;
constexpr int kPaceMs = 100;

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CLoggerProtocol::CLoggerProtocol(int vendorType_, int portNumber_, int baudRate_)
    : vendorType(vendorType_),
      portNumber(portNumber_),
      baudRate(baudRate_),
      mainReplies(g_defaultMain.load(std::memory_order_acquire)),
      wrappedReplies(g_defaultWrapped.load(std::memory_order_acquire))
{
}

CLoggerProtocol::~CLoggerProtocol()
{
  // Receiving must stop before the members go away, because the transport's callback captures
  // this.
  Detach();
}

void CLoggerProtocol::SetDefaultReplyHandlers(const LoggerReplyHandlers_S* mainFamily,
                                              const LoggerReplyHandlers_S* wrappedFamily)
{
  g_defaultMain.store(mainFamily, std::memory_order_release);
  g_defaultWrapped.store(wrappedFamily, std::memory_order_release);
}

void CLoggerProtocol::SetReplyHandlers(const LoggerReplyHandlers_S* mainFamily,
                                       const LoggerReplyHandlers_S* wrappedFamily)
{
  // A null table is allowed: sentences of that family are then traced but not dispatched.
  mainReplies = mainFamily;
  wrappedReplies = wrappedFamily;
}

void CLoggerProtocol::SetTrace(LoggerTraceFn fn)
{
  std::lock_guard<std::mutex> guard(traceLock);
  traceSink = std::move(fn);
}

int CLoggerProtocol::Attach(CSerialPort* newPort, int newModelId) { return i_Attach(newPort, newModelId, false); }

int CLoggerProtocol::AttachWrapped(CSerialPort* newPort, int newModelId)
{
  return i_Attach(newPort, newModelId, true);
}

int CLoggerProtocol::i_Attach(CSerialPort* newPort, int newModelId, bool wrapped)
{
  // Checked before anything is stopped, so a refused call leaves the current attachment running.
  if (!newPort || !newPort->IsOpen() || newModelId < 0)
    return 1;
  if (serial && serial->Port() == newPort) {
    serial->Stop();  // attaching the same port again must not delete it
  } else {
    Detach();
    serial = std::make_unique<LoggerSerialTransport>(newPort);
  }
  // All traffic goes through io. serial is set only when this object owns the transport; with
  // AttachTransport it stays null and the caller keeps ownership of the pipe.
  io = serial.get();
  i_Start(newModelId, wrapped);
  return 0;
}

int CLoggerProtocol::AttachTransport(LoggerTransport_I* pipe, int newModelId, bool wrapped)
{
  if (!pipe || newModelId < 0)
    return 1;
  Detach();
  io = pipe;
  i_Start(newModelId, wrapped);
  return 0;
}

void CLoggerProtocol::i_Start(int newModelId, bool wrapped)
{
  // All state is reset before receiving starts, since bytes may arrive from then on. Paced sending
  // is switched off here too, so it has to be chosen after attaching.
  modelId = newModelId;
  pacedSend = false;
  chunk.start = chunk.end = chunk.next = 0;
  chunk.buffer = nullptr;
  wait.Reset();
  family = wrapped ? &LoggerWrappedFamily() : &LoggerMainFamily();
  i_StartReceiving();
}

void CLoggerProtocol::i_StartReceiving()
{
  // Drops a half-received sentence from before the stop, which would otherwise be joined to the
  // first new bytes.
  framer.Reset();
  io->Start([this](const uint8_t* bytes, size_t count) { Receive(bytes, count); });
}

void CLoggerProtocol::Detach()
{
  if (io)
    io->Stop();
  io = nullptr;
  serial.reset();  // closes and deletes an owned port
}

CSerialPort* CLoggerProtocol::ReleasePort()
{
  if (io)
    io->Stop();
  io = nullptr;
  // The port is taken out before the wrapper is destroyed, so it survives and the caller owns it.
  // The result is null when no serial port was attached.
  CSerialPort* released = serial ? serial->ReleasePort() : nullptr;
  serial.reset();
  return released;
}

void CLoggerProtocol::Receive(const uint8_t* bytes, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    if (framer.Push(bytes[i]) && FieldCount() >= 1)
      i_OnSentence();
}

void CLoggerProtocol::i_OnSentence()
{
  bool tracing;
  {
    // The lock covers only this check, because i_Trace takes the same non-recursive mutex. i_Trace
    // tests the sink again in case it was cleared in between.
    std::lock_guard<std::mutex> guard(traceLock);
    tracing = static_cast<bool>(traceSink);
  }
  if (tracing) {
    kyAStr_C joined;
    for (int i = 1; i <= FieldCount(); ++i) {
      if (i > 1)
        joined.AppendChar(',');
      joined.AppendStr(Field(i));
    }
    i_Trace("IN->", joined.GetBuffer());
  }
  const LoggerReplyHandlers_S* handlers = family->wrapped ? wrappedReplies : mainReplies;
  if (!handlers)
    return;
  const char* address = Field(1).GetBuffer();
  // The longer prefix must be tested first, as it also starts with PZEV. Such a sentence with a
  // single field is dropped and does not fall through to onZev.
  if (std::strncmp(address, "PZEVWexlanB", 11) == 0) {
    if (FieldCount() >= 2 && handlers->onWexlan)
      handlers->onWexlan(*this);
  } else if (std::strncmp(address, "PZEV", 4) == 0) {
    if (handlers->onZev)
      handlers->onZev(*this);
  } else if (std::strncmp(address, "PMTK", 4) == 0) {
    if (handlers->onMtk)
      handlers->onMtk(*this);
  }
}

int CLoggerProtocol::SetLinkSpeed(int baud)
{
  // Works only on an attached serial port, not on a transport passed to AttachTransport.
  if (!serial || io != serial.get())
    return 1;
  serial->Stop();
  if (serial->SetLineSpeed(baud) != 0)
    return 1;  // the reader stays stopped
  i_StartReceiving();
  return 0;
}

const char* CLoggerProtocol::FrameSentence(const kyAStr_C& body)
{
  // The result points into sendBuffer and is overwritten by the next call; a body that is too long
  // gives an empty string. The checksum is the XOR of the body bytes: "AB" gives 0x41 ^ 0x42 =
  // 0x03, so the frame is "$AB*03" plus CR LF.
  std::memset(sendBuffer, 0, sizeof sendBuffer);
  const int n = body.GetLength();
  if (n > kMaxBodyLength)
    return sendBuffer;
  const char* text = body.GetBuffer();
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i)
    sum ^= static_cast<uint8_t>(text[i]);
  sendBuffer[0] = '$';
  std::memcpy(sendBuffer + 1, text, static_cast<size_t>(n));
  char* p = sendBuffer + 1 + n;
  *p++ = '*';
  *p++ = kHexDigits[sum >> 4];
  *p++ = kHexDigits[sum & 0x0F];
  *p++ = '\r';
  *p++ = '\n';
  return sendBuffer;
}

void CLoggerProtocol::SendSentence(const char* sentence, bool trace)
{
  (void)trace;  // every send is traced while a trace is on
  if (!io || !sentence || !*sentence)
    return;
  const int len = static_cast<int>(std::strlen(sentence));
  {
    // Line ends are cut from the traced text only; the bytes sent keep them.
    int end = len;
    while (end > 0 && LoggerFramer::IsLineEnd(static_cast<uint8_t>(sentence[end - 1])))
      --end;
    bool tracing;
    {
      std::lock_guard<std::mutex> guard(traceLock);
      tracing = static_cast<bool>(traceSink);
    }
    if (tracing)
      i_Trace("OUT->", kyAStr_C(sentence, 0, end, true).GetBuffer());
  }
  // Write errors are dropped here: the command runs into its time-out.
  if (pacedSend && len > kPaceBytes) {
    // A 14-byte sentence goes out as 6, 6 and 2 bytes and takes at least 300 ms, as the last piece
    // is followed by a pause too.
    for (int off = 0; off < len; off += kPaceBytes) {
      int piece = len - off < kPaceBytes ? len - off : kPaceBytes;
      io->Write(sentence + off, static_cast<uint32_t>(piece));
      devSleepMs(kPaceMs);
    }
  } else {
    io->Write(sentence, static_cast<uint32_t>(len));
  }
}

bool CLoggerProtocol::Exchange(const kyAStr_C& body, int state, int timeoutMs, int sends)
{
  if (!IsAttached()) {
    EndWait();
    return false;
  }
  const char* frame = FrameSentence(body);
  if (!*frame) {
    EndWait();
    return false;
  }
  // The wait begins before the first send, so a fast reply is not missed. It is not restarted for
  // repeats, so a late answer to an earlier send still counts.
  BeginWait(state);
  for (int i = 0; i < sends; ++i) {
    SendSentence(frame);
    if (WaitForState(state, timeoutMs))
      return true;
    if (Cancelled() || LineGone())
      break;
  }
  EndWait();
  return false;
}

void CLoggerProtocol::SetCancelCheck(std::function<bool()> check)
{
  cancelCheck = std::move(check);
  // Clears the latch, so a cancel seen under the previous check does not end the next operation.
  cancelled = false;
}

bool CLoggerProtocol::Cancelled()
{
  if (!cancelled && cancelCheck && cancelCheck())
    cancelled = true;
  return cancelled;
}

LoggerCancelScope_C::LoggerCancelScope_C(CLoggerProtocol& engine, const DeviceProgress_S& progress)
    : m_engine(engine)
{
  // The check holds a reference, so progress must outlive this scope. Scopes do not nest: the end
  // of an inner one removes the check altogether.
  m_engine.SetCancelCheck([&progress] { return progress.CancelAsked(); });
}

LoggerCancelScope_C::~LoggerCancelScope_C() { m_engine.SetCancelCheck(nullptr); }

bool CLoggerProtocol::WaitForState(int state, int timeoutMs, const std::function<bool(int64_t)>& tick)
{
  const int64_t start = devNowMs();
  for (;;) {
    // Tested before cancel and time-out, so a reply that is already in wins, even with a time-out
    // of 0.
    if (wait.Current() == state + 1)
      return true;
    // A logger that went away answers nothing: neither Cancel nor a line
    // that is gone waits for the time-outs.
    if (Cancelled() || LineGone())
      return false;
    const int64_t waited = devNowMs() - start;
    if (waited > timeoutMs)
      return false;
    // tick receives the elapsed milliseconds and can end the wait early by returning false.
    if (tick && !tick(waited))
      return false;
    devPollWait(kWaitPollMs);
  }
}

int CLoggerProtocol::ReplyNumber() const
{
  const kyAStr_C& address = Field(1);
  // The number follows a four-character prefix: "PZEV182" leaves "182" to convert.
  if (address.GetLength() <= 4)
    return 0;
  return kyAtoI(address.GetBuffer() + 4);
}

void CLoggerProtocol::i_Trace(const char* prefix, const char* text)
{
  kyAStr_C line(prefix);
  line.AppendStr(RedactForTrace(text));
  // The sink runs under this lock, so it must not call SetTrace or send through the same engine,
  // or it would deadlock.
  std::lock_guard<std::mutex> guard(traceLock);
  if (traceSink)
    traceSink(line.GetBuffer());
}

kyAStr_C CLoggerProtocol::RedactForTrace(const char* text)
{
  kyAStr_C result(text ? text : "");
  const char* s = result.GetBuffer();
  const bool framed = s[0] == '$';
  const char* body = framed ? s + 1 : s;
  // Login, login change and protection carry passwords: PZEV182,10,<1|2|5>,...
  if (std::strncmp(body, "PZEV182,10,", 11) != 0)
    return result;
  // body[11] is at worst the terminator after the matched prefix, and body[12] is read only when
  // body[11] is a digit.
  const char sub = body[11];
  if ((sub != '1' && sub != '2' && sub != '5') || body[12] != ',')
    return result;
  const char* star = std::strchr(body, '*');
  const int bodyLen = star ? static_cast<int>(star - body) : static_cast<int>(std::strlen(body));
  kyAStr_C out(framed ? "$" : "");
  int field = 0;
  bool masked = false;
  // The inner loop stops at a comma and the outer ++i steps over it. Running up to and including
  // bodyLen keeps an empty last field after a trailing comma.
  for (int i = 0; i <= bodyLen; ++i) {
    const int startOfField = i;
    while (i < bodyLen && body[i] != ',')
      ++i;
    // Field 4 (0-based) is the password; the login change has the new one at 6.
    const bool secret = field == 4 || (sub == '2' && field == 6);
    if (field > 0)
      out.AppendChar(',');
    if (secret) {
      out.Append("***");
      masked = true;
    } else {
      out.AppendStr(kyAStr_C(body, startOfField, i - startOfField, true));
    }
    ++field;
  }
  // The real checksum covers the password and would give a hint about it, so it is replaced once a
  // field was masked.
  if (star)
    out.Append(masked ? "*XX" : star);
  return out;
}

// A character that is not a hex digit counts as 0 but keeps its place, so "1G" gives 16. Empty
// text gives 0, and beyond eight digits only the last eight count.
int HexToInt(const kyAStr_C& text)
{
  unsigned total = 0;
  const char* s = text.GetBuffer();
  for (int i = 0; i < text.GetLength(); ++i) {
    int v = kyHexDigitValue(static_cast<uint8_t>(s[i]));
    total = total * 16 + static_cast<unsigned>(v < 0 ? 0 : v);
  }
  return static_cast<int>(total);
}

// Returns the number of hex characters used, not bytes written: "0A1B2" writes 0x0A and 0x1B and
// returns 4. An odd last digit is ignored, and output stops at outSize bytes.
int HexToBytes(const kyAStr_C& text, uint8_t* out, int outSize)
{
  if (!out || outSize <= 0)
    return 0;
  int chars = text.GetLength() & ~1;
  if (chars > outSize * 2)
    chars = outSize * 2;
  const char* s = text.GetBuffer();
  for (int i = 0; i < chars; i += 2) {
    int hi = kyHexDigitValue(static_cast<uint8_t>(s[i]));
    int lo = kyHexDigitValue(static_cast<uint8_t>(s[i + 1]));
    out[i / 2] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
  return chars;
}
