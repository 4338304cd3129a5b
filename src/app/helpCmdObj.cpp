/*
 * Runs the four help commands. The table's entry functions drop their argument value and pass the
 * call to the single helpCmdObj_C, whose methods share one order: enter the registry's command
 * gate, write the record, then act. A call the gate refuses returns a default result and leaves no
 * record. Each target is looked up in the installation's key first; the built-in page address, or
 * the PDF in the data folder, is used when that gives an empty text.
 */
#include "helpCmdObj.h"

#include <string_view>

#include "CRegistry.h"
#include "appServices.h"
#include "appUi.h"
#include "kySys.h"
#include "optStore.h"
#include "resStrings.h"
#include "resource.h"
#include "shellHelpers.h"

#ifndef MIRELTA_SUPPORT_URL
// A build may define this macro itself. It must be a plain narrow string literal, because WIDEN
// puts the u prefix in front of it.
#define MIRELTA_SUPPORT_URL "https://www.vantoria.com/forum/"
#endif
#ifndef MIRELTA_UPDATE_URL
#define MIRELTA_UPDATE_URL "https://www.vantoria.com/download/datalogger/"
#endif

namespace {

const kyWChar* const kBundleKey = u"Software\\Vantoria Applications\\Mirelta\\Bundle";

// Two steps are needed: WIDEN expands its argument before WIDEN2 pastes the u onto it. Pasted
// directly, the macro's name would become uMIRELTA_SUPPORT_URL instead of its text becoming a
// u"..." literal.
#define WIDEN2(s) u##s
#define WIDEN(s) WIDEN2(s)

// A text of the installation's key; "" when the key or the value is missing.
kyWStr_C BundleValue(const kyWChar* name)
{
  // Opened without creating, so merely asking for a value leaves the local-machine key as it was.
  CRegistry reg(CREG_OPENONLY);
  reg.Open(kBundleKey, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
  CRegEntry& e = reg[name];
  return kyWStr_C(e.exists ? static_cast<const kyWChar*>(e) : u"");
}

// A value that exists but is empty counts as missing, so an installation cannot switch a page off
// by blanking its value.
void OpenPage(const kyWChar* valueName, const kyWChar* builtIn)
{
  kyWStr_C address = BundleValue(valueName);
  ShellOpen(address.IsEmpty() ? builtIn : address.GetBuffer());
}

// A web address, which only the desktop's opener can tell is there.
bool IsAddress(const kyWStr_C& target)
{
  const std::u16string_view text(target.GetBuffer(), target.GetLength());
  const size_t scheme = text.find(u"://");
  return scheme != std::u16string_view::npos && scheme > 0 && text.substr(0, scheme).find(u'/') == text.npos;
}

CmdResult_S e_ShowUserManual(kyJson_C*) { return g_HelpCmdObj()->ShowUserManual(); }
CmdResult_S e_ShowOnlineSupport(kyJson_C*) { return g_HelpCmdObj()->ShowOnlineSupport(); }
CmdResult_S e_ShowSoftwareUpdate(kyJson_C*) { return g_HelpCmdObj()->ShowSoftwareUpdate(); }
CmdResult_S e_AboutProg(kyJson_C*) { return g_HelpCmdObj()->AboutProg(); }

const kyCmdTableRow_S kHelpTable[] = {
    {u"showUserManual", e_ShowUserManual},
    {u"showOnlineSupport", e_ShowOnlineSupport},
    {u"showSoftwareUpdate", e_ShowSoftwareUpdate},
    {u"aboutProg", e_AboutProg},
};

}  // namespace

bool helpCmdObj_C::s_registered = false;

helpCmdObj_C* g_HelpCmdObj()
{
  static helpCmdObj_C obj;
  return &obj;
}

void helpCmdObj_C::RegisterCommands()
{
  // The 4 is the row count of kHelpTable, kept by hand: change both together.
  RegisterOnce(s_registered, 4, kHelpTable);
}

const kyWChar* helpCmdObj_C::UserManualValue(unsigned lang)
{
  // The id is compared whole, so any id without a case of its own gets the English value: 1031
  // gives UsersManual_German, an unlisted id UsersManual_EN.
  switch (lang) {
    case 1028: return u"UsersManual_TC";
    case 1029: return u"UsersManual_Czech";
    case 1031: return u"UsersManual_German";
    case 1036: return u"UsersManual_French";
    case 1040: return u"UsersManual_Italian";
    case 1041: return u"UsersManual_Japanese";
    case 1042: return u"UsersManual_Korean";
    case 1043: return u"UsersManual_Dutch";
    case 1045: return u"UsersManual_Polish";
    case 1046: return u"UsersManual_Portuguese";
    case 1049: return u"UsersManual_Russian";
    case 1054: return u"UsersManual_Thailand";
    case 1055: return u"UsersManual_Turkish";
    case 2052: return u"UsersManual_SC";
    case 3082: return u"UsersManual_Spanish";
    default: return u"UsersManual_EN";
  }
}

const kyWChar* helpCmdObj_C::DefaultSupportAddress()
{
  return WIDEN(MIRELTA_SUPPORT_URL);
}

const kyWChar* helpCmdObj_C::DefaultUpdateAddress()
{
  return WIDEN(MIRELTA_UPDATE_URL);
}

// The file is compiled together with others: the macros end here.
#undef WIDEN
#undef WIDEN2

kyWStr_C helpCmdObj_C::GetUserManualPath(const kyWChar* programFolder)
{
  kyWStr_C path = BundleValue(UserManualValue(optGetDisplayLanguage()));
  // There is no second try with UsersManual_EN: when the German value is missing, a German
  // interface goes straight to the PDF in the folder.
  if (path.IsEmpty()) {
    path = programFolder;
    path.Append(u"users_manual.pdf");
  }
  return path;
}

CmdResult_S helpCmdObj_C::ShowUserManual()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  g_CmdRegistry()->LogCall(u"showUserManual", nullptr);
  // The manual is read-only data shipped with the program: the data folder.
  kySys_C* sys = g_CmdRegistry()->GetSys();
  // The registry has no system object before OpenRecordFiles, and the object may have no data
  // folder; either way kyGetDataDir supplies it.
  kyWStr_C folder(sys && sys->GetDataDir() ? sys->GetDataDir() : kyGetDataDir());
  const kyWStr_C manual = GetUserManualPath(folder.GetBuffer());
  // The desktop's opener fails unseen on a file that is not there.
  bool isDir = false;
  // A file test on a web address would fail, so addresses skip it and go straight to the opener. A
  // folder counts as a missing manual.
  if (!IsAddress(manual) && (!kyFileStatus(manual.GetBuffer(), &isDir, nullptr) || isDir)) {
    kyWStr_C text;
    LoadResString(IDS_USER_MANUAL_MISSING, text);
    FillName(text, manual.GetBuffer());
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONWARNING);
    return cmdResult(true);
  }
  ShellOpen(manual.GetBuffer());
  return cmdResult(true);
}

CmdResult_S helpCmdObj_C::ShowOnlineSupport()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  g_CmdRegistry()->LogCall(u"showOnlineSupport", nullptr);
  OpenPage(u"OnlineSupport", DefaultSupportAddress());
  return cmdResult(true);
}

CmdResult_S helpCmdObj_C::ShowSoftwareUpdate()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  g_CmdRegistry()->LogCall(u"showSoftwareUpdate", nullptr);
  OpenPage(u"SoftwareUpdate", DefaultUpdateAddress());
  return cmdResult(true);
}

CmdResult_S helpCmdObj_C::AboutProg()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  g_CmdRegistry()->LogCall(u"aboutProg", nullptr);
  appServices().showAboutDialog();
  return cmdResult(true);
}
