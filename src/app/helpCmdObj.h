// The help command object: "showUserManual", "showOnlineSupport",
// "showSoftwareUpdate" and "aboutProg". Each records its call without
// arguments, does its work and answers "true" whatever the shell reports.
//
// An installation may point the manual of each interface language, the
// support page and the download page elsewhere through texts under the
// local-machine key "Software\Vantoria Applications\Mirelta\Bundle".
#pragma once

#include "cmdObj.h"
#include "kyWStr.h"

class helpCmdObj_C : public cmdObj_V {
public:
  void RegisterCommands() override;

  CmdResult_S ShowUserManual();
  CmdResult_S ShowOnlineSupport();
  CmdResult_S ShowSoftwareUpdate();
  CmdResult_S AboutProg();

  // The manual of the interface language set in the installation's key, else
  // "users_manual.pdf" in the given folder (which ends with a separator).
  static kyWStr_C GetUserManualPath(const kyWChar* programFolder);
  // The registry value that names the manual of a language id.
  static const kyWChar* UserManualValue(unsigned lang);
  // The built-in addresses of the support and download pages.
  static const kyWChar* DefaultSupportAddress();
  static const kyWChar* DefaultUpdateAddress();

private:
  static bool s_registered;
};

helpCmdObj_C* g_HelpCmdObj();
