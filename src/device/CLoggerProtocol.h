// CLoggerProtocol: the protocol engine that talks to one GPS logger over one
// open serial port, and the sentence transport every logger command uses.
//
// Wire format, both directions: "$", the body, "*", two hexadecimal digits of
// the XOR of the body bytes, CR LF; the body is the sentence address and its
// comma-separated fields (PMTK182,2,9). Received sentences are taken apart by
// a byte-wise parser on a reader thread and handed, by address ("PMTK",
// "PZEV", "PZEVWexlanB"), to the reply handlers of the command family the
// engine was attached for. A sentence whose checksum does not match is dropped;
// the command's resends and time-out recover.
//
// The calling thread and the reader thread meet at waitState alone: a command
// stores its odd wait state S and sends; the handler that recognises the reply
// commits the reply's fields to replyList and moves the state to S + 1
// (CompleteWait; AckWait for a bare acknowledgement) with release order; the
// caller sees S + 1 with acquire order, reads replyList, and stores 0. The
// reader changes replyList only while the state is odd.
//
// The command catalogue (the operations that send the logger's commands and
// the handlers that recognise their replies) is built on this transport. Its
// operations are members of this class, declared in CLoggerCommands.inc beside
// their code and included in the class body below; its handlers reach the
// reader thread through LoggerReplyHandlers_S tables.
//
// Serial errors never escape: a failed send runs into the command's time-out,
// a failed read leaves the reader polling.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "CSerialPort.h"
#include "kyAStr.h"
#include "kyByteBuf.h"
#include "kyPtrList.h"

class CLoggerProtocol;

// The reply handlers of one command family. The reader thread calls the one
// of the sentence's address with the complete sentence in parseList (first
// field the address with its number); a handler that recognises the reply to
// the command waiting in waitState calls CompleteWait or AckWait. Handlers run
// on the reader thread; a null handler ignores its sentences.
struct LoggerReplyHandlers_S {
  void (*onMtk)(CLoggerProtocol& engine) = nullptr;
  void (*onZev)(CLoggerProtocol& engine) = nullptr;
  void (*onWexlan)(CLoggerProtocol& engine) = nullptr;
};

// Receives one trace line ("OUT->..." or "IN->...", without CR LF). Called
// from the calling thread and the reader thread, never at once.
using LoggerTraceFn = std::function<void(const char* line)>;

class CLoggerProtocol {
public:
  enum { kReadBufferSize = 4352, kFieldBufferSize = 4352, kSendBufferSize = 512, kHexBufferSize = 2048 };
  // Longest body that fits the send buffer with its frame.
  enum { kMaxBodyLength = kSendBufferSize - 6 };
  // Sends of a standard exchange (the first and two resends).
  enum { kStandardSends = 3 };

  CLoggerProtocol(int vendorType, int portNumber, int baudRate);
  ~CLoggerProtocol();
  CLoggerProtocol(const CLoggerProtocol&) = delete;
  CLoggerProtocol& operator=(const CLoggerProtocol&) = delete;

  // Takes over an open port (owned from here until Detach), sets the engine's
  // time-outs and queue sizes on it, and starts the reader thread with the
  // main family's handlers. 1 when the port is null or
  // closed or the model id is negative (the port is then not taken), else 0.
  // A port attached before is detached (closed and deleted) first.
  int Attach(CSerialPort* newPort, int newModelId);
  // The same with the wrapped family's handlers.
  int AttachWrapped(CSerialPort* newPort, int newModelId);
  // Stops the reader thread, then closes and deletes the port.
  void Detach();
  bool IsAttached() const { return port != nullptr; }

  // Changes the local line speed of the attached port, the reader stopped
  // around it. 0 on success, 1 on a serial error (the reader then stays stopped)
  // or without a port.
  int SetLinkSpeed(int baud);

  // Frames the body into sendBuffer and returns it; an over-long body gives an
  // empty frame, which SendSentence does not send.
  const char* FrameSentence(const kyAStr_C& body);
  // Writes a framed sentence (whole, or in 6-byte pieces 100 ms apart while
  // pacedSend is set). Serial errors are dropped. trace marks a re-request in
  // the trace; every send is traced while a trace is on.
  void SendSentence(const char* sentence, bool trace = false);

  // One exchange of the catalogue's pattern: stores the odd wait state, frames
  // and sends the body, and waits for state + 1, resending after each time-out
  // (timeoutMs on the device clock) until `sends` sends have timed out. Every
  // 5 ms poll calls the idle hook. true when the reply came: the caller reads
  // replyList, then calls EndWait. false (state already 0) when it did not, or
  // when no port is attached.
  bool Exchange(const kyAStr_C& body, int state, int timeoutMs, int sends = kStandardSends);
  // Waits for state + 1 after a send made by the caller, up to timeoutMs,
  // polling every 5 ms. tick (optional) is called every poll with the device
  // milliseconds waited so far; returning false ends the wait.
  bool WaitForState(int state, int timeoutMs, const std::function<bool(int64_t)>& tick = {});
  // Stores 0: no command waits.
  void EndWait() { waitState.store(0, std::memory_order_release); }
  // Stores an odd wait state before a send the caller makes itself.
  void BeginWait(int state) { waitState.store(state, std::memory_order_release); }

  // For reply handlers (reader thread): the complete sentence in parseList.
  int FieldCount() const { return parseList.GetCount(); }
  // Field n counted from 1 (1 is the address); an empty text outside the sentence.
  const kyAStr_C& Field(int n) const;
  // The reply's number: field 1 after its first four characters, in decimal
  // (PMTK001 gives 1, PZEV182 gives 182).
  int ReplyNumber() const;
  // The state a command waits in (acquire).
  int CurrentWait() const { return waitState.load(std::memory_order_acquire); }
  // Commits the sentence to replyList and moves the wait from state to
  // state + 1; nothing happens when the wait is no longer state.
  void CompleteWait(int state);
  // Moves the wait from state to state + 1 without committing.
  void AckWait(int state);

  // Consumes received bytes: the number of fields of a sentence completed by
  // this call (then in parseList), else 0. Reader thread only.
  int ParseInput();
  // Empties replyList and moves parseList's fields into it, in order.
  void CommitReply();
  void ClearParseList();
  void ClearReplies();

  // Traces every sentence sent and received to fn (null switches the trace
  // off). Passwords never reach the trace.
  void SetTrace(LoggerTraceFn fn);
  // The trace form of a sentence or body: the password fields of the login
  // and protection commands replaced by "***", and their checksum with them.
  static kyAStr_C RedactForTrace(const char* text);

  // The handlers Attach and AttachWrapped use. An engine takes the process
  // defaults at construction; both may be changed while no reader runs.
  void SetReplyHandlers(const LoggerReplyHandlers_S* mainFamily, const LoggerReplyHandlers_S* wrappedFamily);
  static void SetDefaultReplyHandlers(const LoggerReplyHandlers_S* mainFamily,
                                      const LoggerReplyHandlers_S* wrappedFamily);

  // The engine's state. Fields shared with the reader thread: waitState and
  // stopReader (atomics), replyList (see above), the chunk fields with
  // chunkBuffer and hexBuffer (published by waitState the same way).
  int vendorType;
  int portNumber;
  int baudRate;
  CSerialPort* port = nullptr;
  int modelId = -1;
  uint32_t memorySize = 0x400000;
  bool pacedSend = false;
  std::atomic<int32_t> waitState{0};
  uint32_t chunkStart = 0;
  uint32_t chunkEnd = 0;
  uint32_t nextAddress = 0;
  kyFileBuf_C* chunkBuffer = nullptr;
  std::atomic<bool> stopReader{false};
  int parserState = 0;
  int rxCount = 0;
  int rxPos = 0;
  int fieldLength = 0;
  uint8_t rxChecksum = 0;
  uint8_t runningXor = 0;
  uint8_t readBuffer[kReadBufferSize] = {};
  char fieldBuffer[kFieldBufferSize] = {};
  kyPtrList_C parseList;  // kyAStr_C*
  kyPtrList_C replyList;  // kyAStr_C*
  char sendBuffer[kSendBufferSize + 1] = {};  // room for a terminating zero after a full frame
  uint8_t hexBuffer[kHexBufferSize] = {};

  // Reader thread procedures (the engine runs them on readerThread).
  static int ReaderThread(CLoggerProtocol* engine);
  static int ReaderThreadWrapped(CLoggerProtocol* engine);

#include "CLoggerCommands.inc"

private:
  int i_Attach(CSerialPort* newPort, int newModelId, bool wrapped);
  void i_StartReader();
  void i_StopReader();
  void i_ResetParser();
  void i_ReaderLoop(const LoggerReplyHandlers_S* handlers);
  void i_Dispatch(const LoggerReplyHandlers_S* handlers);
  void i_Trace(const char* prefix, const char* text);
  void i_AddField();

  std::thread readerThread;
  bool wrappedFamily = false;
  bool checksumRead = false;
  const LoggerReplyHandlers_S* mainReplies = nullptr;
  const LoggerReplyHandlers_S* wrappedReplies = nullptr;
  LoggerTraceFn traceSink;
  std::mutex traceLock;
};

// Value of hexadecimal text: each 0-9, A-F, a-f adds its value after the total
// is multiplied by 16; any other character adds 0.
int HexToInt(const kyAStr_C& text);
// Decodes pairs of hexadecimal digits (either case; others count as 0) from
// the first even number of characters into out, at most outSize bytes; returns
// the number of characters decoded.
int HexToBytes(const kyAStr_C& text, uint8_t* out, int outSize);
