// CEpoUploader: the link that loads an EPO file into a logger. It switches the
// logger to its binary mode, sends the file in numbered packets that the
// logger acknowledges one by one, and returns it to sentence output.
//
// The uploader owns the port from Attach until Detach. A reader thread parses
// the logger's answer packets (04 24, length, command and data, checksum,
// CR LF); an answer whose command byte is 2 acknowledges the last packet. The
// acknowledgement flag is the only value both threads write.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "AgpsInfo.h"
#include "CSerialPort.h"
#include "DeviceResult.h"
#include "kyByteBuf.h"

class CEpoUploader {
public:
  enum { kBufferSize = 4352, kSendBufferSize = 512, kAckTimeoutMs = 3000 };

  CEpoUploader(int vendorType, int portNumber, int baud);
  ~CEpoUploader();
  CEpoUploader(const CEpoUploader&) = delete;
  CEpoUploader& operator=(const CEpoUploader&) = delete;

  // Takes over the port (owned until Detach, also when it is closed) and,
  // when it is open, starts the reader thread. 0, or 1 for no open port.
  int Attach(CSerialPort* newPort, int newModelId);
  // Stops the reader thread, then closes and deletes the port.
  void Detach();

  // Loads the open EPO file into the logger and fills info with its days and
  // validity. Reports code 113 inside the progress range. A file that breaks
  // the size rule or whose record hours are implausible is refused (15)
  // before the logger leaves sentence mode; after the switch, the return to
  // sentences is sent whatever happens. 0, 2 (a packet not acknowledged),
  // 12 (a report answered false, or the cancel query said so while a packet
  // waited), 15 or 16 (the file ended early).
  DeviceResult Upload(FILE* file, AgpsInfo_S& info, DeviceProgress_S& progress);
  // Writes one data packet and waits up to 3000 ms for its acknowledgement;
  // 0 when it came, 2 otherwise (also when it could not be written, and at
  // once when the line has gone), 12 as soon as the progress record's cancel
  // query (may be null) says so.
  int SendPacket(const uint8_t* packet, const DeviceProgress_S* progress = nullptr);
  // Returns the logger to sentence output; 0, or 1 on a serial error.
  int SendBinaryNmeaMode(int baud);

  int GetModelId() const { return modelId; }

private:
  void i_SendSwitchSentence();
  void i_StartReader();
  void i_StopReader();
  void i_ReaderLoop();
  // One pass over the received bytes; true when it completed an answer.
  bool i_ParsePass();
  bool i_Feed(uint8_t byte);
  void i_ResetParser();

  int baud;
  CSerialPort* port = nullptr;
  int modelId = -1;

  // Reader thread state.
  int parserState = 0;
  uint16_t expectedLength = 0;
  std::atomic<bool> acknowledged{false};
  std::atomic<bool> stopReader{false};
  bool answerDone = false;
  kyByteBuf_C lastAnswer;
  uint8_t rxBuffer[kBufferSize] = {};
  int rxPos = 0;
  int rxFill = 0;
  uint8_t answer[kBufferSize] = {};
  int answerFill = 0;
  char sendBuffer[kSendBufferSize + 1] = {};
  std::thread readerThread;
};
