// Letter-case folding for names that the program treats without regard to case
// (registry key and value names, file masks). Windows compares such names after
// mapping both to one case; this covers the scripts that names of this program
// and its users realistically hold (Latin, Greek, Cyrillic) without depending on
// the process locale.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The lower-case form of one code point; anything without a simple mapping is
// returned unchanged.
char32_t FoldCase(char32_t c);

// Every UTF-16 code unit folded; surrogates pass through unchanged.
std::u16string FoldCase16(std::u16string_view s);

// True when the two texts are equal after folding.
bool EqualNoCase16(std::u16string_view a, std::u16string_view b);

}  // namespace plat
