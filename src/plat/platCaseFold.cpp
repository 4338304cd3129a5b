/*
 * Folds letters to lower case by arithmetic on code point ranges, without a table or locale; the
 * UTF-16 functions apply it unit by unit.
 */
#include "platCaseFold.h"

namespace plat {

char32_t FoldCase(char32_t c)
{
  if (c < 0x80)
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower, with two stretches where the upper
    // case letter sits on the odd code point.
    if (c == 0x130)
      return 'i';
    if (c == 0x178)
      return 0xFF;
    // Capitals are odd here, so 0x139 becomes 0x13A; in the rest of the block they are even, as
    // 0x100 becomes 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? c + 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)  // Greek capitals
    return c + 32;
  if (c >= 0x410 && c <= 0x42F)  // Cyrillic capitals
    return c + 32;
  // These lie 80 below their small forms: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F)
    return c + 80;
  return c;
}

std::u16string FoldCase16(std::u16string_view s)
{
  std::u16string out(s);
  for (char16_t& c : out)
    if (c < 0xD800 || c > 0xDFFF)
      c = static_cast<char16_t>(FoldCase(c));
  return out;
}

bool EqualNoCase16(std::u16string_view a, std::u16string_view b)
{
  // Folding keeps the number of units, so texts of different length can't match.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x != y && FoldCase(x) != FoldCase(y))
      return false;
  }
  return true;
}

}  // namespace plat
