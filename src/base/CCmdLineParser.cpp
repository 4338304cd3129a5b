/*
 * Turns a command text into a map from switch keys to values and answers lookups in it. Parse
 * replaces the whole map, and each lookup folds its key the way the stored keys were folded. Two
 * static helpers work on the argument vector instead: one joins it into a text that Parse can
 * split again, the other picks out the file to open.
 */
#include "CCmdLineParser.h"

#include <string_view>

#include "kyUnicode.h"
#include "platCaseFold.h"
#include "platFileOps.h"

CCmdLineParser::CCmdLineParser(const kyWChar* cmdLine, bool caseSensitive)
  : m_caseSensitive(caseSensitive)
{
  if (cmdLine)
    Parse(cmdLine);
}

CCmdLineParser::~CCmdLineParser() = default;

void CCmdLineParser::i_Add(std::u16string key, std::u16string value)
{
  if (key.empty())
    return;
  // Folded before the insertion, so that "-Play" and "-PLAY" count as one switch and the second is
  // dropped.
  if (!m_caseSensitive)
    key = plat::FoldCase16(key);
  m_switches.emplace(std::move(key), std::move(value));  // the first one wins
}

void CCmdLineParser::Parse(const kyWChar* cmdLine)
{
  if (!cmdLine)
    return;
  m_cmdLine = cmdLine;
  m_switches.clear();
  const std::u16string_view t(cmdLine);
  constexpr size_t npos = std::u16string_view::npos;
  size_t cur = 0;
  while (cur < t.size()) {
    // Text before the sign is skipped, but a further sign inside a key belongs to it: "-no-log"
    // has the key "no-log".
    size_t sw = t.find_first_of(u"-/", cur);
    if (sw == npos || sw + 1 >= t.size())
      break;
    size_t keyStart = sw + 1;
    size_t end = t.find_first_of(u" :", keyStart);
    if (end == npos) {
      i_Add(std::u16string(t.substr(keyStart)), std::u16string());
      break;
    }
    std::u16string key(t.substr(keyStart, end - keyStart));
    if (t[end] == u':' && end + 1 < t.size()) {
      bool quoted = t[end + 1] == u'"';
      // In -f:"a b" -x the ':' is at 2, the value runs from 4 up to the closing quote at 7, and
      // the scan goes on at 8.
      size_t valStart = end + (quoted ? 2 : 1);
      size_t valEnd = t.find(quoted ? u'"' : u' ', valStart);
      // An unclosed quote, or a last unquoted value, takes the rest of the text.
      if (valEnd == npos) {
        i_Add(std::move(key), std::u16string(t.substr(valStart)));
        break;
      }
      i_Add(std::move(key), std::u16string(t.substr(valStart, valEnd - valStart)));
      cur = valEnd + 1;
      continue;
    }
    // A blank, or a ':' that ends the text: a switch without a value.
    i_Add(std::move(key), std::u16string());
    cur = end + 1;
  }
}

CCmdLineParser::Map::const_iterator CCmdLineParser::i_FindKey(const kyWChar* key) const
{
  std::u16string k(key ? key : u"");
  if (!m_caseSensitive)
    k = plat::FoldCase16(k);
  return m_switches.find(k);
}

bool CCmdLineParser::HasKey(const kyWChar* key) const
{
  return i_FindKey(key) != m_switches.end();
}

const kyWChar* CCmdLineParser::GetVal(const kyWChar* key) const
{
  auto it = i_FindKey(key);
  // The pointer goes into the map's own string and is good only until the next Parse.
  return it == m_switches.end() ? nullptr : it->second.c_str();
}

bool CCmdLineParser::HasVal(const kyWChar* key) const
{
  auto it = i_FindKey(key);
  return it != m_switches.end() && !it->second.empty();
}

bool CCmdLineParser::GetValInto(const kyWChar* key, kyWStr_C& out) const
{
  auto it = i_FindKey(key);
  if (it == m_switches.end())
    return false;
  out = it->second.c_str();
  return true;
}

CCmdLineParser::POSITION CCmdLineParser::NextSwitch(POSITION& pos, kyWStr_C& key,
                                                    kyWStr_C& value) const
{
  if (AtEnd(pos)) {
    key.Empty();
    return pos;
  }
  key = pos->first.c_str();
  value = pos->second.c_str();
  return ++pos;
}

kyWStr_C CCmdLineParser::BuildCommandLine(int argc, const char* const* argv)
{
  std::u16string line;
  for (int i = 0; i < argc; ++i) {
    if (!argv || !argv[i])
      continue;
    std::u16string arg = kyUtf8ToWcs(argv[i]);
    if (!line.empty() || i > 0)
      line += u' ';
    size_t blank = arg.find(u' ');
    if (blank == std::u16string::npos) {
      line += arg;
      continue;
    }
    size_t colon = arg.find(u':');
    // The ':' must come before the first blank: in "-x a:b" the blank is at 2 and the ':' at 4, so
    // the whole argument is quoted.
    bool switchWithValue = (arg[0] == u'-' || arg[0] == u'/') && colon < blank;
    if (switchWithValue)
      line += arg.substr(0, colon + 1) + u'"' + arg.substr(colon + 1) + u'"';
    else
      line += u'"' + arg + u'"';
  }
  return kyWStr_C(line.c_str());
}

kyWStr_C CCmdLineParser::FindFileArg(int argc, const char* const* argv)
{
  for (int i = 1; i < argc; ++i) {
    if (!argv || !argv[i] || !argv[i][0])
      continue;
    std::string_view arg(argv[i]);
    if (arg[0] == '-')
      continue;
    if (arg[0] == '/') {
      size_t colon = arg.find(':');
      std::string_view key = arg.substr(1, colon == std::string_view::npos ? colon : colon - 1);
      plat::FileEntry entry;
      // "/home/a" holds a second '/' and is a file at once; "/play:x" has the key "play", so only
      // the file system can tell, and it is asked for the whole argument.
      if (key.find('/') == std::string_view::npos && !plat::Files().Stat(std::string(arg), entry))
        continue;
    }
    return kyWStr_C(kyUtf8ToWcs(argv[i]).c_str());
  }
  return kyWStr_C();
}
