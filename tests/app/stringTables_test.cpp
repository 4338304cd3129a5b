// The translated string tables under res/strings/ against the English one.
// They are edited by hand; a slip there shows as a missing text, a wrong
// name in a message, a menu without its access key or a text copied from
// English and never translated, so every table that exists is held to
// English's ids and to the form of each English text, and may keep an
// English text only where sameAsEnglish.list says it rightly stays so. The
// items of one menu level never share an access key, in any table: Alt and
// the key would open the wrong menu or only highlight the first of them.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "mainMenu.h"
#include "resStrings.h"
#include "resource.h"

namespace {

std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Length of the UTF-8 sequence at s[i], 0 when it is not a valid one
// (overlong forms, surrogates and values beyond U+10FFFF included).
size_t Utf8Length(const std::string& s, size_t i)
{
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80)
    return 1;
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size())
    return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80)
      return 0;
  if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) || (c == 0xF0 && b(i + 1) < 0x90) ||
      (c == 0xF4 && b(i + 1) > 0x8F))
    return 0;
  return n;
}

struct Table {
  std::map<unsigned, std::string> texts;  // as written, escapes included
  std::vector<std::string> problems;
};

// The entries of a table file and the faults of its form.
Table Parse(const std::string& file, bool strict = true)
{
  Table t;
  size_t pos = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (int line = 1; pos < file.size(); ++line) {
    size_t end = file.find('\n', pos);
    if (end == std::string::npos)
      end = file.size();
    std::string text = file.substr(pos, end - pos);
    pos = end + 1;
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    const std::string at = "line " + std::to_string(line) + ": ";
    for (size_t i = 0; i < text.size();) {
      const size_t n = Utf8Length(text, i);
      if (n == 0) {
        t.problems.push_back(at + "invalid UTF-8");
        break;
      }
      i += n;
    }
    if (text.empty() || text[0] == '#')
      continue;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) {
      t.problems.push_back(at + "no tab");
      continue;
    }
    if (tab == 0 || tab > 9 || text.find_first_not_of("0123456789") != tab) {
      t.problems.push_back(at + "not an id before the tab");
      continue;
    }
    const unsigned id = static_cast<unsigned>(std::stoul(text.substr(0, tab)));
    const auto [it, added] = t.texts.emplace(id, text.substr(tab + 1));
    // English may list a text twice in two sections, as long as it is the same.
    if (!added && (strict || it->second != text.substr(tab + 1)))
      t.problems.push_back(at + "duplicate id " + std::to_string(id));
    else if (tab + 1 == text.size())
      t.problems.push_back(at + "empty text of " + std::to_string(id));
  }
  return t;
}

// The printf conversions of a text in order ("%%" is none).
std::vector<std::string> Conversions(const std::string& text)
{
  static const std::regex conv(R"(%(%|[-+ #0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|L|I64|I32|I|z|j|t)?[diouxXeEfFgGaAcCsSpn]))");
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), conv), end; it != end; ++it)
    if (it->str() != "%%")
      out.push_back(it->str());
  return out;
}

int LineFeeds(const std::string& text)
{
  int n = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\\') {
      n += text[i + 1] == 'n';
      ++i;
    }
  return n;
}

// Positions of the access keys: an "&" before a character other than "&"
// and a blank ("&&" is an ampersand).
std::vector<size_t> AccessKeys(const std::string& text)
{
  std::vector<size_t> keys;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      if (text[i + 1] != '&' && text[i + 1] != ' ')
        keys.push_back(i);
      else
        ++i;
    }
  return keys;
}

bool IsCjk(const std::string& tag)
{
  return tag == "zh_CN" || tag == "zh_TW" || tag == "ja" || tag == "ko";
}

// In Chinese, Japanese and Korean the key is a Latin letter or digit in
// "(&X)" after the label: only "...", "…" or ":" may follow it.
bool IsCjkKey(const std::string& text, size_t amp)
{
  if (amp == 0 || text[amp - 1] != '(' || amp + 2 >= text.size() || text[amp + 2] != ')' ||
      !std::isalnum(static_cast<unsigned char>(text[amp + 1])))
    return false;
  std::string rest = text.substr(amp + 3);
  rest = rest.substr(0, rest.find("\\n"));
  return rest.empty() || rest == "..." || rest == "\xE2\x80\xA6" || rest == ":";
}

// The file that lists, per table, the texts that rightly stay as in English.
const char kSameAsEnglish[] = "sameAsEnglish.list";

struct SameAsEnglish {
  std::map<std::string, std::map<unsigned, std::string>> tables;  // tag -> id -> text as written
  std::vector<std::string> problems;
};

// "[tag]" lines open a table's part; under them "id<tab>text" lines.
SameAsEnglish ParseSameAsEnglish(const std::string& file)
{
  SameAsEnglish list;
  std::map<unsigned, std::string>* part = nullptr;
  std::istringstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    const std::string at = std::string(kSameAsEnglish) + " line " + std::to_string(line) + ": ";
    if (text.empty() || text[0] == '#')
      continue;
    if (text.front() == '[' && text.back() == ']' && text.size() > 2) {
      const auto [it, added] = list.tables.emplace(text.substr(1, text.size() - 2), std::map<unsigned, std::string>());
      if (!added)
        list.problems.push_back(at + "a second " + text);
      part = &it->second;
      continue;
    }
    const size_t tab = text.find('\t');
    if (tab == 0 || tab == std::string::npos || tab > 9 || text.find_first_not_of("0123456789") != tab ||
        tab + 1 == text.size())
      list.problems.push_back(at + "not an id, a tab and a text");
    else if (part == nullptr)
      list.problems.push_back(at + "no [tag] line above");
    else if (!part->emplace(static_cast<unsigned>(std::stoul(text.substr(0, tab))), text.substr(tab + 1)).second)
      list.problems.push_back(at + "id listed twice");
  }
  return list;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::vector<std::string> CheckTable(const std::string& tag, const std::string& file, const Table& english,
                                    const std::map<unsigned, std::string>& sameAsEnglish = {})
{
  Table t = Parse(file);
  std::vector<std::string> problems = t.problems;
  int missing = 0;
  for (const auto& [id, text] : english.texts)
    if (!t.texts.count(id) && ++missing <= 5)
      problems.push_back("missing id " + std::to_string(id));
  if (missing > 5)
    problems.push_back("and " + std::to_string(missing - 5) + " more ids missing");
  for (const auto& [id, text] : t.texts) {
    const std::string at = "id " + std::to_string(id) + ": ";
    auto en = english.texts.find(id);
    if (en == english.texts.end()) {
      problems.push_back(at + "not in English");
      continue;
    }
    if (text.empty())
      continue;
    // A text left as in English was most often never translated: only
    // names, units and words spelled alike may stay, and the list says which.
    const auto listed = sameAsEnglish.find(id);
    if (text == en->second && (listed == sameAsEnglish.end() || listed->second != text))
      problems.push_back(at + Quoted(text) + " is the English text: translate it, or list it under [" + tag +
                         "] in " + kSameAsEnglish + " if it rightly stays so");
    if (Conversions(text) != Conversions(en->second))
      problems.push_back(at + "conversions differ from English");
    if (LineFeeds(text) != LineFeeds(en->second))
      problems.push_back(at + "line feeds differ from English");
    const std::vector<size_t> keys = AccessKeys(text);
    if (keys.size() != AccessKeys(en->second).size())
      problems.push_back(at + "access keys differ from English");
    else if (IsCjk(tag) && !keys.empty() && !IsCjkKey(text, keys[0]))
      problems.push_back(at + "access key not as \"(&X)\" after the label");
  }
  // An entry that no longer matches would let the next English copy of that
  // text through unseen.
  for (const auto& [id, text] : sameAsEnglish) {
    const auto own = t.texts.find(id);
    const auto en = english.texts.find(id);
    if (own == t.texts.end() || en == english.texts.end() || own->second != text || en->second != text)
      problems.push_back("id " + std::to_string(id) + ": " + kSameAsEnglish + " lists " + Quoted(text) + " under [" +
                         tag + "], which is not this table's text and English's");
  }
  return problems;
}

// The labels of one menu level each: the menu bar, every menu and submenu
// of it, and the raster map's context menu.
std::vector<std::vector<unsigned>> MenuLevels()
{
  std::vector<std::vector<unsigned>> levels;
  auto walk = [&levels](auto&& self, std::span<const MenuItem_S> items) -> void {
    std::vector<unsigned> level;
    for (const MenuItem_S& item : items) {
      if (item.label != 0)
        level.push_back(item.label);
      if (!item.popup.empty())
        self(self, item.popup);
    }
    levels.push_back(level);
  };
  walk(walk, MainMenu());
  levels.push_back({IDS_MENU_MAP_SPLIT_TRACK, IDS_MENU_MAP_DELETE_POINT, IDS_MENU_MAP_DELETE_SELECTED,
                    IDS_MENU_MAP_PROPERTIES});
  return levels;
}

// The key Alt presses for a label, as Qt reads it: the character after the
// first "&", in upper case; empty when the label has none.
QString KeyOf(const std::string& text)
{
  const std::vector<size_t> keys = AccessKeys(text);
  if (keys.empty())
    return QString();
  const size_t at = keys[0] + 1;
  const QString key = QString::fromUtf8(text.substr(at, std::max<size_t>(Utf8Length(text, at), 1)));
  return key.isEmpty() ? key : QString(key.at(0).toUpper());
}

// Two labels of one menu level with the same key.
std::vector<std::string> CheckMenuKeys(const std::map<unsigned, std::string>& texts,
                                       const std::vector<std::vector<unsigned>>& levels)
{
  std::vector<std::string> problems;
  for (const std::vector<unsigned>& level : levels) {
    std::map<QString, unsigned> seen;
    for (unsigned id : level) {
      const auto text = texts.find(id);
      if (text == texts.end())
        continue;
      const QString key = KeyOf(text->second);
      if (key.isEmpty())
        continue;
      const auto [first, added] = seen.emplace(key, id);
      if (!added)
        problems.push_back("ids " + std::to_string(first->second) + " and " + std::to_string(id) +
                           ": one menu, one access key " + key.toStdString() + " (" +
                           Quoted(texts.at(first->second)) + ", " + Quoted(text->second) + ")");
    }
  }
  return problems;
}

std::string Join(const std::vector<std::string>& v)
{
  std::string s;
  for (const std::string& p : v)
    s += "  " + p + "\n";
  return s;
}

const std::filesystem::path kDir = MIRELTA_STRINGS_DIR;

}  // namespace

TEST(StringTables, EveryTableMatchesEnglishAndIsCompiledIn)
{
  const Table english = Parse(ReadText(kDir / "en.txt"), false);
  EXPECT_EQ(Join(english.problems), "") << "en.txt";
  ASSERT_GT(english.texts.size(), 100u);
  const std::vector<std::vector<unsigned>> menus = MenuLevels();
  ASSERT_GE(menus.size(), 9u);
  EXPECT_EQ(Join(CheckMenuKeys(english.texts, menus)), "") << "en.txt";
  SameAsEnglish same = ParseSameAsEnglish(ReadText(kDir / kSameAsEnglish));
  EXPECT_EQ(Join(same.problems), "");
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDir)) {
    const std::string tag = entry.path().stem().string();
    if (entry.path().extension() != ".txt" || tag == "en")
      continue;
    ++tables;
    EXPECT_EQ(Join(CheckTable(tag, ReadText(entry.path()), english, same.tables[tag])), "") << entry.path().filename();
    EXPECT_EQ(Join(CheckMenuKeys(Parse(ReadText(entry.path())).texts, menus)), "") << entry.path().filename();
    same.tables.erase(tag);
    // A file whose name is no known tag would be left out of the program.
    const kyLangId lang = LangIdFromTag(tag.c_str());
    EXPECT_NE(lang, 0) << tag;
    EXPECT_TRUE(HasStringTable(lang)) << tag;
  }
  for (const auto& [tag, texts] : same.tables)
    ADD_FAILURE() << kSameAsEnglish << " has [" << tag << "], which is no table";
  std::cout << tables << " translated tables checked\n";
}

TEST(StringTables, CheckRefusesEachSlip)
{
  const Table english = Parse(
      "# comment\n"
      "10\tFailed to open project - %s.\n"
      "11\t%d / %d selected\n"
      "12\tRead the log\\nRead Log\n"
      "13\t&File\n"
      "14\tSave Project &As...\n"
      "15\tUntitled\n"
      "16\tFish && Chips\n"
      "17\tDone\n"
      "18\tClose\n"
      "19\tOpen\n"
      "20\tName\n");
  ASSERT_EQ(english.problems.size(), 0u);
  EXPECT_EQ(Join(Parse("10\tName\n10\tName\n", false).problems), "");
  EXPECT_EQ(Join(Parse("10\tName\n10\tTitle\n", false).problems), "  line 2: duplicate id 10\n");
  const std::string good =
      "10\tProjekt %s kann nicht geöffnet werden.\n"
      "11\t%d / %d ausgewählt\n"
      "12\tProtokoll lesen\\nProtokoll lesen\n"
      "13\t&Datei\n"
      "14\tProjekt speichern &unter...\n"
      "15\tUnbenannt\n"
      "16\tFisch && Pommes\n"
      "17\tFertig\n"
      "18\tSchließen\n"
      "19\tÖffnen\n"
      "20\tName\n";
  const std::map<unsigned, std::string> name = {{20, "Name"}};
  EXPECT_EQ(Join(CheckTable("de", good, english, name)), "");
  const std::string cjk =
      "\xEF\xBB\xBF"
      "10\t无法打开项目 %s。\r\n11\t已选 %d / %d\n12\t读取记录\\n读取记录\n13\t文件(&F)\n"
      "14\t项目另存为(&A)...\n15\t未命名\n16\t鱼和薯条\n17\t完成\n18\t关闭\n19\t打开\n20\t名称\n";
  EXPECT_EQ(Join(CheckTable("zh_CN", cjk, english)), "");

  // Each case changes one line of the good table.
  struct Case {
    const char* from;
    const char* to;
    const char* problem;
  } cases[] = {
      {"15\tUnbenannt\n", "15 Unbenannt\n", "line 6: no tab"},
      {"15\tUnbenannt\n", "x15\tUnbenannt\n", "line 6: not an id before the tab"},
      {"15\tUnbenannt\n", "15\tUnbenannt\n15\tOhne Namen\n", "line 7: duplicate id 15"},
      {"15\tUnbenannt\n", "15\t\n", "line 6: empty text of 15"},
      {"15\tUnbenannt\n", "", "missing id 15"},
      {"15\tUnbenannt\n", "15\tUnbenannt\n99\tZusatz\n", "id 99: not in English"},
      {"15\tUnbenannt\n", "15\tUnbenannt \xC3\n", "line 6: invalid UTF-8"},
      {"15\tUnbenannt\n", "15\tUnbenannt \xED\xA0\x80\n", "line 6: invalid UTF-8"},
      {"15\tUnbenannt\n", "15\tUnbenannt \xC0\xAF\n", "line 6: invalid UTF-8"},
      {"%s kann", "%d kann", "id 10: conversions differ from English"},
      {"%s kann", "kann", "id 10: conversions differ from English"},
      {"%s kann", "%S kann", "id 10: conversions differ from English"},
      {"10\tProjekt %s kann nicht geöffnet werden.", "10\tProjekt %s kann nicht zu 100 % geöffnet werden.",
       "id 10: conversions differ from English"},
      {"%d / %d ausgewählt", "%d von %d ausgewählt", ""},
      {"%d / %d ausgewählt", "%d%% / %d ausgewählt", ""},
      {"lesen\\nProtokoll", "lesen Protokoll", "id 12: line feeds differ from English"},
      {"lesen\\nProtokoll lesen", "lesen\\nProtokoll\\nlesen", "id 12: line feeds differ from English"},
      {"&Datei", "Datei", "id 13: access keys differ from English"},
      {"&Datei", "&Da&tei", "id 13: access keys differ from English"},
      {"Fertig", "&Fertig", "id 17: access keys differ from English"},
      {"Fisch && Pommes", "Fisch & Pommes", ""},
      {"10\tProjekt %s kann nicht geöffnet werden.", "10\tFailed to open project - %s.",
       "id 10: \"Failed to open project - %s.\" is the English text: translate it, or list it under [de] in "
       "sameAsEnglish.list if it rightly stays so"},
      {"Fertig", "Done",
       "id 17: \"Done\" is the English text: translate it, or list it under [de] in sameAsEnglish.list if it "
       "rightly stays so"},
      {"%d / %d ausgewählt", "%d / %d selected",
       "id 11: \"%d / %d selected\" is the English text: translate it, or list it under [de] in sameAsEnglish.list "
       "if it rightly stays so"},
      {"20\tName\n", "20\tTitel\n",
       "id 20: sameAsEnglish.list lists \"Name\" under [de], which is not this table's text and English's"},
      {"20\tName\n", "",
       "id 20: sameAsEnglish.list lists \"Name\" under [de], which is not this table's text and English's"},
  };
  for (const Case& c : cases) {
    std::string table = good;
    const size_t at = table.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    table.replace(at, std::string(c.from).size(), c.to);
    const std::vector<std::string> problems = CheckTable("de", table, english, name);
    if (*c.problem == '\0')
      EXPECT_EQ(Join(problems), "") << c.to;
    else
      EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
          << c.to << " gave:\n" << Join(problems);
  }

  // The Chinese access key: "(&X)" after the label, a Latin letter or digit.
  struct CjkCase {
    const char* to;
    bool ok;
  } keys[] = {{"13\t文件(&F)\n", true},   {"13\t&文件\n", false},    {"13\t文(&F)件\n", false},
              {"13\t文件(&F):\n", true},  {"13\t文件(&文)\n", false}, {"13\t文件&F\n", false},
              {"13\t文件 (&F)...\n", true}};
  for (const CjkCase& k : keys) {
    std::string table = cjk;
    const std::string from = "13\t文件(&F)\n";
    table.replace(table.find(from), from.size(), k.to);
    const std::vector<std::string> problems = CheckTable("zh_CN", table, english);
    EXPECT_EQ(problems.empty(), k.ok) << k.to << Join(problems);
  }

  // An entry speaks only for its own id and the text it names.
  using List = std::map<unsigned, std::string>;
  const std::string unlisted =
      "id 20: \"Name\" is the English text: translate it, or list it under [de] in sameAsEnglish.list if it "
      "rightly stays so";
  for (const List& list : {List(), List{{20, "Name "}}, List{{15, "Name"}}}) {
    const std::vector<std::string> problems = CheckTable("de", good, english, list);
    EXPECT_NE(std::find(problems.begin(), problems.end(), unlisted), problems.end()) << Join(problems);
  }

  // The list's own form.
  const SameAsEnglish list = ParseSameAsEnglish(
      "# comment\n\n[de]\n20\tName\n57\tName:\r\n[fr]\n13\tDate\n");
  EXPECT_EQ(Join(list.problems), "");
  EXPECT_EQ(list.tables, (std::map<std::string, std::map<unsigned, std::string>>{
                             {"de", {{20, "Name"}, {57, "Name:"}}}, {"fr", {{13, "Date"}}}}));
  struct ListCase {
    const char* file;
    const char* problem;
  } lists[] = {
      {"20\tName\n", "  sameAsEnglish.list line 1: no [tag] line above\n"},
      {"[de]\nName\n", "  sameAsEnglish.list line 2: not an id, a tab and a text\n"},
      {"[de]\n20\t\n", "  sameAsEnglish.list line 2: not an id, a tab and a text\n"},
      {"[de]\n20 Name\n", "  sameAsEnglish.list line 2: not an id, a tab and a text\n"},
      {"[de]\n20\tName\n20\tName\n", "  sameAsEnglish.list line 3: id listed twice\n"},
      {"[de]\n[fr]\n[de]\n", "  sameAsEnglish.list line 3: a second [de]\n"},
  };
  for (const ListCase& c : lists)
    EXPECT_EQ(Join(ParseSameAsEnglish(c.file).problems), c.problem) << c.file;
}

TEST(StringTables, MenuCheckRefusesTwoItemsOfOneMenuWithOneKey)
{
  const std::vector<std::vector<unsigned>> menus = {{1, 2, 3}, {4, 5}};
  struct Case {
    std::map<unsigned, std::string> texts;
    const char* problem;
  } cases[] = {
      {{{1, "&Datei"}, {2, "&Hochladen"}, {3, "&Hilfe"}},
       "ids 2 and 3: one menu, one access key H (\"&Hochladen\", \"&Hilfe\")"},
      {{{1, "&Datei"}, {2, "Hoch&laden"}, {3, "&Hilfe"}, {4, "&Löschen"}, {5, "Aus&lesen"}},
       "ids 4 and 5: one menu, one access key L (\"&Löschen\", \"Aus&lesen\")"},
      {{{1, "&Файл"}, {2, "&фото"}}, "ids 1 and 2: one menu, one access key Ф (\"&Файл\", \"&фото\")"},
      {{{1, "ファイル(&F)"}, {2, "写真(&f)"}}, "ids 1 and 2: one menu, one access key F (\"ファイル(&F)\", \"写真(&f)\")"},
      // Keys of different menus, "&&" and labels without a key are no clash.
      {{{1, "&Datei"}, {2, "Fish && &Chips"}, {3, "Dauer"}, {4, "&Datei"}, {5, "&& Dauer"}}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Join(CheckMenuKeys(c.texts, menus)), *c.problem ? "  " + std::string(c.problem) + "\n" : "")
        << c.problem;
}
