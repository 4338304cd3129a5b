#include "uiStrings.h"

#include <unordered_map>

#include "resStrings.h"
#include "uiResource.h"
#include "uiUtil.h"

namespace {

// English texts of the windows (US English).
const std::unordered_map<unsigned, const char16_t*>& OwnTexts()
{
  static const std::unordered_map<unsigned, const char16_t*> texts = {
      {IDS_YOU_MUST_GIVE_NAME, u"You must give a name."},
      {IDS_ENTER_NAME, u"<Enter Name>"},
      {IDS_ASK_DELETE_PROJECT, u"Are you sure you want to delete %s?"},
      {IDS_BUILD_DATE, u"Build Date: "},
      {IDS_METRIC, u"Metric"},
      {IDS_IMPERIAL, u"Imperial"},
      {IDS_WND_TABS, u"Wnd Tabs"},
      {IDS_PHOTO_VIEW, u"Photo View"},
      {IDS_PHOTO_LIST, u"Photo List"},
      {IDS_TRACK_EDITOR, u"Track Editor"},
      {IDS_DISPLAY_TIME_ZONE, u"Display Time Zone:"},
      {IDS_CONNECTING_GPS, u"Connecting to GPS module..."},
      {IDS_GOOGLE_MAP, u"Google Map"},
      {IDS_ASK_CLEAR_LOG, u"Are you sure you want to clear all data?"},
      {IDS_UNIT_AND_COORD, u"Unit and Coordination"},
      {IDS_LATLONG, u"Lat/Long:"},
      {IDS_DEG_MIN_SEC, u"Degrees, Minutes, Seconds"},
      {IDS_DEGREES, u"Degrees"},
      {IDS_PHOTO, u"Photo"},
      {IDS_ABOUT, u"About"},
      {IDS_ALL_RIGHTS_RESERVED, u"All rights reserved."},
      {IDS_SECONDS, u"seconds"},
      {IDS_METERS, u"meters"},
      {IDS_COMPLETE, u"Complete"},
      {IDS_UPLOAD_FLICKR_CAPTION, u"Upload Photos to Flickr..."},
      {IDS_GOOGLE_EARTH_MAP, u"Google Earth / Google Map"},
      {IDS_CHINA_GOOGLE_MAP, u"Display China Google Map"},
      {IDS_TRACK_LIST, u"Track List"},
      {IDS_RENAME, u"Rename"},
      {IDS_OLD_NAME, u"Old Name:"},
      {IDS_NEW_NAME, u"New Name:"},
      {IDS_SELECT_EXPORT_TRACKS, u"Please select tracks to export:"},
      {IDS_MEDIA_LIST, u"Media List"},
      {IDS_ASK_RESET_DEVICE,
       u"Reset device will also CLEAR all your log data in the device. Do you really want to do "
       u"this?"},
      {IDS_SPEED_ALTITUDE_VIEW, u"Speed/Altitude View"},
      {IDS_SELECT_MERGE_TRACKS, u"Please select two or more tracks to merge into one track:"},
      {IDS_TRACK, u"Track"},
      {IDS_SEPARATE_TRACKS, u"Separate tracks when waypoint time difference is more than"},
      {IDS_GROUP_PHOTOS, u"Group photos when distance is less than"},
      {IDS_MERGE_FAILED, u"Failed to merge tracks!"},
      {IDS_DAYLIGHT_SAVING, u"Daylight Saving Time"},
      {IDS_SELECT_FOLDER, u"Select Folder:"},
      {IDS_STAMP_PHOTO, u"Stamp photo"},
      {IDS_ASK_STAMP_PHOTO,
       u"Stamp photo function will print date and gps information onto photo image , do you want "
       u"to proceed?"},
      {IDS_RESET_DEVICE_DONE, u"Successfully reset device"},
      {IDS_APP_TITLE, u"Mirelta"},
      {IDS_IDLE_PROMPT, u"Ready"},
      {IDS_DISTANCE_UNIT, u"Distance unit:"},
      {IDS_PHOTO_TIME_ZONE, u"Photo Time Zone:"},
      {IDS_MAX_PHOTO_DIFF, u"Max photo/track diff time:"},
      {IDS_MINUTES, u"minutes"},
      {IDS_KMZ_PHOTO_SIZE, u"Photo size in KMZ:"},
      {IDS_PIXELS, u"pixels"},
      {IDS_DISPLAY_LANGUAGE, u"Display Language"},
      {IDS_PREFERRED_LANGUAGE, u"Preferred Language:"},
      {IDS_OPTIONS, u"Options"},
      {IDS_BUTTON_OK, u"OK"},
      {IDS_BUTTON_CANCEL, u"Cancel"},
      {ID_INDICATOR_TIME_ZONE, u"    Location Info     "},

      {IDS_MENU_FILE, u"&File"},
      {IDS_MENU_PHOTO, u"&Photo/Media"},
      {IDS_MENU_TRACK, u"&Track"},
      {IDS_MENU_UPLOAD, u"&Upload"},
      {IDS_MENU_TOOLS, u"T&ools"},
      {IDS_MENU_HELP, u"&Help"},
      {IDS_MENU_ADD_MEDIA, u"&Add Media Files..."},
      {IDS_MENU_READ_LOG, u"&Read Device Log..."},
      {IDS_MENU_CLEAR_LOG, u"&Clear Device Log"},
      {IDS_MENU_CONFIG_GPS, u"Config &GPS..."},
      {IDS_MENU_RESET_DEVICE, u"Reset Device"},
      {IDS_MENU_DOWNLOAD_AGPS, u"Download AGPS..."},
      {IDS_MENU_NEW_PROJECT, u"&New Project"},
      {IDS_MENU_OPEN_PROJECT, u"&Open Project..."},
      {IDS_MENU_SAVE_PROJECT, u"&Save Project"},
      {IDS_MENU_SAVE_PROJECT_AS, u"Save Project &As"},
      {IDS_MENU_EXPORT_TRACKS, u"Export &Track(s)..."},
      {IDS_MENU_CONVERT_OBM, u"Convert obm Files..."},
      {IDS_MENU_GOOGLE_EARTH, u"&View in Google Earth"},
      {IDS_MENU_EXPORT_KMZ, u"&Export as KMZ..."},
      {IDS_MENU_EXIT, u"E&xit"},
      {IDS_MENU_FROM_FOLDER, u"From F&older..."},
      {IDS_MENU_FROM_FILES, u"From F&iles..."},
      {IDS_MENU_REMOVE_PHOTO, u"&Remove Photo"},
      {IDS_MENU_GEOTAG, u"&Write GPS Info into Photos"},
      {IDS_MENU_SHIFT_TIME, u"&Shift Photo/Media Time..."},
      {IDS_MENU_STAMP_PHOTO, u"Stamp Photo..."},
      {IDS_MENU_SPLIT_TRACK, u"&Split Track"},
      {IDS_MENU_MERGE_TRACKS, u"&Merge Tracks..."},
      {IDS_MENU_REMOVE_SELECTED, u"&Remove Selected Object"},
      {IDS_MENU_PROPERTIES, u"&Properties"},
      {IDS_MENU_DAYLIGHT_SAVING, u"DayLight Saving Time"},
      {IDS_MENU_UPLOAD_FLICKR, u"&Upload Photos to Flickr..."},
      {IDS_MENU_UPLOAD_LOCR, u"Upload Photos to &Locr..."},
      {IDS_MENU_OPTIONS, u"&Options..."},
      {IDS_MENU_USERS_MANUAL, u"Users &Manual"},
      {IDS_MENU_ABOUT, u"&About Mirelta..."},

      {IDS_PRJMGR_CAPTION, u"Project Manager"},
      {IDS_PRJMGR_LIST, u"Project List:"},
      {IDS_PRJMGR_OPEN, u"Open"},
      {IDS_PRJMGR_RENAME, u"Rename..."},
      {IDS_PRJMGR_DELETE, u"Delete"},
      {IDS_PRJMGR_IMPORT, u"Import..."},
      {IDS_PRJMGR_EXPORT, u"Export..."},
      {IDS_PRJMGR_CLOSE, u"Close"},
      {IDS_SAVEAS_CAPTION, u"Save As"},
      {IDS_SAVEAS_PROJECT_NAME, u"Project Name:"},

      // Status prompts and tooltips of the commands.
      {ID_READ_DEVICE_LOG, u"Read the track log of the GPS device\nRead Device Log"},
      {ID_TB_READ_DEVICE_LOG, u"Read the track log of the GPS device\nRead Device Log"},
      {ID_CLEAR_DEVICE_LOG, u"Clear the track log of the GPS device\nClear Device Log"},
      {ID_CONFIG_GPS, u"Configure the GPS device\nConfig GPS"},
      {ID_RESET_DEVICE, u"Reset the GPS device\nReset Device"},
      {ID_DOWNLOAD_AGPS, u"Download AGPS data into the GPS device\nDownload AGPS"},
      {ID_FILE_NEW, u"Create a new project\nNew Project"},
      {ID_FILE_OPEN, u"Open a project archive\nOpen Project"},
      {ID_FILE_SAVE, u"Save the project\nSave Project"},
      {ID_FILE_SAVE_AS, u"Save the project under another name\nSave Project As"},
      {ID_EXPORT_TRACKS, u"Export tracks as GPX, NMEA, KML or CSV\nExport Track(s)"},
      {ID_CONVERT_OBM, u"Convert project archives to CSV\nConvert obm Files"},
      {ID_VIEW_IN_GOOGLE_EARTH, u"View the project in Google Earth\nView in Google Earth"},
      {ID_TB_GOOGLE_EARTH, u"View the project in Google Earth\nView in Google Earth"},
      {ID_EXPORT_KMZ, u"Export the project as a KMZ file\nExport as KMZ"},
      {ID_TB_EXPORT_KMZ, u"Export the project as a KMZ file\nExport as KMZ"},
      {ID_APP_EXIT, u"Quit the application\nExit"},
      {ID_ADD_FROM_FOLDER, u"Add the media files of a folder\nAdd Media From Folder"},
      {ID_TB_ADD_FROM_FOLDER, u"Add the media files of a folder\nAdd Media From Folder"},
      {ID_ADD_FROM_FILES, u"Add media files\nAdd Media From Files"},
      {ID_TB_ADD_FROM_FILES, u"Add media files\nAdd Media From Files"},
      {ID_REMOVE_PHOTO, u"Remove the current photo\nRemove Photo"},
      {ID_WRITE_GPS_INFO, u"Write the GPS positions into the photos\nWrite GPS Info into Photos"},
      {ID_TB_WRITE_GPS_INFO, u"Write the GPS positions into the photos\nWrite GPS Info into Photos"},
      {ID_SHIFT_PHOTO_TIME, u"Shift the time of photos and media\nShift Photo/Media Time"},
      {ID_TB_SHIFT_PHOTO_TIME, u"Shift the time of photos and media\nShift Photo/Media Time"},
      {ID_STAMP_PHOTO, u"Print date and position onto the photos\nStamp Photo"},
      {ID_SPLIT_TRACK, u"Split the track at the selected point\nSplit Track"},
      {ID_MERGE_TRACKS, u"Merge tracks into one\nMerge Tracks"},
      {ID_REMOVE_SELECTED, u"Remove the selected objects\nRemove Selected Object"},
      {ID_OBJECT_PROPERTIES, u"Show the properties of the selected object\nProperties"},
      {ID_DISPLAY_DAYLIGHT_SAVING, u"Show times with daylight saving\nDayLight Saving Time"},
      {ID_UPLOAD_FLICKR, u"Upload photos to Flickr\nUpload Photos to Flickr"},
      {ID_UPLOAD_LOCR, u"Upload Photos to Locr...\nUpload Photos to Locr..."},
      {ID_TOOLS_OPTIONS, u"Change the options\nOptions"},
      {ID_USERS_MANUAL, u"Open the user manual\nUsers Manual"},
      {ID_APP_ABOUT, u"Show the program's version\nAbout"},
      {ID_SAVE_AS_TEMPLATE, u"Save Project As Template\nSave Project As Template"},
      {ID_IMPORT_PROJECT, u"Import project archive file\nImport Project"},
      {ID_EXPORT_PROJECT, u"Export project archive file\nExport Project"},
      {ID_INVOKE_PROJECT_MANAGER, u"Invoke project manager\nInvoke project manager"},
      {ID_IMPORT_ICONS, u"Import icons into icon pool\nImport icons into icon pool"},
      {ID_INVOKE_ICON_MANAGER, u"Invoke icon manager\nInvoke icon manager"},
  };
  return texts;
}

QString WholeText(unsigned id)
{
  kyWStr_C prompt;
  kyWStr_C tip;
  LoadResString(id, prompt);
  LoadResStringTip(id, tip);
  if (!prompt.IsEmpty() || !tip.IsEmpty())
    return tip.IsEmpty() ? uiQStr(prompt) : uiQStr(prompt) + QLatin1Char('\n') + uiQStr(tip);
  auto it = OwnTexts().find(id);
  return it == OwnTexts().end() ? QString() : QString::fromUtf16(it->second);
}

}  // namespace

QString uiLoadString(unsigned id)
{
  const QString s = WholeText(id);
  const qsizetype lf = s.indexOf(QLatin1Char('\n'));
  return lf < 0 ? s : s.left(lf);
}

kyWStr_C uiLoadKyString(unsigned id)
{
  return uiKyStr(uiLoadString(id));
}

QString uiLoadTip(unsigned id)
{
  const QString s = WholeText(id);
  const qsizetype lf = s.indexOf(QLatin1Char('\n'));
  return lf < 0 ? QString() : s.mid(lf + 1);
}
