// A simulated VOSKARIN receiver on the master end of a pseudo-terminal.
//
// It speaks the binary packet protocol on its own (framing written here, not
// taken from the program): it answers the status, memory, name, erase and
// waypoint/route commands from the state below (waypoint and route lists
// included), logs every packet it receives
// with its arrival time, and can be told to corrupt, drop or oversize answers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ptyPair.h"
#include "simClockLeash.h"
#include "simConfigLock.h"

namespace testenv {

class VoskarinSim {
public:
  typedef std::vector<uint8_t> Bytes;

  struct Received {
    Bytes payload;
    bool checksumOk;
    std::chrono::steady_clock::time_point at;
  };

  VoskarinSim();
  ~VoskarinSim();
  VoskarinSim(const VoskarinSim&) = delete;
  VoskarinSim& operator=(const VoskarinSim&) = delete;

  bool ok() const { return pty_.ok(); }
  const std::string& Path() const { return pty_.slavePath(); }
  std::string PortEntry(int number) const { return pty_.PortEntry(number); }

  // Device state (set before the link connects, read after; see Config()).
  std::string name = "VOSKARIN";
  uint16_t waypoints = 7;
  uint8_t routes = 2;
  uint32_t infoWord = 0x01020304;
  uint32_t memBase = 0x10000;
  uint32_t memSize = 0x8000;
  uint32_t readPtr = 0x10000;
  uint32_t writePtr = 0x10000;
  Bytes memory;  // memSize bytes once Store or Fill is called
  bool erased = false;

  // Waypoint and route lists. An added waypoint gets nextWaypointIndex (then
  // one more) written at its offset 2 and answered; an added route its place
  // in the list. Adding, clearing and Set* keep `waypoints` and `routes` (the
  // counts the status answer reports) equal to the list sizes; a test may set
  // the counts afterwards to report something else (more than 20 routes).
  std::vector<Bytes> waypointStore;  // 32-byte records
  std::vector<Bytes> routeStore;     // 320-byte records
  uint16_t nextWaypointIndex = 0;
  void SetWaypoints(std::vector<Bytes> records);
  void SetRoutes(std::vector<Bytes> records);

  // Fills the ring with records starting at the read pointer (wrapping) and
  // sets the write pointer after them.
  void StoreRing(const Bytes& data);

  // The device state above is shared with the simulator's thread, which
  // answers under the same lock: tests reach it through Config().
  SimConfigLock<VoskarinSim> Config() { return SimConfigLock<VoskarinSim>(this, config_); }

  // Fault knobs.
  std::atomic<bool> silent{false};        // answer nothing
  std::atomic<int> corruptAnswers{0};     // next N data answers carry a wrong checksum
  std::atomic<int> corruptReads{0};       // the same for memory-read answers only
  std::atomic<bool> ackForData{false};    // answer queries with an acknowledgement only
  std::atomic<bool> shortReadAnswer{false};  // memory reads answer one byte fewer
  std::atomic<bool> garbageBefore{false};    // noise bytes before every answer
  std::atomic<int> refuseWaypointAt{0};      // the n-th waypoint added (from 1) gets an acknowledgement, no index
  std::atomic<bool> shortListAnswer{false};  // waypoint and route queries answer one byte short

  // Packets received so far, in order.
  std::vector<Received> Log();
  std::vector<uint8_t> Ids();
  int CountId(uint8_t id);

  // Writes a marker packet into the line from the program's end and waits
  // until the simulator has read it: all that the program wrote before has
  // then been received. The marker is not logged. False when it did not come
  // in time.
  bool Sync();

  // Holds the device clock also while the program owes its next command
  // (SimClockLeash::HoldForHost): for a test whose program answers every
  // answer with a command, with the clock sped up.
  void HoldClockForHost(bool on) { leash_.HoldForHost(on); }

  // Writes raw bytes to the port (test-made packets).
  void WriteRaw(const Bytes& bytes);
  static Bytes Frame(const Bytes& payload, bool badChecksum = false);

private:
  std::atomic<int> syncs_{0};
  void Run();
  void Handle(const Bytes& payload);
  void Answer(const Bytes& payload);
  void AnswerData(const Bytes& args);
  void HandleLists(uint8_t id, const uint8_t* a, size_t n);
  int waypointAdds_ = 0;

  PtyPair pty_;
  SimClockLeash leash_{pty_};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Received> log_;
  std::recursive_mutex config_;
};

}  // namespace testenv
