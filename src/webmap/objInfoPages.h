// The object info pages: a small HTML document describing one POI or one
// line (name, position or length, type with its icon, the values of its
// fields, and for a line the POIs it passes through). Texts go into the page
// as stored, markup included; the info form shows the page with scripts off.
// The style sheet "POI_Info.css" and the pictures of "Res" come from the
// data folder.
#pragma once

#include "kyWStr.h"

class qelObj_C;
class qelType_C;
class qelValDef_C;
class qelValue_C;

enum InfoPageMode { InfoPageView = 0, InfoPageNotes = 1, InfoPageEdit = 2 };

// Largest kind-15 picture a page opens (a side, in pixels).
constexpr int kInfoMaxImageSide = 16384;

class CObjInfoStylize {
public:
  explicit CObjInfoStylize(qelObj_C* object) : m_pObj(object) {}
  virtual ~CObjInfoStylize() = default;

  void GetHtml(kyWStr_C& out, int mode);
  static bool IsAudioFile(const kyWChar* text);
  // The data folder's "Res/" + name.
  static kyWStr_C GetResPath(const kyWChar* name);
  static kyWStr_C GetStyleSheetPath();

  int unit = 0;

protected:
  virtual void Head(kyWStr_C& out);
  virtual void Body(kyWStr_C& out) = 0;
  virtual void Tail(kyWStr_C& out);
  virtual void Title(kyWStr_C& out) = 0;
  virtual void StyleLink(kyWStr_C& out);
  virtual void Fields(kyWStr_C& out) = 0;
  virtual void TypeRow(kyWStr_C& out, qelType_C* type) = 0;

  void i_Body(kyWStr_C& out, const kyWChar* hdrClass, const kyWChar* name, const kyWChar* editScheme);
  void i_TypeRow(kyWStr_C& out, qelType_C* type, const kyWChar* defaultIcon, bool editLink);
  void ParentFields(kyWStr_C& out, qelType_C* type);
  void OwnFields(kyWStr_C& out, qelType_C* type);
  qelValue_C* FindValue(qelValDef_C* def) const;
  void FieldRow(kyWStr_C& out, qelValue_C* value);
  void EmptyFieldRow(kyWStr_C& out, qelValDef_C* def);
  static void LinkHtml(kyWStr_C& out, const kyWChar* text);
  static void AppendLines(kyWStr_C& out, const kyWChar* text, bool leadingBreak);
  void NotesRows(kyWStr_C& out);

  qelObj_C* m_pObj;
  kyWStr_C m_strNotes;
  int m_nMode = 0;
};

class CPoiInfoStylize : public CObjInfoStylize {
public:
  explicit CPoiInfoStylize(qelObj_C* object) : CObjInfoStylize(object) { unit = 1; }

protected:
  void Body(kyWStr_C& out) override;
  void Title(kyWStr_C& out) override { out.Append(u"<title>POI Info</title>\n"); }
  void Fields(kyWStr_C& out) override;
  void TypeRow(kyWStr_C& out, qelType_C* type) override;
};

class CRouteInfoStylize : public CObjInfoStylize {
public:
  explicit CRouteInfoStylize(qelObj_C* object) : CObjInfoStylize(object) { unit = 0; }

protected:
  void Body(kyWStr_C& out) override;
  void Title(kyWStr_C& out) override { out.Append(u"<title>Route Info</title>\n"); }
  void Fields(kyWStr_C& out) override;
  void TypeRow(kyWStr_C& out, qelType_C* type) override;
};
