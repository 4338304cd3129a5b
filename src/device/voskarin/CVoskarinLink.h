// One open connection to a VOSKARIN receiver: the binary packet link.
//
// Packets are A0 A2, a little-endian 16-bit payload length, the payload (id
// byte and arguments), a little-endian checksum (sum of the payload bytes,
// AND 0x7FFF) and B0 B3. A reader thread does all port I/O: it assembles
// received packets and writes queued ones at least 80 ms apart. Commands
// queue a packet and poll a reply flag that the reader sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "CSerialPort.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "VoskarinFramer.h"
#include "kyEndian.h"

typedef std::vector<uint8_t> VoskarinBytes;

// Appenders of little-endian payload fields (Le16 and Le32 read them).
inline void VoskarinPutU16(VoskarinBytes& out, uint16_t v)
{
  uint8_t b[2];
  PutLe16(b, v);
  out.insert(out.end(), b, b + 2);
}
inline void VoskarinPutU32(VoskarinBytes& out, uint32_t v)
{
  uint8_t b[4];
  PutLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

// Checksum of a payload: 16-bit sum of its bytes, AND 0x7FFF.
uint16_t VoskarinChecksum(const uint8_t* payload, size_t n);
// The whole framed packet for a payload.
VoskarinBytes VoskarinFrame(const VoskarinBytes& payload);

class CVoskarinLink {
public:
  static constexpr int kBufferSize = 4352;
  static constexpr int kBlockSize = 4096;
  // Largest track memory believed: bigger sizes from a device are refused
  // rather than used to size reads.
  static constexpr uint32_t kMaxMemorySize = 16u * 1024u * 1024u;

  CVoskarinLink(int vendorType, int portNumber, int baud, bool trace);
  ~CVoskarinLink();
  CVoskarinLink(const CVoskarinLink&) = delete;
  CVoskarinLink& operator=(const CVoskarinLink&) = delete;

  // 0 connected, 1 port not opened, 14 no device answered.
  DeviceResult Connect(DeviceProgress_S& progress);
  void Disconnect();
  bool IsOpen() const { return m_port != nullptr; }

  DeviceResult ReadStatus(DeviceSettings_S& out, DeviceProgress_S& progress);
  DeviceResult SetDeviceName(DeviceSettings_S& wanted, DeviceProgress_S& progress);
  // Appends the used part of the ring to file: 0, 2, 3 (not whole records) or 12.
  DeviceResult ReadTrackMemory(VoskarinBytes& file, DeviceSettings_S& status, DeviceProgress_S& progress);
  DeviceResult EraseTrackMemory(DeviceProgress_S& progress);

  // Waypoint and route transfer (records: VoskarinRecords.h). Each reports
  // its progress code at the start and, at the maximum, at the end.
  // Writes every whole record; indices receives one int32 per record sent
  // (-1 for one the device refused): 0, 2, 3 (not one index per record) or 12.
  DeviceResult WriteWaypoints(const VoskarinBytes& records, DeviceProgress_S& progress, VoskarinBytes& indices);
  DeviceResult WriteRoutes(const VoskarinBytes& records, DeviceProgress_S& progress, VoskarinBytes& indices);
  // Appends the status's waypointCount waypoints, 32 a request, whole
  // records only: 0, 2 or 12.
  DeviceResult ReadWaypoints(VoskarinBytes& records, const DeviceSettings_S& status, DeviceProgress_S& progress);
  // Appends one 320-byte record per route of the status's routeCount: 0, 2
  // (also for a count above 20, which the device cannot be asked for) or 12.
  DeviceResult ReadRoutes(VoskarinBytes& records, const DeviceSettings_S& status, DeviceProgress_S& progress);
  DeviceResult DeleteAllWaypoints(DeviceProgress_S& progress);
  DeviceResult DeleteAllRoutes(DeviceProgress_S& progress);
  int SetBaudRate(int baud);

  // Command primitives: 0 or 2.
  int Sync();
  int Confirm();
  int SyncNoWait();
  int SendAck();
  int QueryInfo();
  int QueryWaypoints(VoskarinBytes& file, uint32_t first, uint16_t count);
  int AddWaypoint(const VoskarinBytes& record, int& index);
  int ClearWaypoints();
  // Appends a 320-byte record: the answer laid over 320 bytes of 0xFF.
  int QueryRoute(VoskarinBytes& file, uint32_t route);
  int AddRoute(const VoskarinBytes& record, int& index);
  int ClearRoutes();
  int QueryMemoryInfo();
  int ReadMemory(VoskarinBytes& file, uint32_t address, uint16_t length);
  int EraseMemory();
  int SetName(const char* name);

  const DeviceSettings_S& Settings() const { return m_settings; }
  int VendorType() const { return m_vendorType; }
  int PortNumber() const { return m_portNumber; }
  // Packets dropped for a wrong checksum since Connect.
  int BadPackets() const { return m_badPackets.load(std::memory_order_acquire); }

  // Queues a packet for the reader thread to write.
  void SendPacket(const VoskarinBytes& payload);
  // Handles one framed packet (payload and checksum bytes) as the reader
  // does: data and acknowledgements answer the waiting command.
  void Receive(const VoskarinBytes& packet);
  bool TakeReply(VoskarinBytes& data);
  bool ReplyFlag() const { return m_replyFlag.load(std::memory_order_acquire); }

private:
  enum class Answer { Any, None, DataExact, DataAtLeast };
  int i_Command(const VoskarinBytes& payload, int64_t waitMs, Answer answer, size_t size, VoskarinBytes* data);
  bool i_WaitReply(int64_t waitMs);
  void i_Poll();
  // Reads what the port holds and hands each completed packet to Receive;
  // false when no packet completed.
  bool i_ReadPackets();
  void i_SendQueued();
  void i_WritePacket(const VoskarinBytes& packet);
  void i_ReaderThreadProc();
  void i_StartReader();
  void i_StopReader();
  void i_ClearSendQueue();
  void i_ResetReceiver();
  int i_Handshake();
  DeviceResult i_WriteRecords(const VoskarinBytes& records, size_t size, DeviceProgress_S& progress,
                              VoskarinBytes& indices);
  // Moves the progress one step on, below the maximum; false when cancelled.
  static bool i_Step(DeviceProgress_S& progress, int step, int code);
  DeviceResult i_ReadStretch(VoskarinBytes& file, uint32_t pos, uint32_t last, DeviceProgress_S& progress,
                             double step, double& position, uint32_t& bytesRead, uint32_t total);

  int32_t m_vendorType;
  int32_t m_portNumber;
  int32_t m_baud;
  CSerialPort* m_port = nullptr;
  DeviceSettings_S m_settings;

  // Receiver, used by the reader thread only.
  VoskarinFramer m_framer;
  uint8_t m_readBuffer[kBufferSize];

  std::atomic<bool> m_replyFlag{false};
  std::atomic<bool> m_replyCorrupt{false};
  std::atomic<int> m_badPackets{0};
  std::mutex m_replyMutex;
  VoskarinBytes m_replyData;
  bool m_hasReplyData = false;

  std::mutex m_queueMutex;
  std::deque<VoskarinBytes> m_sendQueue;
  int64_t m_lastSend = 0;

  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  FILE* m_trace = nullptr;
};
