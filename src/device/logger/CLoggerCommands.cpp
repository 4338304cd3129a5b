// The logger command catalogue: the commands the protocol engine sends, the
// reply each waits for and what is read from it. The handlers that recognise
// the replies are in LoggerReplies.cpp; the exchange itself (send, wait,
// resend) is the engine's.
#include <vector>

#include "AgpsInfo.h"
#include "CLoggerProtocol.h"
#include "DeviceModel.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "LoggerFamily.h"
#include "devClock.h"

namespace {

// Time-outs per send, in milliseconds of the device clock.
constexpr int kShortMs = 1000;
constexpr int kItemMs = 2000;
constexpr int kLoginMs = 3000;
constexpr int kProtectMs = 4000;
// Used by Erase for a single send, so it bounds the whole wait.
constexpr int kEraseMs = 80000;
constexpr int kEpoClearMs = 10000;
constexpr int kBaudPauseMs = 200;

// GPS time starts 1980-01-06 00:00:00; taken as UTC, the GPS epoch.
constexpr int64_t kGpsEpoch = 315964800;
// 7 days of 86400 seconds.
constexpr int64_t kSecondsPerWeek = 604800;

// The fields of a committed reply, copied before the wait ends; field 1 is
// the address with its number.
class Reply_C {
public:
  // A null entry becomes an empty field, so that the numbers of the fields after it do not shift.
  void Take(const kyPtrList_C& list)
  {
    fields.clear();
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) {
      const kyAStr_C* f = static_cast<const kyAStr_C*>(list.GetNext(pos));
      fields.push_back(f ? *f : kyAStr_C());
    }
  }
  int Count() const { return static_cast<int>(fields.size()); }
  const kyAStr_C& operator[](int n) const
  {
    // A number outside 1 to Count() reads as an empty text. The object is static because a
    // reference to it is returned.
    static const kyAStr_C empty;
    return (n >= 1 && n <= Count()) ? fields[static_cast<size_t>(n - 1)] : empty;
  }
  int Int(int n) const { return (*this)[n].ToInt(); }
  bool Bool(int n) const { return Int(n) != 0; }
  int Hex(int n) const { return HexToInt((*this)[n]); }
  // Fields from `from` to the last, joined with ",".
  kyAStr_C Join(int from) const
  {
    // Puts back the commas at which the sentence was split: with the fields A, B and C, Join(2)
    // gives "B,C". A start beyond the last field gives an empty text.
    kyAStr_C text;
    for (int i = from; i <= Count(); ++i) {
      if (i > from)
        text.AppendChar(',');
      text.AppendStr((*this)[i]);
    }
    return text;
  }

private:
  std::vector<kyAStr_C> fields;
};

// One exchange; on success the reply is copied (when asked) and the wait ended.
bool Ask(CLoggerProtocol& e, const kyAStr_C& body, int state, int timeoutMs, Reply_C* reply = nullptr,
         int sends = CLoggerProtocol::kStandardSends)
{
  // On failure the caller's reply keeps what it held before.
  if (!e.Exchange(body, state, timeoutMs, sends))
    return false;
  // The field list belongs to the engine, so it is copied while the wait still holds the reply.
  if (reply)
    reply->Take(e.ReplyFields());
  e.EndWait();
  return true;
}

// A body without arguments takes this overload and is not run through Format, so a percent sign in
// it would stay as it is.
kyAStr_C Body(const char* text) { return kyAStr_C(text); }

template <typename... A>
kyAStr_C Body(const char* fmt, const A&... a)
{
  kyAStr_C s;
  s.Format(fmt, a...);
  return s;
}

// Every failed exchange turns into DEVRES_NO_ANSWER, a cancelled one too; a caller that must tell
// them apart asks the engine with Cancelled().
int Result(bool ok) { return ok ? DEVRES_OK : DEVRES_NO_ANSWER; }

// A single switch query: the value of field `field` of a reply of exactly
// `fields` fields.
int QuerySwitch(CLoggerProtocol& e, const char* body, int state, int fields, int field, uint8_t& on)
{
  Reply_C r;
  // The output is written only after the field count fits, so on failure the caller keeps its old
  // value.
  if (!Ask(e, Body(body), state, kItemMs, &r) || r.Count() != fields)
    return DEVRES_NO_ANSWER;
  on = r.Bool(field) ? 1 : 0;
  return DEVRES_OK;
}

// The format must hold exactly one %d, which becomes 1 or 0. The arrival of the reply is the
// confirmation; its fields are not looked at.
int SetSwitch(CLoggerProtocol& e, const char* fmt, int state, bool on)
{
  return Result(Ask(e, Body(fmt, on ? 1 : 0), state, kItemMs));
}

// Memory size from the flash text: the main family reads characters 5 and 6,
// the wrapped family searches for its two 8 MiB part numbers.
uint32_t FlashSizeFromText(const kyAStr_C& text, bool wrapped)
{
  // The wrapped family knows only two sizes: 8 MiB for the two part numbers and 4 MiB for
  // everything else.
  if (wrapped)
    return (text.Find("1C2017") >= 0 || text.Find("20201710") >= 0) ? 0x800000u : 0x400000u;
  // This also catches the empty text left by a failed query and keeps GetAt inside the string.
  if (text.GetLength() < 6)
    return 0x400000u;
  // Positions count from 0 here. "C22017" has '1' and '7' there and gives 8 MiB, "C22018" gives 16
  // MiB, and other pairs fall back to 4 MiB.
  const char a = text.GetAt(4), b = text.GetAt(5);
  if ((a == '1' || a == '3') && b == '7')
    return 0x800000u;
  if (a == '1' && b == '8')
    return 0x1000000u;
  return 0x400000u;
}

int EpoStatus(CLoggerProtocol& e, int state, AgpsInfo_S& info)
{
  Reply_C r;
  // Field 6 is the last one read, hence the lower bound; further fields do no harm.
  if (!Ask(e, Body("PMTK607"), state, kShortMs, &r) || r.Count() < 6)
    return DEVRES_NO_ANSWER;
  // Fields 3 and 4 are week and second of the start, 5 and 6 those of the end. Week 2000, second 0
  // gives 315964800 + 1209600000 = 1525564800. The product is made in 64 bits because from week
  // 3551 on it would overflow an int.
  const int64_t start = kGpsEpoch + static_cast<int64_t>(r.Int(3)) * kSecondsPerWeek + r.Int(4);
  const int64_t end = kGpsEpoch + static_cast<int64_t>(r.Int(5)) * kSecondsPerWeek + r.Int(6);
  // Integer division, so a count of 27 is passed on as 6.
  info.Set(r.Int(2) / 4, start, end);
  return DEVRES_OK;
}

// The erase waits without resending and steps the progress position while it does.
int Erase(CLoggerProtocol& e, const LoggerFamily_S& f, DeviceProgress_S& progress)
{
  const char* body = f.erase.body;
  const int state = f.erase.wait;
  const int stepMs = f.eraseStepMs;
  // The wait is run by hand here instead of through Ask, so the port and an earlier Cancel are
  // tested before anything is sent.
  if (!e.IsAttached())
    return DEVRES_NO_CONNECTION;
  if (e.Cancelled())
    return DEVRES_CANCELLED;
  progress.Report(DEVPROG_CLEAR_LOG);
  // The wait begins before the sentence goes out; a quick answer would otherwise find nobody
  // waiting.
  e.BeginWait(state);
  e.SendSentence(e.FrameSentence(Body(body)));
  int64_t nextStep = stepMs;
  // A report answered false is a Cancel: the erase may take 80 s.
  bool stopped = false;
  const bool ok = e.WaitForState(state, kEraseMs, [&](int64_t waited) {
    // A loop, because one poll may cover several steps. With steps of 1000 ms and 3200 ms waited
    // it runs three times and leaves the next step at 4000.
    while (waited >= nextStep && !stopped) {
      nextStep += stepMs;
      // The position stops at the maximum, but the reports go on, since each of them is also a
      // chance to cancel.
      if (progress.pos < progress.max)
        ++progress.pos;
      stopped = !progress.Report(DEVPROG_CLEAR_LOG);
    }
    return !stopped;
  });
  // Ended after a time-out or a Cancel as well, so no erase wait is left open for the next
  // command.
  e.EndWait();
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  // An erase that was confirmed counts as done, even if a Cancel was asked in the meantime.
  if (!ok && (stopped || e.Cancelled()))
    return DEVRES_CANCELLED;
  return Result(ok);
}

// Login texts: present and safe to put into a sentence.
bool CredentialsOk(std::initializer_list<const char*> texts)
{
  for (const char* t : texts)
    if (!t || !*t || !CLoggerProtocol::IsSentenceText(t))
      return false;
  return true;
}

// The password commands: progress code 109 before and after; 1 without a
// port or with unusable texts; the reply must have 4 fields and pass `accept`.
// No reply at all is 3, whether the logger kept quiet or its line went:
// nothing was refused, the answer could not be read.
template <typename Accept>
int PasswordCommand(CLoggerProtocol& e, const kyAStr_C& body, int state, int timeoutMs,
                    std::initializer_list<const char*> texts, DeviceProgress_S& progress, Accept accept)
{
  // Protect, LogIn and Change share this frame. They hand in the sentence and a test for the
  // reply, and the final report at the maximum comes on every path.
  progress.Report(DEVPROG_CONFIGURE);
  int result = DEVRES_NO_CONNECTION;
  // The texts are tested here again because the callers build an empty body for unusable ones;
  // that body must not be sent.
  if (e.IsAttached() && CredentialsOk(texts)) {
    Reply_C r;
    if (!Ask(e, body, state, timeoutMs, &r))
      result = DEVRES_READ_FAILED;
    else
      result = r.Count() == 4 && accept(r) ? DEVRES_OK : DEVRES_NO_ANSWER;
  }
  progress.pos = progress.max;
  progress.Report(DEVPROG_CONFIGURE);
  return result;
}

// A mode record as the main family writes it.
void AppendModeRecord(kyAStr_C& body, const LogModeRecord_S& r, bool smart, bool buzzer, bool vibration)
{
  // Fields set to -1 are left out. A time interval of 10, no distance, a speed of 0 and a buzzer
  // that is on give ",T10S0B1" when only the buzzer flag is set.
  kyAStr_C part;
  body.AppendChar(',');
  // The comma operator puts both calls under the condition without braces; the same form is used
  // for the fields below.
  if (r.timeInterval != -1)
    part.Format("T%d", r.timeInterval), body.AppendStr(part);
  if (r.distanceInterval != -1)
    part.Format("D%d", r.distanceInterval), body.AppendStr(part);
  if (r.speedThreshold != -1)
    part.Format("S%d", r.speedThreshold), body.AppendStr(part);
  // The A field is always written in this part, as 0 or 1. The two speeds are divided by 10
  // without rounding, so 125 goes out as L12.
  if (smart) {
    part.Format("A%d", r.autoGear == 1 ? 1 : 0), body.AppendStr(part);
    if (r.lowSpeed != -1)
      part.Format("L%d", r.lowSpeed / 10), body.AppendStr(part);
    if (r.highSpeed != -1)
      part.Format("H%d", r.highSpeed / 10), body.AppendStr(part);
    if (r.lowSpeedInterval != -1)
      part.Format("LT%d", r.lowSpeedInterval), body.AppendStr(part);
    if (r.midSpeedInterval != -1)
      part.Format("MT%d", r.midSpeedInterval), body.AppendStr(part);
    if (r.highSpeedInterval != -1)
      part.Format("HT%d", r.highSpeedInterval), body.AppendStr(part);
  }
  if (buzzer)
    part.Format("B%d", r.buzzer == 1 ? 1 : 0), body.AppendStr(part);
  if (vibration)
    part.Format("V%d", r.vibration == 1 ? 1 : 0), body.AppendStr(part);
}

}  // namespace

// ---- texts -----------------------------------------------------------------

bool CLoggerProtocol::IsSentenceText(const char* text, bool commasAllowed)
{
  // Null is refused but an empty text passes, so callers that need content test for it themselves,
  // as CredentialsOk does.
  if (!text)
    return false;
  // Read as unsigned, so that the bytes of UTF-8 letters compare as 128 to 255 and fail the upper
  // bound.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    // Printable ASCII only; "$", "*" and CR LF would break the framing, a
    // comma would shift the fields after it.
    if (c < 0x20 || c > 0x7E || c == '$' || c == '*' || (c == ',' && !commasAllowed))
      return false;
  }
  return true;
}

// ---- log memory and criteria -----------------------------------------------

int CLoggerProtocol::QueryFlashSize()
{
  const LoggerFamily_S& f = Family();
  Reply_C r;
  kyAStr_C text;
  int result = DEVRES_NO_ANSWER;
  // Sentence, wait state and time-out all come from the row of the attached family, so one method
  // serves both. The text stays empty unless the reply has four fields.
  if (Ask(*this, Body(f.flashSize.body), f.flashSize.wait, f.flashSizeMs, &r) && r.Count() == 4) {
    text = r[4];
    result = DEVRES_OK;
  }
  // Set also after a failure: the smallest memory is the safe guess.
  memorySize = FlashSizeFromText(text, f.wrapped);
  return result;
}

int CLoggerProtocol::QueryLogFormat(int& mask)
{
  Reply_C r;
  // The number is the wait state that the reply handler completes. It must match the handler's, or
  // the reply goes unnoticed and the exchange times out.
  if (!Ask(*this, Body("PMTK182,2,2"), 143, kShortMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  // The mask is hexadecimal: a field of "3F" gives 63.
  mask = r.Hex(4);
  return DEVRES_OK;
}

int CLoggerProtocol::SetLogFormat(uint32_t mask)
{
  // Zero is sent as five digits, other masks with at least four, so 0x3F becomes "003F".
  const kyAStr_C body = mask == 0 ? Body("PMTK182,1,2,00000") : Body("PMTK182,1,2,%04X", mask);
  return Result(Ask(*this, body, 133, kShortMs));
}

namespace {
// Serves the three criteria and the overwrite mode, whose replies have the same shape: four fields
// with a decimal value in the last. The value is left alone on failure.
int QueryCriterion(CLoggerProtocol& e, const char* body, int state, int& value)
{
  Reply_C r;
  if (!Ask(e, Body(body), state, kShortMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  value = r.Int(4);
  return DEVRES_OK;
}
}  // namespace

// These three differ in the item number, 3 to 5, and in the wait state. Each item has a state of
// its own, so a reply to one cannot complete the query of another.
int CLoggerProtocol::QueryLogTimeInterval(int& tenths) { return QueryCriterion(*this, "PMTK182,2,3", 135, tenths); }
int CLoggerProtocol::QueryLogDistance(int& tenths) { return QueryCriterion(*this, "PMTK182,2,4", 137, tenths); }
int CLoggerProtocol::QueryLogSpeed(int& tenths) { return QueryCriterion(*this, "PMTK182,2,5", 139, tenths); }

int CLoggerProtocol::SetLogTimeInterval(int tenths)
{
  // The value is sent as given, with no range check here or in the two setters below.
  return Result(Ask(*this, Body("PMTK182,1,3,%d", tenths), 125, kShortMs));
}

int CLoggerProtocol::SetLogDistance(int tenths)
{
  return Result(Ask(*this, Body("PMTK182,1,4,%d", tenths), 127, kShortMs));
}

int CLoggerProtocol::SetLogSpeed(int tenths)
{
  return Result(Ask(*this, Body("PMTK182,1,5,%d", tenths), 129, kShortMs));
}

int CLoggerProtocol::QueryOverwriteWhenFull(uint8_t& overwrite)
{
  int value = 0;
  const int result = QueryCriterion(*this, "PMTK182,2,6", 141, value);
  if (result == DEVRES_OK)
    overwrite = value == 1 ? 1 : 0;
  return result;
}

int CLoggerProtocol::SetOverwriteWhenFull(bool overwrite)
{
  return Result(Ask(*this, Body("PMTK182,1,6,%d", overwrite ? 1 : 2), 131, kShortMs));
}

int CLoggerProtocol::QueryMemoryUsed(int& bytes)
{
  Reply_C r;
  const LoggerCommand_S& c = Family().memoryUsed;
  if (!Ask(*this, Body(c.body), c.wait, kShortMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  // Hexadecimal like the log format: "0001F400" is 128000 bytes.
  bytes = r.Hex(4);
  return DEVRES_OK;
}

int CLoggerProtocol::QueryLogRecordCount(int& records)
{
  Reply_C r;
  // The command is looked up by family, as in QueryMemoryUsed, and the count is hexadecimal too.
  const LoggerCommand_S& c = Family().recordCount;
  if (!Ask(*this, Body(c.body), c.wait, kShortMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  records = r.Hex(4);
  return DEVRES_OK;
}

// Fixed to the main family instead of asking Family(), so the caller has to choose between this
// and EraseLogWrapped by the engine's kind.
int CLoggerProtocol::EraseLog(DeviceProgress_S& progress) { return Erase(*this, LoggerMainFamily(), progress); }

int CLoggerProtocol::EraseLogWrapped(DeviceProgress_S& progress)
{
  return Erase(*this, LoggerWrappedFamily(), progress);
}

int CLoggerProtocol::RestoreDefaults(DeviceProgress_S& progress)
{
  if (!IsAttached())
    return DEVRES_NO_CONNECTION;
  progress.Report(DEVPROG_CLEAR_LOG);
  // Sent once only, with no repeat after a time-out. The steps that depend on the model follow
  // only if it was answered.
  int result = Result(Ask(*this, Body("PMTK182,9"), 157, kShortMs, nullptr, 1));
  if (result == DEVRES_OK) {
    // Captures result by reference, so the setters report straight into the value returned at the
    // end.
    auto formatAndCriteria = [this, &result](bool withFormat) {
      if (withFormat)
        result = SetLogFormat(0);
      // Each runs whatever the one before gave; the last one sent decides.
      result = SetLogTimeInterval(99999);
      result = SetLogDistance(99999);
      result = SetLogSpeed(99999);
    };
    // The model table decides what has to be restored beyond the first command. A model without an
    // entry of these kinds keeps the result of that command.
    switch (DeviceModelCaps(vendorType, modelId).defaults) {
      case DEFAULTS_WEXLAN:
        result = Result(Ask(*this, Body("PZEVWexlanB,9"), 21, kLoginMs));
        break;
      case DEFAULTS_COMMAND:
        result = SendDefaultsCommand();
        break;
      case DEFAULTS_FORMAT_AND_CRITERIA:
        formatAndCriteria(true);
        break;
      case DEFAULTS_CRITERIA:
        formatAndCriteria(false);
        break;
      default:
        break;
    }
  }
  // Sent also after a failed first step, but not after a Cancel: the user
  // stopped the command; nor to a line that has gone.
  if (!Cancelled() && !LineGone())
    SendSentence(FrameSentence(Body("PMTK103")));
  progress.pos = progress.max;
  progress.Report(DEVPROG_CLEAR_LOG);
  return result;
}

int CLoggerProtocol::SetDeviceBaud(int baud)
{
  if (!IsAttached())
    return DEVRES_NO_CONNECTION;
  // No reply is awaited, so DEVRES_OK says only that the sentence was handed over. The pause gives
  // the logger time before the caller goes on; the rate of the open port is not changed here.
  SendSentence(FrameSentence(Body("PMTK182,14,%d", baud)));
  devSleepMs(kBaudPauseMs);
  return DEVRES_OK;
}

// ---- MediaTek receiver commands --------------------------------------------

int CLoggerProtocol::QueryFirmware(kyAStr_C& firmware)
{
  Reply_C r;
  if (!Ask(*this, Body("PMTK605"), 105, kShortMs, &r) || r.Count() < 2)
    return DEVRES_NO_ANSWER;
  // The text may itself contain commas, at which the parser has split it; Join puts it together
  // again.
  firmware = r.Join(2);
  return DEVRES_OK;
}

int CLoggerProtocol::QueryFixInterval(int& milliseconds)
{
  Reply_C r;
  // Only field 2 is used, but a reply shorter than six fields is not taken as an answer to this
  // query.
  if (!Ask(*this, Body("PMTK400"), 107, kShortMs, &r) || r.Count() < 6)
    return DEVRES_NO_ANSWER;
  milliseconds = r.Int(2);
  return DEVRES_OK;
}

// The interval is fixed at 200 ms, five fixes a second; the method takes no value.
int CLoggerProtocol::SetFixInterval() { return Result(Ask(*this, Body("PMTK300,200,0,0,0,0"), 109, kShortMs)); }

// Both families are asked with the same sentence and differ only in the wait state, which
// EpoStatus gets as an argument.
int CLoggerProtocol::QueryEpoStatus(AgpsInfo_S& info) { return EpoStatus(*this, LoggerMainFamily().epoStatusWait, info); }
int CLoggerProtocol::QueryEpoStatusWrapped(AgpsInfo_S& info)
{
  return EpoStatus(*this, LoggerWrappedFamily().epoStatusWait, info);
}

int CLoggerProtocol::ClearEpo()
{
  if (!IsAttached())
    return DEVRES_NO_CONNECTION;
  // One send with a long time-out, so a slow logger is not told to clear again while it is still
  // at work.
  return Result(Ask(*this, Body("PMTK127"), Family().epoClearWait, kEpoClearMs, nullptr, 1));
}

// ---- password protection ---------------------------------------------------

namespace {
int Protect(CLoggerProtocol& e, int state, const char* user, const char* password, bool enable,
            DeviceProgress_S& progress)
{
  // With an unusable text, null included, the body stays empty and Format never sees the pointers;
  // PasswordCommand then returns DEVRES_NO_CONNECTION.
  const kyAStr_C body =
      CredentialsOk({user, password}) ? Body("PZEV182,10,5,%s,%s,%d", user, password, enable ? 1 : 0) : kyAStr_C();
  // The reply must confirm the state asked for: after enable = false a 0 in field 4 is a success
  // and a 1 is DEVRES_NO_ANSWER.
  return PasswordCommand(e, body, state, kProtectMs, {user, password}, progress,
                         [enable](const Reply_C& r) { return (r.Int(4) > 0) == enable; });
}

int LogIn(CLoggerProtocol& e, int state, const char* user, const char* password, DeviceProgress_S& progress)
{
  const kyAStr_C body = CredentialsOk({user, password}) ? Body("PZEV182,10,1,%s,%s", user, password) : kyAStr_C();
  // Field 4 must be exactly 1; a reply with another value counts as a refusal and gives
  // DEVRES_NO_ANSWER, while silence gives DEVRES_READ_FAILED.
  return PasswordCommand(e, body, state, kLoginMs, {user, password}, progress,
                         [](const Reply_C& r) { return r.Int(4) == 1; });
}

int Change(CLoggerProtocol& e, int state, const char* oldUser, const char* oldPassword, const char* newUser,
           const char* newPassword, DeviceProgress_S& progress)
{
  // All four texts are tested together, because one bad text would spoil the whole sentence. The
  // logger gets the old pair first, then the new one.
  const bool ok = CredentialsOk({oldUser, oldPassword, newUser, newPassword});
  const kyAStr_C body =
      ok ? Body("PZEV182,10,2,%s,%s,%s,%s", oldUser, oldPassword, newUser, newPassword) : kyAStr_C();
  return PasswordCommand(e, body, state, kLoginMs, {oldUser, oldPassword, newUser, newPassword}, progress,
                         [](const Reply_C& r) { return r.Int(4) == 1; });
}
}  // namespace

// This and the five methods after it only choose the wait state of their family; the sentences are
// the same for both.
int CLoggerProtocol::SetProtection(const char* user, const char* password, bool enable, DeviceProgress_S& progress)
{
  return Protect(*this, LoggerMainFamily().protectWait, user, password, enable, progress);
}

int CLoggerProtocol::SetProtectionWrapped(const char* user, const char* password, bool enable,
                                          DeviceProgress_S& progress)
{
  return Protect(*this, LoggerWrappedFamily().protectWait, user, password, enable, progress);
}

int CLoggerProtocol::Login(const char* user, const char* password, DeviceProgress_S& progress)
{
  return LogIn(*this, LoggerMainFamily().loginWait, user, password, progress);
}

int CLoggerProtocol::LoginWrapped(const char* user, const char* password, DeviceProgress_S& progress)
{
  return LogIn(*this, LoggerWrappedFamily().loginWait, user, password, progress);
}

int CLoggerProtocol::ChangeLogin(const char* oldUser, const char* oldPassword, const char* newUser,
                                 const char* newPassword, DeviceProgress_S& progress)
{
  return Change(*this, LoggerMainFamily().changeLoginWait, oldUser, oldPassword, newUser, newPassword, progress);
}

int CLoggerProtocol::ChangeLoginWrapped(const char* oldUser, const char* oldPassword, const char* newUser,
                                        const char* newPassword, DeviceProgress_S& progress)
{
  return Change(*this, LoggerWrappedFamily().changeLoginWait, oldUser, oldPassword, newUser, newPassword,
                progress);
}

int CLoggerProtocol::QueryProtection(bool& protectedOn)
{
  // Tested first so that a missing port is told apart from a logger that does not answer, which
  // Ask alone would report alike.
  if (!IsAttached())
    return DEVRES_NO_CONNECTION;
  Reply_C r;
  if (!Ask(*this, Body("PZEV182,10,6"), Family().protectionQueryWait, kLoginMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  protectedOn = r.Bool(4);
  return DEVRES_OK;
}

int CLoggerProtocol::SendEraseAndDefaults()
{
  if (!IsAttached())
    return DEVRES_NO_CONNECTION;
  const LoggerFamily_S& f = Family();
  // Both the wait state and the time-out depend on the family. There is no progress record, so the
  // caller sees nothing until the exchange ends.
  return Result(Ask(*this, Body("PZEV182,10,4"), f.eraseDefaultsWait, f.eraseDefaultsMs));
}

// ---- proprietary items -----------------------------------------------------

int CLoggerProtocol::QueryModeFlag(uint8_t& modeFlag)
{
  // The two threes are the exact field count and the number of the field that holds the value.
  return QuerySwitch(*this, "PZEV000,MODE", Family().modeFlagWait, 3, 3, modeFlag);
}

int CLoggerProtocol::QueryTextCriteria(int& time, int& distance, int& speed)
{
  Reply_C r;
  // Exactly eight fields are required although only 3 to 5 are read; the three outputs change
  // together or not at all.
  if (!Ask(*this, Body("PZEV000,YaltorEX"), 25, kItemMs, &r) || r.Count() != 8)
    return DEVRES_NO_ANSWER;
  time = r.Int(3);
  distance = r.Int(4);
  speed = r.Int(5);
  return DEVRES_OK;
}

// The text criteria are written one by one, each with its own keyword and wait state, though a
// single query reads them all.
int CLoggerProtocol::SetTextTime(int value) { return Result(Ask(*this, Body("PZEV182,SEC,%d", value), 27, kItemMs)); }
int CLoggerProtocol::SetTextDistance(int value)
{
  return Result(Ask(*this, Body("PZEV182,DIS,%d", value), 29, kItemMs));
}
int CLoggerProtocol::SetTextSpeed(int value) { return Result(Ask(*this, Body("PZEV182,SPD,%d", value), 31, kItemMs)); }

int CLoggerProtocol::QueryDeviceName(kyAStr_C& name)
{
  Reply_C r;
  if (!Ask(*this, Body("PZEV002,2"), Family().deviceName.query, kItemMs, &r) || r.Count() != 3)
    return DEVRES_NO_ANSWER;
  kyAStr_C text = r[3];
  text.Trim();
  // A name of "0" is taken as no name, and the caller gets an empty text.
  if (text == "0")
    text.Empty();
  name = text;
  return DEVRES_OK;
}

int CLoggerProtocol::SetDeviceName(const char* name)
{
  // Null is treated like an empty name and is sent with an empty last field. A comma is refused
  // because the query accepts exactly three fields. Nothing has been sent when
  // DEVRES_NO_CONNECTION comes back from here.
  if (!IsSentenceText(name ? name : ""))
    return DEVRES_NO_CONNECTION;
  return Result(Ask(*this, Body("PZEV002,1,%s", name ? name : ""), Family().deviceName.set, kItemMs));
}

// In this item and the next, 0 after the address asks and 2 followed by the value sets.
int CLoggerProtocol::QueryBuzzer(uint8_t& on) { return QuerySwitch(*this, "PZEV003,0", Family().buzzer.query, 3, 3, on); }
int CLoggerProtocol::SetBuzzer(bool on) { return SetSwitch(*this, "PZEV003,2,%d", Family().buzzer.set, on); }

int CLoggerProtocol::QueryVibration(uint8_t& on)
{
  return QuerySwitch(*this, "PZEV004,0", Family().vibration.query, 3, 3, on);
}
int CLoggerProtocol::SetVibration(bool on) { return SetSwitch(*this, "PZEV004,2,%d", Family().vibration.set, on); }

// Unlike the two items before, this one is queried with 1, not 0.
int CLoggerProtocol::QueryItem005(uint8_t& on) { return QuerySwitch(*this, "PZEV005,1", Family().item005.query, 3, 3, on); }
int CLoggerProtocol::SetItem005(bool on) { return SetSwitch(*this, "PZEV005,2,%d", Family().item005.set, on); }

int CLoggerProtocol::QueryItem011(uint8_t& on, int& a, int& b)
{
  Reply_C r;
  // At least eight fields are needed because field 8 is read; the fields between 3 and 7 are
  // skipped.
  if (!Ask(*this, Body("PZEV011,1"), 79, kItemMs, &r) || r.Count() < 8)
    return DEVRES_NO_ANSWER;
  on = r.Bool(3) ? 1 : 0;
  a = r.Int(7);
  b = r.Int(8);
  return DEVRES_OK;
}

// The sentence carries no value, so success means only that the reply came, not which state the
// logger is in now.
int CLoggerProtocol::ToggleItem011() { return Result(Ask(*this, Body("PZEV011,2"), 81, kItemMs)); }

int CLoggerProtocol::SetItem011Values(int a, int b)
{
  return Result(Ask(*this, Body("PZEV011,3,%d,%d", a, b), 83, kItemMs));
}

int CLoggerProtocol::QueryDatedSchedule(kyAStr_C& text)
{
  Reply_C r;
  // The reply may hold one to ten fields after the address; more than that is not accepted.
  if (!Ask(*this, Body("PZEV014"), 85, kItemMs, &r) || r.Count() < 2 || r.Count() > 11)
    return DEVRES_NO_ANSWER;
  text = r.Join(2);
  return DEVRES_OK;
}

int CLoggerProtocol::QueryWeeklySchedule(kyAStr_C& text)
{
  Reply_C r;
  // Here the number of fields has no upper bound, unlike in the dated schedule.
  if (!Ask(*this, Body("PZEV015"), 89, kItemMs, &r) || r.Count() < 2)
    return DEVRES_NO_ANSWER;
  text = r.Join(2);
  return DEVRES_OK;
}

int CLoggerProtocol::WriteDatedSchedule(const char* text)
{
  // Commas are allowed because the text is a ready list of fields, in the form that
  // QueryDatedSchedule returns. The other framing characters are still refused.
  if (!IsSentenceText(text ? text : "", true))
    return DEVRES_NO_CONNECTION;
  return Result(Ask(*this, Body("PZEV012,%s", text ? text : ""), 87, kItemMs));
}

int CLoggerProtocol::WriteWeeklySchedule(const char* text)
{
  // The same rules as for the dated schedule; a null text is sent as an empty one.
  if (!IsSentenceText(text ? text : "", true))
    return DEVRES_NO_CONNECTION;
  return Result(Ask(*this, Body("PZEV013,%s", text ? text : ""), 91, kItemMs));
}

int CLoggerProtocol::QueryItem020(int& a, int& b)
{
  Reply_C r;
  if (!Ask(*this, Body("PZEV020,0"), Family().item020.query, kItemMs, &r) || r.Count() != 4)
    return DEVRES_NO_ANSWER;
  a = r.Int(3);
  b = r.Int(4);
  return DEVRES_OK;
}

int CLoggerProtocol::SetItem020(int a, int b)
{
  // Takes the wait state of the family attached at the moment, whereas SetItem020Wrapped always
  // waits for the wrapped one.
  return Result(Ask(*this, Body("PZEV020,1,%d,%d", a, b), Family().item020.set, kItemMs));
}

int CLoggerProtocol::SetItem020Wrapped(int a, int b)
{
  return Result(Ask(*this, Body("PZEV020,1,%d,%d", a, b), LoggerWrappedFamily().item020.set, kItemMs));
}

int CLoggerProtocol::SetLogSwitch(bool on) { return SetSwitch(*this, "PZEV182,LOG,1,%d", 93, on); }

int CLoggerProtocol::QueryModeRecords(LogModeList_S& list)
{
  Reply_C r;
  if (!Ask(*this, Body("PZEV352,0"), Family().modeRecords.query, kLoginMs, &r) || r.Count() < 3)
    return DEVRES_NO_ANSWER;
  // Each field from 3 on is one record. They are appended to what the list already holds, so a
  // caller who wants only the logger's records passes an empty list.
  for (int i = 3; i <= r.Count(); ++i)
    list.AppendFromText(r[i].GetBuffer());
  // Set only after a good reply; on failure the list and its mark stay untouched.
  list.valid = 1;
  return DEVRES_OK;
}

int CLoggerProtocol::WriteModeRecords(const LogModeList_S& list, bool smartFields, bool buzzerField,
                                      bool vibrationField)
{
  // Each record brings its own leading comma, so an empty list sends just "PZEV352,1".
  kyAStr_C body("PZEV352,1");
  for (const LogModeRecord_S* r = list.head; r; r = r->next)
    AppendModeRecord(body, *r, smartFields, buzzerField, vibrationField);
  return Result(Ask(*this, body, LoggerMainFamily().modeRecords.set, kLoginMs));
}

int CLoggerProtocol::WriteModeRecordsWrapped(const LogModeList_S& list, bool buzzerField, bool vibrationField)
{
  kyAStr_C body("PZEV352,1"), part;
  // A record is written either as A1 with speeds and intervals or as T, D, S and A0, never both.
  // Speeds of 100 and 300 with intervals 5, 3 and 1 give ",A1L10H30LT5MT3HT1". An unset speed goes
  // out as 0, since -1 / 10 is 0 in integer division.
  for (const LogModeRecord_S* r = list.head; r; r = r->next) {
    // Every number is written, -1 included.
    if (r->autoGear)
      part.Format(",A1L%dH%dLT%dMT%dHT%d", r->lowSpeed / 10, r->highSpeed / 10, r->lowSpeedInterval,
                  r->midSpeedInterval, r->highSpeedInterval);
    else
      part.Format(",T%dD%dS%dA0", r->timeInterval, r->distanceInterval, r->speedThreshold);
    // Appended before the optional fields, because they reuse the same text object.
    body.AppendStr(part);
    if (buzzerField)
      part.Format("B%d", r->buzzer == 1 ? 1 : 0), body.AppendStr(part);
    if (vibrationField)
      part.Format("V%d", r->vibration == 1 ? 1 : 0), body.AppendStr(part);
  }
  return Result(Ask(*this, body, LoggerWrappedFamily().modeRecords.set, kLoginMs));
}

int CLoggerProtocol::QueryFastLogging(uint8_t& on) { return QuerySwitch(*this, "PZEV365,0", 43, 3, 3, on); }
int CLoggerProtocol::SetFastLogging(bool on) { return SetSwitch(*this, "PZEV365,2,%d", 45, on); }
// The PZEV394 items carry an item number, 7 or 11, ahead of the value, so their replies have four
// fields and the value is in the fourth.
int CLoggerProtocol::QueryFastSwitch(uint8_t& on) { return QuerySwitch(*this, "PZEV394,0,7", 51, 4, 4, on); }
int CLoggerProtocol::SetFastSwitch(bool on) { return SetSwitch(*this, "PZEV394,7,%d", 53, on); }
int CLoggerProtocol::QueryAltVibration(uint8_t& on) { return QuerySwitch(*this, "PZEV394,0,11", 55, 4, 4, on); }
int CLoggerProtocol::SetAltVibration(bool on) { return SetSwitch(*this, "PZEV394,11,%d", 57, on); }
int CLoggerProtocol::SendDefaultsCommand() { return Result(Ask(*this, Body("PZEV999"), 103, kItemMs)); }

// ---- PZEVWexlanB items -----------------------------------------------------

int CLoggerProtocol::QueryWexlanItems(DeviceSettings_S& s)
{
  Reply_C r;
  // One reply brings seven items: three switches in fields 3 to 5 and four pairs in 6 to 13, which
  // is why 13 fields are the minimum.
  if (!Ask(*this, Body("PZEVWexlanB,0"), 1, kLoginMs, &r) || r.Count() < 13)
    return DEVRES_NO_ANSWER;
  s.altVibrationOn = r.Int(3) > 0 ? 1 : 0;
  s.buzzerOn = r.Int(4) > 0 ? 1 : 0;
  s.wexlanItem3On = r.Int(5) > 0 ? 1 : 0;
  // The members are references, so the loop below writes straight into the settings record.
  struct Item {
    uint8_t& on;
    double& value;
    int32_t& number;
  } items[] = {
      {s.wexlanItem4On, s.wexlanItem4Value, s.wexlanItem4Number},
      {s.wexlanItem5On, s.wexlanItem5Value, s.wexlanItem5Number},
      {s.wexlanItem6On, s.wexlanItem6Value, s.wexlanItem6Number},
      {s.wexlanItem7On, s.wexlanItem7Value, s.wexlanItem7Number},
  };
  for (int i = 0; i < 4; ++i) {
    // The pairs start at field 6: the first is 6 and 7, the last 12 and 13.
    items[i].value = kyAtoF(r[6 + 2 * i].GetBuffer());
    items[i].number = r.Int(7 + 2 * i);
    // There is no switch of its own on the line; a value above 0 means on, which fits
    // SetWexlanValue sending 0 for off.
    items[i].on = items[i].value > 0 ? 1 : 0;
  }
  return DEVRES_OK;
}

int CLoggerProtocol::SetWexlanSwitch(int item, bool on)
{
  if (item < 1 || item > 3)
    return DEVRES_NO_CONNECTION;
  // The wait state follows from the item: 1 to 3 give 3, 5 and 7. The range check above keeps the
  // states of other commands out of reach.
  return Result(Ask(*this, Body("PZEVWexlanB,%d,%d", item, on ? 1 : 0), 1 + 2 * item, kItemMs));
}

int CLoggerProtocol::SetWexlanValue(int item, double value, int number)
{
  if (item < 4 || item > 7)
    return DEVRES_NO_CONNECTION;
  // The value goes out with one decimal, 12.34 as "12.3". Zero or less is sent as a plain 0, and
  // the number is kept in both forms.
  const kyAStr_C body = value > 0 ? Body("PZEVWexlanB,%d,%.1f,%d", item, value, number)
                                  : Body("PZEVWexlanB,%d,0,%d", item, number);
  // Items 4 to 7 wait in states 9, 11, 13 and 15, next after those of the switches.
  return Result(Ask(*this, body, 1 + 2 * item, kItemMs));
}

int CLoggerProtocol::QueryWexlanItem8(uint8_t& first, uint8_t& second)
{
  Reply_C r;
  // Fields 4 and 5 hold the two switches, and the count must be exactly five.
  if (!Ask(*this, Body("PZEVWexlanB,8,0"), 17, kItemMs, &r) || r.Count() != 5)
    return DEVRES_NO_ANSWER;
  first = r.Bool(4) ? 1 : 0;
  second = r.Bool(5) ? 1 : 0;
  return DEVRES_OK;
}

int CLoggerProtocol::SetWexlanItem8(bool first, bool second)
{
  // Both switches travel in one sentence, so a caller who wants to change one must pass the
  // current state of the other.
  return Result(Ask(*this, Body("PZEVWexlanB,8,1,%d,%d", first ? 1 : 0, second ? 1 : 0), 19, kItemMs));
}
