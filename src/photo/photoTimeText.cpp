#include "photoTimeText.h"

#include <atomic>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace {

// The largest count a calendar date is made of (as the system converter).
constexpr uint64_t kMaxTicks = 0x7FFFFFFFFFFFFFFFULL;

bool Split(uint64_t ft, QDate* date, QTime* time)
{
  if (ft > kMaxTicks)
    return false;
  const uint64_t days = ft / kPhotoTicksPerDay;
  const uint64_t secs = (ft % kPhotoTicksPerDay) / 10000000ULL;
  *date = QDate(1601, 1, 1).addDays(static_cast<qint64>(days));
  *time = QTime(0, 0).addSecs(static_cast<int>(secs));
  return date->isValid() && time->isValid();
}

kyWStr_C FromQ(const QString& s)
{
  return kyWStr_C(reinterpret_cast<const kyWChar*>(s.utf16()));
}

}  // namespace

kyWStr_C FormatTimeOfDay(uint64_t ft)
{
  QDate d;
  QTime t;
  if (!Split(ft, &d, &t))
    return kyWStr_C();
  // The locale's long time format, without the zone name: the count is a
  // wall-clock time of no particular zone.
  QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  fmt.remove(zone);
  return FromQ(QLocale::system().toString(t, fmt.trimmed()));
}

kyWStr_C FormatLongDate(uint64_t ft)
{
  QDate d;
  QTime t;
  if (!Split(ft, &d, &t))
    return kyWStr_C();
  return FromQ(QLocale::system().toString(d, QLocale::LongFormat));
}

namespace {

std::atomic<uint64_t> g_timeGeneration{0};

}  // namespace

void photoNoteTimeChange()
{
  g_timeGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint64_t photoTimeGeneration()
{
  return g_timeGeneration.load(std::memory_order_relaxed);
}
