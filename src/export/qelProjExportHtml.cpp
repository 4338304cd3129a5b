// The HTML trip page writer.
#include "qelProjExportHtml.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kyJson.h"
#include "kySys.h"
#include "kyTextBuf.h"
#include "qelLineEdit.h"
#include "qelPageText.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "gmapChinaOffset.h"
#include "uniFile.h"

// Builds the HTML trip page as one text in memory and saves it in a single step at the end. Export
// first sorts the inputs into null-terminated arrays, then writes the head with its includes, the
// marker and line data and the page variables, and after that the body. Callers fill headPart and
// bodyPart through the Add methods before calling Export. The parts own those entries and free
// them, including the JSON values, while the POIs and lines are merely pointed to.
qelExportVar_S::~qelExportVar_S() { delete value; }

// The lists hold untyped pointers, so each item is cast back to the type its Add method created;
// otherwise the right destructor would not run. The nodes are removed only after the walk over
// them is done.
qelExportHtmlPart_S::~qelExportHtmlPart_S()
{
  for (kyPtrList_C* list : {&cssList, &scriptList}) {
    for (kyPtrNode_S* pos = list->GetHeadPosition(); pos;)
      delete static_cast<qelExportInclude_S*>(list->GetNext(pos));
    list->RemoveAll();
  }
  for (kyPtrNode_S* pos = varList.GetHeadPosition(); pos;)
    delete static_cast<qelExportVar_S*>(varList.GetNext(pos));
  varList.RemoveAll();
}

void qelExportHtmlPart_S::AddCss(const kyWChar* url, bool isInline)
{
  auto* item = new qelExportInclude_S;
  item->url.Assign(url);
  item->isInline = isInline;
  cssList.AddTail(item);
}

void qelExportHtmlPart_S::AddScript(const kyWChar* url, bool isInline)
{
  auto* item = new qelExportInclude_S;
  item->url.Assign(url);
  item->isInline = isInline;
  scriptList.AddTail(item);
}

// The part owns the value from here on. The caller must not delete it or add the same one a second
// time, since each entry deletes its value.
void qelExportHtmlPart_S::AddVar(const kyWChar* text, kyJson_C* value)
{
  auto* item = new qelExportVar_S;
  item->text.Assign(text);
  item->value = value;
  varList.AddTail(item);
}

// ---- qelProjExport_C ---------------------------------------------------------

qelProjExport_C::qelProjExport_C(qelExportHtmlOpt_S* o, kyPtrList_C* l, kyPtrList_C* p, kyPtrList_C* m)
    : opt(o), lines(l), pois(p), mediaFilter(m)
{
}

qelProjExport_C::~qelProjExport_C()
{
  // Only the pointer arrays are freed, not the records they point to. Both may still be null if no
  // sort was run, which delete[] accepts.
  delete[] sortedPois;
  delete[] sortedLines;
}

namespace {

// The list's items in a new array of count + 1 pointers, the last null,
// stably sorted; null for an empty list.
template <class T, class Less>
T** SortedArray(const kyPtrList_C* list, Less less)
{
  if (!list || list->IsEmpty())
    return nullptr;
  std::vector<T*> v;
  for (kyPtrNode_S* pos = list->GetHeadPosition(); pos;)
    v.push_back(static_cast<T*>(list->GetNext(pos)));
  std::stable_sort(v.begin(), v.end(), less);
  // One slot more than there are items: three POIs need four, the last holding null. Loops stop at
  // that null, and looking one ahead tells whether a separator is needed.
  T** out = new T*[v.size() + 1];
  std::copy(v.begin(), v.end(), out);
  out[v.size()] = nullptr;
  return out;
}

}  // namespace

void qelProjExport_C::SortPOIs()
{
  // Frees the array of an earlier call, so sorting may be repeated. The array is a snapshot:
  // changes to the list show up after the next sort.
  delete[] sortedPois;
  sortedPois = SortedArray<qelPOI_C>(pois, qelPOITimeLess);
}

void qelProjExport_C::SortLines()
{
  delete[] sortedLines;
  sortedLines = SortedArray<qelLine_C>(lines, qelLineTimeLess);
}

// ---- qelProjExportHtml_C -----------------------------------------------------

namespace {

// A template file copied into the page between marker comments; kind names it
// in the first comment, open and close are its element's tags.
void AppendInlined(kyTextBuf_C* buf, const kyWChar* kind, const kyWStr_C& url, const kyWChar* open,
                   const kyWChar* close)
{
  kyWStr_C line;
  line.Format(u"<!-- embedded %s file from \"%s\" -->\r\n", kind, url);
  buf->Append(line.GetBuffer());
  buf->Append(u"<!-- START HERE -->\r\n");
  buf->Append(open);
  qelProjExportHtml_C::InlineFile(buf, url.GetBuffer());
  buf->Append(close);
  buf->Append(u"<!-- END HERE -->\r\n");
}

}  // namespace

void qelProjExportHtml_C::InlineFile(kyTextBuf_C* buf, const kyWChar* path)
{
  // Templates named by a relative path come from the data folder.
  kyWStr_C full(path);
  // Folder and path are joined as they stand, with no separator added between them. A path that
  // starts with a slash is used unchanged.
  if (path && *path && path[0] != u'/') {
    full.Assign(kyGetDataDir());
    full.Append(path);
  }
  kyUniFile_C file;
  // Null and empty paths are caught before Open is tried. On failure the page gets a note and the
  // export carries on.
  if (!path || !*path || !file.Open(full.GetBuffer(), kyUniFileRead, kyTextEncDetect)) {
    buf->Append(u"<!-- can not open file! -->\r\n");
    return;
  }
  kyWChar chunk[1024];
  int n = 0;
  for (;;) {
    const kyWChar c = file.ReadChar();
    // A zero character ends the reading, so one inside the file would cut the text there.
    if (c == 0)
      break;
    chunk[n++] = c;
    // Text is collected and appended in blocks to avoid a call per character. A file of 2500
    // characters gives two blocks of 1023 and a rest of 454, which is appended after the loop.
    if (n == 1023) {
      buf->Append(chunk, n);
      n = 0;
    }
  }
  if (n > 0)
    buf->Append(chunk, n);
  file.Close();
}

void qelProjExportHtml_C::WriteCssIncludes(kyTextBuf_C* buf, const qelExportHtmlPart_S& part)
{
  kyWStr_C line;
  for (kyPtrNode_S* pos = part.cssList.GetHeadPosition(); pos;) {
    const auto* item = static_cast<const qelExportInclude_S*>(part.cssList.GetNext(pos));
    // A linked sheet becomes an @import in a style element of its own, which keeps the entries in
    // list order together with the inlined ones.
    if (!item->isInline) {
      buf->Append(u"<style type=\"text/css\">  \r\n");
      line.Format(u"\t@import url(\"%s\"); \r\n", item->url);
      buf->Append(line.GetBuffer());
      buf->Append(u"</style> \r\n");
      continue;
    }
    AppendInlined(buf, u"CSS", item->url, u"<style type=\"text/css\">  \r\n", u"</style> \r\n");
  }
}

void qelProjExportHtml_C::WriteScriptIncludes(kyTextBuf_C* buf, const qelExportHtmlPart_S& part)
{
  kyWStr_C line;
  for (kyPtrNode_S* pos = part.scriptList.GetHeadPosition(); pos;) {
    const auto* item = static_cast<const qelExportInclude_S*>(part.scriptList.GetNext(pos));
    if (!item->isInline) {
      line.Format(u"<script src=\"%s\" type=\"text/javascript\"></script>\r\n", item->url);
      buf->Append(line.GetBuffer());
      continue;
    }
    AppendInlined(buf, u"JSS", item->url, u"<script  type=\"text/javascript\">\r\n", u"</script>\r\n");
  }
}

void qelProjExportHtml_C::WriteVars(kyTextBuf_C* buf, const qelExportHtmlPart_S& part)
{
  for (kyPtrNode_S* pos = part.varList.GetHeadPosition(); pos;) {
    const auto* item = static_cast<const qelExportVar_S*>(part.varList.GetNext(pos));
    buf->Append(item->text.GetBuffer());
    // With the text "var n" and the value 5 this gives "var n = 5;". Without a value nothing is
    // added, so the text must bring its own semicolon.
    if (item->value) {
      std::u16string value;
      item->value->AppendText(value, u"", true);
      buf->Append(u" = ");
      buf->Append(value.c_str(), static_cast<int>(value.size()));
      buf->Append(u";");
    }
    buf->Append(u"\n");
  }
}

// Writes one line as a script object. The line must have a first point, which is used without a
// test; Export skips lines that have none.
void qelProjExportHtml_C::i_AppendLine(kyTextBuf_C* buf, qelLine_C* line)
{
  const bool china = opt && opt->chinaOffset;
  kyWStr_C name(line->GetName()), color, path, text;
  // The name goes between double quotes in the script, where an unescaped quote would end the
  // string and break the whole data block.
  name.EscapeJs();
  int32_t width = 0;
  qelLineStyleColor(line, &color, &width);
  qelLineGetPathArrayJS(line, nullptr, &path, china);
  kyGeoQuad_C box;
  line->GetBox(&box);
  kyGeoPoint_S start = line->GetFirstPoint()->GetCoord();
  if (china)
    start = gmapChinaOffset(start);
  // The path is already array text and so stands without quotes. The object is left open inside
  // 'playPoints': qelLineGetHtmlExportJS appends the entries straight to the buffer, and the text
  // after it closes the array and the object.
  text.Format(u"{'id':%d,'name':\"%s\",'num':\"\",'pathAry':%s,'color':\"%s\",'width':%d,'distance':%f,"
              u"'minLat':%f,'minLon':%f,'maxLat':%f,'maxLon':%f,'startLat':%f,'startLon':%f,'playPoints': [",
              line->GetID(), name, path, color, width, line->GetLength(), box.min.lat, box.min.lon, box.max.lat,
              box.max.lon, start.lat, start.lon);
  buf->Append(text.GetBuffer(), text.GetLength());
  qelLineGetHtmlExportJS(line, buf, china);
  buf->Append(u"],'marker':null,'startMarker':null}");
}

bool qelProjExportHtml_C::Export()
{
  // Sorting must come first, as the loops below read the arrays and not the lists. For an empty
  // list the array is null and the script gets an empty array.
  SortPOIs();
  SortLines();
  const bool china = opt && opt->chinaOffset;
  kyTextBuf_C buf;
  buf.Append(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"  "
             u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n");
  // Internet Explorer reads this mark in a local file and runs the page in the Internet zone. The
  // 0014 is the length of "about:internet", 6 + 8 characters, and has to match it.
  buf.Append(u"<!-- saved from url=(0014)about:internet -->\r\n");
  buf.Append(u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:v=\"urn:schemas-microsoft-com:vml\">\r\n");
  buf.Append(u"<head>\r\n");
  buf.Append(u"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\"/>\r\n");
  buf.Append(u"<title></title>\r\n");
  WriteCssIncludes(&buf, headPart);
  WriteScriptIncludes(&buf, headPart);
  buf.Append(u"<script type=\"text/javascript\">\r\n");
  // The CDATA marks let '<' and '&' stand in the script of an XHTML page; the leading slashes make
  // them comments for the script itself.
  buf.Append(u"//<![CDATA[\r\n");

  buf.Append(u"var gvoaMarkers = [");
  kyWStr_C marker;
  for (qelPOI_C** p = sortedPois; p && *p; ++p) {
    (*p)->GetMarkerJS(&marker, opt ? opt->mediaBase.GetBuffer() : u"", china, opt ? opt->mediaKind : 3,
                      mediaFilter);
    buf.Append(u"\n");
    buf.Append(marker.GetBuffer(), marker.GetLength());
    // At the last marker p[1] is the closing null, so no comma follows it.
    if (p[1])
      buf.Append(u",");
  }
  buf.Append(u"];\r\n");

  buf.Append(u"var gvoaLines = [");
  for (qelLine_C** l = sortedLines; l && *l; ++l) {
    if (!(*l)->GetFirstPoint())
      continue;
    buf.Append(u"\r\n");
    i_AppendLine(&buf, *l);
    if (l[1])
      buf.Append(u",");
  }
  buf.Append(u"];\r\n");

  // Comes after both data arrays, so the statements here can already use gvoaMarkers and
  // gvoaLines. The head's script files stand before the data and cannot read it while they load.
  WriteVars(&buf, headPart);
  buf.Append(u"//]]>\r\n");
  buf.Append(u"</script>\r\n");
  buf.Append(u"</head>\r\n");
  buf.Append(u"<body>\r\n");
  WriteCssIncludes(&buf, bodyPart);
  WriteScriptIncludes(&buf, bodyPart);
  // The script element is written only when there are variables to put in it. It follows the
  // body's script files, so its statements can call what those define.
  if (!bodyPart.varList.IsEmpty()) {
    buf.Append(u"<script type=\"text/javascript\">\r\n");
    buf.Append(u"//<![CDATA[\r\n");
    WriteVars(&buf, bodyPart);
    buf.Append(u"//]]>\r\n");
    buf.Append(u"</script>\r\n");
  }
  if (!bodyPart.text.IsEmpty())
    buf.Append(bodyPart.text.GetBuffer());
  buf.Append(u"</body>\r\n");
  buf.Append(u"</html>");
  return buf.SaveToFile(opt ? opt->outPath.GetBuffer() : u"", kyTextEncUtf8Bom);
}
