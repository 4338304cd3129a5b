#include "appServices.h"

AppServices_S& appServices()
{
  static AppServices_S services;
  return services;
}
