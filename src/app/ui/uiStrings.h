// Texts of the windows, from the string tables through LoadResString, in the
// interface language with English where that language has none.
#pragma once

#include <QString>

#include "kyWStr.h"

// The text up to its first line feed (a command's status prompt); "" when
// the tables do not have the id.
QString uiLoadString(unsigned id);
kyWStr_C uiLoadKyString(unsigned id);
// The part after the first line feed (a command's tooltip).
QString uiLoadTip(unsigned id);
