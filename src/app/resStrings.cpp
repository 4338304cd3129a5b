/*
 * Serves the program's texts from tables that map a numeric id to a string, one table for a
 * language id. The compiled-in tables are parsed on the first lookup into one shared store, whose
 * mutex guards the tables and the chosen language. A lookup tries the wanted language, then a
 * relative with the same primary language, then English, and copies the text out before the lock
 * is released. The public loaders then cut that copy at its first line feed. The rest translates
 * between language tags and ids and fills names and counts into loaded texts.
 */
#include "resStrings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kyUnicode.h"
#include "resStringData.h"

namespace {

// Tags are written in lower case with an underscore, because LangIdFromTag compares them exactly
// with a key it has brought to that form.
struct LangTag_S {
  const char* tag;
  kyLangId lang;
};

// The interface languages and their tags; a tag is a file name under
// res/strings/ and the language part of a locale name. The first row of a
// primary language is the one its bare tag means.
const LangTag_S kLangTags[] = {
    {"en", 0x0409},    {"en_us", 0x0409}, {"en_gb", 0x0809}, {"de", 0x0407},
    {"de_de", 0x0407}, {"fr", 0x040C},    {"fr_fr", 0x040C}, {"it", 0x0410},
    {"es", 0x0C0A},    {"es_es", 0x0C0A}, {"nl", 0x0413},    {"pl", 0x0415},
    {"pt", 0x0416},    {"pt_br", 0x0416}, {"pt_pt", 0x0816}, {"ru", 0x0419},
    {"cs", 0x0405},    {"tr", 0x041F},    {"ja", 0x0411},    {"ko", 0x0412},
    {"zh", 0x0804},    {"zh_cn", 0x0804}, {"zh_tw", 0x0404}, {"zh_hk", 0x0C04},
    {"th", 0x041E},    {"da", 0x0406},    {"sv", 0x041D},    {"fi", 0x040B},
    {"hu", 0x040E},    {"el", 0x0408},    {"nb", 0x0414},    {"no", 0x0414},
    {"bg", 0x0402},    {"sk", 0x041B},
};

typedef std::unordered_map<unsigned, std::u16string> Table_T;

// The lock covers the other three members. The map is ordered by id, which decides the relative a
// search meets first: for 0x0C04 without its own table, 0x0404 comes before 0x0804.
struct Tables_S {
  std::mutex lock;
  bool builtInLoaded = false;
  std::map<kyLangId, Table_T> byLang;
  kyLangId desired = kLangEnglishUS;
};

Tables_S& Tables()
{
  static Tables_S t;
  return t;
}

// Works on the UTF-8 bytes before conversion, which cannot split a character since no multi-byte
// sequence contains the backslash byte. An unknown pair such as "\q" and a backslash at the very
// end stay as they are.
std::u16string Unescape(const char* s, size_t n)
{
  std::string raw;
  raw.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '\\' && i + 1 < n) {
      char c = s[i + 1];
      if (c == 'n' || c == 't' || c == '\\') {
        raw += c == 'n' ? '\n' : c == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    raw += s[i];
  }
  return kyUtf8ToWcs(raw.c_str(), static_cast<ptrdiff_t>(raw.size()));
}

// Lines that do not have the form "<digits><tab><text>" are skipped; the
// first entry of an id wins.
Table_T Parse(const char* text, size_t size)
{
  Table_T table;
  size_t pos = 0;
  // A byte order mark left in place would hide the digits of the first line, and that entry would
  // be skipped.
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    pos = 3;
  while (pos < size) {
    size_t end = pos;
    while (end < size && text[end] != '\n')
      ++end;
    size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r')
      --stop;
    size_t i = pos;
    unsigned long id = 0;
    bool digits = false;
    // Once id is above 429496729 a further digit ends the loop, so the tab test below fails and
    // the line is skipped.
    while (i < stop && text[i] >= '0' && text[i] <= '9' && id <= 0xFFFFFFFFUL / 10) {
      id = id * 10 + static_cast<unsigned long>(text[i] - '0');
      digits = true;
      ++i;
    }
    if (digits && i < stop && text[i] == '\t')
      table.emplace(static_cast<unsigned>(id), Unescape(text + i + 1, stop - i - 1));
    pos = end + 1;
  }
  return table;
}

// Caller holds the lock.
void LoadBuiltIn(Tables_S& t)
{
  if (t.builtInLoaded)
    return;
  t.builtInLoaded = true;
  for (int i = 0; i < g_resStringBlobCount; ++i) {
    const resStringBlob_S& b = g_resStringBlobs[i];
    kyLangId lang = LangIdFromTag(b.tag);
    // Tags without a known language are passed over. Where two tags share an id, as "en" and
    // "en_us" do, the first blob is kept.
    if (lang != 0 && t.byLang.find(lang) == t.byLang.end())
      t.byLang[lang] = Parse(reinterpret_cast<const char*>(b.data), b.size);
  }
}

// The table of the language: exact id first, then one of the same primary language.
const Table_T* FindTable(Tables_S& t, kyLangId lang)
{
  auto it = t.byLang.find(lang);
  if (it != t.byLang.end())
    return &it->second;
  for (const auto& [id, table] : t.byLang)
    if (kyPrimaryLang(id) == kyPrimaryLang(lang))
      return &table;
  return nullptr;
}

// The pointer leads into the table and holds only while the caller keeps the lock, since
// RegisterStringTable can replace the table.
const std::u16string* Lookup(const Table_T* table, unsigned id)
{
  if (!table)
    return nullptr;
  auto it = table->find(id);
  return it == table->end() ? nullptr : &it->second;
}

// The whole text in the language (the desired one when 0), English when that
// is missing or empty.
std::u16string WholeText(unsigned id, kyLangId lang = 0)
{
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  LoadBuiltIn(t);
  const std::u16string* s = Lookup(FindTable(t, lang != 0 ? lang : t.desired), id);
  if (!s || s->empty())
    s = Lookup(FindTable(t, kLangEnglishUS), id);
  return s ? *s : std::u16string();
}

}  // namespace

bool LoadResString(unsigned id, kyWStr_C& out)
{
  std::u16string s = WholeText(id);
  size_t lf = s.find(u'\n');
  if (lf != std::u16string::npos)
    s.resize(lf);
  out.Assign(s.c_str());
  // A text that starts with a line feed gives false here, although LoadResStringTip can still
  // return its second part.
  return !s.empty();
}

bool LoadSystemLangString(unsigned id, kyWStr_C& out)
{
  std::u16string s = WholeText(id, GetUserDefaultUILanguage());
  size_t lf = s.find(u'\n');
  if (lf != std::u16string::npos)
    s.resize(lf);
  out.Assign(s.c_str());
  return !s.empty();
}

// Bypasses WholeText, whose search begins with a chosen language. The inner block frees the lock
// once the text is copied.
bool LoadEnglishString(unsigned id, kyWStr_C& out)
{
  std::u16string s;
  {
    Tables_S& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    LoadBuiltIn(t);
    if (const std::u16string* found = Lookup(FindTable(t, kLangEnglishUS), id))
      s = *found;
  }
  size_t lf = s.find(u'\n');
  if (lf != std::u16string::npos)
    s.resize(lf);
  out.Assign(s.c_str());
  return !s.empty();
}

kyWStr_C LoadResText(unsigned id)
{
  kyWStr_C text;
  LoadResString(id, text);
  return text;
}

// The fallback to English works on whole texts: a translation without a line feed yields an empty
// tip even if the English text has one.
bool LoadResStringTip(unsigned id, kyWStr_C& out)
{
  std::u16string s = WholeText(id);
  size_t lf = s.find(u'\n');
  out.Assign(lf == std::u16string::npos ? u"" : s.c_str() + lf + 1);
  return !out.IsEmpty();
}

// The id is stored unchecked; a language without a table or a relative simply reads English from
// the next lookup on.
void SetResLanguage(kyLangId lang)
{
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.desired = lang;
}

kyLangId GetResLanguage()
{
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.desired;
}

bool RegisterStringTable(kyLangId lang, const char* utf8, size_t size)
{
  // Parsing comes before the lock, and text without entries leaves the existing table untouched.
  Table_T table = Parse(utf8 ? utf8 : "", utf8 ? size : 0);
  if (table.empty())
    return false;
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  LoadBuiltIn(t);
  // Replaces the whole table without merging, so an id missing from the new text no longer finds
  // its old translation.
  t.byLang[lang] = std::move(table);
  return true;
}

bool HasStringTable(kyLangId lang)
{
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  LoadBuiltIn(t);
  return t.byLang.find(lang) != t.byLang.end();
}

// Follows the same search order as FindTable and has to change with it. With 0x0407 as the sole
// German table, 0x0807 gives 0x0407.
kyLangId StringTableLanguage(kyLangId lang)
{
  Tables_S& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  LoadBuiltIn(t);
  if (t.byLang.count(lang))
    return lang;
  for (const auto& [id, table] : t.byLang)
    if (kyPrimaryLang(id) == kyPrimaryLang(lang))
      return id;
  return kLangEnglishUS;
}

// Brings the tag to the table's form first, so "zh-TW" becomes "zh_tw" and gives 0x0404. The whole
// key has to match: "de_at" gives 0, and dropping the country is left to the caller.
kyLangId LangIdFromTag(const char* tag)
{
  if (!tag)
    return 0;
  std::string key;
  for (const char* p = tag; *p; ++p) {
    char c = *p;
    if (c == '-')
      c = '_';
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    key += c;
  }
  for (const LangTag_S& row : kLangTags)
    if (key == row.tag)
      return row.lang;
  return 0;
}

// The first matching row wins, so 0x0409 gives "en" rather than "en_us"; 0x0C07 has no row and
// gets "de" from the second pass.
const char* LangTagOf(kyLangId lang)
{
  for (const LangTag_S& row : kLangTags)
    if (row.lang == lang)
      return row.tag;
  for (const LangTag_S& row : kLangTags)
    if (kyPrimaryLang(row.lang) == kyPrimaryLang(lang))
      return row.tag;
  return "";
}

kyLangId GetUserDefaultUILanguage()
{
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, but a set one ends the search: LC_ALL=C gives English
    // even when LANG names German.
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale)
    return kLangEnglishUS;
  // "ll_CC.codeset@modifier": language and country only.
  std::string name(locale);
  size_t cut = name.find_first_of(".@");
  if (cut != std::string::npos)
    name.resize(cut);
  kyLangId lang = LangIdFromTag(name.c_str());
  // "de_AT.UTF-8" has become "de_AT", which has no row, so the part before the underscore is tried
  // and "de" gives 0x0407.
  if (lang == 0) {
    size_t sep = name.find('_');
    if (sep != std::string::npos)
      lang = LangIdFromTag(name.substr(0, sep).c_str());
  }
  return lang != 0 ? lang : kLangEnglishUS;
}

// A null name removes the placeholder.
void FillName(kyWStr_C& text, const kyWChar* name)
{
  text.Replace(u"%s", name ? name : u"");
}

kyWStr_C LoadCountAndNames(unsigned textId, int count, const std::vector<kyWStr_C>& first)
{
  kyWStr_C names;
  for (const kyWStr_C& name : first) {
    if (!names.IsEmpty())
      names.Append(u", ");
    names.Append(name.GetBuffer());
  }
  // With count 5 and the names "a" and "b" the list reads "a, b, ...".
  if (count > static_cast<int>(first.size()))
    names.Append(u", ...");
  kyWStr_C number;
  number.Format(u"%d", count);
  kyWStr_C text = LoadResText(textId);
  // The count first: a name that holds "%d" stays as it is.
  text.Replace(u"%d", number.GetBuffer());
  FillName(text, names.GetBuffer());
  return text;
}

kyWStr_C FileTypeFilterPart(unsigned nameId, const kyWChar* ext)
{
  kyWStr_C filter = LoadResText(nameId);
  filter.Append(u" (*.");
  filter.Append(ext);
  filter.Append(u")|*.");
  filter.Append(ext);
  filter.Append(u"|");
  return filter;
}

// The part already ends in a bar; the second one closes the list, so it may follow only the last
// type.
kyWStr_C FileTypeFilter(unsigned nameId, const kyWChar* ext)
{
  kyWStr_C filter = FileTypeFilterPart(nameId, ext);
  filter.Append(u"|");
  return filter;
}
