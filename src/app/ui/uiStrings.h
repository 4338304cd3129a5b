// Texts of the windows, from the string tables through LoadResString.
//
// The windows' own English texts are also kept here, for ids whose entry the
// tables do not have yet: the tables win whenever they hold the id.
#pragma once

#include <QString>

#include "kyWStr.h"

// The text up to its first line feed (a command's status prompt); "" when
// neither the tables nor the windows' own texts have the id.
QString uiLoadString(unsigned id);
kyWStr_C uiLoadKyString(unsigned id);
// The part after the first line feed (a command's tooltip).
QString uiLoadTip(unsigned id);
