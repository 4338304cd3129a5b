/*
 * Formats times and distances for display: a time is shifted from UTC into the display zone, a
 * distance goes through the unit converter, and each comes back as one string.
 */
#include "trackUiText.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "CPhotoManager.h"
#include "UnitConv.h"
#include "kyWStr.h"
#include "uiUtil.h"

namespace {

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta = 116444736000000000LL;

}  // namespace

QString trackTimeText(uint64_t utcFileTime)
{
  if (utcFileTime == 0)
    return QString();
  const int64_t bias = CPhotoManager::g_PhotoMgr().GetDisplayTimeZoneBias();
  // The bias is in minutes, and 600000000 ticks of 100 ns make one. A bias of -60 therefore adds
  // an hour.
  const int64_t local = static_cast<int64_t>(utcFileTime) - bias * 600000000LL;
  // Qt::UTC keeps Qt from applying the computer's own zone on top of the bias.
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch((local - kEpochDelta) / 10000, Qt::UTC);
  if (!dt.isValid())
    return QString();
  const QLocale locale(QLocale::system().name());
  return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(dt.time(), QLocale::ShortFormat);
}

QString trackDistanceText(double km)
{
  kyWStr_C value, unit;
  g_UnitConv().FormatDistance(km, value, unit, false);
  return uiQStr(value) + QLatin1Char(' ') + uiQStr(unit);
}
