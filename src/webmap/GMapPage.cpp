/*
 * Produces the complete HTML text of the web map page and the settings that go into it.
 * gmapBuildPageText is the main path: it picks the language script, embeds the options as JSON
 * from gmapInitOptionJson and adds the marker and line texts supplied by the caller. The language
 * index it uses comes in with the options; gmapGetLanguageIndex derives one from the display
 * language setting or, when that is 0, from the environment. Separately, GMapViewState_S takes
 * apart a colon-separated description of a map view.
 */
#include "GMapPage.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kyJson.h"
#include "optStore.h"

GMapViewState_S::GMapViewState_S(const kyWChar* text)
{
  if (!text)
    return;
  kyWChar** tokens = nullptr;
  const kyWStr_C all(text);
  const int n = all.Split(u":", tokens);
  // Any other number of parts leaves the fields as they were constructed, so a damaged text is not
  // half used. In 1:12:47.5:8.25:0:true the type is 1, the zoom 12 and the centre 47.5, 8.25.
  if (n == 6)
    for (int i = 0; i < 6; ++i)
      fields[i] = tokens[i];
  if (n > 0)
    kyWStr_C::FreeSplit(tokens);
}

// Like the getters below, it returns false for an empty field and then leaves the output
// untouched, so a caller can preset its default.
bool GMapViewState_S::GetMapType(int* type) const
{
  if (fields[0].IsEmpty())
    return false;
  *type = fields[0].ToInt();
  return true;
}

bool GMapViewState_S::GetZoom(int* zoom) const
{
  if (fields[1].IsEmpty())
    return false;
  *zoom = fields[1].ToInt();
  return true;
}

namespace {

// strtod needs narrow characters; anything outside ASCII becomes a question mark, where the number
// ends. Text that does not start with a number gives 0.
double ToDouble(const kyWStr_C& text)
{
  std::string narrow;
  for (const kyWChar* p = text.GetBuffer(); *p; ++p)
    narrow += *p < 128 ? char(*p) : '?';
  return std::strtod(narrow.c_str(), nullptr);
}

}  // namespace

bool GMapViewState_S::GetCentre(double* lat, double* lon) const
{
  if (fields[2].IsEmpty() || fields[3].IsEmpty())
    return false;
  *lat = ToDouble(fields[2]);
  *lon = ToDouble(fields[3]);
  return true;
}

bool GMapViewState_S::GetFifthField(int* value) const
{
  if (fields[4].IsEmpty())
    return false;
  *value = fields[4].ToInt();
  return true;
}

// The result says whether the field is present, the output whether it reads true; a field of 1 is
// present but off.
bool GMapViewState_S::GetBalloonOnFocus(bool* on) const
{
  if (fields[5].IsEmpty())
    return false;
  *on = fields[5] == u"true";
  return true;
}

// Works in two steps: a lang of 0 is first replaced by a language id chosen from the system's
// primary language, then the id is mapped to an index into the table of gmapLanguageFileOf.
// Primary 7 becomes 1031, then 5, which is German.js. Ids without a case, such as 1029, end at 0,
// EN.js.
int gmapLanguageIndexFor(int lang, int systemPrimary)
{
  if (lang == 0) {
    switch (systemPrimary) {
      case 4: lang = 1028; break;
      case 5: lang = 1029; break;
      case 7: lang = 1031; break;
      case 10: lang = 3082; break;
      case 12: lang = 1036; break;
      case 16: lang = 1040; break;
      case 17: lang = 1041; break;
      case 19: lang = 1043; break;
      case 25: lang = 1049; break;
      case 27: lang = 1051; break;
      case 30: lang = 1054; break;
      default: lang = 1033;
    }
  }
  switch (lang) {
    case 2052: return 1;
    case 1028: return 2;
    case 1043: return 3;
    case 1036: return 4;
    case 1031: return 5;
    case 1040: return 6;
    case 1041: return 7;
    case 1046: return 8;
    case 1049: return 9;
    case 3082: return 10;
    default: return 0;
  }
}

namespace {

// The primary language id of the user's locale (LC_ALL, LC_MESSAGES, LANG).
int SystemPrimaryLanguage()
{
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* value = nullptr;
  // The first variable that is set and not empty wins; an empty one counts as unset.
  for (const char* n : names) {
    value = std::getenv(n);
    if (value && *value)
      break;
  }
  if (!value)
    return 9;
  struct Entry {
    const char* code;
    int primary;
  };
  static const Entry kCodes[] = {{"zh", 4}, {"cs", 5}, {"de", 7},  {"es", 10}, {"fr", 12}, {"it", 16},
                                 {"ja", 17}, {"nl", 19}, {"ru", 25}, {"sk", 27}, {"th", 30}};
  // Two letters must match and the code must end there, so de_DE.UTF-8 gives 7 but a three-letter
  // code finds no match. Reading value[2] stays in bounds because both letters have matched first.
  for (const Entry& e : kCodes)
    if (std::strncmp(value, e.code, 2) == 0 && (value[2] == 0 || value[2] == '_' || value[2] == '.'))
      return e.primary;
  return 9;
}

}  // namespace

int gmapGetLanguageIndex()
{
  return gmapLanguageIndexFor(optGetDisplayLanguage(), SystemPrimaryLanguage());
}

const kyWChar* gmapLanguageFileOf(int index)
{
  // The order is tied to the numbers gmapLanguageIndexFor returns; moving an entry would load the
  // wrong language. An index outside 0 to 11 yields EN.js, so the result is never null.
  static const kyWChar* const kFiles[12] = {
      u"EN.js",     u"SimplifiedChinese.js", u"TraditionalChinese.js", u"Dutch.js",
      u"French.js", u"German.js",            u"Italian.js",            u"Japanese.js",
      u"Portuguese.js", u"Russian.js",       u"Spanish.js",            u"Korean.js"};
  return (index >= 0 && index < 12) ? kFiles[index] : kFiles[0];
}

const kyWChar* gmapGetLanguageFile()
{
  return gmapLanguageFileOf(gmapGetLanguageIndex());
}

namespace {

kyJson_C* Bool(bool b)
{
  kyJson_C* v = new kyJson_C();
  v->SetBool(b ? 1 : 0);
  return v;
}

kyJson_C* Icon(const char16_t* file, int w, int h, int ax, int ay)
{
  kyJson_C* o = new kyJson_C();
  o->SetObject();
  o->SetMember(u"relPath", new kyJson_C(u"web/js/imgctrl/images/"));
  o->SetMember(u"fileName", new kyJson_C(file));
  o->SetMember(u"width", new kyJson_C(w));
  o->SetMember(u"height", new kyJson_C(h));
  o->SetMember(u"anchorX", new kyJson_C(ax));
  o->SetMember(u"anchorY", new kyJson_C(ay));
  return o;
}

}  // namespace

kyWStr_C gmapInitOptionJson(const GMapPageOption_S& o)
{
  kyJson_C j;
  j.SetObject();
  j.SetMember(u"mapType", new kyJson_C(0));
  j.SetMember(u"mapLargeControl", Bool(false));
  j.SetMember(u"mapOverview", Bool(true));
  j.SetMember(u"callByReload", Bool(false));
  j.SetMember(u"fitToTrack", Bool(true));
  j.SetMember(u"zoomLevel", new kyJson_C(int(o.zoomLevel)));
  j.SetMember(u"startLat", new kyJson_C(o.startLat));
  j.SetMember(u"startLon", new kyJson_C(o.startLon));
  j.SetMember(u"minLon", new kyJson_C(-5000.0));
  j.SetMember(u"minLat", new kyJson_C(-5000.0));
  j.SetMember(u"maxLat", new kyJson_C(-5000.0));
  j.SetMember(u"maxLon", new kyJson_C(-5000.0));
  j.SetMember(u"sBar", Bool(o.statusBar));
  // Without a toolbar the tBar member is left out altogether, and the three button options have no
  // effect.
  if (o.toolbar) {
    kyJson_C* t = new kyJson_C();
    t->SetObject();
    t->SetMember(u"funcReload", Bool(o.reloadButton));
    t->SetMember(u"funcSlideShow", Bool(o.slideShowButton));
    t->SetMember(u"funcAddPOI", Bool(o.addPOIButton));
    j.SetMember(u"tBar", t);
  }
  kyJson_C* cmd = new kyJson_C();
  cmd->SetObject();
  cmd->SetMember(u"funcEdit", Bool(o.editCommand));
  cmd->SetMember(u"funcSaveAsTarget", Bool(false));
  j.SetMember(u"poiCmd", cmd);
  j.SetMember(u"iconPosOpt", Icon(u"locate.png", 32, 32, 24, 25));
  j.SetMember(u"iconLineOpt", Icon(u"line_flag.png", 32, 32, 12, 28));
  j.SetMember(u"iconMinimapPoiOpt", Icon(u"line_start.png", 16, 16, 8, 8));
  kyWChar* text = j.ToString(u"", true);
  kyWStr_C out(text);
  // The text is this function's to release, and only after out has been built from it.
  kyFree(text);
  return out;
}

kyWStr_C gmapBuildPageText(const GMapPageInput_S& in)
{
  const kyWStr_C& b = in.webAppBase;
  // One growing buffer: a page holds thousands of objects.
  std::u16string t;
  t.reserve(4096);
  t.append(u"<!DOCTYPE html>\n<html>\n<head>\n");
  t.append(u"<meta name='viewport' content='initial-scale=1.0, user-scalable=no' /> \n");
  t.append(u"<meta http-equiv='X-UA-Compatible' content='IE=edge; charset=utf-8'> \n");
  t.append(u"<style type='text/css'> \n</style> \n");
  // The paths appended to the base start without a slash, so a base that is not empty has to end
  // with one.
  t.append(u"<link rel='stylesheet' href='");
  t.append(b.GetBuffer());
  t.append(u"web/js/imgctrl/lytebox.css' type='text/css' media='screen'/> \n");
  t.append(u"<link rel='stylesheet' href='");
  t.append(b.GetBuffer());
  t.append(u"web/css/gmapviewV3.css' type='text/css'/> \n");
  const kyWStr_C lang(gmapLanguageFileOf(in.options.language));
  const kyWChar* scripts[3] = {u"web/js/imgctrl/lytebox.js", u"web/js/gmapV3/gmapviewV3_1.js", u"web/js/gmap/stbl/"};
  for (int i = 0; i < 3; ++i) {
    t.append(u"<script type='text/javascript' src='");
    t.append(b.GetBuffer());
    t.append(scripts[i]);
    // The third entry is only a folder; the language file name completes it.
    if (i == 2)
      t.append(lang.GetBuffer());
    t.append(u"'></script> \n");
  }
  t.append(u"<script type='text/javascript'> \n//<![CDATA[ \n");
  t.append(u"\tgvsProductPath = '");
  kyWStr_C product(in.productPath);
  // A quote or backslash in the path would otherwise break the script string it is placed in. The
  // escaping works on a copy because the input is const.
  product.EscapeJs();
  t.append(product.GetBuffer());
  t.append(u"'; \n");
  t.append(u"\tgvoInitOption = ");
  t.append(gmapInitOptionJson(in.options).GetBuffer());
  t.append(u";\n");
  t.append(u"\tgvnPoiType = 9;\n\tgvnLineType = 11;\n");
  t.append(u"\tgvoaMarkers = [\n");
  for (size_t i = 0; i < in.markers.size(); ++i) {
    // The separator goes before each entry but the first, so there is no trailing comma and an
    // empty list gives an empty array. Entries are inserted as they are and must already be valid
    // script expressions.
    if (i)
      t.append(u", \n");
    t.append(in.markers[i].GetBuffer(), in.markers[i].GetLength());
  }
  t.append(u"\t];\n");
  t.append(u"\tgvoaLines = [\n");
  for (size_t i = 0; i < in.lines.size(); ++i) {
    if (i)
      t.append(u", \n");
    t.append(in.lines[i].GetBuffer(), in.lines[i].GetLength());
  }
  t.append(u"\t];\n");
  // The map starts after the whole page has loaded, when the gMap element in the body exists. An
  // exception from mapMain is passed on as a handleScriptError command with its message.
  t.append(u"window.onload = function() { try { mapMain(); } catch(e){ if(gEchoError){expose(e, 'popup');} "
           u"commSendCmd('handleScriptError:'+e.message); } };");
  t.append(u"//]]> \n</script> \n</head>\n");
  t.append(u"<body>\n<div id='gMap' style='width:100%; height:100%'></div>\n");
  t.append(u"<form id='appCmdForm' name='appCmdForm' method='POST' enctype='text/plain' action='' "
           u"accept-charset='UTF-8' >  \n");
  t.append(u"\t<div id='appData' visible='false'></div>  \n");
  t.append(u"\t<div style='visibility: hidden; width: 0px; height: 0px'></div>  \n");
  t.append(u"</form>  \n</body>\n</html>\n");
  return kyWStr_C(t.c_str());
}
