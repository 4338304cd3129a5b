/*
 * Cuts file names and extensions out of paths and converts paths to UTF-8, taking a null path as
 * empty text.
 */
#include "photoPathUtil.h"

#include "kyUnicode.h"

kyWStr_C photoFileName(const kyWChar* path)
{
  std::u16string_view p(path ? path : u"");
  const size_t slash = p.find_last_of(u'/');
  const std::u16string name(slash == std::u16string_view::npos ? p : p.substr(slash + 1));
  return kyWStr_C(name.c_str());
}

kyWStr_C photoFileExt(const kyWChar* path)
{
  // Cut to the name first, so a dot in a folder does not count: /a.b/c has no extension.
  kyWStr_C name = photoFileName(path);
  std::u16string_view n(name.GetBuffer());
  const size_t dot = n.find_last_of(u'.');
  if (dot == std::u16string_view::npos)
    return kyWStr_C();
  const std::u16string ext(n.substr(dot + 1));
  return kyWStr_C(ext.c_str());
}

std::string photoU8(const kyWChar* path)
{
  return kyWcsToUtf8(path ? path : u"");
}
