/*
 * Hands its callers one shared hook table, built on the first call.
 */
#include "uiShellHooks.h"

ShellHooks_S& uiShellHooks()
{
  static ShellHooks_S hooks;
  return hooks;
}
