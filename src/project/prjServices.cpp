/*
 * Holds the process-wide services record, constructed on the first call.
 */
#include "prjServices.h"

prjServices_S& prjServices()
{
  static prjServices_S services;
  return services;
}
