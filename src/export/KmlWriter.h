// KmlWriter_C: a KML 2.0 document built as indented text, held in memory or
// streamed to a temporary file (StreamTo), and saved in one piece. It knows nothing of the project: the export drivers call its
// operations in document order (styles, then placemarks and folders) and end
// with Save. Every element line ends with CR LF; children stand one TAB deeper
// than their parent. Numbers are printed locale-free ("%f": six decimals and a
// decimal point).
#pragma once

#include <cstdint>

#include "expTextOut.h"
#include "kyWStr.h"

class KmlWriter_C {
public:
  // Appends the document head; depth 1 afterwards.
  KmlWriter_C();
  ~KmlWriter_C() = default;
  KmlWriter_C(const KmlWriter_C&) = delete;
  KmlWriter_C& operator=(const KmlWriter_C&) = delete;

  void BeginStyle(const kyWChar* id);
  // scale as "%.2f".
  void AddIconStyle(const kyWChar* href, double scale);
  // The colour element only for a non-empty colour, the width only above 0.
  void AddLineStyle(const kyWChar* color, int width);
  void EndStyle();
  void BeginFolder(const kyWChar* name);
  void EndFolder();
  // A point placemark with a view. Empty name, description or style
  // reference leave their element out; the description goes into CDATA.
  void AddPlacemark(const kyWChar* name, const kyWChar* styleUrl, const kyWChar* description, double lon,
                    double lat, double alt, int range, int tilt, int heading);
  // A point placemark with a UTC time stamp (seconds since 1970; none for 0
  // or less) and no name, description or view.
  void AddTimedPlacemark(const kyWChar* styleUrl, int64_t seconds, double lon, double lat, double alt);
  // A line placemark up to the open coordinates tag; AddLinePoint puts the
  // points on the one line after it, EndLinePlacemark closes it.
  void BeginLinePlacemark(const kyWChar* name, const kyWChar* styleUrl, const kyWChar* description);
  void AddLinePoint(double lon, double lat, double alt);
  void EndLinePlacemark();
  // Appends the tail and saves as UTF-8 with byte-order mark; true when the
  // file was written. Called once, at depth 1.
  bool Save(const kyWChar* path);

  // Text primitives: each returns a pointer into a scratch string, valid
  // until the next call. A null or empty text gives "" (no element). Text
  // outside CDATA is escaped for XML; inside CDATA "]]>" is split.
  const kyWChar* ElementLine(const kyWChar* name, const kyWChar* text, bool cdata);
  const kyWChar* OpenTagLine(const kyWChar* name, const kyWChar* id);
  const kyWChar* CloseTagLine(const kyWChar* name);
  const kyWChar* CoordText(double lon, double lat, double alt);
  const kyWChar* GetIndent() const { return indent.GetBuffer(); }
  void Indent();
  void Outdent();

  // Streams the text to a temporary file beside path from now on; Save
  // then renames it over the path. False (all kept in memory) when no
  // temporary file could be made.
  bool StreamTo(const kyWChar* path) { return buf.StreamTo(path, kyTextEncUtf8Bom); }
  // While streaming only the text not yet written out.
  const kyTextBuf_C& GetBuffer() const { return buf; }

private:
  void i_Open(const kyWChar* name, const kyWChar* id = nullptr);
  void i_Close(const kyWChar* name);
  void i_Element(const kyWChar* name, const kyWChar* text, bool cdata = false);

  expTextOut_C buf;
  int depth = 0;
  kyWStr_C indent;
  kyWStr_C line;
  kyWStr_C coord;
  kyWStr_C esc;  // escaped copy of a text
};
