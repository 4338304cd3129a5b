/*
 * Carries out the options command, whether the values come straight from a caller or from a
 * replayed record. The table entry decodes a record's arguments with FromArgs and passes the
 * struct to ToolOptions, which encodes it again with ToArgs for the call log before it touches the
 * store. From there the order matters: the old value is compared with the new one before the
 * setter overwrites it, and the running program is told afterwards. One shared command object
 * serves these calls.
 */
#include "toolCmdObj.h"

#include <vector>

#include "CEventTrigger.h"
#include "appServices.h"
#include "optStore.h"
#include "resStrings.h"
#include "timeZoneList.h"

namespace {

CmdResult_S e_ToolOptions(kyJson_C* args)
{
  return g_ToolCmdObj()->ToolOptions(toolCmdObj_C::FromArgs(args));
}

const kyCmdTableRow_S kToolTable[] = {{u"toolOptions", e_ToolOptions}};

void PutText(kyJson_C& args, const kyWChar* name, const kyWChar* text)
{
  args.SetMember(name, new kyJson_C(text));
}

// Numbers go into the record as decimal text, so 30 is written as "30"; FromArgs reads them back
// through cmdArgInt.
void PutNumber(kyJson_C& args, const kyWChar* name, int value)
{
  kyWStr_C text;
  text.Format(u"%d", value);
  PutText(args, name, text.GetBuffer());
}

// The command object only fires; it hears nothing.

bool HasDocument()
{
  return appServices().hasDocument();
}

// A pointer to 0 or 1 carries the China map choice; null is passed when the page is rewritten for
// another reason.
void WriteMapPage(const int* offsetOption)
{
  appServices().writeMapPage(0, offsetOption);
}

}  // namespace

bool toolCmdObj_C::s_registered = false;

// Built on the first call and kept until the program ends; callers must not delete it.
toolCmdObj_C* g_ToolCmdObj()
{
  static toolCmdObj_C obj;
  return &obj;
}

toolCmdObj_C::toolCmdObj_C()
{
  m_events.Subscribe(nullptr);
}

toolCmdObj_C::~toolCmdObj_C()
{
}

void toolCmdObj_C::RegisterCommands()
{
  RegisterOnce(s_registered, 1, kToolTable);
}

void toolCmdObj_C::ToArgs(const ToolOptions_S& o, kyJson_C& args)
{
  args.SetObject();
  // A unit other than 0 or 1 is left out of the record, and so is such a latlng.
  if (o.unit == 0 || o.unit == 1)
    PutText(args, u"unit", o.unit == 0 ? u"metric" : u"imperial");
  if (o.latlng == 0 || o.latlng == 1)
    PutText(args, u"latlng", o.latlng == 0 ? u"dms" : u"deg");
  PutNumber(args, u"separateTrackInterval", o.separateTrackInterval);
  PutText(args, u"photoTimeZone", o.photoTimeZone.GetBuffer());
  PutNumber(args, u"maxPhotoDiffTime", o.maxPhotoDiffTime);
  PutNumber(args, u"groupPhotoDistance", o.groupPhotoDistance);
  PutText(args, u"flickrAccount", o.flickrAccount.GetBuffer());
  PutNumber(args, u"kmzMaxPhotoEdgeSize", o.kmzMaxPhotoEdgeSize);
  PutText(args, u"chinaGoogleMap", o.chinaGoogleMap ? u"true" : u"false");
  PutText(args, u"preloadDestFile", o.preloadDestFile ? u"true" : u"false");
  PutNumber(args, u"displayLanguage", o.displayLanguage);
}

ToolOptions_S toolCmdObj_C::FromArgs(const kyJson_C* args)
{
  ToolOptions_S o;
  // Anything but the exact text "imperial" gives 0, so metric is the fallback; "deg" works the
  // same way below.
  o.unit = cmdArgText(args, u"unit") == u"imperial" ? 1 : 0;
  o.latlng = cmdArgText(args, u"latlng") == u"deg" ? 1 : 0;
  o.photoTimeZone = cmdArgText(args, u"photoTimeZone");
  o.flickrAccount = cmdArgText(args, u"flickrAccount");
  o.chinaGoogleMap = cmdArgText(args, u"chinaGoogleMap") == u"true";
  o.preloadDestFile = cmdArgText(args, u"preloadDestFile") == u"true";
  o.separateTrackInterval = cmdArgInt(args, u"separateTrackInterval");
  o.maxPhotoDiffTime = cmdArgInt(args, u"maxPhotoDiffTime");
  o.groupPhotoDistance = cmdArgInt(args, u"groupPhotoDistance");
  o.kmzMaxPhotoEdgeSize = cmdArgInt(args, u"kmzMaxPhotoEdgeSize");
  // The cast keeps the low 16 bits: 1033 stays 1033, but 65537 would become 1.
  o.displayLanguage = static_cast<uint16_t>(cmdArgInt(args, u"displayLanguage"));
  // With the stored values filled in, ToolOptions finds no difference in daylight saving or map
  // server during a replay, so neither triggers work by itself.
  o.separateTrackUnit = optGetSeparateTrackTimeUnit();
  o.photoDaylightSaving = optGetPhotoDaylightSaving();
  o.mapServerId = optGetGoogleMapServerID();
  return o;
}

CmdResult_S toolCmdObj_C::ToolOptions(const ToolOptions_S& o)
{
  // If the scope is not entered, nothing is logged or stored and a default-constructed result goes
  // back.
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  ToArgs(o, args);
  g_CmdRegistry()->LogCall(u"toolOptions", &args);
  AppServices_S& s = appServices();

  optSetDistanceUnit(o.unit);
  optSetLatLongUnit(o.latlng);
  optSetSeparateTrackMinute(o.separateTrackInterval);
  optSetSeparateTrackTimeUnit(o.separateTrackUnit);

  // Tested before the two setters below, which would hide the difference. With zone and daylight
  // flag both unchanged, the zone list is not loaded and autoBind does not run.
  if (!(optGetPresetPhotoTimeZone() == o.photoTimeZone) ||
      optGetPhotoDaylightSaving() != o.photoDaylightSaving) {
    TimeZoneList_T zones;
    LoadTimeZoneList(zones);
    optSetPresetPhotoTimeZone(o.photoTimeZone.GetBuffer());
    optSetPhotoDaylightSaving(o.photoDaylightSaving);
    // The same rule as at start-up: the zone's bias, plus its daylight bias
    // when daylight saving is chosen.
    const int bias = TimeZoneBiasByStdName(zones, o.photoTimeZone.GetBuffer(), o.photoDaylightSaving);
    s.setPhotoTimeZoneBias(bias);
    s.autoBind();
  }

  // The running program gets the value read back from the store, not the one in o, so the two
  // agree; the same holds for the group distance.
  optSetMaxDiffPhotoTime(o.maxPhotoDiffTime);
  s.setMaxTimeDiff(optGetMaxDiffPhotoTime());
  optSetGroupPhotoDistance(o.groupPhotoDistance);
  s.setGroupPhotoDistance(optGetGroupPhotoDistance());

  kyWStr_C active;
  std::vector<CFlickrAuth_C> accounts = optGetFlickrAccounts(active);
  // The accounts are rewritten only for a user name already among them; an unknown name leaves
  // them as they are.
  for (const CFlickrAuth_C& a : accounts)
    if (a.username == o.flickrAccount) {
      optSetFlickrAccounts(accounts, o.flickrAccount.GetBuffer());
      break;
    }

  optSetMaxKMZPhotoSize(o.kmzMaxPhotoEdgeSize);

  // Fired on each run, even when the unit is the same as before, so a listener must not take it as
  // proof of a change.
  m_events.Fire<UnitChange>(optGetDistanceUnit());

  const bool oldChina = optGetUseChinaGoogleMap();
  optSetUseChinaGoogleMap(o.chinaGoogleMap);
  // Switching the China map off passes a pointer to 0, which is not the same as null. The pointer
  // refers to a local and is good only for the call.
  if (oldChina != o.chinaGoogleMap && HasDocument()) {
    const int offset = o.chinaGoogleMap ? 1 : 0;
    WriteMapPage(&offset);
  }

  const int oldServer = optGetGoogleMapServerID();
  optSetGoogleMapServerID(o.mapServerId);
  if (oldServer != o.mapServerId && HasDocument())
    WriteMapPage(nullptr);

  // The resource language is switched before the localized resources are reset and the page is
  // written again, so both happen under the new language.
  if (o.displayLanguage != optGetDisplayLanguage()) {
    SetResLanguage(o.displayLanguage);
    optSetDisplayLanguage(o.displayLanguage);
    if (HasDocument()) {
      s.resetLocalizedResources();
      WriteMapPage(nullptr);
    }
  }

  return cmdResult(true);
}
