// The start-up check of the program's wiring: it walks every entry of every
// hook struct, and an entry left empty stops the program with its name.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "kyUnicode.h"
#include "prjShellWiring.h"
#include "shellCheck.h"
#include "shellHookStructs.h"
#include "shellInstall.h"
#include "testEnv.h"

namespace {

using ::testing::AllOfArray;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

// A hook struct as the sources declare it: KY_HOOKS("Owner", LIST) and the
// entries of `#define LIST(X) X(name, ...) ...`.
struct DeclaredStruct_S {
  std::string owner;
  std::vector<std::string> entries;
};

std::string WithoutComments(const std::string& text)
{
  static const std::regex comments(R"(/\*[\s\S]*?\*/|//[^\n]*)");
  return std::regex_replace(text, comments, " ");
}

std::vector<std::string> ListEntries(const std::string& text, const std::string& list)
{
  const std::regex head("#\\s*define\\s+" + list + "\\s*\\(\\s*(\\w+)\\s*\\)");
  std::smatch m;
  if (!std::regex_search(text, m, head))
    return {};
  const std::string param = m[1];
  // The definition runs to the first line that does not end in a backslash.
  std::string body;
  std::istringstream lines(m.suffix().str());
  for (std::string line; std::getline(lines, line);) {
    body += line + "\n";
    const size_t last = line.find_last_not_of(" \t\r");
    if (last == std::string::npos || line[last] != '\\')
      break;
  }
  const std::regex entry("\\b" + param + "\\(\\s*(\\w+)\\s*,");
  std::vector<std::string> entries;
  for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it)
    entries.push_back((*it)[1]);
  return entries;
}

const std::vector<DeclaredStruct_S>& DeclaredStructs()
{
  static const std::vector<DeclaredStruct_S> structs = [] {
    std::vector<DeclaredStruct_S> found;
    const std::regex use(R"(KY_HOOKS\(\s*"([^"]+)\"\s*,\s*(\w+)\s*\))");
    // The test data lie in tests/data of the source tree.
    const std::filesystem::path src = std::filesystem::path(MIRELTA_TEST_DATA_DIR).parent_path().parent_path() / "src";
    for (const auto& file : std::filesystem::recursive_directory_iterator(src)) {
      if (file.path().extension() != ".h")
        continue;
      std::ifstream in(file.path());
      const std::string text = WithoutComments(std::string(std::istreambuf_iterator<char>(in), {}));
      for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
        found.push_back({(*it)[1], ListEntries(text, (*it)[2])});
    }
    return found;
  }();
  return structs;
}

std::string NotSetLine(const std::string& name)
{
  return "Start-up check: " + name + " is not set\n";
}

// The wiring as the program has it once it runs: every installer, the first
// project's document, and stand-ins for what the main frame and its map
// windows set on the document when they are made.
void FillWholeWiring()
{
  static testenv::TempDir dir;
  InstallShell();
  uiShellHooks().initProjectManager(kyUtf8ToWcs(dir.file("ws").c_str()).c_str(),
                                    kyUtf8ToWcs(dir.file("app").c_str()).c_str());
  CmyPOIDoc* doc = GetShellDocument();
  if (!doc)
    return;
  hooktest::FillStandIns(doc->Views());
  hooktest::FillMapViews(*doc);
}

TEST(ShellCheck, WalksEveryHookStructDeclaredInTheSources)
{
  std::vector<std::string> declared;
  for (const DeclaredStruct_S& s : DeclaredStructs()) {
    EXPECT_FALSE(s.entries.empty()) << s.owner << ": its entry list was not found";
    declared.push_back(s.owner);
  }
  EXPECT_THAT(ShellCheckedStructs(), UnorderedElementsAreArray(declared));
}

// The check runs in a process of its own that starts afresh, whatever this
// process ran before.
TEST(ShellCheck, ListsEveryEntryOfEveryStructBeforeTheInstallersRun)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The document's structs come with the document, which start-up makes.
  std::vector<Matcher<const std::string&>> lines{HasSubstr(NotSetLine("the program's document"))};
  for (const DeclaredStruct_S& s : DeclaredStructs())
    if (s.owner.rfind("CmyPOIDoc::", 0) != 0)
      for (const std::string& entry : s.entries)
        if (s.owner + "::" + entry != "DevCfgHooks_S::prepareSession")
          lines.push_back(HasSubstr(NotSetLine(s.owner + "::" + entry)));
  // The one entry with a default of its own: the program's connection stays
  // on its port.
  lines.push_back(Not(HasSubstr("DevCfgHooks_S::prepareSession")));
  EXPECT_DEATH(ShellCheckHooks(), Matcher<const std::string&>(AllOfArray(lines)));
}

TEST(ShellCheck, AfterTheInstallersOnlyTheDocumentIsMissing)
{
  InstallShell();
  EXPECT_THAT(ShellMissingHooks(), ElementsAre("the program's document"));
}

// Emptying any one entry of the whole wiring (as removing the line that
// fills it would) makes the check name that entry, and it alone.
TEST(ShellCheck, EmptyingAnyOneEntryNamesItAlone)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  size_t declared = 0;
  for (const DeclaredStruct_S& s : DeclaredStructs())
    declared += s.entries.size();
  auto run = [declared] {
    FillWholeWiring();
    std::vector<std::string> wrong;
    size_t entries = 0;
    ShellVisitHookStructs(GetShellDocument(), [&](auto* hooks) {
      if (!hooks)
        return;
      hooks->ForEachEntry([&](auto& entry) {
        using Entry_T = std::remove_cvref_t<decltype(entry)>;
        ++entries;
        const std::string name = std::string(entry.Owner()) + "::" + entry.Name();
        const Entry_T filled = entry;
        entry = Entry_T(entry.Owner(), entry.Name());
        if (ShellMissingHooks() != std::vector<std::string>{name})
          wrong.push_back(name);
        entry = filled;
      });
    });
    for (const std::string& name : wrong)
      std::fprintf(stderr, "not named alone: %s\n", name.c_str());
    std::fprintf(stderr, "entries walked: %zu of %zu\n", entries, declared);
    std::exit(wrong.empty() && entries == declared ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(ShellCheckDeathTest, AnEmptyEntryStopsTheProgramWithItsName)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    FillWholeWiring();
    // Whole, the wiring passes the check: the process lives on, and the
    // test fails.
    if (!ShellMissingHooks().empty())
      std::exit(0);
    appServices().autoBind = nullptr;
    ShellCheckHooks();
  };
  const std::vector<Matcher<const std::string&>> said{HasSubstr(NotSetLine("AppServices_S::autoBind")),
                                                      Not(HasSubstr("the program's document"))};
  EXPECT_DEATH(run(), Matcher<const std::string&>(AllOfArray(said)));
}

}  // namespace
