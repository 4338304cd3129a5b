#include "DeviceOptions.h"

#include <atomic>

namespace {
std::atomic<const DeviceOptions_I*> g_options{nullptr};
}  // namespace

void SetDeviceOptions(const DeviceOptions_I* options) { g_options.store(options, std::memory_order_release); }

const DeviceOptions_I& GetDeviceOptions()
{
  static const DeviceOptions_I defaults;
  const DeviceOptions_I* options = g_options.load(std::memory_order_acquire);
  return options ? *options : defaults;
}
