// A simulated GPS data logger on a pseudo-terminal, for tests of the device
// code and of independent downloaders.
//
// The simulator opens a pseudo-terminal in raw mode and serves its master side
// on a thread of its own; the slave path (SlavePath(), e.g. /dev/pts/5) is the
// serial port a client opens (tests point a COM number at it with
// MIRELTA_PORTS="N=/dev/pts/K", see PortsEntry()). It answers the logger's
// sentences ("$", body, "*", XOR checksum, CR LF): the identification query
// PZEV000,ZEV, the MediaTek commands (PMTK000, 604, 605, 400, 300, 607, 127,
// 253 and the PMTK182 log family: settings, queries, erase, memory reads, baud
// change), the proprietary "PZEV" items and the "PZEVWexlanB" items, the
// password commands, and, for the wrapped family (the model whose log commands
// go after "PZEV", settings.wrapped), PZEV182 log commands with 128-byte data
// replies. PMTK253 switches it to the binary AGPS mode, where it acknowledges
// EPO packets until the packet that returns it to sentences.
//
// The log memory comes from a LogMemoryBuilder (LoadMemory). Every sentence
// and binary packet received is recorded with the simulator's clock
// (Received); what it sends is recorded too (Sent). Faults are asked for by
// rules on the bodies it sends (drop, corrupt the checksum, delay, garbage in
// front) or on the commands it receives (answer otherwise, or not at all), and
// by a few switches (silence, hang-up, EPO acknowledgement limit).
//
// The simulator's clock runs `speed` times faster than real time
// (SetClockSpeed), so that the three-second resends and long erase waits of the
// device code run fast when the device clock is sped up by the same factor;
// SetClockSource shares one clock function instead. Erase and reset take
// eraseMs and resetMs on that clock; replies go out after replyDelayMs.
//
// All methods are thread-safe. The simulator never touches the slave once the
// client has it: a client that closes the port and opens it again (as every
// device operation does) finds the simulator still there, with any output it
// missed dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logMemoryBuilder.h"
#include "loggerSimWire.h"
#include "testWait.h"

namespace loggersim {

// What the simulated logger knows and reports; texts are the fields as sent.
struct LoggerSimSettings {
  // Identification answer PZEV001,<modelName>.
  std::string modelName = "ZEV_ZorindPRO";
  // The wrapped family: log commands as PZEV182, PMTK182 unanswered.
  bool wrapped = false;
  // Wrapped family: send memory as PMTK182,8 replies of 2048 bytes and the
  // acknowledgement PMTK001,182,7,3 instead of PZEV182,8 replies of 128 bytes.
  bool wrappedDataAsMtk = false;

  std::string firmware = "M-core_1.94,001B,ZEV_ZorindPRO,1.0"; // PMTK705 fields
  std::string version = "1.0";                                 // PMTK001,604,<version>
  std::string flashText = "C22016C2";                          // PMTK182,3,9: 4 MiB
  int deviceBaud = 115200;                                     // set by PMTK182,14

  // Log settings (tenths of a second, metre, km/h).
  uint32_t logFormat = kLogDefaultFormat;
  long period = 50, distance = 0, speed = 0;
  int recordMethod = 1; // 1 overwrite when full, 2 stop
  bool logging = true;
  long fixIntervalMs = 1000;

  // Proprietary items.
  std::string deviceName; // empty is reported as "0"
  int buzzer = 1, vibration = 0, item005 = 0;
  int item011On = 0;
  long item011A = 0, item011B = 0;
  long item020A = 0, item020B = 0;
  int modeFlag = 0;
  int fast365 = 0;   // PZEV365
  int fast394 = 0;   // PZEV394 item 7
  int vib394 = 0;    // PZEV394 item 11
  std::vector<std::string> modeRecords = {"T5D0S0A0B1V0"};
  std::string datedSchedule = "0";  // PZEV014 fields after the address
  std::string weeklySchedule = "0"; // PZEV015 fields after the address
  int wexlanSwitch[4] = {0, 0, 0, 0}; // items 1, 2, 3 (index 0 unused)
  std::string wexlanValue[8] = {"", "", "", "", "0.0", "0.0", "0.0", "0.0"}; // items 4-7
  long wexlanNumber[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int wexlan8[2] = {0, 0};

  // Password protection.
  bool protection = false;
  std::string user, password;
  bool loggedIn = false;

  // AGPS data held: sets, first and last week and second (PMTK707).
  int epoSets = 0;
  long epoFirstWeek = 0, epoFirstSecond = 0, epoLastWeek = 0, epoLastSecond = 0;

  // Simulated milliseconds.
  int64_t replyDelayMs = 0;
  int64_t eraseMs = 2000;
  int64_t resetMs = 2000;
  // Query answers of the main family are followed by PMTK001,182,2,3.
  bool queryAcks = true;
};

// One sentence or binary packet received.
struct SimReceived {
  int64_t atMs = 0;            // simulator clock
  std::string body;            // sentence body; empty for a binary packet
  bool checksumOk = false;
  std::vector<uint8_t> packet; // binary packet of the AGPS mode, whole
};

// One sentence the simulator meant to send.
struct SimSent {
  int64_t atMs = 0;
  std::string body;  // empty for raw bytes and binary packets
  std::string fault; // "", "dropped", "corrupted", "delayed", "garbled"
};

// One EPO data packet received in the binary mode.
struct SimEpoPacket {
  uint16_t sequence = 0;
  std::vector<uint8_t> records; // 180 bytes: three 60-byte records
  bool checksumOk = false;
};

class LoggerSim {
public:
  explicit LoggerSim(const LoggerSimSettings& settings = LoggerSimSettings());
  // The logger's logic alone, with no pseudo-terminal and no thread: a client
  // is always there, and TakeInput and TakeOutput (LoggerSimLink) carry the
  // bytes both ways, running what is due on the clock.
  struct InMemory {};
  LoggerSim(const LoggerSimSettings& settings, InMemory);
  ~LoggerSim();
  LoggerSim(const LoggerSim&) = delete;
  LoggerSim& operator=(const LoggerSim&) = delete;

  // False when the pseudo-terminal could not be made (then nothing runs).
  bool IsOpen() const { return m_opened; }
  const std::string& SlavePath() const { return m_slavePath; }
  // "N=<slave path>", an entry for MIRELTA_PORTS.
  std::string PortsEntry(int comNumber) const;

  // In memory: takes the client's bytes, and hands over what the logger has
  // sent by now.
  std::string TakeInput(const uint8_t* data, size_t size);
  std::string TakeOutput();
  // Settings: a copy, or changed in place under the simulator's lock.
  LoggerSimSettings Settings() const;
  void Update(const std::function<void(LoggerSimSettings&)>& change);

  // Log memory: the builder's image, next write address, record count and
  // current content mask (also set as the reported log format).
  void LoadMemory(const LogMemoryBuilder& builder);
  void LoadMemory(const std::vector<uint8_t>& image, uint32_t used, uint32_t records);
  std::vector<uint8_t> Memory() const;
  uint32_t MemoryUsed() const;
  uint32_t RecordCount() const;

  // The record of what came in and went out.
  std::vector<SimReceived> Received() const;
  std::vector<SimReceived> ReceivedWith(const std::string& prefix) const;
  int CountReceived(const std::string& prefix) const;
  std::vector<SimSent> Sent() const;
  void ClearRecord();
  // Waits (real milliseconds) until `count` sentences starting with prefix
  // have been received; false on time-out.
  bool WaitForReceived(const std::string& prefix, int count, int realTimeoutMs);
  // Writes a marker sentence into the line from the program's end and waits
  // until the simulator has read it: whatever the program wrote before has
  // then been received. The marker is neither recorded nor answered. Use it
  // between an operation and a look at what was received; false when the
  // line cannot be opened or the marker did not come in time.
  bool Sync();

  // Faults on sentences sent, by body prefix ("PMTK705", "PMTK182,8,00000800",
  // "PMTK001,182,7"); times -1: for good.
  void DropReplies(const std::string& prefix, int times = -1);
  void CorruptReplies(const std::string& prefix, int times = -1);
  void DelayReplies(const std::string& prefix, int64_t simMs, int times = -1);
  void GarbleReplies(const std::string& prefix, const std::string& garbage, int times = -1);
  // A command received whose body starts with prefix is answered with these
  // bodies instead (none: not at all).
  void AnswerWith(const std::string& commandPrefix, const std::vector<std::string>& bodies, int times = -1);
  void IgnoreCommands(const std::string& commandPrefix, int times = -1) { AnswerWith(commandPrefix, {}, times); }
  void ClearFaults();
  // Raw bytes out now (noise, a broken sentence).
  void SendRaw(const std::string& bytes);
  // A silent logger records what it gets and sends nothing at all.
  void SetSilent(bool silent);
  // The port goes away: the master is closed, the client's reads fail and the
  // path can no longer be opened. Its number is not given to another
  // pseudo-terminal while the simulator lives, so a port list naming it
  // never leads to another device.
  void Hangup();
  // NMEA position output every periodMs of simulator time while a client is
  // there (0: none), as a logger that is switched on talks by itself.
  void SetChatter(int64_t periodMs);
  // Acknowledge only the first n EPO packets of a binary session (-1: all).
  void SetEpoAckLimit(int n);

  // A client has the port open (as far as the simulator has noticed), and
  // the number of replies and actions waiting for their time.
  bool ClientPresent() const;
  size_t PendingCount() const;

  // Binary AGPS mode.
  bool InBinaryMode() const;
  std::vector<SimEpoPacket> EpoPackets() const;

  // The clock.
  int64_t NowMs() const;
  void SetClockSpeed(double speed);
  double ClockSpeed() const;
  // Reads time from fn (milliseconds) instead; null returns to the own clock.
  void SetClockSource(std::function<int64_t()> fn);

private:
  enum class RuleKind { Drop, Corrupt, Delay, Garble, Answer };
  struct Rule {
    Rule(RuleKind k, std::string p, int t) : kind(k), prefix(std::move(p)), times(t) {}
    RuleKind kind;
    std::string prefix;
    int times;
    int64_t delayMs = 0;
    std::string garbage;
    std::vector<std::string> bodies;
  };
  struct Pending {
    int64_t due;
    uint64_t seq;
    std::string bytes;
    std::function<void()> action; // runs under the lock when due
  };

  // Thread.
  void i_Run();
  void i_ReadInput();
  void i_WriteOutput();
  void i_ClientGone();
  int i_PollTimeoutMs();
  void i_Wake();

  // Under m_lock.
  int64_t i_Now() const;
  void i_Feed(const uint8_t* data, size_t size);
  void i_OnSentence(const WireSentence& s);
  void i_OnPacket(const WirePacket& p);
  void i_Handle(const std::string& body);
  void i_HandlePmtk(const std::vector<std::string>& f);
  void i_HandleLog(const std::vector<std::string>& f, bool wrapped);
  void i_HandleZev(const std::vector<std::string>& f);
  void i_HandlePassword(const std::vector<std::string>& f);
  void i_HandleWexlan(const std::vector<std::string>& f);
  void i_SendMemory(uint32_t address, uint32_t size, bool wrapped);
  void i_Erase();
  void i_Reply(const std::string& body, int64_t extraDelayMs = 0);
  void i_Queue(int64_t due, std::string bytes, std::function<void()> action = {});
  Rule* i_MatchRule(RuleKind kind, const std::string& body);
  void i_AddRule(Rule rule);
  void i_RunDue();
  void i_Chatter();

  LoggerSimSettings m_set;
  std::vector<uint8_t> m_memory;
  uint32_t m_used = 0;
  uint32_t m_records = 0;

  std::vector<SimReceived> m_received;
  std::vector<SimSent> m_sent;
  std::vector<Rule> m_rules;
  std::deque<Pending> m_pending; // sorted by (due, seq)
  uint64_t m_seq = 0;
  std::string m_out;             // bytes due and not yet written
  bool m_silent = false;
  int m_syncsSeen = 0;
  int m_syncsSent = 0;
  int64_t m_chatterMs = 0;
  int64_t m_nextChatter = 0;
  int m_epoAckLimit = -1;
  int m_epoAcked = 0;
  bool m_binary = false;
  std::vector<SimEpoPacket> m_epo;
  SentenceReader m_sentenceReader;
  BinaryPacketReader m_packetReader;

  // Clock: sim = anchorSim + (real - anchorReal) * speed.
  double m_speed = 1.0;
  int64_t m_anchorRealUs = 0;
  int64_t m_anchorSimUs = 0;
  std::function<int64_t()> m_clockFn;

  mutable std::mutex m_lock;
  std::condition_variable m_changed; // something received, or the hang-up done
  std::string m_slavePath;
  int m_master = -1;
  // The slave held from the hang-up on, keeping the line's number.
  int m_heldSlave = -1;
  int m_wake[2] = {-1, -1};
  bool m_opened = false;
  bool m_inMemory = false;
  bool m_hangupAsked = false;
  bool m_hungUp = false;
  bool m_stop = false;
  bool m_clientPresent = false;
  std::thread m_thread;
};

} // namespace loggersim
