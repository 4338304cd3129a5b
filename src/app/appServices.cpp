#include "appServices.h"

AppServices_S& appServices()
{
  static AppServices_S services;
  return services;
}

void appAddLocalizedReset(std::function<void()> step)
{
  auto& reset = appServices().resetLocalizedResources;
  reset = [previous = std::move(reset), step = std::move(step)] {
    if (previous)
      previous();
    step();
  };
}
