#include "appServices.h"

AppServices_S& appServices()
{
  static AppServices_S services;
  return services;
}

void appAddLocalizedReset(std::function<void()> step)
{
  auto& reset = appServices().resetLocalizedResources;
  // Steps may come before the frame's own reload is set; they run after it.
  reset = [previous = reset.Function(), step = std::move(step)] {
    if (previous)
      previous();
    step();
  };
}
