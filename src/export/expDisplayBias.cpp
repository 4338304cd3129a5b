// The registered display time-zone source.
#include "expDisplayBias.h"

namespace {
const expDisplayBiasSource_I* g_source = nullptr;
}  // namespace

void expSetDisplayBiasSource(const expDisplayBiasSource_I* source) { g_source = source; }

int expGetDisplayTzMinutes() { return g_source ? -g_source->GetDisplayTimeZoneBias() : 0; }
