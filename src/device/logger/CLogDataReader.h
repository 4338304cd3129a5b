// CLogDataReader: the log reader of the one logger model that hands out its
// memory in blocks instead of through the sentence protocol (vendor type 5,
// model 12, "BT-Brivon"). The memory is 32 blocks of 64 KiB; each is asked for
// with the unframed text "$LOG_DATA_READ,<i>,<i>" CR LF and arrives as exactly
// 65540 bytes, the block and four bytes that are not used.
//
// A reader thread collects the bytes of the block asked for; the calling
// thread sets each block up before it sends the request and takes the bytes
// only after the wait state says the block is complete.
//
// DecodeLogDataBlocks turns the blocks into log points: fixed 46-byte records
// whose fields are decimal texts (date, time, latitude, longitude) and two
// little-endian floats (height, speed).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "CSerialPort.h"
#include "DeviceResult.h"
#include "LogPoint.h"
#include "LogStream.h"
#include "kyByteBuf.h"

class CLogDataReader {
public:
  static constexpr int kModelId = 12;
  static constexpr int kBlockCount = 32;
  static constexpr int kBlockSize = 0x10000;
  static constexpr int kAnswerSize = kBlockSize + 4;
  static constexpr int kBlockTimeoutMs = 8000;

  // No port, no thread, all counters 0.
  CLogDataReader(int vendorType, int portNumber, int baud);
  ~CLogDataReader();
  CLogDataReader(const CLogDataReader&) = delete;
  CLogDataReader& operator=(const CLogDataReader&) = delete;

  // Takes the open port (owned until Detach) and starts the reader thread.
  // 1 when the port is null or closed or the model id is not 12 (the port is
  // then not taken), else 0; a port held before is detached first.
  int Attach(CSerialPort* newPort, int newModelId);
  // Stops the reader thread, then closes and deletes the port.
  void Detach();
  bool IsAttached() const { return port != nullptr; }

  // Reads the 32 blocks into the sink, each block's 65536 bytes in order.
  // 0; 3 when a block did not arrive whole within 8000 ms (the request is not
  // repeated), at once when the port has gone (the logger pulled out); 12
  // when the progress callback cancelled, or the progress record's cancel
  // query while a block is awaited. The blocks read before stay in the sink.
  DeviceResult ReadAllBlocks(LogStream& sink, DeviceProgress_S& progress);

  int GetVendorType() const { return vendorType; }
  int GetPortNumber() const { return portNumber; }
  int GetBaud() const { return baud; }
  int GetModelId() const { return modelId; }

private:
  // Wait states: odd collects, the even value after it is "complete".
  enum { kIdle = 0, kCollectBlock = 5, kBlockDone = 6 };

  void i_ReaderLoop();
  // One pass over what the port has queued; a serial error ends it.
  void i_ReadPass();
  void i_Collect(const uint8_t* bytes, int n);

  int vendorType;
  int portNumber;
  int baud;
  CSerialPort* port = nullptr;
  int modelId = -1;
  std::atomic<int32_t> waitState{kIdle};
  int32_t bytesExpected = 0;
  std::unique_ptr<kyFileBuf_C> collected;
  std::atomic<bool> stopReader{false};
  std::unique_ptr<uint8_t[]> receiveBuffer;
  std::thread readerThread;
  // The collected bytes and the count expected, between the two threads.
  std::mutex collectLock;
};

// Decodes the blocks in the sink into the buffer and returns the number of
// records that passed the checks (the buffer applies its own test as well);
// 0 for an empty sink or one whose length is not a multiple of 64 KiB.
int DecodeLogDataBlocks(LogStream& sink, LogPointBuffer& points);
