// A simulated KESTORA device on the master end of a pseudo-terminal: it
// answers the text commands ($3 memory query, $1/$9 transfer start, $2 erase)
// and sends its memory image in 132-byte blocks (SOH, number, its complement,
// 128 data bytes, 8-bit sum) on NAK and ACK, ending with a 10-byte EOT reply.
// Written on its own from the wire format, not from the program's code.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ptyPair.h"
#include "simClockLeash.h"
#include "simConfigLock.h"

namespace testenv {

class KestoraSim {
public:
  KestoraSim();
  ~KestoraSim();
  KestoraSim(const KestoraSim&) = delete;
  KestoraSim& operator=(const KestoraSim&) = delete;

  bool ok() const { return pty_.ok(); }
  std::string PortEntry(int number) const { return pty_.PortEntry(number); }

  std::vector<uint8_t> image;       // sent by the transfer (padded to 128)
  int64_t reportedUsed = -1;        // the used size the memory query reports; -1: the image size
  std::atomic<bool> silent{false};
  std::atomic<int> corruptBlocks{0};  // next N blocks carry a wrong sum
  std::atomic<bool> erased{false};
  std::atomic<char> startChar{0};     // the character of the last transfer start
  std::atomic<int> naks{0};

  // The device state above is shared with the simulator's thread, which
  // answers under the same lock: tests reach it through Config().
  SimConfigLock<KestoraSim> Config() { return SimConfigLock<KestoraSim>(this, config_); }

  // Writes a marker into the port from the program's end and waits until the
  // simulator has read it: all that was sent before has then been handled.
  // False when it did not come in time.
  bool Sync();

private:
  void Run();
  void Send(const std::string& bytes) { pty_.Write(bytes); }
  void SendBlock();

  PtyPair pty_;
  SimClockLeash leash_{pty_};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::recursive_mutex config_;
  bool transferring_ = false;
  size_t block_ = 0;
  std::atomic<int> syncs_{0};
};

}  // namespace testenv
