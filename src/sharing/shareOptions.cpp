#include "shareOptions.h"

namespace {
const SharingOptions_I* g_options = nullptr;
const SharingOptions_I g_defaults;
}  // namespace

void SetSharingOptions(const SharingOptions_I* options) { g_options = options; }

const SharingOptions_I& GetSharingOptions() { return g_options ? *g_options : g_defaults; }
