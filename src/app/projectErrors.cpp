/*
 * Turns an error code into text by indexing a table of string ids, loading the string in the
 * interface language and, for codes that TakesName accepts, filling in the name. ShowProjectError
 * puts the result of GetProjectErrorText in a message box, while AppendWriteReason extends a
 * message its caller already has. Row position in the table is the code itself, so inserting a row
 * would shift the codes after it.
 */
#include "projectErrors.h"

#include "appUi.h"
#include "resStrings.h"
#include "resource.h"

namespace {

// String id of each code; 0 for none.
const unsigned kMessageIds[] = {
    0,                           // 0 no error
    IDS_ERR_COPY_FILE,           // 1
    IDS_ERR_CREATE_DIR,          // 2
    IDS_ERR_CREATE_FILE,         // 3
    IDS_ERR_CREATE_MAP,          // 4
    IDS_ERR_DELETE_FILE,         // 5
    IDS_ERR_DELETE_MAP,          // 6
    IDS_ERR_DELETE_PROJECT,      // 7
    IDS_ERR_DELETE_TEMPLATE,     // 8
    IDS_NAME_EXISTS_OR_INVALID,  // 9
    IDS_ERR_ICON_EXISTS,         // 10
    IDS_ERR_NOT_DIRECTORY,       // 11
    IDS_ERR_LOAD_RAPI,           // 12
    IDS_ERR_MOVE_FILE,           // 13
    IDS_ERR_NO_ACTIVE_PROJECT,   // 14
    IDS_ERR_OPEN_PROJECT,        // 15
    IDS_ERR_PROJECT_EXISTS,      // 16
    IDS_ERR_PROJECT_MISSING,     // 17
    IDS_ERR_RENAME_PROJECT,      // 18
    IDS_ERR_RENAME_DIR,          // 19
    IDS_ERR_SAVE_PROJECT,        // 20
    IDS_ERR_TEMPLATE_MISSING,    // 21
    IDS_TEMPLATE_EXISTS_REPLACE, // 22
    IDS_ERR_CONNECT_MOBILE,      // 23
    IDS_ERR_NO_DATA_IN_DEVICE,   // 24
};

// A code not listed here gets its name filled in, so a new code whose text has no place for a name
// belongs in the list.
bool TakesName(int code)
{
  switch (code) {
    case 9:
    case 12:
    case 14:
    case 16:
    case 23:
    case 24: return false;
    default: return true;
  }
}

}  // namespace

void AppendWriteReason(kyWStr_C& text, const kyWChar* path, bool lackedRoom, bool denied)
{
  if (lackedRoom) {
    text.Append(u"\n");
    text.Append(LoadResText(IDS_ERR_DISK_FULL).GetBuffer());
  } else if (denied) {
    // The folder part of the path, without its separator.
    kyWStr_C folder(path ? path : u"");
    int sep = -1;
    // Both separators count and the last one wins: "a/b\c" gives 3, so the folder is "a/b".
    for (int i = 0; i < folder.GetLength(); ++i)
      if (folder.GetAt(i) == u'/' || folder.GetAt(i) == u'\\')
        sep = i;
    // For a file directly under the root, cutting at 0 would leave an empty folder name.
    if (sep == 0)
      folder = kyWStr_C(u"/");
    else if (sep > 0)
      folder = folder.Mid(0, sep);
    kyWStr_C why = LoadResText(IDS_ERR_FOLDER_READ_ONLY);
    FillName(why, folder.GetBuffer());
    text.Append(u"\n");
    text.Append(why.GetBuffer());
  }
}

bool GetProjectErrorText(int code, const kyWChar* name, kyWStr_C& out)
{
  out.Empty();
  // Keeps the index inside the 25 rows: -1, 0 and 25 all fail here.
  if (code <= 0 || code >= static_cast<int>(sizeof kMessageIds / sizeof kMessageIds[0]))
    return false;
  if (!LoadResString(kMessageIds[code], out))
    return false;
  if (TakesName(code))
    FillName(out, name);
  return true;
}

void ShowProjectError(int code, const kyWChar* name)
{
  kyWStr_C text;
  if (GetProjectErrorText(code, name, text))
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
}
