// Time zones from Qt's time-zone data (the system's tz database through
// QTimeZone), named by the Windows zone names of Qt's mapping table.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kyFormat.h"
#include "timeZoneList.h"

namespace {

std::u16string ToU16(const QString& s)
{
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Registry order: names compared without regard to case.
bool LessNoCase(const QByteArray& a, const QByteArray& b)
{
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

std::vector<QByteArray> WindowsIds()
{
  std::set<QByteArray> ids;
  auto add = [&ids](const QByteArray& iana) {
    QByteArray w = QTimeZone::ianaIdToWindowsId(iana);
    if (!w.isEmpty())
      ids.insert(w);
  };
  for (const QByteArray& iana : QTimeZone::availableTimeZoneIds())
    add(iana);
  // Qt's Windows table names some zones by their older names (Asia/Calcutta)
  // that the available list no longer gives, and leaves out the fixed-offset
  // zones: every zone file of the system's database is asked as well.
  const char* tzdir = std::getenv("TZDIR");
  const std::string root = tzdir && *tzdir ? tzdir : "/usr/share/zoneinfo";
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = it->path().string().substr(root.size() + 1);
    if (rel == "posix" || rel == "right") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec))
      add(QByteArray::fromStdString(rel));
  }
  std::vector<QByteArray> out(ids.begin(), ids.end());
  std::sort(out.begin(), out.end(), LessNoCase);
  return out;
}

// A change of offset as a recurring Windows date: month, day of week, week of
// the month (5 the last), local time on the clock before the change.
SYSTEMTIME_S ChangeDate(const QTimeZone& zone, const QDateTime& atUtc)
{
  const int before = zone.offsetFromUtc(atUtc.addSecs(-1));
  const QDateTime local = atUtc.addSecs(before);
  const QDate d = local.date();
  SYSTEMTIME_S t;
  t.wMonth = static_cast<uint16_t>(d.month());
  t.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
  t.wDay = static_cast<uint16_t>(d.day() + 7 > d.daysInMonth() ? 5 : (d.day() - 1) / 7 + 1);
  t.wHour = static_cast<uint16_t>(local.time().hour());
  t.wMinute = static_cast<uint16_t>(local.time().minute());
  return t;
}

TZI_S ZoneInfo(const QTimeZone& zone, int year)
{
  const QDateTime from(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
  const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
  TZI_S tzi;
  tzi.Bias = -zone.standardTimeOffset(from) / 60;
  bool toDaylight = false;
  bool toStandard = false;
  for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
    if (t.daylightTimeOffset > 0 && !toDaylight) {
      toDaylight = true;
      tzi.Bias = -t.standardTimeOffset / 60;
      tzi.DaylightBias = -t.daylightTimeOffset / 60;
      tzi.DaylightDate = ChangeDate(zone, t.atUtc);
    } else if (t.daylightTimeOffset == 0 && !toStandard) {
      toStandard = true;
      tzi.StandardDate = ChangeDate(zone, t.atUtc);
    }
  }
  if (!toDaylight || !toStandard) {
    // No daylight saving this year.
    const QDateTime mid(QDate(year, 7, 1), QTime(0, 0), Qt::UTC);
    tzi.Bias = -zone.standardTimeOffset(mid) / 60;
    tzi.DaylightBias = 0;
    tzi.StandardDate = SYSTEMTIME_S();
    tzi.DaylightDate = SYSTEMTIME_S();
  }
  return tzi;
}

// "(UTC+01:00) Central European Standard Time"
std::u16string DisplayName(const QTimeZone& zone, const TZI_S& tzi)
{
  const int east = -tzi.Bias;
  const int a = east < 0 ? -east : east;
  std::u16string out;
  const kyFmtArg args[] = {kyFmtMake(east < 0 ? u"-" : u"+"), kyFmtMake(a / 60), kyFmtMake(a % 60)};
  kyFormatAppendW(out, u"(UTC%s%02d:%02d) ", args, 3);
  QString name = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName,
                                  QLocale(QLocale::English, QLocale::UnitedStates));
  if (name.isEmpty())
    name = QString::fromLatin1(zone.id());
  out += ToU16(name);
  return out;
}

// The place a zone is named after: "America/Port-au-Prince" gives
// "Port-au-Prince", "America/North_Dakota/New_Salem" "New Salem".
std::u16string ZoneCity(const QByteArray& iana)
{
  QString city = QString::fromLatin1(iana.mid(iana.lastIndexOf('/') + 1));
  city.replace(QLatin1Char('_'), QLatin1Char(' '));
  return ToU16(city);
}

// Qt names several zones alike ("Eastern Standard Time" is New York's,
// Indianapolis's, Cancun's, Haiti's and Grand Turk's): a name that repeats
// gets the zone's city, and one that still repeats its key, so that a list
// never shows two zones the same.
void TellZonesApart(std::vector<std::u16string>& names, const std::vector<std::u16string>& cities,
                    const std::vector<std::u16string>& keys)
{
  auto repeated = [&names] {
    std::map<std::u16string, int> count;
    for (const std::u16string& n : names)
      ++count[n];
    std::vector<bool> out;
    for (const std::u16string& n : names)
      out.push_back(count[n] > 1);
    return out;
  };
  std::vector<bool> again = repeated();
  for (size_t i = 0; i < names.size(); ++i)
    if (again[i] && !cities[i].empty())
      names[i] += u" (" + cities[i] + u")";
  again = repeated();
  for (size_t i = 0; i < names.size(); ++i)
    if (again[i])
      names[i] += u" [" + keys[i] + u"]";
}

class QtTimeZoneProvider_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    const int year = QDateTime::currentDateTimeUtc().date().year();
    std::vector<std::u16string> names, cities, keys;
    std::vector<TZI_S> infos;
    for (const QByteArray& w : WindowsIds()) {
      const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(w);
      QTimeZone zone(iana);
      if (!zone.isValid())
        continue;
      infos.push_back(ZoneInfo(zone, year));
      names.push_back(DisplayName(zone, infos.back()));
      cities.push_back(ZoneCity(iana));
      keys.push_back(ToU16(QString::fromLatin1(w)));
    }
    TellZonesApart(names, cities, keys);
    for (size_t i = 0; i < names.size(); ++i) {
      TimeZoneRec_S rec;
      SetTimeZoneRec(rec, names[i].c_str(), keys[i].c_str(), keys[i].c_str(), infos[i]);
      list.push_back(rec);
    }
    return !list.empty();
  }

  std::u16string CurrentStdName() override
  {
    const QByteArray iana = QTimeZone::systemTimeZoneId();
    QByteArray w = QTimeZone::ianaIdToWindowsId(iana);
    if (w.isEmpty())
      w = QTimeZone::ianaIdToWindowsId("Etc/" + iana);
    if (w.isEmpty()) {
      // A zone Qt cannot name (a POSIX rule in TZ, say) that is plain UTC.
      const QTimeZone zone = QTimeZone::systemTimeZone();
      const QDateTime now = QDateTime::currentDateTimeUtc();
      if (zone.isValid() && zone.offsetFromUtc(now) == 0 && !zone.hasDaylightTime())
        w = "UTC";
    }
    return ToU16(QString::fromLatin1(w));
  }
};

}  // namespace

TimeZoneProvider_V* QtTimeZoneProvider()
{
  static QtTimeZoneProvider_C provider;
  return &provider;
}
