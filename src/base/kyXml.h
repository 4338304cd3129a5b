// Thin object wrapper over the expat parser.
//
// kyXml_T owns the expat handle and forwards expat's callbacks to the handlers
// of its parameter class; kyXml_A is that class, a table of virtual handlers
// that do nothing until a reader overrides them. Expat hands over UTF-8; the
// adapters convert every name and text to UTF-16 before a handler sees it, so
// readers work in wide text only. The input is UTF-16 code units as well.
#pragma once

#include <cstdint>

#include "kyMem.h"

struct XML_ParserStruct;

// Module path that the parser's internal checks report.
#define KY_XML_MODULE "base\\kyXML\\xml\\kyXML"

template <class T>
class kyXml_T {
public:
  kyXml_T() = default;
  ~kyXml_T();
  kyXml_T(const kyXml_T&) = delete;
  kyXml_T& operator=(const kyXml_T&) = delete;

  // Frees any earlier parser and makes a new one. NULL or "" for the encoding
  // or the namespace separator count as none; a separator must be one ASCII
  // character. False when expat makes no parser. Calls OnPostCreate.
  bool Create(const kyWChar* encoding = nullptr, const kyWChar* nsSep = nullptr);
  void Destroy();
  bool IsCreated() const { return m_parser != nullptr; }

  // Hands len code units (len < 0: up to the NUL) to expat as UTF-16LE bytes.
  // True when expat accepts them.
  bool Parse(const kyWChar* buf, int len = -1, bool isFinal = false);

  int GetErrorCode() const;
  // Expat's English text for the current error code (ASCII).
  const char* GetErrorString() const;
  // Counted from 1.
  int GetCurrentLineNumber() const;
  // Counted from 0, in characters.
  int GetCurrentColumnNumber() const;

  // On connects expat's callback to the handler of T, off disconnects it.
  void SetStartElementHandler(bool on = true);
  void SetEndElementHandler(bool on = true);
  void SetCharacterDataHandler(bool on = true);

protected:
  XML_ParserStruct* m_parser = nullptr;

private:
  static void i_OnStartElement(void* self, const char* name, const char** atts);
  static void i_OnEndElement(void* self, const char* name);
  static void i_OnCharacterData(void* self, const char* s, int len);

  // Converts n UTF-8 bytes (n < 0: up to the NUL) into the scratch at code
  // unit offset at; returns the code units written, or -1 when no memory.
  int i_Widen(const char* s, int n, uint32_t at);
  bool i_Reserve(uint32_t units);
  void i_FreeScratch();

  // Reused for every callback so that reading makes no allocation per node.
  kyWChar* m_wide = nullptr;
  uint32_t m_wideCap = 0;
  const kyWChar** m_attrs = nullptr;
  uint32_t m_attrCap = 0;
};

// The handler table. Only the first three can be connected to expat (see
// kyXml_T::Set...Handler); the others are part of the table for readers that
// want the same shape but are never called. The destructor is not virtual:
// readers are deleted through their own type.
class kyXml_A : public kyXml_T<kyXml_A> {
public:
  // attrs: name, value, name, value, ..., NULL.
  virtual void OnStartElement(const kyWChar* name, const kyWChar** attrs);
  virtual void OnEndElement(const kyWChar* name);
  // text holds len code units and is not NUL-terminated.
  virtual void OnCharacterData(const kyWChar* text, int len);
  virtual void OnProcessingInstruction(const kyWChar* target, const kyWChar* data);
  virtual void OnComment(const kyWChar* text);
  virtual void OnStartCdataSection();
  virtual void OnEndCdataSection();
  virtual void OnDefault(const kyWChar* text, int len);
  virtual bool OnExternalEntityRef(const kyWChar* context, const kyWChar* base,
                                   const kyWChar* systemId, const kyWChar* publicId);
  virtual bool OnUnknownEncoding(const kyWChar* name, void* info);
  virtual void OnStartNamespaceDecl(const kyWChar* prefix, const kyWChar* uri);
  virtual void OnEndNamespaceDecl(const kyWChar* prefix);
  virtual void OnXmlDecl(const kyWChar* version, const kyWChar* encoding, int standalone);
  virtual void OnStartDoctypeDecl(const kyWChar* name, const kyWChar* systemId,
                                  const kyWChar* publicId, int hasInternalSubset);
  virtual void OnEndDoctypeDecl();
  // Called once right after Create has made the expat parser.
  virtual void OnPostCreate();

protected:
  kyXml_A() = default;
  ~kyXml_A() = default;
};

extern template class kyXml_T<kyXml_A>;
