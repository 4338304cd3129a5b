// The HTML trip page: an XHTML file whose head carries the chosen POIs and
// tracks as script data (the arrays gvoaMarkers and gvoaLines) beside the
// style sheets, scripts and page variables the caller lists. The page has
// no visible content of its own; its scripts build the map, the track list
// and the playback from the data.
#pragma once

#include "kyPtrList.h"
#include "kyWStr.h"

class kyJson_C;
class kyTextBuf_C;
class qelLine_C;
class qelPOI_C;

// The page options, filled by the caller.
struct qelExportHtmlOpt_S {
  int mediaKind = 3;  // form of the media links in the markers (3: web addresses)
  kyWStr_C outPath;   // the file to write
  kyWStr_C mediaBase; // prefix of the media links
  bool chinaOffset = false;
};

// A style sheet or script: its URL, or with isInline a local file whose text
// is copied into the page (a relative path is taken from the program's data
// folder, where the page templates live).
struct qelExportInclude_S {
  kyWStr_C url;
  bool isInline = false;
};

// A line of the page script: the text alone (a whole statement), or with a
// value "text = <value>;". Owns the value.
struct qelExportVar_S {
  kyWStr_C text;
  kyJson_C* value = nullptr;
  ~qelExportVar_S();
};

// The entries of the page head or body, in page order. Owns its items.
struct qelExportHtmlPart_S {
  kyPtrList_C cssList;     // qelExportInclude_S
  kyPtrList_C scriptList;  // qelExportInclude_S
  kyPtrList_C varList;     // qelExportVar_S
  kyWStr_C text;           // body part only: written at the end of the body

  qelExportHtmlPart_S() = default;
  ~qelExportHtmlPart_S();
  qelExportHtmlPart_S(const qelExportHtmlPart_S&) = delete;
  qelExportHtmlPart_S& operator=(const qelExportHtmlPart_S&) = delete;

  void AddCss(const kyWChar* url, bool isInline);
  void AddScript(const kyWChar* url, bool isInline);
  // Takes the value (may be null).
  void AddVar(const kyWChar* text, kyJson_C* value);
};

// Base of the exports that work on given POIs and lines: holds the inputs
// (not owned) and sorts them.
class qelProjExport_C {
public:
  qelProjExport_C(qelExportHtmlOpt_S* opt, kyPtrList_C* lines, kyPtrList_C* pois, kyPtrList_C* mediaFilter);
  qelProjExport_C(const qelProjExport_C&) = delete;
  qelProjExport_C& operator=(const qelProjExport_C&) = delete;

  virtual bool Export() = 0;
  // The POIs by time and the lines by start time (timed first, earliest
  // first, equal ones in list order), each a new null-terminated array; null
  // for an empty list.
  void SortPOIs();
  void SortLines();

protected:
  // Not virtual: an export is never deleted through its base.
  ~qelProjExport_C();

  qelExportHtmlOpt_S* opt;
  kyPtrList_C* lines;
  kyPtrList_C* pois;
  kyPtrList_C* mediaFilter;  // media the markers may show; null for all
  qelPOI_C** sortedPois = nullptr;
  qelLine_C** sortedLines = nullptr;
};

class qelProjExportHtml_C : public qelProjExport_C {
public:
  using qelProjExport_C::qelProjExport_C;
  ~qelProjExportHtml_C() = default;

  // Writes the page to opt->outPath (UTF-8 with byte-order mark); false only
  // when it cannot be saved.
  bool Export() override;

  static void WriteCssIncludes(kyTextBuf_C* buf, const qelExportHtmlPart_S& part);
  static void WriteScriptIncludes(kyTextBuf_C* buf, const qelExportHtmlPart_S& part);
  static void WriteVars(kyTextBuf_C* buf, const qelExportHtmlPart_S& part);
  // The whole text of the file with its line ends; a note in the page when
  // it cannot be opened.
  static void InlineFile(kyTextBuf_C* buf, const kyWChar* path);

  qelExportHtmlPart_S headPart;
  qelExportHtmlPart_S bodyPart;

private:
  void i_AppendLine(kyTextBuf_C* buf, qelLine_C* line);
};
