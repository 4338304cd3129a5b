/*
 * Holds the one shared hook table through which sharing code finds its installed options.
 */
#include "shareOptions.h"

SharingOptionHooks_S& sharingOptionHooks()
{
  static SharingOptionHooks_S hooks;
  return hooks;
}

void SetSharingOptions(const SharingOptions_I* options) { sharingOptionHooks().sharing = options; }

const SharingOptions_I& GetSharingOptions() { return *sharingOptionHooks().sharing.Get(); }
