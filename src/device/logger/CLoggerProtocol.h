// CLoggerProtocol: the protocol engine that talks to one GPS logger through
// one transport (an open serial port, or a logger in memory in tests): it
// frames and sends the commands, waits, resends, and matches the replies.
//
// Wire format, both directions: "$", the body, "*", two hexadecimal digits of
// the XOR of the body bytes, CR LF; the body is the sentence address and its
// comma-separated fields (PMTK182,2,9). The transport hands received bytes to
// Receive on its receiving thread (the serial transport's reader thread; an
// in-memory logger's writer, inside the write); the LoggerFramer takes them
// apart and each sentence goes, by address ("PMTK", "PZEV", "PZEVWexlanB"),
// to the reply handlers of the command family the engine was attached for. A
// sentence whose checksum does not match is dropped; the command's resends
// and time-out recover.
//
// The calling thread and the receiving thread meet at the LoggerWait alone: a
// command stores its odd wait state S and sends; the handler that recognises
// the reply commits the reply's fields and moves the state to S + 1
// (CompleteWait; AckWait for a bare acknowledgement); the caller sees S + 1,
// reads ReplyFields, and stores 0.
//
// The command catalogue (the operations that send the logger's commands and
// the handlers that recognise their replies) is built on this transport. Its
// operations are members of this class, declared below and defined in
// CLoggerCommands.cpp; its handlers reach the receiving thread through
// LoggerReplyHandlers_S tables.
//
// Transport errors never escape: a failed send runs into the command's time-out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "CSerialPort.h"
#include "LoggerFamily.h"
#include "LoggerFramer.h"
#include "LoggerSerialTransport.h"
#include "LoggerTransport.h"
#include "LoggerWait.h"
#include "kyAStr.h"
#include "kyByteBuf.h"
#include "kyPtrList.h"

class CLoggerProtocol;
struct AgpsInfo_S;
struct DeviceProgress_S;
struct DeviceSettings_S;
struct LogModeList_S;

// The reply handlers of one command family. The receiving thread calls the
// one of the sentence's address with the complete sentence readable through
// Field (first field the address with its number); a handler that recognises
// the reply to the command waiting (CurrentWait) calls CompleteWait or
// AckWait. A null handler ignores its sentences.
struct LoggerReplyHandlers_S {
  void (*onMtk)(CLoggerProtocol& engine) = nullptr;
  void (*onZev)(CLoggerProtocol& engine) = nullptr;
  void (*onWexlan)(CLoggerProtocol& engine) = nullptr;
};

// Receives one trace line ("OUT->..." or "IN->...", without CR LF). Called
// from the calling thread and the receiving thread, never at once.
using LoggerTraceFn = std::function<void(const char* line)>;

class CLoggerProtocol {
public:
  enum { kSendBufferSize = 512, kHexBufferSize = 2048 };
  // Longest body that fits the send buffer with its frame.
  enum { kMaxBodyLength = kSendBufferSize - 6 };
  // Sends of a standard exchange (the first and two resends).
  enum { kStandardSends = 3 };

  CLoggerProtocol(int vendorType, int portNumber, int baudRate);
  ~CLoggerProtocol();
  CLoggerProtocol(const CLoggerProtocol&) = delete;
  CLoggerProtocol& operator=(const CLoggerProtocol&) = delete;

  // Takes over an open port (owned from here until Detach or ReleasePort) in
  // a LoggerSerialTransport, which sets the engine's time-outs and queue sizes
  // on it and starts its reader, and answers with the main family's
  // handlers. 1 when the port is null or closed or the model id is negative
  // (the port is then not taken), else 0.
  // A port attached before is detached (closed and deleted) first.
  int Attach(CSerialPort* newPort, int newModelId);
  // The same with the wrapped family's handlers.
  int AttachWrapped(CSerialPort* newPort, int newModelId);
  // The same over a transport that is not a serial port (an in-memory
  // logger): no line settings, and the transport stays the caller's. 1 when
  // it is null or the model id is negative.
  int AttachTransport(LoggerTransport_I* transport, int newModelId, bool wrapped);
  // Stops the transport; an owned port is closed and deleted.
  void Detach();
  bool IsAttached() const { return io != nullptr; }

  // Changes the local line speed of the attached port, the reader stopped
  // around it. 0 on success, 1 on a serial error (the reader then stays stopped)
  // or without a port.
  int SetLinkSpeed(int baud);

  // Frames the body into sendBuffer and returns it; an over-long body gives an
  // empty frame, which SendSentence does not send.
  const char* FrameSentence(const kyAStr_C& body);
  // Writes a framed sentence (whole, or in 6-byte pieces 100 ms apart while
  // paced sends are on). Serial errors are dropped. trace marks a re-request in
  // the trace; every send is traced while a trace is on.
  void SendSentence(const char* sentence, bool trace = false);

  // One exchange of the catalogue's pattern: stores the odd wait state, frames
  // and sends the body, and waits for state + 1, resending after each time-out
  // (timeoutMs on the device clock) until `sends` sends have timed out. Every
  // 5 ms poll calls the idle hook. true when the reply came: the caller reads
  // ReplyFields, then calls EndWait. false (state already 0) when it did not,
  // when no port is attached, when the cancel check said so, or when the line
  // has gone (then at once, without resends).
  bool Exchange(const kyAStr_C& body, int state, int timeoutMs, int sends = kStandardSends);
  // Waits for state + 1 after a send made by the caller, up to timeoutMs,
  // polling every 5 ms. tick (optional) is called every poll with the device
  // milliseconds waited so far; returning false ends the wait, and so do
  // the cancel check and a line that has gone.
  bool WaitForState(int state, int timeoutMs, const std::function<bool(int64_t)>& tick = {});
  // While set, every wait of the engine asks it on each poll: once it says
  // true, waits end at once as unanswered (a sentence is still sent once), and
  // Cancelled stays true until the next SetCancelCheck. Null: waits run out.
  void SetCancelCheck(std::function<bool()> check);
  bool Cancelled();
  // Whether the attached line has gone for good (the logger was pulled out):
  // no answer can come, so every wait ends at once as unanswered and nothing
  // is asked again. The time-outs and resends stay for a logger that is
  // there but quiet.
  bool LineGone() const { return io && io->Gone(); }
  // Stores 0: no command waits.
  void EndWait() { wait.End(); }
  // Stores an odd wait state before a send the caller makes itself.
  void BeginWait(int state) { wait.Begin(state); }
  // The fields of the reply that completed the wait (kyAStr_C*), field 1 the
  // address with its number.
  const kyPtrList_C& ReplyFields() const { return wait.Reply(); }

  // For reply handlers (receiving thread): the complete sentence.
  int FieldCount() const { return framer.FieldCount(); }
  // Field n counted from 1 (1 is the address); an empty text outside the sentence.
  const kyAStr_C& Field(int n) const { return framer.Field(n); }
  // The reply's number: field 1 after its first four characters, in decimal
  // (PMTK001 gives 1, PZEV182 gives 182).
  int ReplyNumber() const;
  // The state a command waits in (acquire).
  int CurrentWait() const { return wait.Current(); }
  // Commits the sentence as the reply and moves the wait from state to
  // state + 1; nothing happens when the wait is no longer state.
  void CompleteWait(int state) { wait.Complete(state, framer.TakeFields()); }
  // Moves the wait from state to state + 1 without committing.
  void AckWait(int state) { wait.Move(state, state + 1); }
  // Moves the wait from state to next without committing; false when the
  // wait was no longer state.
  bool MoveWait(int state, int next) { return wait.Move(state, next); }

  // Takes bytes the line received: each sentence they complete is traced and
  // handed to the attached family's reply handlers (the main family's before
  // any attach). The transport calls it, one call at a time.
  void Receive(const uint8_t* bytes, size_t count);

  // Traces every sentence sent and received to fn (null switches the trace
  // off). Passwords never reach the trace.
  void SetTrace(LoggerTraceFn fn);
  // The trace form of a sentence or body: the password fields of the login
  // and protection commands replaced by "***", and their checksum with them.
  static kyAStr_C RedactForTrace(const char* text);

  // The handlers Attach and AttachWrapped use. An engine takes the process
  // defaults at construction; both may be changed while nothing is attached.
  void SetReplyHandlers(const LoggerReplyHandlers_S* mainFamily, const LoggerReplyHandlers_S* wrappedFamily);
  static void SetDefaultReplyHandlers(const LoggerReplyHandlers_S* mainFamily,
                                      const LoggerReplyHandlers_S* wrappedFamily);

  // What the engine was made and attached for.
  int VendorType() const { return vendorType; }
  int PortNumber() const { return portNumber; }
  int BaudRate() const { return baudRate; }
  int ModelId() const { return modelId; }
  // Bytes of log memory, from QueryFlashSize (4 MiB until then).
  uint32_t MemorySize() const { return memorySize; }
  void SetMemorySize(uint32_t bytes) { memorySize = bytes; }
  // Sends in 6-byte pieces, 100 ms apart, for the fast-transfer firmwares.
  void SetPacedSend(bool on) { pacedSend = on; }
  bool IsPacedSend() const { return pacedSend; }

  // The log chunk a download reads: its reply handlers append to it on the
  // receiving thread while the chunk's wait is on, and the caller reads it once
  // the wait has moved on (the same hand-off as a reply).
  struct Chunk_S {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t next = 0;  // the address the next data reply must start at
    kyFileBuf_C* buffer = nullptr;
    uint8_t hex[kHexBufferSize] = {};  // one reply's data, decoded
  };
  Chunk_S& Chunk() { return chunk; }

  // ---- the command catalogue ----
  // One member per command the engine sends; the code is in
  // CLoggerCommands.cpp, the reply handlers that complete these commands in
  // LoggerReplies.cpp.
  //
  // Results: 0 on success, 2 when the reply did not come or did not fit, 1 when
  // no port is attached (the operations a connection calls directly) or when a
  // text argument is empty or holds characters a sentence cannot carry. Members
  // of both families pick the wait state of the family the engine was attached
  // for.
  // ---- log memory and logging criteria (MediaTek log family) ----
  // PMTK182,2,9 (wrapped PZEV182,2,9): sets MemorySize from the flash text,
  // also when the query fails (then 4 MiB and result 2).
  int QueryFlashSize();
  int QueryLogFormat(int& mask);
  // A mask of 0 goes out as "00000", any other as at least four hex digits.
  int SetLogFormat(uint32_t mask);
  int QueryLogTimeInterval(int& tenthsOfSecond);
  int QueryLogDistance(int& tenthsOfMetre);
  int QueryLogSpeed(int& tenthsOfKmh);
  int SetLogTimeInterval(int tenthsOfSecond);
  int SetLogDistance(int tenthsOfMetre);
  int SetLogSpeed(int tenthsOfKmh);
  // Full memory: 1 overwrite the oldest data, 0 stop logging.
  int QueryOverwriteWhenFull(uint8_t& overwrite);
  int SetOverwriteWhenFull(bool overwrite);
  // Bytes of log memory in use (wrapped: PZEV182,2,8).
  int QueryMemoryUsed(int& bytes);
  // Records in the log (wrapped: PZEV182,2,10).
  int QueryLogRecordCount(int& records);
  // Erases the log: one send, up to 80 s, progress code 108 stepping every
  // 800 ms. 12 when a report answered false or the cancel check said so
  // (the wait ends there), 2 unanswered, at once when the line has gone.
  int EraseLog(DeviceProgress_S& progress);
  // The same for the wrapped family (PZEV182,6,1, a step every 400 ms).
  int EraseLogWrapped(DeviceProgress_S& progress);
  // PMTK182,9, then the model's own defaults, then PMTK103 (not waited for;
  // not sent once cancelled or with the line gone).
  int RestoreDefaults(DeviceProgress_S& progress);
  // Tells the logger to change its serial speed; not answered, 200 ms pause.
  int SetDeviceBaud(int baud);

  // ---- MediaTek receiver commands ----
  int QueryFirmware(kyAStr_C& firmware);
  int QueryFixInterval(int& milliseconds);
  // Always a 200 ms fix interval.
  int SetFixInterval();
  int QueryEpoStatus(AgpsInfo_S& info);
  int QueryEpoStatusWrapped(AgpsInfo_S& info);
  // PMTK127: clears the AGPS data; one send, up to 10 s, checked every 400 ms.
  int ClearEpo();

  // ---- password protection ----
  // Progress code 109 at the start and the end. 3 when no answer came (the
  // logger kept quiet or its line went): it refused nothing.
  int SetProtection(const char* user, const char* password, bool enable, DeviceProgress_S& progress);
  int Login(const char* user, const char* password, DeviceProgress_S& progress);
  int ChangeLogin(const char* oldUser, const char* oldPassword, const char* newUser, const char* newPassword,
                  DeviceProgress_S& progress);
  int SetProtectionWrapped(const char* user, const char* password, bool enable,
                           DeviceProgress_S& progress);
  int LoginWrapped(const char* user, const char* password, DeviceProgress_S& progress);
  int ChangeLoginWrapped(const char* oldUser, const char* oldPassword, const char* newUser,
                         const char* newPassword, DeviceProgress_S& progress);
  // "PZEV182,10,6": whether the logger asks for a login.
  int QueryProtection(bool& protectedOn);
  // "PZEV182,10,4": erase and factory settings (100 s per send, wrapped 50 s).
  int SendEraseAndDefaults();

  // ---- proprietary items ----
  int QueryModeFlag(uint8_t& modeFlag);
  // Time (tenths of a second), distance and speed of the text-criteria models.
  int QueryTextCriteria(int& time, int& distance, int& speed);
  int SetTextTime(int value);
  int SetTextDistance(int value);
  int SetTextSpeed(int value);
  // Trimmed; a name that is exactly "0" is empty.
  int QueryDeviceName(kyAStr_C& name);
  int SetDeviceName(const char* name);
  int QueryBuzzer(uint8_t& on);
  int SetBuzzer(bool on);
  int QueryVibration(uint8_t& on);
  int SetVibration(bool on);
  int QueryItem005(uint8_t& on);
  int SetItem005(bool on);
  int QueryItem011(uint8_t& on, int& a, int& b);
  // PZEV011,2: switches item 011 over.
  int ToggleItem011();
  int SetItem011Values(int a, int b);
  // The schedule texts without their address (the entry count first).
  int QueryDatedSchedule(kyAStr_C& text);
  int QueryWeeklySchedule(kyAStr_C& text);
  int WriteDatedSchedule(const char* text);
  int WriteWeeklySchedule(const char* text);
  int QueryItem020(int& a, int& b);
  int SetItem020(int a, int b);
  int SetItem020Wrapped(int a, int b);
  int SetLogSwitch(bool on);
  // Appends every record the logger reports and marks the list valid.
  int QueryModeRecords(LogModeList_S& list);
  int WriteModeRecords(const LogModeList_S& list, bool smartFields, bool buzzerField, bool vibrationField);
  int WriteModeRecordsWrapped(const LogModeList_S& list, bool buzzerField, bool vibrationField);
  // PZEV365: fast logging of the models that keep mode records.
  int QueryFastLogging(uint8_t& on);
  int SetFastLogging(bool on);
  // PZEV394,0,7 / PZEV394,7: fast logging of model 21.
  int QueryFastSwitch(uint8_t& on);
  int SetFastSwitch(bool on);
  // PZEV394,0,11 / PZEV394,11: vibration switch of model 21.
  int QueryAltVibration(uint8_t& on);
  int SetAltVibration(bool on);
  int SendDefaultsCommand();

  // ---- items of the loggers answering to PZEVWexlanB ----
  int QueryWexlanItems(DeviceSettings_S& settings);
  // Items 1 to 3.
  int SetWexlanSwitch(int item, bool on);
  // Items 4 to 7; a value not above 0 goes out as 0.
  int SetWexlanValue(int item, double value, int number);
  int QueryWexlanItem8(uint8_t& first, uint8_t& second);
  int SetWexlanItem8(bool first, bool second);

  // Whether the text can go into a sentence as one field: printable ASCII
  // without "$" or "*" (they would break the framing) and, unless allowed,
  // without "," (it would shift the fields after it).
  static bool IsSentenceText(const char* text, bool commasAllowed = false);

  // The family the engine was attached for.
  bool IsWrappedFamily() const { return family->wrapped; }
  const LoggerFamily_S& Family() const { return *family; }
  // Stops the transport and hands the open port to the caller, who owns it
  // from then on; null when no port is attached.
  CSerialPort* ReleasePort();
  // The transport attached with AttachTransport; null for a port or none.
  LoggerTransport_I* CallerTransport() const { return serial ? nullptr : io; }

private:
  int i_Attach(CSerialPort* newPort, int newModelId, bool wrapped);
  // Resets the exchange state and starts receiving from io.
  void i_Start(int newModelId, bool wrapped);
  void i_StartReceiving();
  void i_OnSentence();
  void i_Trace(const char* prefix, const char* text);

  // The owned serial transport, when a port is attached.
  std::unique_ptr<LoggerSerialTransport> serial;
  // What the commands write to and receive from: the serial transport or the
  // caller's; null when none is attached.
  LoggerTransport_I* io = nullptr;
  LoggerFramer framer;
  LoggerWait wait;
  char sendBuffer[kSendBufferSize + 1] = {};  // room for a terminating zero after a full frame
  const LoggerFamily_S* family = &LoggerMainFamily();
  int vendorType;
  int portNumber;
  int baudRate;
  int modelId = -1;
  uint32_t memorySize = 0x400000;
  bool pacedSend = false;
  Chunk_S chunk;
  const LoggerReplyHandlers_S* mainReplies = nullptr;
  const LoggerReplyHandlers_S* wrappedReplies = nullptr;
  LoggerTraceFn traceSink;
  std::mutex traceLock;
  // Calling thread only.
  std::function<bool()> cancelCheck;
  bool cancelled = false;
};

// For its lifetime every wait of the engine asks the progress record's cancel
// query on each poll (the record must outlive the scope).
class LoggerCancelScope_C {
public:
  LoggerCancelScope_C(CLoggerProtocol& engine, const DeviceProgress_S& progress);
  ~LoggerCancelScope_C();
  LoggerCancelScope_C(const LoggerCancelScope_C&) = delete;
  LoggerCancelScope_C& operator=(const LoggerCancelScope_C&) = delete;

private:
  CLoggerProtocol& m_engine;
};

// Value of hexadecimal text: each 0-9, A-F, a-f adds its value after the total
// is multiplied by 16; any other character adds 0.
int HexToInt(const kyAStr_C& text);
// Decodes pairs of hexadecimal digits (either case; others count as 0) from
// the first even number of characters into out, at most outSize bytes; returns
// the number of characters decoded.
int HexToBytes(const kyAStr_C& text, uint8_t* out, int outSize);
