#include "CEpoUploader.h"

#include <cstring>

#include "AgpsEpoFile.h"
#include "devClock.h"
#include "kyFormat.h"

namespace {

// A read of what is queued returns at once; a read of one byte when nothing
// is queued waits up to 50 ms for it. Writes of a packet get a second.
const COMMTIMEOUTS kReaderTimeouts{0, 0, 50, 0, 1000};
constexpr int kSwitchPauseMs = 200;
constexpr int kReturnPauseMs = 500;
constexpr int kEpoPollMs = 5;

enum ParserState { kWaitStart, kWaitMark, kLengthLow, kLengthHigh, kCollect, kWaitCr, kWaitLf };

}  // namespace

// The vendor and port number are the caller's record only: the link is the
// attached port.
CEpoUploader::CEpoUploader(int /*vendorType*/, int /*portNumber*/, int linkBaud) : baud(linkBaud)
{
}

CEpoUploader::~CEpoUploader()
{
  Detach();
  lastAnswer.Clear();
}

int CEpoUploader::Attach(CSerialPort* newPort, int newModelId)
{
  Detach();
  port = newPort;
  modelId = newModelId;
  if (!port || !port->IsOpen())
    return 1;
  port->SetTimeouts(kReaderTimeouts);
  i_StartReader();
  return 0;
}

void CEpoUploader::Detach()
{
  i_StopReader();
  if (port) {
    port->Close();
    delete port;
    port = nullptr;
  }
}

void CEpoUploader::i_StartReader()
{
  i_ResetParser();
  rxPos = rxFill = 0;
  stopReader.store(false, std::memory_order_release);
  readerThread = std::thread([this] { i_ReaderLoop(); });
}

void CEpoUploader::i_StopReader()
{
  if (!readerThread.joinable())
    return;
  stopReader.store(true, std::memory_order_release);
  readerThread.join();
  stopReader.store(false, std::memory_order_release);
}

void CEpoUploader::i_ResetParser()
{
  parserState = kWaitStart;
  expectedLength = 0;
  answerFill = 0;
}

void CEpoUploader::i_ReaderLoop()
{
  while (!stopReader.load(std::memory_order_acquire)) {
    while (i_ParsePass() && !stopReader.load(std::memory_order_acquire)) {
    }
    // Nothing complete: wait for the next byte (at most 50 ms) rather than
    // sleeping blindly, so an acknowledgement is seen as soon as it lands.
    if (rxPos >= rxFill && port->BytesWaiting() <= 0) {
      uint8_t byte;
      const int got = port->Read(&byte, 1);
      if (got == 1) {
        rxBuffer[0] = byte;
        rxPos = 0;
        rxFill = 1;
      } else if (got < 0) {
        devSleepMs(50);
      }
    }
  }
}

bool CEpoUploader::i_ParsePass()
{
  if (answerDone) {
    lastAnswer.Clear();
    i_ResetParser();
    answerDone = false;
  }
  if (rxPos >= rxFill) {
    rxPos = rxFill = 0;
    const int queued = port->BytesWaiting();
    if (queued <= 0)
      return false;
    const int got = port->Read(rxBuffer, uint32_t(queued < kBufferSize ? queued : kBufferSize));
    if (got <= 0)
      return false;
    rxFill = got;
  }
  while (rxPos < rxFill)
    if (i_Feed(rxBuffer[rxPos++]))
      return true;
  return false;
}

bool CEpoUploader::i_Feed(uint8_t byte)
{
  switch (parserState) {
  case kWaitStart:
    if (byte == 0x04)
      parserState = kWaitMark;
    return false;
  case kWaitMark:
    parserState = byte == 0x24 ? kLengthLow : kWaitStart;
    return false;
  case kLengthLow:
    expectedLength = byte;
    parserState = kLengthHigh;
    return false;
  case kLengthHigh:
    expectedLength = uint16_t(expectedLength | (uint16_t(byte) << 8));
    answerFill = 0;
    // A length too short for its frame carries nothing to collect.
    parserState = expectedLength > 6 ? kCollect : kWaitCr;
    return false;
  case kCollect:
    if (answerFill >= kBufferSize - 1) {
      i_ResetParser();
      return false;
    }
    answer[answerFill++] = byte;
    if (answerFill >= int(expectedLength) - 6)
      parserState = kWaitCr;
    return false;
  case kWaitCr:
    if (byte == 0x0D) {
      parserState = kWaitLf;
    } else {
      i_ResetParser();
    }
    return false;
  case kWaitLf:
    if (byte != 0x0A) {
      i_ResetParser();
      return false;
    }
    lastAnswer.Clear();
    lastAnswer.Append(answerFill, answer);
    if (answerFill >= 2 && answer[0] == 2)
      acknowledged.store(true, std::memory_order_release);
    answerDone = true;
    return true;
  }
  i_ResetParser();
  return false;
}

void CEpoUploader::i_SendSwitchSentence()
{
  char body[64];
  kySPrintfA(body, int(sizeof body), "PMTK253,1,%d", baud);
  uint8_t sum = 0;
  for (const char* p = body; *p; ++p)
    sum = uint8_t(sum ^ uint8_t(*p));
  kySPrintfA(sendBuffer, int(sizeof sendBuffer), "$%s*%02X\r\n", body, int(sum));
  // A serial error here shows up as missing acknowledgements later.
  if (port)
    port->Write(sendBuffer, uint32_t(std::strlen(sendBuffer)));
}

int CEpoUploader::SendPacket(const uint8_t* packet, const DeviceProgress_S* progress)
{
  acknowledged.store(false, std::memory_order_release);
  if (!port || port->Write(packet, EPO_PACKET_SIZE) != EPO_PACKET_SIZE)
    return DEVRES_NO_ANSWER;
  const int64_t started = devNowMs();
  while (!acknowledged.load(std::memory_order_acquire)) {
    // Neither a Cancel nor a logger pulled out waits for the time-out.
    if (progress && progress->CancelAsked())
      return DEVRES_CANCELLED;
    if (port->IsGone() || devNowMs() - started > kAckTimeoutMs)
      return DEVRES_NO_ANSWER;
    devPollWait(kEpoPollMs);
  }
  return DEVRES_OK;
}

int CEpoUploader::SendBinaryNmeaMode(int linkBaud)
{
  uint8_t packet[EPO_RETURN_PACKET_SIZE];
  BuildEpoReturnPacket(linkBaud, packet);
  const bool written = port && port->Write(packet, EPO_RETURN_PACKET_SIZE) == EPO_RETURN_PACKET_SIZE;
  devSleepMs(kReturnPauseMs);
  return written ? 0 : 1;
}

DeviceResult CEpoUploader::Upload(FILE* file, AgpsInfo_S& info, DeviceProgress_S& progress)
{
  const int start = progress.pos;
  const int max = progress.max;
  if (progress.callback)
    progress.Report(DEVPROG_HOT_START);

  // Checked before the switch: a logger left in binary mode by a refused file
  // would be of no use to anybody.
  if (!EpoIsValidSize(file) || !EpoRecordHoursPlausible(file)) {
    progress.ReportAt(max, DEVPROG_HOT_START);
    return DEVRES_AGPS_FETCH;
  }

  // The reader starts each answer afresh; nothing of the sentence mode is
  // carried over.
  i_SendSwitchSentence();
  devSleepMs(kSwitchPauseMs);

  DeviceResult result = DEVRES_OK;
  int firstWeek = 0, firstSecond = 0, lastWeek = 0, lastSecond = 0;
  const int days = EpoDayCount(file);
  if (!EpoFirstRecordTime(file, firstWeek, firstSecond) || !EpoLastRecordTime(file, lastWeek, lastSecond)) {
    result = DEVRES_AGPS_UPLOAD;
  } else {
    info.Set(days, EpoTimeValue(firstWeek, firstSecond), EpoTimeValue(lastWeek, lastSecond));
    const int count = EpoPacketCount(file);
    uint8_t packet[EPO_PACKET_SIZE];
    for (int i = 0; i < count && result == DEVRES_OK; ++i) {
      if (progress.callback) {
        int pos = start + int((int64_t(i) + 1) * (max - start) / count);
        if (pos > max - 1)
          pos = max - 1;
        if (!progress.ReportAt(pos, DEVPROG_HOT_START) || progress.CancelAsked()) {
          result = DEVRES_CANCELLED;
          break;
        }
      }
      if (!EpoNextPacket(i, file, packet)) {
        result = DEVRES_AGPS_UPLOAD;
        break;
      }
      result = SendPacket(packet, &progress);
    }
  }

  SendBinaryNmeaMode(baud);
  progress.ReportAt(max, DEVPROG_HOT_START);
  return result;
}
