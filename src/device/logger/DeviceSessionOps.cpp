/*
 * Runs the password, settings, erase and reset operations on a logger. Each one passes a lambda to
 * the session's RunOperation, and the lambda receives the engine and the model row and picks the
 * command of the main or the wrapped family. The password operations also pass NeedsPassword as a
 * model test, the others pass null. Reset is the one operation that chains several steps: erase,
 * restore defaults, read the settings back, and write them again if ApplyResetDefaults changed
 * something.
 */
#include "DeviceSessionOps.h"

#include "DeviceModel.h"
#include "LogPoint.h"
#include "LoggerSettingsSeq.h"

namespace {

// "PZEV182,10,6": the standard exchange, 3000 ms per send.
constexpr int kProtectionQueryMs = 3000;

bool NeedsPassword(const DeviceModel_S& row) { return row.hasPassword != 0; }

// The password commands: the logger's text as narrow text (null as empty).
kyAStr_C Narrow(const kyWChar* text) { return text ? kyAStr_C(text) : kyAStr_C(); }

}  // namespace

// protectedOn is written only when a reply of four fields arrived. In the other cases it keeps the
// caller's value, so it may be used only after DEVRES_OK.
DeviceResult QueryPasswordProtection(CDeviceSession& session, bool& protectedOn)
{
  return session.RunOperation(-1, 100, DEVPROG_CONFIGURE, NeedsPassword,
                              [&](CLoggerProtocol& e, const DeviceModel_S&) -> DeviceResult {
                                DeviceProgress_S& p = session.progress;
                                p.Report(DEVPROG_READ_STATUS);
                                if (!e.IsAttached())
                                  return DEVRES_NO_CONNECTION;
                                DeviceResult result = DEVRES_NO_ANSWER;
                                // The wait states are odd, as the engine requires: the reply
                                // handler moves 31 to 32 or 35 to 36, and Exchange returns true on
                                // that step.
                                if (e.Exchange(kyAStr_C("PZEV182,10,6"), e.IsWrappedFamily() ? 31 : 35,
                                               kProtectionQueryMs)) {
                                  if (e.ReplyFields().GetCount() == 4) {
                                    // Index 3 counts from 0, so it is the fourth field. Fields
                                    // "PZEV182", "10", "6", "1" would give true, and a last field
                                    // of "0" false.
                                    const kyAStr_C* f4 =
                                        static_cast<const kyAStr_C*>(e.ReplyFields().GetAt(e.ReplyFields().FindIndex(3)));
                                    protectedOn = f4 && f4->ToInt() > 0;
                                    result = DEVRES_OK;
                                  }
                                }
                                // Comes after the fields are read, since the reply belongs to the
                                // wait being ended. After a failed Exchange the state is already 0
                                // and this changes nothing.
                                e.EndWait();
                                p.pos = p.max;
                                p.Report(DEVPROG_READ_STATUS);
                                return result;
                              });
}

DeviceResult SetPasswordProtection(CDeviceSession& session, const kyWChar* user, const kyWChar* password,
                                   int protection)
{
  // The narrow copies live in locals so that the GetBuffer pointers stay valid while the command
  // runs. A null text becomes an empty one, which the password commands answer with result 1.
  const kyAStr_C u = Narrow(user), pw = Narrow(password);
  return session.RunOperation(-1, 100, DEVPROG_CONFIGURE, NeedsPassword,
                              [&](CLoggerProtocol& e, const DeviceModel_S&) {
                                return e.IsWrappedFamily()
                                           ? e.SetProtectionWrapped(u.GetBuffer(), pw.GetBuffer(), protection != 0,
                                                                    session.progress)
                                           : e.SetProtection(u.GetBuffer(), pw.GetBuffer(), protection != 0,
                                                             session.progress);
                              });
}

DeviceResult Login(CDeviceSession& session, const kyWChar* user, const kyWChar* password)
{
  const kyAStr_C u = Narrow(user), pw = Narrow(password);
  return session.RunOperation(-1, 100, DEVPROG_CONFIGURE, NeedsPassword,
                              [&](CLoggerProtocol& e, const DeviceModel_S&) {
                                return e.IsWrappedFamily()
                                           ? e.LoginWrapped(u.GetBuffer(), pw.GetBuffer(), session.progress)
                                           : e.Login(u.GetBuffer(), pw.GetBuffer(), session.progress);
                              });
}

DeviceResult ChangeLogin(CDeviceSession& session, const kyWChar* oldUser, const kyWChar* oldPassword,
                         const kyWChar* newUser, const kyWChar* newPassword)
{
  // All four texts are converted before the session is used; a null one arrives at the command as
  // empty text.
  const kyAStr_C ou = Narrow(oldUser), op = Narrow(oldPassword), nu = Narrow(newUser), np = Narrow(newPassword);
  return session.RunOperation(-1, 100, DEVPROG_CONFIGURE, NeedsPassword,
                              [&](CLoggerProtocol& e, const DeviceModel_S&) {
                                return e.IsWrappedFamily()
                                           ? e.ChangeLoginWrapped(ou.GetBuffer(), op.GetBuffer(), nu.GetBuffer(),
                                                                  np.GetBuffer(), session.progress)
                                           : e.ChangeLogin(ou.GetBuffer(), op.GetBuffer(), nu.GetBuffer(),
                                                           np.GetBuffer(), session.progress);
                              });
}

DeviceResult ReadSettings(CDeviceSession& session, DeviceSettings_S& settings)
{
  return session.RunOperation(10, 100, DEVPROG_READ_STATUS, nullptr,
                              [&](CLoggerProtocol& e, const DeviceModel_S& row) {
                                // The model id and name come from the model row, not from the
                                // logger's replies, so they are filled in even when the read
                                // fails.
                                settings.modelId = row.id;
                                const DeviceResult r = e.IsWrappedFamily()
                                                           ? ReadSettingsWrapped(e, settings, session.progress)
                                                           : ReadSettingsSeq(e, settings, session.progress);
                                settings.modelName = kyWStr_C(row.name);
                                // An unanswered query is a read that failed.
                                return r == DEVRES_NO_ANSWER ? DEVRES_READ_FAILED : r;
                              });
}

DeviceResult WriteSettings(CDeviceSession& session, DeviceSettings_S& settings)
{
  // Unlike ReadSettings, an unanswered command is passed on under its own result and not turned
  // into a read failure.
  return session.RunOperation(10, 100, DEVPROG_CONFIGURE, nullptr, [&](CLoggerProtocol& e, const DeviceModel_S&) {
    return e.IsWrappedFamily() ? WriteSettingsWrapped(e, settings, session.progress)
                               : WriteSettingsSeq(e, settings, session.progress);
  });
}

DeviceResult ClearLog(CDeviceSession& session)
{
  // Both erase commands return 12 when cancelled and 2 when unanswered, and these reach the caller
  // unchanged.
  return session.RunOperation(10, 100, DEVPROG_CLEAR_LOG, nullptr, [&](CLoggerProtocol& e, const DeviceModel_S&) {
    return e.IsWrappedFamily() ? e.EraseLogWrapped(session.progress) : e.EraseLog(session.progress);
  });
}

// Edits s in place towards the reset values and returns whether it has to be written back. The
// order of the checks matters: the two early returns exclude whole groups of models from the rules
// below them.
bool ApplyResetDefaults(const DeviceModel_S& row, DeviceSettings_S& s)
{
  bool changed = false;
  LogFormatMask_S format;
  format.SetFromMask(static_cast<uint32_t>(s.logFormat));
  // Only switches flags on; a field the logger records beyond these seven stays selected.
  for (int bit : {LOGF_UTC, LOGF_VALID, LOGF_LAT, LOGF_LON, LOGF_HEIGHT, LOGF_SPEED, LOGF_RCR})
    format.Flag(bit) = 1;
  // A mask that already held the seven flags comes out the same, and then the format alone causes
  // no write.
  if (format.GetMask() != static_cast<uint32_t>(s.logFormat)) {
    s.logFormat = static_cast<int32_t>(format.GetMask());
    changed = true;
  }
  if (row.hasDeviceName && !s.deviceName.IsEmpty()) {
    s.deviceName.Empty();
    changed = true;
  }
  // Models with mode records stop here, so their fast logging, vibration, buzzer, item 020 and
  // schedule stay as read.
  if (row.hasModeRecords)
    return changed;
  if (row.hasFastLog && s.fastLogging == 1) {
    s.fastLogging = 0;
    changed = true;
  }
  // Models with these items still get fast logging switched off above, but none of the rules
  // below.
  if (row.wexlanItems)
    return changed;
  // Set without comparing with the old value, so a model that gets this far and has vibration is
  // written back on each reset.
  if (row.hasVibration) {
    s.vibrationOn = row.vibrationOffByDefault ? 0 : 1;
    changed = true;
  }
  if (row.hasBuzzer && s.buzzerOn == 0) {
    s.buzzerOn = 1;
    changed = true;
  }
  // With item020On 1, A 5 and B 3, both values become 0 while the switch stays 1. With A already
  // 0, B is left alone.
  if (row.hasItem020 && s.item020On == 1 && s.item020A > 0) {
    s.item020A = 0;
    s.item020B = 0;
    changed = true;
  }
  // One entry in either list is enough to clear both the dated and the weekly schedule.
  if (row.hasSchedule && s.schedule.GetDateCount() + s.schedule.GetWeekCount() > 0) {
    s.schedule.Clear();
    changed = true;
  }
  return changed;
}

namespace {

// "PZEV182,10,4": erase and factory settings of the loggers with a password.
DeviceResult EraseWithDefaults(CLoggerProtocol& e, DeviceProgress_S& p, bool toMax)
{
  p.Report(DEVPROG_INIT_LOGGER);
  if (!e.IsAttached())
    return DEVRES_NO_CONNECTION;
  // This call takes no progress record, so the display stands still between the two reports, for
  // up to 100 s per send in the main family.
  const DeviceResult r = e.SendEraseAndDefaults();
  if (toMax)
    p.pos = p.max;
  p.Report(DEVPROG_INIT_LOGGER);
  return r;
}

// An erase that merely failed does not stop the sequence: its result is kept in erased and
// returned at the end. An error from restoring or reading returns earlier and takes its place.
DeviceResult ResetMain(CLoggerProtocol& e, const DeviceModel_S& row, DeviceProgress_S& p)
{
  p.SetRange(20, 70);
  DeviceResult erased;
  if (row.hasPassword) {
    erased = EraseWithDefaults(e, p, true);
  } else {
    erased = e.EraseLog(p);
  }
  // Cancelled or pulled out mid-erase: nothing more goes to the logger. The
  // erase with the factory settings says a Cancel as an unanswered command.
  if (erased == DEVRES_CANCELLED || e.Cancelled() || e.LineGone())
    return erased;
  // This range covers both restoring the defaults and reading the settings back.
  p.SetRange(70, 80);
  DeviceResult r = e.RestoreDefaults(p);
  if (r != DEVRES_OK)
    return r;
  // Read after the restore, so ApplyResetDefaults compares with what the logger holds now and only
  // the remaining differences cause a write.
  DeviceSettings_S settings;
  r = ReadSettingsSeq(e, settings, p);
  if (r != DEVRES_OK)
    return r == DEVRES_NO_ANSWER ? DEVRES_READ_FAILED : r;
  DeviceResult written = DEVRES_OK;
  if (ApplyResetDefaults(row, settings)) {
    p.SetRange(80, 100);
    written = WriteSettingsSeq(e, settings, p);
  }
  // A logger whose log was not erased, or whose defaults did not take, is not reset.
  return erased != DEVRES_OK ? erased : written;
}

}  // namespace

// The main family goes through the whole of ResetMain. For the wrapped family the result of the
// erase is the result of the reset.
DeviceResult ResetDevice(CDeviceSession& session)
{
  return session.RunOperation(10, 20, DEVPROG_CLEAR_LOG, nullptr, [&](CLoggerProtocol& e, const DeviceModel_S& row) {
    DeviceProgress_S& p = session.progress;
    if (!e.IsWrappedFamily())
      return ResetMain(e, row, p);
    // The wrapped family only erases; it keeps its settings.
    return row.hasPassword ? EraseWithDefaults(e, p, true) : e.EraseLogWrapped(p);
  });
}
