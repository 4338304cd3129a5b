// String loader: English table, the language lookup and its fallbacks, the
// cut at the first line feed, and name substitution.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "appTestUtil.h"
#include "resStrings.h"
#include "resource.h"
#include "stringTableScope.h"
#include "testEnv.h"

using apptest::U8;

namespace {

std::string Load(unsigned id)
{
  kyWStr_C s(u"left over");
  LoadResString(id, s);
  return U8(s.GetBuffer());
}

std::string Tip(unsigned id)
{
  kyWStr_C s(u"left over");
  LoadResStringTip(id, s);
  return U8(s.GetBuffer());
}

// A small German table: one translated text, one empty, one prompt with a
// tooltip, a comment and lines that are not entries.
const char kGerman[] =
    "# test table\n"
    "341\tUnbenannt\r\n"
    "262\t\n"
    "90001\tFotos zu Locr hochladen...\\nFotos zu Locr hochladen (Tipp)\n"
    "not an entry\n"
    "90002 without a tab\n"
    "90003\tPfad C:\\\\Daten\\tEnde\n";

class ResStrings : public ::testing::Test {
protected:
  void SetUp() override
  {
    german_.emplace(0x0407, kGerman, std::strlen(kGerman));
    ASSERT_TRUE(german_->Registered());
  }
  void TearDown() override { SetResLanguage(kLangEnglishUS); }

  std::optional<StringTableScope_C> german_;
};

}  // namespace

TEST_F(ResStrings, EnglishTableIsCompiledIn)
{
  EXPECT_TRUE(HasStringTable(kLangEnglishUS));
  EXPECT_EQ(Load(IDS_UNTITLED), "Untitled");
  EXPECT_EQ(Load(IDS_ERR_OPEN_PROJECT), "Failed to open project - %s.");
  EXPECT_EQ(Load(IDS_ERR_EXPORT_TRACKS), "Failed to export track(s)!");
}

TEST_F(ResStrings, TextIsCutAtTheFirstLineFeed)
{
  EXPECT_EQ(Load(IDS_TEMPLATE_EXISTS_REPLACE), "Template project %s exists.");
  EXPECT_EQ(Tip(IDS_TEMPLATE_EXISTS_REPLACE), "Replace it with the current project?");
  EXPECT_EQ(Tip(IDS_UNTITLED), "");
  SetResLanguage(0x0407);
  EXPECT_EQ(Load(90001), "Fotos zu Locr hochladen...");
  EXPECT_EQ(Tip(90001), "Fotos zu Locr hochladen (Tipp)");
  EXPECT_EQ(Load(90003), "Pfad C:\\Daten\tEnde");
}

TEST_F(ResStrings, LookupAndFallbacks)
{
  SetResLanguage(0x0407);
  EXPECT_EQ(Load(IDS_UNTITLED), "Unbenannt");
  // Empty in the chosen language, or missing there: the English text.
  EXPECT_EQ(Load(IDS_ERR_PROJECT_EXISTS), "Project exists!");
  EXPECT_EQ(Load(IDS_ERR_COPY_FILE), "Failed to copy file - %s!");
  // No text in any table: empty, never an error.
  EXPECT_EQ(Load(90002), "");
  EXPECT_EQ(Load(65000), "");
  // Another sub-language finds the table of its primary language.
  SetResLanguage(0x0C07);  // German (Austria)
  EXPECT_EQ(Load(IDS_UNTITLED), "Unbenannt");
  // A language without a table reads English.
  SetResLanguage(0x041D);  // Swedish
  EXPECT_EQ(Load(IDS_UNTITLED), "Untitled");
  EXPECT_EQ(GetResLanguage(), 0x041D);
}

TEST_F(ResStrings, TableWithoutEntriesIsRefused)
{
  EXPECT_FALSE(RegisterStringTable(0x041D, "# nothing\n", 10));
  EXPECT_FALSE(HasStringTable(0x041D));
}

TEST(LanguageIds, TagsAndLocales)
{
  struct Case {
    const char* tag;
    kyLangId id;
  } tags[] = {{"en", 0x0409}, {"de", 0x0407}, {"DE", 0x0407}, {"zh_TW", 0x0404}, {"zh-cn", 0x0804},
              {"zh", 0x0804}, {"pt_BR", 0x0416}, {"es", 0x0C0A}, {"bg", 0x0402}, {"sk", 0x041B},
              {"xx", 0}, {"", 0}};
  for (const Case& c : tags)
    EXPECT_EQ(LangIdFromTag(c.tag), c.id) << c.tag;
  EXPECT_EQ(LangIdFromTag(nullptr), 0);

  struct Env {
    const char* lcAll;
    const char* lang;
    kyLangId id;
  } envs[] = {{"C", nullptr, 0x0409},          {nullptr, "de_DE.UTF-8", 0x0407},
              {"ko_KR.UTF-8", "de_DE", 0x0412}, {nullptr, "ru_UA.UTF-8@euro", 0x0419},
              {nullptr, "xx_YY", 0x0409},       {nullptr, nullptr, 0x0409},
              {nullptr, "sk_SK.UTF-8", 0x041B}, {"POSIX", "de_DE.UTF-8", 0x0409}};
  for (const Env& e : envs) {
    testenv::ScopedEnv a("LC_ALL", e.lcAll);
    testenv::ScopedEnv m("LC_MESSAGES", nullptr);
    testenv::ScopedEnv l("LANG", e.lang);
    EXPECT_EQ(GetUserDefaultUILanguage(), e.id) << (e.lcAll ? e.lcAll : "-") << " " << (e.lang ? e.lang : "-");
  }
}

// The rename dialog's "You must give a name." speaks the system's language
// whatever the program's is.
TEST_F(ResStrings, SystemLanguageStringFollowsTheLocaleNotTheChoice)
{
  testenv::ScopedEnv m("LC_MESSAGES", nullptr);
  testenv::ScopedEnv l("LANG", nullptr);
  kyWStr_C s;
  {
    testenv::ScopedEnv a("LC_ALL", "de_DE.UTF-8");
    SetResLanguage(kLangEnglishUS);
    EXPECT_TRUE(LoadSystemLangString(IDS_UNTITLED, s));
    EXPECT_EQ(U8(s.GetBuffer()), "Unbenannt");
    LoadSystemLangString(90001, s);
    EXPECT_EQ(U8(s.GetBuffer()), "Fotos zu Locr hochladen...");
    // Empty there: English.
    LoadSystemLangString(IDS_ERR_PROJECT_EXISTS, s);
    EXPECT_EQ(U8(s.GetBuffer()), "Project exists!");
  }
  for (const char* locale : {"C", "sv_SE.UTF-8", ""}) {
    testenv::ScopedEnv a("LC_ALL", locale);
    SetResLanguage(0x0407);
    LoadSystemLangString(IDS_UNTITLED, s);
    EXPECT_EQ(U8(s.GetBuffer()), "Untitled") << locale;
  }
}

TEST(FillName, NamesAreNeverReadAsTemplates)
{
  kyWStr_C text(u"Failed to open project - %s.");
  FillName(text, u"100% %s %d");
  EXPECT_EQ(U8(text.GetBuffer()), "Failed to open project - 100% %s %d.");
  kyWStr_C none(u"Project exists!");
  FillName(none, u"x");
  EXPECT_EQ(U8(none.GetBuffer()), "Project exists!");
  FillName(text, nullptr);
}

// The table is edited by hand from several places at once; a second line with
// the same id would silently replace the first text.
TEST(EnglishTable, EveryIdOnce)
{
  FILE* f = std::fopen(MIRELTA_SOURCE_DATA_DIR "/strings/en.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::set<unsigned long> ids;
  char line[8192];
  int lineNo = 0;
  while (std::fgets(line, sizeof line, f)) {
    ++lineNo;
    if (line[0] < '0' || line[0] > '9')
      continue;
    char* end = nullptr;
    const unsigned long id = std::strtoul(line, &end, 10);
    if (*end != '\t')
      continue;
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " again on line " << lineNo;
  }
  std::fclose(f);
}
