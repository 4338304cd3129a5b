// Expat wrapper: parser handle, UTF-16 input, and the callback adapters that
// turn expat's UTF-8 into wide text for the handlers.
#include "kyXml.h"

#include <expat.h>

#include <bit>
#include <climits>

#include "kyUnicode.h"

// ---- kyXml_T ----------------------------------------------------------------

template <class T>
kyXml_T<T>::~kyXml_T()
{
  Destroy();
  i_FreeScratch();
}

template <class T>
bool kyXml_T<T>::Create(const kyWChar* encoding, const kyWChar* nsSep)
{
  Destroy();

  // Encoding names are ASCII; anything else cannot name one of expat's.
  char enc[64];
  bool hasEnc = encoding && encoding[0];
  if (hasEnc) {
    int i = 0;
    for (; encoding[i]; ++i) {
      if (encoding[i] > 0x7E || i + 1 >= (int)sizeof(enc)) return false;
      enc[i] = (char)encoding[i];
    }
    enc[i] = 0;
  }
  XML_Char sep[2] = {0, 0};
  bool hasSep = nsSep && nsSep[0];
  if (hasSep) {
    if (nsSep[0] > 0x7E || nsSep[1]) return false;
    sep[0] = (XML_Char)nsSep[0];
  }

  m_parser = XML_ParserCreate_MM(hasEnc ? enc : nullptr, nullptr, hasSep ? sep : nullptr);
  if (!m_parser) return false;
  static_cast<T*>(this)->OnPostCreate();
  XML_SetUserData(m_parser, this);
  return true;
}

template <class T>
void kyXml_T<T>::Destroy()
{
  if (m_parser) {
    XML_ParserFree(m_parser);
    m_parser = nullptr;
  }
}

template <class T>
bool kyXml_T<T>::Parse(const kyWChar* buf, int len, bool isFinal)
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  if (len < 0) len = kyWcsLen(buf);
  if (!buf) len = 0;

  // Expat takes an int byte count: feed very long input in slices that keep it
  // in range, each but the last as not final.
  constexpr int kSlice = INT_MAX / 4;
  do {
    int n = len < kSlice ? len : kSlice;
    bool last = n == len;
    XML_Status st;
    if constexpr (std::endian::native == std::endian::little) {
      st = XML_Parse(m_parser, (const char*)buf, n * 2, last && isFinal);
    } else {
      // Expat was told UTF-16LE: lay the code units out low byte first.
      unsigned char le[8192];
      st = XML_STATUS_OK;
      int done = 0;
      do {
        int k = 0;
        for (; k < (int)sizeof(le) / 2 && done + k < n; ++k) {
          le[2 * k] = (unsigned char)(buf[done + k] & 0xFF);
          le[2 * k + 1] = (unsigned char)(buf[done + k] >> 8);
        }
        done += k;
        st = XML_Parse(m_parser, (const char*)le, k * 2, last && done == n && isFinal);
      } while (st == XML_STATUS_OK && done < n);
    }
    if (st != XML_STATUS_OK) return false;
    buf += n;
    len -= n;
  } while (len > 0);
  return true;
}

template <class T>
int kyXml_T<T>::GetErrorCode() const
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  return (int)XML_GetErrorCode(m_parser);
}

template <class T>
const char* kyXml_T<T>::GetErrorString() const
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  const XML_LChar* s = XML_ErrorString(XML_GetErrorCode(m_parser));
  return s ? s : "";
}

template <class T>
int kyXml_T<T>::GetCurrentLineNumber() const
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  XML_Size n = XML_GetCurrentLineNumber(m_parser);
  return n > (XML_Size)INT_MAX ? INT_MAX : (int)n;
}

template <class T>
int kyXml_T<T>::GetCurrentColumnNumber() const
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  XML_Size n = XML_GetCurrentColumnNumber(m_parser);
  return n > (XML_Size)INT_MAX ? INT_MAX : (int)n;
}

template <class T>
void kyXml_T<T>::SetStartElementHandler(bool on)
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  XML_SetStartElementHandler(m_parser, on ? &kyXml_T::i_OnStartElement : nullptr);
}

template <class T>
void kyXml_T<T>::SetEndElementHandler(bool on)
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  XML_SetEndElementHandler(m_parser, on ? &kyXml_T::i_OnEndElement : nullptr);
}

template <class T>
void kyXml_T<T>::SetCharacterDataHandler(bool on)
{
  KY_ASSERT(m_parser, KY_XML_MODULE);
  XML_SetCharacterDataHandler(m_parser, on ? &kyXml_T::i_OnCharacterData : nullptr);
}

// ---- Callback adapters ------------------------------------------------------

template <class T>
bool kyXml_T<T>::i_Reserve(uint32_t units)
{
  if (units <= m_wideCap) return true;
  uint32_t cap = m_wideCap ? m_wideCap : 256;
  while (cap < units) {
    if (cap > UINT32_MAX / 2) return false;
    cap *= 2;
  }
  void* p = kyRealloc(m_wide, (size_t)cap * sizeof(kyWChar));
  if (!p) return false;
  m_wide = (kyWChar*)p;
  m_wideCap = cap;
  return true;
}

template <class T>
void kyXml_T<T>::i_FreeScratch()
{
  kyFree(m_wide);
  kyFree(m_attrs);
  m_wide = nullptr;
  m_attrs = nullptr;
  m_wideCap = m_attrCap = 0;
}

template <class T>
int kyXml_T<T>::i_Widen(const char* s, int n, uint32_t at)
{
  if (n < 0) n = kyStrLen(s);
  // n bytes of UTF-8 never give more than n code units; one more for the NUL.
  if ((uint64_t)at + (uint64_t)n + 1 > UINT32_MAX || !i_Reserve(at + (uint32_t)n + 1)) return -1;
  const kyUtf8* src = (const kyUtf8*)s;
  const kyUtf8* end = src + n;
  kyUtf16* dst = m_wide + at;
  kyUtf16* dstEnd = m_wide + at + n;
  while (src < end) {
    kyUtfResult r = kyUtf8ToUtf16(src, end, dst, dstEnd, kyUtfLenient);
    if (r == kyUtfOk) break;
    // Expat only hands over well-formed UTF-8; should a byte ever not start a
    // sequence, it stands for the replacement character rather than ending
    // the text.
    *dst++ = (kyUtf16)kyUniReplacement;
    ++src;
  }
  *dst = 0;
  return (int)(dst - (m_wide + at));
}

template <class T>
void kyXml_T<T>::i_OnStartElement(void* self, const char* name, const char** atts)
{
  kyXml_T* me = static_cast<kyXml_T*>(self);
  uint32_t nAtts = 0;
  while (atts && atts[nAtts]) ++nAtts;

  // All strings go one after the other into the scratch; the pointers are
  // taken at the end, since the scratch may move while it grows.
  uint32_t at = 0;
  int n = me->i_Widen(name, -1, at);
  if (n < 0) {
    XML_StopParser(me->m_parser, XML_FALSE);
    return;
  }
  at += (uint32_t)n + 1;
  if (nAtts + 1 > me->m_attrCap) {
    void* p = kyRealloc(me->m_attrs, (size_t)(nAtts + 1) * sizeof(const kyWChar*));
    if (!p) {
      XML_StopParser(me->m_parser, XML_FALSE);
      return;
    }
    me->m_attrs = (const kyWChar**)p;
    me->m_attrCap = nAtts + 1;
  }
  for (uint32_t i = 0; i < nAtts; ++i) {
    n = me->i_Widen(atts[i], -1, at);
    if (n < 0) {
      XML_StopParser(me->m_parser, XML_FALSE);
      return;
    }
    at += (uint32_t)n + 1;
  }
  // Expat's names and values hold no NUL, so each string ends at its own.
  const kyWChar* p = me->m_wide;
  p += kyWcsLen(p) + 1;
  for (uint32_t i = 0; i < nAtts; ++i) {
    me->m_attrs[i] = p;
    p += kyWcsLen(p) + 1;
  }
  me->m_attrs[nAtts] = nullptr;
  static_cast<T*>(me)->OnStartElement(me->m_wide, me->m_attrs);
}

template <class T>
void kyXml_T<T>::i_OnEndElement(void* self, const char* name)
{
  kyXml_T* me = static_cast<kyXml_T*>(self);
  if (me->i_Widen(name, -1, 0) < 0) {
    XML_StopParser(me->m_parser, XML_FALSE);
    return;
  }
  static_cast<T*>(me)->OnEndElement(me->m_wide);
}

template <class T>
void kyXml_T<T>::i_OnCharacterData(void* self, const char* s, int len)
{
  kyXml_T* me = static_cast<kyXml_T*>(self);
  int n = me->i_Widen(s, len < 0 ? 0 : len, 0);
  if (n < 0) {
    XML_StopParser(me->m_parser, XML_FALSE);
    return;
  }
  static_cast<T*>(me)->OnCharacterData(me->m_wide, n);
}

template class kyXml_T<kyXml_A>;

// ---- kyXml_A: handlers that do nothing --------------------------------------

void kyXml_A::OnStartElement(const kyWChar*, const kyWChar**) {}
void kyXml_A::OnEndElement(const kyWChar*) {}
void kyXml_A::OnCharacterData(const kyWChar*, int) {}
void kyXml_A::OnProcessingInstruction(const kyWChar*, const kyWChar*) {}
void kyXml_A::OnComment(const kyWChar*) {}
void kyXml_A::OnStartCdataSection() {}
void kyXml_A::OnEndCdataSection() {}
void kyXml_A::OnDefault(const kyWChar*, int) {}
bool kyXml_A::OnExternalEntityRef(const kyWChar*, const kyWChar*, const kyWChar*, const kyWChar*)
{
  return false;
}
bool kyXml_A::OnUnknownEncoding(const kyWChar*, void*)
{
  return false;
}
void kyXml_A::OnStartNamespaceDecl(const kyWChar*, const kyWChar*) {}
void kyXml_A::OnEndNamespaceDecl(const kyWChar*) {}
void kyXml_A::OnXmlDecl(const kyWChar*, const kyWChar*, int) {}
void kyXml_A::OnStartDoctypeDecl(const kyWChar*, const kyWChar*, const kyWChar*, int) {}
void kyXml_A::OnEndDoctypeDecl() {}
void kyXml_A::OnPostCreate() {}
