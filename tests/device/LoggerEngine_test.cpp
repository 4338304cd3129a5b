// The protocol engine on an in-memory logger: exchanges, resends, dropped
// replies, the two families, paced sends and a line that fails. The logger
// answers inside the engine's write, so no test waits for bytes to travel
// and a reply is in before the engine starts to wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLoggerProtocol.h"
#include "DeviceResult.h"
#include "devClock.h"
#include "hookStandIns.h"
#include "memoryLogger.h"
#include "ptyPair.h"

using testenv::FrameSentence;
using testenv::MemoryLogger;

namespace {

// PMTK605 completes wait 105 with PMTK705; PMTK300 is acknowledged at 109.
// The wrapped family completes PMTK605 at 89 only.
void MainMtk(CLoggerProtocol& e)
{
  // Field numbers start at 1 with the sentence name: in PMTK001,300,3 the reply number is 1 and
  // Field(2) is "300". CompleteWait keeps the reply's fields for the caller, while AckWait only
  // moves the wait on.
  const int w = e.CurrentWait();
  if (w == 105 && e.ReplyNumber() == 705)
    e.CompleteWait(w);
  else if (w == 109 && e.ReplyNumber() == 1 && e.Field(2) == "300")
    e.AckWait(w);
}
void WrappedMtk(CLoggerProtocol& e)
{
  if (e.CurrentWait() == 89 && e.ReplyNumber() == 705)
    e.CompleteWait(89);
}
const LoggerReplyHandlers_S kMain{MainMtk, nullptr, nullptr};
const LoggerReplyHandlers_S kWrapped{WrappedMtk, nullptr, nullptr};

std::vector<std::string> Replies(const CLoggerProtocol& e)
{
  std::vector<std::string> out;
  // GetNext returns the current item and moves pos forward, so the loop header needs no step. An
  // empty list gives a null head position and an empty vector.
  for (kyPtrNode_S* pos = e.ReplyFields().GetHeadPosition(); pos;)
    out.push_back(static_cast<kyAStr_C*>(e.ReplyFields().GetNext(pos))->GetBuffer());
  return out;
}

struct OnMemory {
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  // The engine holds a pointer to the logger, so the logger is declared first: members are
  // destroyed in reverse order and the engine goes before it.
  MemoryLogger logger;
  CLoggerProtocol engine{1, 3, 115200};

  explicit OnMemory(MemoryLogger::Script script, bool wrapped = false) : logger(std::move(script))
  {
    // Both families are registered every time; the wrapped flag given to AttachTransport decides
    // which set sees the replies.
    engine.SetReplyHandlers(&kMain, &kWrapped);
    EXPECT_EQ(engine.AttachTransport(&logger, 5, wrapped), 0);
  }
};

}  // namespace

TEST(LoggerEngine, ExchangeTakesTheMatchingReplyPastOtherTraffic)
{
  OnMemory m([](const std::string& body, int) {
    // The answer puts a valid sentence of another kind and a line of plain noise ahead of PMTK705,
    // so the exchange has to pass over both.
    if (body == "PMTK605")
      return FrameSentence("GPGGA,1,2") + "noise\r\n" + FrameSentence("PMTK705,AXN_1.0,0001");
    // A prefix match, because this command carries its parameters in the body.
    if (body.rfind("PMTK300", 0) == 0)
      return FrameSentence("PMTK001,300,3");
    return std::string();
  });
  ASSERT_TRUE(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  // A completed wait stands one above the number waited for, 105 to 106, and stays there until
  // EndWait.
  EXPECT_EQ(m.engine.CurrentWait(), 106);
  EXPECT_EQ(Replies(m.engine), (std::vector<std::string>{"PMTK705", "AXN_1.0", "0001"}));
  m.engine.EndWait();

  // An acknowledgement moves the state and leaves the last reply alone.
  ASSERT_TRUE(m.engine.Exchange(kyAStr_C("PMTK300,200,0,0,0,0"), 109, 1000));
  EXPECT_EQ(Replies(m.engine).front(), "PMTK705");
  m.engine.EndWait();
  EXPECT_EQ(m.logger.Received(), (std::vector<std::string>{"PMTK605", "PMTK300,200,0,0,0,0"}));
}

TEST(LoggerEngine, ResendsAfterEachTimeOutThenGivesUp)
{
  struct Case {
    const char* what;
    int answerOnSend;  // 0: never
    int sends;
    bool ok;
    int sent;
  } cases[] = {
      {"silent: three sends", 0, 3, false, 3},
      {"answers the third", 3, 3, true, 3},
      {"answers the second", 2, 3, true, 2},
      {"a single exchange sends once", 0, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that fail must run through every time-out, so their clock runs at 50; those that
    // succeed keep normal speed.
    devScopedClockSpeed_C speed{c.ok ? 1.0 : 50.0};
    OnMemory m([&](const std::string&, int times) {
      // times counts the sends of this command from 1. With answerOnSend 3, the first two sends
      // get nothing and time out, and the third is answered at once, so three are counted.
      return times == c.answerOnSend ? FrameSentence("PMTK705,X") : std::string();
    });
    EXPECT_EQ(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000, c.sends), c.ok);
    EXPECT_EQ(m.logger.Count("PMTK605"), c.sent);
    if (!c.ok) {
      // Giving up leaves the wait at 0, so no EndWait is needed, unlike after a success.
      EXPECT_EQ(m.engine.CurrentWait(), 0);
    }
  }
}

TEST(LoggerEngine, DamagedReplyIsDroppedAndTheResendRecovers)
{
  OnMemory m([](const std::string&, int times) {
    std::string reply = FrameSentence("PMTK705,AXN_1.0");
    if (times == 1)
      reply[reply.size() - 3] ^= 1;  // one bit of the checksum flipped
    return reply;
  });
  ASSERT_TRUE(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  EXPECT_EQ(m.logger.Count("PMTK605"), 2);
  EXPECT_EQ(Replies(m.engine), (std::vector<std::string>{"PMTK705", "AXN_1.0"}));
}

TEST(LoggerEngine, RepliesReachOnlyTheirFamilysHandlers)
{
  // The reply is the one the main handler would accept at 105. With the wrapped family attached
  // that wait must time out, and the same reply completes wait 89.
  OnMemory m([](const std::string&, int) { return FrameSentence("PMTK705,X"); }, true);
  {
    // The inner block limits the fast clock to the exchange that is meant to time out.
    devScopedClockSpeed_C fast{50};
    EXPECT_FALSE(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000, 1));
  }
  EXPECT_TRUE(m.engine.Exchange(kyAStr_C("PMTK605"), 89, 1000));
  EXPECT_TRUE(m.engine.IsWrappedFamily());
}

TEST(LoggerEngine, PacedSendGoesOutInSixBytePieces)
{
  devScopedClockSpeed_C fast{50};
  OnMemory m([](const std::string&, int) { return std::string(); });
  m.engine.SetPacedSend(true);
  const std::string frame = m.engine.FrameSentence(kyAStr_C("PMTK182,7,0,8000,XXX"));
  // The body is 20 characters; "$", "*", two checksum digits and CR LF make 26, which splits into
  // four pieces of 6 and one of 2.
  ASSERT_EQ(frame.size(), 26u);
  m.engine.SendSentence(frame.c_str());
  EXPECT_EQ(m.logger.WriteSizes(), (std::vector<int>{6, 6, 6, 6, 2}));
  // The logger joins the pieces back into one sentence, so pacing changes the writes and not the
  // content.
  EXPECT_EQ(m.logger.Received(), std::vector<std::string>{"PMTK182,7,0,8000,XXX"});
}

TEST(LoggerEngine, FailedWritesRunIntoTheTimeOutAndDetachedGivesOne)
{
  devScopedClockSpeed_C fast{50};
  // The script would answer, so a time-out here can only come from the writes failing.
  OnMemory m([](const std::string&, int) { return FrameSentence("PMTK705,X"); });
  m.logger.FailWrites();
  EXPECT_FALSE(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  // A failed write doesn't end the exchange early: each of the three default sends is still tried.
  EXPECT_EQ(m.logger.WriteSizes().size(), 3u);
  kyAStr_C firmware;
  // A query that gets no answer returns 2, apart from the 1 for having no transport below.
  EXPECT_EQ(m.engine.QueryFirmware(firmware), 2);

  m.engine.Detach();
  EXPECT_FALSE(m.engine.IsAttached());
  EXPECT_FALSE(m.engine.Exchange(kyAStr_C("PMTK605"), 105, 1000));
  DeviceProgress_S progress;
  EXPECT_EQ(m.engine.RestoreDefaults(progress), 1);
  // A null transport and a negative second argument are both refused with 1.
  EXPECT_EQ(m.engine.AttachTransport(nullptr, 5, false), 1);
  EXPECT_EQ(m.engine.AttachTransport(&m.logger, -1, false), 1);
}
