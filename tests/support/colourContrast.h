#pragma once
// Contrast of colours as the web's accessibility guidelines measure it, for
// the tests that check a text or a sign reads on what it is drawn on.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace testenv {

// Relative luminance of an sRGB colour.
inline double Luminance(QRgb c)
{
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// From 1 (the same) to 21 (black on white).
inline double Contrast(QRgb a, QRgb b)
{
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace testenv
