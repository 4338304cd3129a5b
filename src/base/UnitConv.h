// UnitConv_C: speeds (km/h), distances (km) and altitudes (m) in the user's
// unit system, as numbers or as value and unit texts. The texts are
// locale-free (a decimal point always). User-interface thread only.
#pragma once

#include "kyWStr.h"

enum UnitSystem { UnitMetric = 0, UnitImperial = 1, UnitNautical = 2 };

class UnitConv_C {
public:
  void SetUnitSystem(int s) { system = s; }
  int GetUnitSystem() const { return system; }

  // 0 for a system outside 0..2.
  double ConvSpeed(double kmh) const;
  // decimals 0 prints a whole number, else that many decimals.
  void FormatSpeed(double kmh, kyWStr_C& value, kyWStr_C& unit, int decimals) const;
  // Below one km (mi) the value is in whole metres (feet), truncated. A
  // system outside 0..2 leaves both texts as they were.
  void FormatDistance(double km, kyWStr_C& value, kyWStr_C& unit, bool precise) const;
  double ConvAltitude(double m) const;
  // Whole metres or feet, truncated.
  void FormatAltitude(double m, kyWStr_C& value, kyWStr_C& unit) const;

  int system = UnitMetric;
};

// The shared instance, made on first use (metric).
UnitConv_C& g_UnitConv();
