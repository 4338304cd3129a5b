/*
 * Turns metric input into the unit system held by the instance, as a number or as a value text
 * with its unit text. Speed has one conversion that serves both the number and the text, while
 * distance and altitude pick factor, unit and precision together as they format. No result is
 * kept, so a change of system shows from the next call on, and texts made earlier keep their old
 * unit.
 */
#include "UnitConv.h"

namespace {

// The imperial factor is the system's own (not 0.621371); stored values and
// reports rely on it.
constexpr double kMilesPerKm = 0.621504;
constexpr double kNmPerKm = 0.5399568;
constexpr double kFeetPerMetre = 3.2808399;

}  // namespace

double UnitConv_C::ConvSpeed(double kmh) const
{
  switch (system) {
  case UnitMetric:
    return kmh;
  case UnitImperial:
    return kmh * kMilesPerKm;
  case UnitNautical:
    return kmh * kNmPerKm;
  default:
    return 0;
  }
}

void UnitConv_C::FormatSpeed(double kmh, kyWStr_C& value, kyWStr_C& unit, int decimals) const
{
  const double v = ConvSpeed(kmh);
  if (decimals == 0) {
    value.Format(u"%.0f", v);
  } else {
    kyWStr_C fmt;
    // The doubled percent sign survives this first pass: decimals 2 gives "%.2f", which the second
    // pass applies to the speed.
    fmt.Format(u"%%.%df", decimals);
    value.Format(fmt.GetBuffer(), v);
  }
  // An unknown system still gets both texts here, the 0 from ConvSpeed and km/h.
  unit = system == UnitImperial ? u"mph" : system == UnitNautical ? u"knot" : u"km/h";
}

void UnitConv_C::FormatDistance(double km, kyWStr_C& value, kyWStr_C& unit, bool precise) const
{
  switch (system) {
  case UnitMetric:
    // The unrounded value decides the unit, so 0.9996 km prints as 999 m and 1.04 km as 1.0 km.
    // Negative distances follow the same limits.
    if (km >= 1 || km <= -1) {
      value.Format(precise ? u"%.3f" : u"%.1f", km);
      unit = u"km";
    } else {
      value.Format(u"%d", static_cast<int>(km * 1000));
      unit = u"m";
    }
    break;
  case UnitImperial: {
    const double mi = km * kMilesPerKm;
    if (mi >= 1 || mi <= -1) {
      value.Format(precise ? u"%.3f" : u"%.1f", mi);
      unit = u"mi";
    } else {
      // Half a kilometre is 0.310752 mi, times 5280 is 1640.77, printed as 1640 ft.
      value.Format(u"%d", static_cast<int>(mi * 5280));
      unit = u"ft";
    }
    break;
  }
  case UnitNautical:
    value.Format(u"%.1f", km * kNmPerKm);
    unit = u"NM";
    break;
  default:
    break;
  }
}

double UnitConv_C::ConvAltitude(double m) const
{
  // An unknown system returns the metres unchanged, whereas ConvSpeed returns 0 for it.
  return system == UnitImperial || system == UnitNautical ? m * kFeetPerMetre : m;
}

void UnitConv_C::FormatAltitude(double m, kyWStr_C& value, kyWStr_C& unit) const
{
  switch (system) {
  case UnitMetric:
    value.Format(u"%d", static_cast<int>(m));
    unit = u"m";
    break;
  case UnitImperial:
  case UnitNautical:
    value.Format(u"%d", static_cast<int>(m * kFeetPerMetre));
    unit = u"ft";
    break;
  default:
    break;
  }
}

UnitConv_C& g_UnitConv()
{
  static UnitConv_C conv;
  return conv;
}
