// Key paths of the options store, shared by its source files.
#pragma once

#include "kyMem.h"

inline constexpr const kyWChar* optKeyPath = u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting";
