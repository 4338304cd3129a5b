/*
 * Builds an info page as one HTML string by appending to the caller's buffer. GetHtml stores the
 * mode and runs Head, Body and Tail; the derived Body passes its heading to i_Body, which calls
 * back into the derived Fields or, in notes mode, lists the notes of the whole project. Fields
 * writes position or length, the type row, then the field values from the topmost parent type down
 * to the object's own type. Rows of "_Note" fields are gathered in m_strNotes on the way and come
 * last. The links carry record addresses as numbers, so a page is usable only while those records
 * live.
 */
#include "objInfoPages.h"

#include <string>

#include "CGeoCoord.h"
#include "CProjectMgr.h"
#include "IconMgr.h"
#include "UnitConv.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "platDirs.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"

namespace {

// The pointer as a signed decimal: the edit links name records by address.
kyWStr_C Addr(const void* p)
{
  return kyWStrFromUtf8(std::to_string(static_cast<long>(reinterpret_cast<intptr_t>(p))));
}

// The picture of a star or price rating: "5".."0" and the rating texts map to
// "Rating_5.png".. (the same names the destination lists draw).
kyWStr_C RatingFile(const kyWChar* text, const char* prefix)
{
  const kyWStr_C t(text);
  // Digit 5 - i pairs with resource text 5000 + i, so both "3" and text 5002 give the prefix plus
  // "3.png". Text that matches nothing ends up with the "0.png" picture.
  for (int i = 0; i <= 5; ++i) {
    kyWStr_C digit;
    digit.Format(u"%d", 5 - i);
    if (t == digit.GetBuffer() || t == LoadResText(5000 + i).GetBuffer()) {
      kyWStr_C name = kyWStrFromUtf8(prefix);
      name.AppendStr(digit);
      name.Append(u".png");
      return name;
    }
  }
  kyWStr_C name = kyWStrFromUtf8(prefix);
  name.Append(u"0.png");
  return name;
}

// The flag passed on is true only for unit 0. CPoiInfoStylize starts with unit 1, so it is false
// unless the caller changes unit.
kyWStr_C CoordText(double v, GeoCoordKind kind, int unit)
{
  return kyWStrFromUtf8(CGeoCoord::DisplayText(v, kind, unit == 0).GetBuffer());
}

bool EndsWith(const kyWStr_C& t, const char16_t* suffix)
{
  const std::u16string_view s(t.GetBuffer()), e(suffix);
  // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
  // than the suffix, and substr would then throw. The comparison is case-sensitive, so ".MP3" does
  // not match ".mp3".
  return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

}  // namespace

bool CObjInfoStylize::IsAudioFile(const kyWChar* text)
{
  const kyWStr_C t(text);
  return EndsWith(t, u".mp3") || EndsWith(t, u".wav") || EndsWith(t, u".wma");
}

kyWStr_C CObjInfoStylize::GetResPath(const kyWChar* name)
{
  std::string dir = plat::DataDir();
  // The separator is added only where it is missing. An empty data folder leaves the path
  // relative, starting at "Res/".
  if (!dir.empty() && dir.back() != '/')
    dir += '/';
  kyWStr_C path = kyWStrFromUtf8(dir + "Res/");
  path.Append(name);
  return path;
}

kyWStr_C CObjInfoStylize::GetStyleSheetPath()
{
  std::string dir = plat::DataDir();
  if (!dir.empty() && dir.back() != '/')
    dir += '/';
  return kyWStrFromUtf8(dir + "POI_Info.css");
}

// The mode has to be stored before Body runs, since the row methods read m_nMode instead of taking
// a parameter. The same object can build several pages in turn, in different modes.
void CObjInfoStylize::GetHtml(kyWStr_C& out, int mode)
{
  m_nMode = mode;
  Head(out);
  Body(out);
  Tail(out);
}

void CObjInfoStylize::Head(kyWStr_C& out)
{
  // Assigns where all later steps append, so whatever the caller had in the buffer is dropped
  // here.
  out = u"<html>\n<head>\n";
  Title(out);
  StyleLink(out);
  out.Append(u"</head>\n");
}

void CObjInfoStylize::Tail(kyWStr_C& out) { out.Append(u"</html>\n"); }

void CObjInfoStylize::StyleLink(kyWStr_C& out)
{
  out.Append(u"<link rel=\"stylesheet\" href=\"file://");
  out.AppendStr(GetStyleSheetPath());
  out.Append(u"\" type=\"text/css\">\n");
}

void CObjInfoStylize::i_Body(kyWStr_C& out, const kyWChar* hdrClass, const kyWChar* name, const kyWChar* editScheme)
{
  // Only the notes page can do without an object. In the other modes a null object gives a page
  // with a head and no body element.
  if (m_nMode != InfoPageNotes && !m_pObj)
    return;
  out.Append(u"<body>\n");
  auto header = [&] {
    out.Append(u"<span class=");
    out.Append(hdrClass);
    out.Append(u">");
    out.Append(name);
    out.Append(u"</span>\n");
  };
  if (m_nMode == InfoPageView) {
    header();
  } else if (m_nMode == InfoPageNotes) {
    out.Append(u"<span class=");
    out.Append(hdrClass);
    out.Append(u"> Notes </span>\n");
  } else if (m_nMode == InfoPageEdit) {
    out.Append(u"<a href=\"");
    out.Append(editScheme);
    out.Append(u"://");
    out.AppendStr(Addr(m_pObj));
    out.Append(u"\">[edit]</a>&nbsp;&nbsp;");
    header();
  }
  // A mode outside the three known ones still gets a body element, but an empty one.
  if (m_nMode == InfoPageView || m_nMode == InfoPageEdit || m_nMode == InfoPageNotes) {
    out.Append(u"<table width=100% border=0 cellspacing=6 cellpadding=0>\n");
    if (m_nMode == InfoPageNotes)
      NotesRows(out);
    else
      Fields(out);
    out.Append(u"</table>");
  }
  out.Append(u"</body>\n");
}

void CPoiInfoStylize::Body(kyWStr_C& out)
{
  // The cast is unchecked: the object given to the constructor must be a qelPOI_C or null. Null is
  // allowed for here because the notes page may have no object.
  const qelPOI_C* poi = static_cast<const qelPOI_C*>(m_pObj);
  i_Body(out, u"POIHdr", poi ? poi->GetName() : u"", u"editpoiname");
}

void CRouteInfoStylize::Body(kyWStr_C& out)
{
  const qelLine_C* line = static_cast<const qelLine_C*>(m_pObj);
  i_Body(out, u"RouteHdr", line ? line->GetName() : u"", u"editroutename");
}

void CPoiInfoStylize::Fields(kyWStr_C& out)
{
  qelPOI_C* poi = static_cast<qelPOI_C*>(m_pObj);
  if (!poi)
    return;
  qelMap_C* map = poi->GetMap();
  // Coordinates are shown only if the POI's map is geo-referenced; otherwise the page starts with
  // the type row.
  if (map && map->IsGeoRef()) {
    const kyGeoPoint_S p = poi->GetCoord();
    out.Append(u"<tr><td>");
    out.Append(u"<span class=GoldLabel>Latitude:&nbsp;&nbsp;</span> <span class=ContentsColor>");
    out.AppendStr(CoordText(p.lat, GeoCoordLatitude, unit));
    out.Append(u"</span>&nbsp;&nbsp;&nbsp;&nbsp;");
    out.Append(u"<span class=GoldLabel>Longitude:&nbsp;&nbsp;</span> <span class=ContentsColor>");
    out.AppendStr(CoordText(p.lon, GeoCoordLongitude, unit));
    out.Append(u"</span></td></tr>");
  }
  // Cleared for each page, or a second GetHtml on the same object would repeat the notes of the
  // first. It must happen before ParentFields and OwnFields, which add to it through FieldRow.
  m_strNotes = u"";
  qelType_C* type = poi->GetType();
  TypeRow(out, type);
  if (type && type->GetParent())
    ParentFields(out, type->GetParent());
  OwnFields(out, type);
  out.AppendStr(m_strNotes);
}

void CRouteInfoStylize::Fields(kyWStr_C& out)
{
  qelLine_C* line = static_cast<qelLine_C*>(m_pObj);
  if (!line)
    return;
  qelMap_C* map = line->GetMap();
  if (map && map->IsGeoRef()) {
    UnitConv_C& conv = g_UnitConv();
    // The unit system must be set before FormatDistance is called. conv is a reference, so the
    // setting stays on that converter after this page is done.
    conv.SetUnitSystem(unit);
    kyWStr_C value, unitName;
    conv.FormatDistance(line->GetLength(), value, unitName, false);
    out.Append(u"<tr><td>");
    out.Append(u"<span class=GoldLabel>Distance:&nbsp;&nbsp;</span> <span class=ContentsColor>");
    out.AppendStr(value);
    out.Append(u" ");
    out.AppendStr(unitName);
    out.Append(u"</span></td></tr>");
  }
  m_strNotes = u"";
  qelType_C* type = line->GetType();
  TypeRow(out, type);
  if (type && type->GetParent())
    ParentFields(out, type->GetParent());
  OwnFields(out, type);
  kyPtrList_C vps;
  if (line->QueryVPs(&vps) > 0) {
    out.Append(u"<tr><td>");
    bool first = true;
    for (kyPtrNode_S* p = vps.GetHeadPosition(); p;) {
      qelVP_C* vp = static_cast<qelVP_C*>(vps.GetNext(p));
      qelPOI_C* poi = vp ? vp->GetPOI() : nullptr;
      // Entries without a POI are skipped before first is cleared, so they leave neither a
      // separator nor an empty line. With entries A, none, B the result is A, one separator, B.
      if (!poi)
        continue;
      if (!first)
        out.Append(u"<span class=ArrowText> ?</span><br>");
      first = false;
      qelType_C* poiType = poi->GetType();
      kyWStr_C icon;
      if (poiType && poiType->GetIcon() && *poiType->GetIcon())
        icon = ProjectIconMgr::g_IconMgr().GetIconPath(poiType->GetIcon());
      // One test covers three cases: no type, a type without an icon name, and an icon manager
      // that returns an empty path.
      if (icon.IsEmpty())
        icon = GetResPath(u"Generic_Type.png");
      out.Append(u"<img src=\"file://");
      out.AppendStr(icon);
      out.Append(u"\" alt=\"");
      out.Append(type && type->GetIcon() ? type->GetIcon() : u"");
      out.Append(u"\">&nbsp;<span class=PoiAssociation>");
      out.Append(poi->GetName());
      out.Append(u"</span>");
    }
    out.Append(u"</td></tr>");
  }
  out.AppendStr(m_strNotes);
}

// Shared type row of both pages; the callers differ in the fallback picture and in the edit link.
// Only the POI page asks for that link, and it uses the same scheme and address as the link in the
// page heading.
void CObjInfoStylize::i_TypeRow(kyWStr_C& out, qelType_C* type, const kyWChar* defaultIcon, bool editLink)
{
  out.Append(u"<tr><td><SPAN class=BodyText>");
  kyWStr_C icon;
  if (type && type->GetIcon() && *type->GetIcon())
    icon = ProjectIconMgr::g_IconMgr().GetIconPath(type->GetIcon());
  if (icon.IsEmpty())
    icon = GetResPath(defaultIcon);
  if (editLink && m_nMode == InfoPageEdit && m_pObj) {
    out.Append(u"<a href=\"editpoiname://");
    out.AppendStr(Addr(m_pObj));
    out.Append(u"\">[edit]</a>&nbsp;&nbsp;");
  }
  out.Append(u"<img src=\"file://");
  out.AppendStr(icon);
  out.Append(u"\" alt=\"");
  out.Append(type && type->GetIcon() ? type->GetIcon() : u"");
  out.Append(u"\">&nbsp;<span class=TypeName>");
  AppendLines(out, type ? type->GetName() : u"", true);
  out.Append(u"</span></span></td></tr>");
}

void CPoiInfoStylize::TypeRow(kyWStr_C& out, qelType_C* type) { i_TypeRow(out, type, u"Generic_Type.png", true); }

void CRouteInfoStylize::TypeRow(kyWStr_C& out, qelType_C* type) { i_TypeRow(out, type, u"Route_Type.png", false); }

// Recurses before writing, so the topmost ancestor's fields come first. For types A > B > C,
// Fields calls this with B, which writes A and then B, and Fields itself adds C. The type must not
// be null, and the parent chain must end.
void CObjInfoStylize::ParentFields(kyWStr_C& out, qelType_C* type)
{
  if (type->GetParent())
    ParentFields(out, type->GetParent());
  OwnFields(out, type);
}

void CObjInfoStylize::OwnFields(kyWStr_C& out, qelType_C* type)
{
  if (!type)
    return;
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  for (kyPtrNode_S* p = defs.GetHeadPosition(); p;) {
    qelValDef_C* def = static_cast<qelValDef_C*>(defs.GetNext(p));
    qelValue_C* value = FindValue(def);
    // In edit mode a missing or empty value still gets a row, so that the user has a link to fill
    // it in. FieldRow returns at once for an empty text, so such a field is never listed twice.
    if (m_nMode == InfoPageEdit && (!value || !value->GetText() || !*value->GetText()))
      EmptyFieldRow(out, def);
    if (value)
      FieldRow(out, value);
  }
}

// Looks up the object's value for one field. The user type is checked before each cast, and an
// object that is neither a POI nor a line has no value.
qelValue_C* CObjInfoStylize::FindValue(qelValDef_C* def) const
{
  if (!def || !m_pObj)
    return nullptr;
  if (m_pObj->GetUserType() == qelPOI_C::kUserType)
    return def->FindPOIValue(static_cast<const qelPOI_C*>(m_pObj));
  if (m_pObj->GetUserType() == qelLine_C::kUserType)
    return def->FindLineValue(static_cast<const qelLine_C*>(m_pObj));
  return nullptr;
}

void CObjInfoStylize::LinkHtml(kyWStr_C& out, const kyWChar* text)
{
  kyWStr_C t(text);
  t.TrimLeft(u' ');
  t.TrimLeft(u'\t');
  t.TrimLeft(u'\r');
  t.TrimLeft(u'\n');
  // Spaces are trimmed a second time to catch those that follow a tab or a line break.
  t.TrimLeft(u' ');
  const std::u16string_view v(t.GetBuffer());
  const bool scheme = v.rfind(u"http://", 0) == 0 || v.rfind(u"https://", 0) == 0 || v.rfind(u"ftp://", 0) == 0 ||
                      v.rfind(u"file://", 0) == 0;
  out.Append(scheme ? u"<a href=\"" : u"<a href=\"http://");
  out.AppendStr(t);
  out.Append(u"\"\"> ");
  out.AppendStr(t);
  out.Append(u" </a>");
}

// Turns line feeds into break tags. With leadingBreak, a text of two lines "a" and "b" becomes a
// break, "a", a break, "b", which starts it below its label; a single line stays beside the label.
void CObjInfoStylize::AppendLines(kyWStr_C& out, const kyWChar* text, bool leadingBreak)
{
  const kyWStr_C t(text);
  kyWChar** parts = nullptr;
  const int n = t.Split(u"\n", parts);
  if (n < 2) {
    out.AppendStr(t);
  } else {
    if (leadingBreak)
      out.Append(u"<br />");
    out.Append(parts[0]);
    for (int i = 1; i < n; ++i) {
      out.Append(u"<br />");
      out.Append(parts[i]);
    }
  }
  // The parts belong to this method and are released only after they have been copied into the
  // page.
  if (n > 0)
    kyWStr_C::FreeSplit(parts);
}

// Writes one value as a table row, laid out by the kind of its field. The row is built in a local
// string because its destination, page or m_strNotes, is known only after the switch. A break
// before any content still leaves an empty row in the page, as does a kind without a case.
void CObjInfoStylize::FieldRow(kyWStr_C& out, qelValue_C* value)
{
  const kyWChar* text = value->GetText();
  if (!text || !*text)
    return;
  qelValDef_C* def = value->GetValDef();
  const int kind = def ? def->GetKind() : 0;
  kyWStr_C row(u"<tr><td><SPAN class=BodyText>");
  kyWStr_C edit;
  if (m_nMode == InfoPageEdit) {
    edit = u"<a href=\"editfield://";
    edit.AppendStr(Addr(def));
    edit.Append(u"\">[edit]</a>&nbsp;&nbsp;");
  }
  kyWStr_C label(u"<span class=GoldLabel>");
  label.Append(def ? def->GetName() : u"");
  label.Append(u"</span>&nbsp;&nbsp;");
  bool note = false;
  switch (kind) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 8:
      row.AppendStr(edit);
      row.AppendStr(label);
      row.Append(u"<span class=ContentsColor>");
      row.Append(text);
      row.Append(u"</span>");
      break;
    case 3:
      row.AppendStr(edit);
      row.AppendStr(label);
      row.Append(u"<span class=ContentsColor>");
      // Only the exact text "1" selects text 5006; every other non-empty value shows 5007.
      row.AppendStr(LoadResText(kyWStr_C(text) == u"1" ? 5006 : 5007));
      row.Append(u"</span>");
      break;
    case 9:
    case 16: {
      // Text 5005 is the wording for rating 0, so a zero rating shows neither label nor picture,
      // whether stored as digit or as words.
      if (kyWStr_C(text) == LoadResText(5005).GetBuffer() || kyWStr_C(text) == u"0")
        break;
      const kyWStr_C file = RatingFile(text, kind == 9 ? "Rating_" : "PriceRating_");
      row.AppendStr(edit);
      row.AppendStr(label);
      row.Append(u"<img src=\"file://");
      row.AppendStr(GetResPath(file.GetBuffer()));
      row.Append(u"\"\">\n");
      break;
    }
    case 10:
      row.AppendStr(edit);
      row.AppendStr(label);
      LinkHtml(row, text);
      break;
    case 11: {
      const kyWStr_C path = CProjectMgr::g_PrjMgr().GetAttachFilePath(text);
      // Attachments get no edit link in either form, which matches EmptyFieldRow leaving out kind
      // 11.
      if (IsAudioFile(text)) {
        row.Append(u"<div align=\"center\"> <a href=\"file://");
        row.AppendStr(path);
        row.Append(u"\"><img src=\"file://");
        row.AppendStr(GetResPath(u"play.png"));
        row.Append(u"\" alt=\"");
        row.Append(text);
        row.Append(u"\"><br />");
        row.Append(text);
        row.Append(u"</a></div>");
      } else {
        row.AppendStr(label);
        row.Append(u"<a href=\"file://");
        row.AppendStr(path);
        row.Append(u"\">");
        row.Append(text);
        row.Append(u"</a>");
      }
      break;
    }
    case 12:
      if (def && kyWStr_C(def->GetName()) == u"_Note") {
        note = true;
        row.Append(u"<a href=\"addnote://");
        // The link names the object that holds the note, not the field definition as the edit
        // links do; NotesRows uses the same form.
        row.AppendStr(Addr(value->GetStart()));
        row.Append(u"\"><img src=\"file://");
        row.AppendStr(GetResPath(u"note.png"));
        row.Append(u"\"></a>&nbsp;&nbsp;<span class=ContentsColor>");
        AppendLines(row, text, false);
        row.Append(u"</span>");
      } else {
        row.AppendStr(edit);
        row.AppendStr(label);
        row.Append(u"<span class=ContentsColor>");
        AppendLines(row, text, true);
        row.Append(u"</span>");
      }
      break;
    case 15: {
      const kyWStr_C path = CProjectMgr::g_PrjMgr().GetAttachFilePath(text);
      if (path.IsEmpty())
        break;
      plat::DecodeOptions limits;
      limits.maxSide = kInfoMaxImageSide;
      // The pixel limit is 16384 * 4096 = 67108864. A picture of 16384 x 4096 just passes, while
      // 16384 x 8192 fails although both sides are within maxSide.
      limits.maxPixels = uint64_t(kInfoMaxImageSide) * 4096;
      plat::Image image;
      // An unreadable or oversized picture ends the row.
      if (!plat::LoadImageFile(kyWcsToUtf8(path.GetBuffer()), image, limits))
        break;
      // The picture is decoded only to learn its width. Below 300 pixels it is shown as it is;
      // from 300 on it gets the "small" class and a link to the full file.
      if (image.Width() < 300) {
        row.Append(u"<img src=\"file://");
        row.AppendStr(path);
        row.Append(u"\" alt=\"");
        row.Append(text);
        row.Append(u"\" class=\"normal\">");
      } else {
        row.Append(u"<a href=\"file://");
        row.AppendStr(path);
        row.Append(u"\"><img src=\"file://");
        row.AppendStr(path);
        row.Append(u"\" alt=\"");
        row.Append(text);
        row.Append(u"\" class=\"small\"></a>");
      }
      // This pointer hides the outer flag of the same name, which stays false, so a picture row
      // goes to the page and not to the notes.
      const kyWChar* note = value->GetAnnotation();
      if (note && *note) {
        row.Append(u"<tr><td>");
        row.AppendStr(label);
        row.Append(u"<span class=ContentsColor>");
        row.Append(note);
        row.Append(u"</span></span></td></tr>");
      }
      break;
    }
    default: break;
  }
  row.Append(u"</span></td></tr>");
  if (note)
    m_strNotes.AppendStr(row);
  else
    out.AppendStr(row);
}

void CObjInfoStylize::EmptyFieldRow(kyWStr_C& out, qelValDef_C* def)
{
  const int kind = def->GetKind();
  // Leaves out the kinds for which FieldRow offers no edit link either: attachments, pictures,
  // "_Note" texts, and kinds 13 and 14, which it does not draw. The definition must not be null.
  if (kind == 11 || kind == 13 || kind == 14 || kind == 15 || (kind == 12 && kyWStr_C(def->GetName()) == u"_Note"))
    return;
  out.Append(u"<tr><td><SPAN class=BodyText><a href=\"editfield://");
  out.AppendStr(Addr(def));
  out.Append(u"\">[edit]</a>&nbsp;&nbsp;<span class=GoldLabel>");
  out.Append(def->GetName());
  out.Append(u"</span></span></td></tr>");
}

void CObjInfoStylize::NotesRows(kyWStr_C& out)
{
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  if (!proj)
    return;
  kyPtrList_C roots;
  proj->QueryChildTypes(&roots, nullptr);
  // Only the first type in the list is searched, so a "_Note" field defined on another type is not
  // found. No project, no type or no such field leaves the table empty.
  qelType_C* root = static_cast<qelType_C*>(roots.GetHead());
  if (!root)
    return;
  kyPtrList_C defs;
  root->QueryValDefs(&defs, false);
  qelValDef_C* noteDef = nullptr;
  for (kyPtrNode_S* p = defs.GetHeadPosition(); p && !noteDef;) {
    qelValDef_C* d = static_cast<qelValDef_C*>(defs.GetNext(p));
    if (d && d->GetKind() == 12 && kyWStr_C(d->GetName()) == u"_Note")
      noteDef = d;
  }
  if (!noteDef)
    return;
  kyPtrList_C values;
  noteDef->QueryValues(&values);
  for (kyPtrNode_S* p = values.GetHeadPosition(); p;) {
    qelValue_C* v = static_cast<qelValue_C*>(values.GetNext(p));
    qelObj_C* holder = v ? v->GetStart() : nullptr;
    if (!holder)
      continue;
    // A holder that is neither a POI nor a line still gets its row, with an empty name.
    const kyWChar* name = holder->GetUserType() == qelPOI_C::kUserType ? static_cast<qelPOI_C*>(holder)->GetName()
                          : holder->GetUserType() == qelLine_C::kUserType ? static_cast<qelLine_C*>(holder)->GetName()
                                                               : u"";
    out.Append(u"<tr><td><SPAN class=BodyText><a href=\"addnote://");
    out.AppendStr(Addr(holder));
    out.Append(u"\"><img src=\"file://");
    out.AppendStr(GetResPath(u"note.png"));
    out.Append(u"\"></a>&nbsp;&nbsp;<span class=GoldLabel>");
    out.Append(name);
    out.Append(u"</span>&nbsp;&nbsp;<span class=ContentsColor><br />");
    AppendLines(out, v->GetText(), false);
    out.Append(u"</span></span></td></tr>");
  }
}
