// Small path helpers of the photo library ('/' separated paths).
#pragma once

#include <string>

#include "kyWStr.h"

// The name after the last '/' (the whole text without one).
kyWStr_C photoFileName(const kyWChar* path);
// The extension of the file name without its dot; empty without a dot.
kyWStr_C photoFileExt(const kyWChar* path);
// The UTF-8 form the system takes.
std::string photoU8(const kyWChar* path);
