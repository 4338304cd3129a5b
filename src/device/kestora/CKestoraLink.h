// One open connection to a KESTORA device: short text commands ("$", a
// character, CR LF) answered by "$"-lines, and a block transfer of the track
// memory in 132-byte blocks (128 data bytes) asked for with NAK and ACK.
// The caller's thread writes commands; a reader thread receives and moves the
// wait state on.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CSerialPort.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "KestoraFramer.h"

class CKestoraLink {
public:
  static constexpr int kBufferSize = 4352;
  // The device's track memory; larger sizes from it are not believed.
  static constexpr uint32_t kMemorySize = 4194304;
  static constexpr int kBlockData = 128;

  CKestoraLink(int vendorType, int portNumber, int baud, bool trace);
  ~CKestoraLink();
  CKestoraLink(const CKestoraLink&) = delete;
  CKestoraLink& operator=(const CKestoraLink&) = delete;

  DeviceResult Connect(DeviceProgress_S& progress);
  void Disconnect();
  bool IsOpen() const { return m_port != nullptr; }
  DeviceResult ReadStatus(DeviceSettings_S& out, DeviceProgress_S& progress);
  DeviceResult ReadTrackMemory(std::vector<uint8_t>& file, DeviceProgress_S& progress);
  DeviceResult EraseTrackMemory(DeviceProgress_S& progress);
  bool CheckDevice();

  // Primitives: 0 or 2.
  int QueryMemory();
  int StartTransfer();
  // first: NAK, else ACK. count: 128 for a block (data appended to file), 0 for the end reply.
  int RequestBlock(bool first, std::vector<uint8_t>& file, int& count, bool nak = false);
  void EndTransfer();
  int EraseMemory(DeviceProgress_S* progress);
  bool SendCommand(const uint8_t* bytes, int n, bool raw);

  const DeviceSettings_S& Settings() const { return m_settings; }
  int BadBlocks() const { return m_badBlocks; }

  int WaitState() const { return m_wait.load(std::memory_order_acquire); }
  // The lines and the last reply received for the current command.
  std::vector<std::string> Lines();
  std::vector<uint8_t> Reply();

private:
  // One read of the port through the framer (reader thread).
  void i_ReadInput();
  void i_ClearReceived();
  bool i_Wait(int64_t waitMs, int64_t pollMs, DeviceProgress_S* progress = nullptr);
  void i_ReaderThreadProc();

  int32_t m_vendorType, m_portNumber, m_baud;
  CSerialPort* m_port = nullptr;
  DeviceSettings_S m_settings;
  KestoraFramer m_framer;
  uint8_t m_readBuffer[kBufferSize];
  std::atomic<int> m_wait{0};
  std::mutex m_mutex;  // received lines and reply data
  std::deque<std::string> m_received;
  std::vector<uint8_t> m_reply;
  int m_badBlocks = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  FILE* m_trace = nullptr;
};
