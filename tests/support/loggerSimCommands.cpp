// What the simulated logger answers. Runs on the simulator's thread under its
// lock; replies go through i_Reply, which applies the fault rules.
#include <algorithm>
#include <cstdio>

#include "loggerSim.h"

namespace loggersim {

namespace {

std::string Hex8(uint32_t v)
{
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

std::string Num(long long v)
{
  return std::to_string(v);
}

// A missing or unreadable field yields the fallback. Pass the current value to leave a setting
// unchanged, or -1 for a selector that must match no case.
long Int(const std::vector<std::string>& f, size_t i, long fallback = 0)
{
  long long v;
  if (i < f.size() && ParseInt(f[i], v))
    return long(v);
  return fallback;
}

bool Is(const std::vector<std::string>& f, size_t i, const char* text)
{
  return i < f.size() && f[i] == text;
}

// Fields from i on joined with ",".
std::string JoinFrom(const std::vector<std::string>& f, size_t i)
{
  std::string s;
  for (size_t k = i; k < f.size(); ++k) {
    if (k > i)
      s += ",";
    s += f[k];
  }
  return s;
}

// Log mode bits of the PMTK182,3,7 status word.
enum : long { kStatusAutoLog = 0x0002, kStatusStopWhenFull = 0x0004, kStatusEnabled = 0x0100 };

// Packet ids of the binary AGPS mode.
enum : uint16_t { kBinAck = 2, kBinEpoData = 722, kBinToSentences = 253 };

// Memory bytes a data reply carries.
enum : uint32_t { kMtkDataBytes = 0x800, kZevDataBytes = 0x80 };

} // namespace

void LoggerSim::i_Handle(const std::string& body)
{
  std::vector<std::string> f = SplitFields(body);
  const std::string& addr = f[0];
  // A protected logger leaves its log and settings commands unanswered until
  // a matching login; identification and the password commands stay open.
  if (m_set.protection && !m_set.loggedIn) {
    // PZEV182,10 has to be open or nobody could log in. PZEV000 is open for ZEV alone, so
    // PZEV000,MODE gets no answer while PMTK605 still does.
    const bool open = (addr == "PZEV000" && f.size() > 1 && f[1] == "ZEV") || (addr == "PZEV182" && f.size() > 1 && f[1] == "10") ||
                      (addr.rfind("PMTK", 0) == 0 && addr != "PMTK182");
    if (!open)
      return;
  }
  // Must be tested before the shorter PZEV prefix, which these commands also start with;
  // i_HandleZev would find no number after it and stay silent.
  if (addr.rfind("PZEVWexlanB", 0) == 0)
    i_HandleWexlan(f);
  else if (addr.rfind("PZEV", 0) == 0)
    i_HandleZev(f);
  else if (addr.rfind("PMTK", 0) == 0)
    i_HandlePmtk(f);
  // Anything else (NMEA from a confused client) goes unanswered.
}

void LoggerSim::i_HandlePmtk(const std::vector<std::string>& f)
{
  long long number = -1;
  ParseInt(f[0].substr(4), number);
  switch (number) {
  case 0:
    i_Reply("PMTK001,0,3");
    return;
  case 604:
    i_Reply("PMTK001,604," + m_set.version);
    return;
  case 605:
    i_Reply("PMTK705," + m_set.firmware);
    return;
  case 400:
    i_Reply("PMTK500," + Num(m_set.fixIntervalMs) + ",0,0,0,0");
    return;
  case 300:
    m_set.fixIntervalMs = Int(f, 1, m_set.fixIntervalMs);
    i_Reply("PMTK001,300,3");
    return;
  case 607: {
    // The first and last week and second are sent twice after the number of sets, so the reply has
    // nine fields after the address.
    const LoggerSimSettings& s = m_set;
    i_Reply("PMTK707," + Num(s.epoSets) + "," + Num(s.epoFirstWeek) + "," + Num(s.epoFirstSecond) + "," +
            Num(s.epoLastWeek) + "," + Num(s.epoLastSecond) + "," + Num(s.epoFirstWeek) + "," +
            Num(s.epoFirstSecond) + "," + Num(s.epoLastWeek) + "," + Num(s.epoLastSecond));
    return;
  }
  case 127:
    m_set.epoSets = 0;
    m_set.epoFirstWeek = m_set.epoFirstSecond = m_set.epoLastWeek = m_set.epoLastSecond = 0;
    i_Reply("PMTK001,127,3");
    return;
  case 253:
    // Binary mode from the next byte on; the speed is the pseudo-terminal's.
    if (Is(f, 1, "1")) {
      // A successful switch sends no reply. The acknowledgement limit counts afresh for each
      // session, and the reset keeps bytes of a broken-off packet from running into the first new
      // one.
      m_binary = true;
      m_epoAcked = 0;
      m_packetReader.Reset();
    }
    return;
  case 103:
    return; // a restart: nothing to say
  case 182:
    if (!m_set.wrapped)
      i_HandleLog(f, false);
    return;
  default:
    // The MediaTek answer to a command the firmware does not know.
    i_Reply("PMTK001," + Num(number) + ",1");
    return;
  }
}

void LoggerSim::i_HandleLog(const std::vector<std::string>& f, bool wrapped)
{
  const std::string pre = wrapped ? "PZEV182," : "PMTK182,";
  long sub = Int(f, 1, -1);
  // The main family names the subcommand acknowledged, as in PMTK001,182,4,3 after logging is
  // switched on; the wrapped family sends the same PZEV001,182,3 for each.
  auto ack = [&](long what) {
    if (wrapped)
      i_Reply("PZEV001,182,3");
    else
      i_Reply("PMTK001,182," + Num(what) + ",3");
  };
  switch (sub) {
  case 1: { // set an item
    long item = Int(f, 2, -1);
    uint32_t hex = 0;
    switch (item) {
    case 2:
      // An unreadable format is neither stored nor acknowledged. The numeric items below differ:
      // they keep the old value and acknowledge all the same.
      if (f.size() < 4 || !ParseHex(f[3], hex))
        return;
      m_set.logFormat = hex;
      break;
    case 3:
      m_set.period = Int(f, 3, m_set.period);
      break;
    case 4:
      m_set.distance = Int(f, 3, m_set.distance);
      break;
    case 5:
      m_set.speed = Int(f, 3, m_set.speed);
      break;
    case 6:
      m_set.recordMethod = Int(f, 3, m_set.recordMethod) == 2 ? 2 : 1;
      break;
    default:
      return;
    }
    ack(1);
    return;
  }
  case 2: { // query an item
    long item = Int(f, 2, -1);
    std::string value;
    switch (item) {
    case 2:
      value = Hex8(m_set.logFormat);
      break;
    case 3:
      value = Num(m_set.period);
      break;
    case 4:
      value = Num(m_set.distance);
      break;
    case 5:
      value = Num(m_set.speed);
      break;
    case 6:
      value = Num(m_set.recordMethod);
      break;
    case 7:
      // Sent in decimal: logging on with overwrite gives 0x0102, sent as 258; stop when full adds
      // 4 and gives 262.
      value = Num((m_set.logging ? long(kStatusAutoLog) : 0L) |
                  (m_set.recordMethod == 2 ? long(kStatusStopWhenFull) : 0L) | long(kStatusEnabled));
      break;
    case 8:
      value = Hex8(m_used);
      break;
    case 9:
      value = m_set.flashText;
      break;
    case 10:
      value = Hex8(m_records);
      break;
    case 11:
      value = "FFFFFFFF"; // no failed sector
      break;
    default:
      return;
    }
    // Loggers acknowledge the mode and status queries before their answer,
    // the others after it; the wrapped family does not acknowledge queries.
    bool ackFirst = item == 6 || item == 7;
    bool acks = m_set.queryAcks && !wrapped;
    if (acks && ackFirst)
      ack(2);
    i_Reply(pre + "3," + Num(item) + "," + value);
    if (acks && !ackFirst)
      ack(2);
    return;
  }
  case 4:
  case 5:
    m_set.logging = sub == 4;
    ack(sub);
    return;
  case 6:
    if (Int(f, 2) != 1)
      return;
    // The erase takes its time; the acknowledgement comes when it is done.
    i_Queue(i_Now() + m_set.eraseMs, "", [this, wrapped] {
      i_Erase();
      i_Reply(wrapped ? "PZEV001,182,3" : "PMTK001,182,6,3");
    });
    return;
  case 7: {
    uint32_t address = 0, size = 0;
    if (f.size() < 4 || !ParseHex(f[2], address) || !ParseHex(f[3], size))
      return;
    i_SendMemory(address, size, wrapped);
    return;
  }
  case 9:
    m_set.period = 50;
    m_set.distance = 0;
    m_set.speed = 0;
    ack(9);
    return;
  case 14:
    m_set.deviceBaud = int(Int(f, 2, m_set.deviceBaud)); // no answer: the line speed changes
    return;
  default:
    if (!wrapped)
      i_Reply("PMTK001,182," + Num(sub) + ",1");
    return;
  }
}

// Cuts the range into pieces and sends one reply for each. Reading 0x1000 bytes takes two replies
// of 0x800, or 32 of 0x80 in the PZEV182 form. Only the PMTK182 form closes with an
// acknowledgement, so a client of the other form has to tell the end by the bytes received. A size
// of 0 sends no data, just that acknowledgement where it applies.
void LoggerSim::i_SendMemory(uint32_t address, uint32_t size, bool wrapped)
{
  bool mtkReplies = !wrapped || m_set.wrappedDataAsMtk;
  uint32_t piece = mtkReplies ? kMtkDataBytes : kZevDataBytes;
  const std::string pre = mtkReplies ? "PMTK182,8," : "PZEV182,8,";
  // Memory beyond the end reads as erased, as the flash does.
  std::vector<uint8_t> bytes(piece);
  // The sum is taken in 64 bits because address plus size can pass 0xFFFFFFFF; in 32 bits it would
  // wrap and end the loop early.
  for (uint64_t at = address; at < uint64_t(address) + size; at += piece) {
    uint32_t n = uint32_t(std::min<uint64_t>(piece, uint64_t(address) + size - at));
    for (uint32_t k = 0; k < n; ++k)
      bytes[k] = at + k < m_memory.size() ? m_memory[at + k] : 0xFF;
    i_Reply(pre + Hex8(uint32_t(at)) + "," + ToHex(bytes.data(), n));
  }
  if (mtkReplies)
    i_Reply("PMTK001,182,7,3");
}

void LoggerSim::i_Erase()
{
  std::fill(m_memory.begin(), m_memory.end(), 0xFF);
  m_used = 0;
  m_records = 0;
}

void LoggerSim::i_HandleZev(const std::vector<std::string>& f)
{
  long long number = -1;
  if (!ParseInt(f[0].substr(4), number))
    return;
  LoggerSimSettings& s = m_set;
  // The conditional yields a temporary that this reference keeps alive. With no such field it is
  // empty and equals none of the texts compared below.
  const std::string& a = f.size() > 1 ? f[1] : std::string();
  switch (number) {
  case 0:
    if (a == "ZEV")
      i_Reply("PZEV001," + s.modelName);
    else if (a == "MODE")
      i_Reply("PZEV001,MODE," + Num(s.modeFlag));
    else if (a == "YaltorEX")
      i_Reply("PZEV001,YaltorEX," + Num(s.period) + "," + Num(s.distance) + "," + Num(s.speed) + ",0,0,0");
    return;
  case 2:
    if (a == "2") {
      i_Reply("PZEV002,0," + (s.deviceName.empty() ? std::string("0") : s.deviceName));
    } else if (a == "1") {
      s.deviceName = JoinFrom(f, 2);
      i_Reply("PZEV002,3");
    }
    return;
  case 3:
  case 4:
  case 5: {
    int& value = number == 3 ? s.buzzer : number == 4 ? s.vibration : s.item005;
    // Item 5 is queried with 1, items 3 and 4 with 0; all three are set with 2, so PZEV003,2,0
    // sets the buzzer value to 0 and gets the same text back.
    const char* query = number == 5 ? "1" : "0";
    const char* set = "2";
    char address[8];
    // Seven characters and the terminating zero fill the buffer exactly.
    std::snprintf(address, sizeof address, "PZEV%03d", int(number));
    if (a == query) {
      i_Reply(std::string(address) + "," + query + "," + Num(value));
    } else if (a == set) {
      value = int(Int(f, 2));
      i_Reply(std::string(address) + ",2," + Num(value));
    }
    return;
  }
  case 11:
    if (a == "1") {
      i_Reply("PZEV011,1," + Num(s.item011On) + ",0,0,0," + Num(s.item011A) + "," + Num(s.item011B));
    } else if (a == "2") {
      // Each such command flips the state, so a repeated one undoes the first.
      s.item011On = !s.item011On;
      i_Reply("PZEV011,2");
    } else if (a == "3") {
      s.item011A = Int(f, 2);
      s.item011B = Int(f, 3);
      i_Reply("PZEV011,3");
    }
    return;
  case 12:
    // Kept unparsed: what item 12 writes, item 14 sends back field for field; items 13 and 15 pair
    // up the same way.
    s.datedSchedule = JoinFrom(f, 1);
    i_Reply("PZEV012,3");
    return;
  case 13:
    s.weeklySchedule = JoinFrom(f, 1);
    i_Reply("PZEV013,3");
    return;
  case 14:
    i_Reply("PZEV014," + s.datedSchedule);
    return;
  case 15:
    i_Reply("PZEV015," + s.weeklySchedule);
    return;
  case 20:
    if (a == "0") {
      i_Reply("PZEV020,0," + Num(s.item020A) + "," + Num(s.item020B));
    } else if (a == "1") {
      s.item020A = Int(f, 2);
      s.item020B = Int(f, 3);
      i_Reply("PZEV020,1");
    }
    return;
  case 182:
    if (a == "10") {
      i_HandlePassword(f);
    } else if (a == "LOG") {
      s.logging = Int(f, 3) != 0;
      i_Reply("PZEV182,LOG," + Num(s.logging));
    } else if (a == "SEC" || a == "DIS" || a == "SPD") {
      // Without a value the setting stays and is reported, so PZEV182,SEC works as a query.
      long& target = a == "SEC" ? s.period : a == "DIS" ? s.distance : s.speed;
      target = Int(f, 2, target);
      i_Reply("PZEV182," + a + "," + Num(target));
    } else if (s.wrapped) {
      i_HandleLog(f, true);
    }
    return;
  case 352:
    if (a == "0") {
      std::string reply = "PZEV352,0";
      for (const std::string& r : s.modeRecords)
        reply += "," + r;
      i_Reply(reply);
    } else if (a == "1") {
      // The match on a proves that f has two fields, so begin() + 2 is valid; with no records
      // given the list becomes empty.
      s.modeRecords.assign(f.begin() + 2, f.end());
      i_Reply("PZEV352,1");
    }
    return;
  case 365:
    if (a == "0") {
      i_Reply("PZEV365,0," + Num(s.fast365));
    } else if (a == "2") {
      s.fast365 = int(Int(f, 2));
      i_Reply("PZEV365,2");
    }
    return;
  case 394: {
    if (a == "0") {
      // A query names the item in the second field, a setting in the first: PZEV394,0,7 reads what
      // PZEV394,7,1 wrote.
      long item = Int(f, 2, -1);
      if (item == 7 || item == 11)
        i_Reply("PZEV394,0," + Num(item) + "," + Num(item == 7 ? s.fast394 : s.vib394));
    } else if (a == "7" || a == "11") {
      int& target = a == "7" ? s.fast394 : s.vib394;
      target = int(Int(f, 2));
      i_Reply("PZEV394," + a + "," + Num(target));
    }
    return;
  }
  case 999:
    s.period = 50;
    s.distance = 0;
    s.speed = 0;
    i_Reply("PZEV999,3");
    return;
  default:
    return; // a proprietary item this logger does not have
  }
}

// Works on PZEV182,10,op with user and password from field 3 on, where op needs them; too short a
// request gets no answer. Replies repeat op and add 1 or 0. Logging in here opens the commands
// that i_Handle holds back.
void LoggerSim::i_HandlePassword(const std::vector<std::string>& f)
{
  LoggerSimSettings& s = m_set;
  long op = Int(f, 2, -1);
  auto reply = [&](long value) { i_Reply("PZEV182,10," + Num(op) + "," + Num(value)); };
  auto matches = [&](size_t at) { return f.size() > at + 1 && f[at] == s.user && f[at + 1] == s.password; };
  switch (op) {
  case 6: // is a login asked for
    reply(s.protection ? 1 : 0);
    return;
  case 1: // log in
    if (f.size() < 5)
      return;
    // With protection off any login succeeds. A failed one also ends an earlier login.
    s.loggedIn = !s.protection || matches(3);
    reply(s.loggedIn ? 1 : 0);
    return;
  case 2: { // change the login
    if (f.size() < 7)
      return;
    bool ok = !s.protection || matches(3);
    if (ok) {
      s.user = f[5];
      s.password = f[6];
    }
    reply(ok ? 1 : 0);
    return;
  }
  case 5: { // switch the protection; the answer is the state afterwards
    if (f.size() < 6)
      return;
    if (!s.protection || matches(3)) {
      // With protection off, whatever user and password come with the request become the login. A
      // mismatch changes nothing, so a refused attempt to switch off is answered 1.
      s.protection = Int(f, 5) != 0;
      s.user = f[3];
      s.password = f[4];
      // Who just set the login is logged in with it.
      s.loggedIn = true;
    }
    reply(s.protection ? 1 : 0);
    return;
  }
  case 4: // erase and defaults, which takes its time
    i_Queue(i_Now() + s.resetMs, "", [this] {
      i_Erase();
      m_set.period = 50;
      m_set.distance = 0;
      m_set.speed = 0;
      i_Reply("PZEV182,10,4,1");
    });
    return;
  default:
    return;
  }
}

// Item 0 reports items 1 to 7 in one reply: three switches, then four pairs of text and number,
// eleven fields in all. Items 1 to 7 set their value and repeat it, and get no answer when fields
// are missing. The field after 8 chooses between query (0) and set (1).
void LoggerSim::i_HandleWexlan(const std::vector<std::string>& f)
{
  LoggerSimSettings& s = m_set;
  long item = Int(f, 1, -1);
  const std::string pre = "PZEVWexlanB," + Num(item);
  if (item == 0) {
    std::string reply = pre;
    for (int i = 1; i <= 3; ++i)
      reply += "," + Num(s.wexlanSwitch[i]);
    for (int i = 4; i <= 7; ++i)
      reply += "," + s.wexlanValue[i] + "," + Num(s.wexlanNumber[i]);
    i_Reply(reply);
  } else if (item >= 1 && item <= 3 && f.size() >= 3) {
    s.wexlanSwitch[item] = int(Int(f, 2));
    i_Reply(pre + "," + Num(s.wexlanSwitch[item]));
  } else if (item >= 4 && item <= 7 && f.size() >= 4) {
    s.wexlanValue[item] = f[2];
    s.wexlanNumber[item] = Int(f, 3);
    i_Reply(pre + "," + f[2] + "," + f[3]);
  } else if (item == 8 && Is(f, 2, "0")) {
    i_Reply(pre + ",0," + Num(s.wexlan8[0]) + "," + Num(s.wexlan8[1]));
  } else if (item == 8 && Is(f, 2, "1")) {
    s.wexlan8[0] = int(Int(f, 3));
    s.wexlan8[1] = int(Int(f, 4));
    i_Reply(pre + ",1");
  } else if (item == 9) {
    i_Reply(pre);
  }
}

void LoggerSim::i_OnPacket(const WirePacket& p)
{
  // Recorded before any check, so packets with a wrong checksum and those met by a silent logger
  // still show in the record and wake waiting callers.
  m_received.push_back({i_Now(), "", p.checksumOk, p.bytes});
  m_changed.notify_all();
  if (!p.checksumOk || m_silent)
    return;
  // 191 bytes are six in front, two of sequence, 180 of records and three at the end.
  if (p.commandId == kBinEpoData && p.bytes.size() == 191) {
    uint16_t sequence = uint16_t(p.bytes[6] | (p.bytes[7] << 8));
    m_epo.push_back({sequence, std::vector<uint8_t>(p.bytes.begin() + 8, p.bytes.begin() + 188), true});
    // The packet is already kept in m_epo, so a limit of 0 acknowledges nothing yet still shows
    // what came.
    if (m_epoAckLimit >= 0 && m_epoAcked >= m_epoAckLimit)
      return;
    ++m_epoAcked;
    // Acknowledgement: the command and sequence acknowledged, result 3 (done).
    std::vector<uint8_t> data = {uint8_t(kBinEpoData & 0xFF), uint8_t(kBinEpoData >> 8), p.bytes[6], p.bytes[7], 3};
    // 722 is 0x02D2, so for sequence 5 the data is D2 02 05 00 03, low bytes first.
    std::vector<uint8_t> ackPacket = BuildBinaryPacket(kBinAck, data);
    m_sent.push_back({i_Now(), "", ""});
    // Queued directly, not through i_Reply, so the rules on sentence bodies do not touch it.
    i_Queue(i_Now() + m_set.replyDelayMs, std::string(ackPacket.begin(), ackPacket.end()));
  } else if (p.commandId == kBinToSentences && p.bytes.size() == 14 && p.bytes[6] == 0) {
    m_binary = false;
    m_sentenceReader.Reset();
    // Low byte first, so 00 C2 01 00 is 115200. The cast keeps the top byte from being shifted
    // into the sign of an int; 0 leaves the speed unchanged.
    uint32_t baud = uint32_t(p.bytes[7] | (p.bytes[8] << 8) | (p.bytes[9] << 16) | (uint32_t(p.bytes[10]) << 24));
    if (baud != 0)
      m_set.deviceBaud = int(baud);
  }
}

} // namespace loggersim
