// The windows' texts come from the string tables: every string id the shell's
// sources name, every menu label and every command of the menus and the
// toolbar has an English text there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "mainMenu.h"
#include "resStrings.h"
#include "uiResource.h"
#include "uiStrings.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so the size checks in the tests have to notice it.
std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of the "#define NAME number" lines of the resource headers.
std::map<std::string, unsigned> HeaderIds()
{
  std::map<std::string, unsigned> ids;
  // Only decimal values written directly after the name count; a define whose value is another
  // name does not match and stays out of the map.
  const std::regex line(R"(#define\s+(\w+)\s+(\d+))");
  for (const char* header : {MIRELTA_APP_SOURCE_DIR "/resource.h", MIRELTA_APP_SOURCE_DIR "/ui/uiResource.h"}) {
    const std::string text = ReadText(header);
    // The iterator points into text, so text has to be a named variable that outlives the loop.
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
      ids[(*it)[1]] = static_cast<unsigned>(std::stoul((*it)[2]));
  }
  return ids;
}

// Label 0 marks an entry without text, which is skipped. An item with a popup needs only its
// label, while a leaf also needs a prompt under its command id. The recursion ends at an empty
// popup, where the loop has nothing to visit.
void CheckMenu(std::span<const MenuItem_S> items)
{
  for (const MenuItem_S& item : items) {
    if (item.label == 0)
      continue;
    EXPECT_FALSE(uiLoadString(item.label).isEmpty()) << "label " << item.label;
    if (item.popup.empty()) {
      EXPECT_FALSE(uiLoadString(item.id).isEmpty()) << "prompt of " << item.id;
    }
    CheckMenu(item.popup);
  }
}

class UiStrings : public ::testing::Test {
protected:
  void SetUp() override { SetResLanguage(kLangEnglishUS); }
};

TEST_F(UiStrings, EveryStringIdTheWindowsNameHasAnEnglishText)
{
  const std::map<std::string, unsigned> ids = HeaderIds();
  ASSERT_GT(ids.size(), 100u);
  std::set<std::string> used;
  const std::regex name(R"(\bIDS_\w+)");
  for (const auto& entry : std::filesystem::directory_iterator(MIRELTA_APP_SOURCE_DIR "/ui")) {
    if (entry.path().extension() != ".cpp")
      continue;
    const std::string text = ReadText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
      used.insert(it->str());
  }
  // Without this floor, a scan that found no names would leave the loop below empty and the test
  // would pass unchecked.
  ASSERT_GT(used.size(), 50u);
  for (const std::string& n : used) {
    auto it = ids.find(n);
    // This must stop the test, since the next line dereferences the iterator.
    ASSERT_NE(it, ids.end()) << n << " is not a numbered id of the resource headers";
    EXPECT_FALSE(uiLoadString(it->second).isEmpty()) << n << " (" << it->second << ")";
  }
}

TEST_F(UiStrings, MenusAndToolbarButtonsHaveLabelsPromptsAndTooltips)
{
  CheckMenu(MainMenu());
  for (unsigned id : MainToolbarButtons()) {
    if (id == 0)
      continue;
    EXPECT_FALSE(uiLoadString(id).isEmpty()) << "prompt of " << id;
    EXPECT_FALSE(uiLoadTip(id).isEmpty()) << "tooltip of " << id;
  }
}

TEST_F(UiStrings, TextsKeepTheirSpacesAndSplitAtTheLineFeed)
{
  EXPECT_EQ(uiLoadString(ID_INDICATOR_TIME_ZONE), "    Location Info     ");
  EXPECT_EQ(uiLoadString(IDS_BUILD_DATE), "Build Date: ");
  EXPECT_EQ(uiLoadString(ID_UPLOAD_LOCR), "Upload Photos to Locr...");
  EXPECT_EQ(uiLoadTip(ID_UPLOAD_LOCR), "Upload Photos to Locr...");
  EXPECT_EQ(uiLoadString(ID_FILE_NEW), "Create a new project");
  EXPECT_EQ(uiLoadTip(ID_FILE_NEW), "New Project");
  EXPECT_EQ(uiLoadTip(IDS_MENU_FILE), "");
  // An unknown id yields an empty text, which is why the isEmpty checks above can detect a missing
  // entry.
  EXPECT_EQ(uiLoadString(99999), "");
}

}  // namespace
