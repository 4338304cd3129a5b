// Escaping of element text, attribute values and CDATA sections.
#include "expXmlText.h"

#include <string>

// Copies text character by character, replacing XML's special characters; quotes are replaced only
// for attributes, where they could end the value. Null gives an empty result.
void expEscapeXml(const kyWChar* text, bool attribute, kyWStr_C* out)
{
  std::u16string s;
  for (const kyWChar* p = text ? text : u""; *p; ++p) {
    switch (*p) {
      case u'&': s += u"&amp;"; break;
      case u'<': s += u"&lt;"; break;
      case u'>': s += u"&gt;"; break;
      case u'"':
        if (attribute) s += u"&quot;";
        else s += *p;
        break;
      case u'\'':
        if (attribute) s += u"&apos;";
        else s += *p;
        break;
      default: s += *p;
    }
  }
  out->Assign(s.c_str());
}

void expEscapeCData(const kyWChar* text, kyWStr_C* out)
{
  out->Assign(text);
  // A CDATA section cannot hold its own terminator, so it is closed after the two brackets and
  // reopened before the >: "a]]>b" reads back unchanged.
  if (out->Find(u"]]>") >= 0)
    out->Replace(u"]]>", u"]]]]><![CDATA[>");
}
