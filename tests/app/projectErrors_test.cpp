// Project error messages: each code's English text with the name put in.
#include <gtest/gtest.h>

#include <string>

#include "appTestUtil.h"
#include "appUi.h"
#include "projectErrors.h"

using apptest::U8;

TEST(ProjectErrors, EveryCodeHasItsEnglishMessage)
{
  // The codes run from 1 to 24 without a gap. Texts with no place for a name, such as 9 or 16,
  // must come out unchanged although a name is passed for every code.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {1, "Failed to copy file - Trip!"},
      {2, "Fail to create directory - Trip !"},
      {3, "Failed to create file - Trip!"},
      {4, "Failed to create map - Trip!"},
      {5, "Failed to delete file - Trip!"},
      {6, "Failed to delete map - Trip!"},
      {7, "Failed to delete project - Trip!"},
      {8, "Failed to delete template project - Trip!"},
      {9, "Name exists or is invalid. Please give another new name."},
      {10, "Icon 'Trip' exists."},
      {11, "'Trip' is not a directory!"},
      {12, "Failed to load rapi.dll!"},
      {13, "Failed to move file - Trip!"},
      {14, "There is no active project!"},
      {15, "Failed to open project - Trip."},
      {16, "Project exists!"},
      {17, "Project - 'Trip' is not exist."},
      {18, "Failed to rename project - Trip!"},
      {19, "Failed to rename directory - Trip!"},
      {20, "The project cannot be saved."},
      {21, "Template project 'Trip' is not exist."},
      {22, "Template project Trip exists."},
      {23, "Failed to connect to Windows Mobile device!"},
      {24, "No data in device."},
  };
  for (const Case& c : cases) {
    kyWStr_C text;
    // The assertion ends the test at the first code without a text; a wrong text is only recorded,
    // so the loop goes on to the remaining codes.
    ASSERT_TRUE(GetProjectErrorText(c.code, u"Trip", text)) << c.code;
    EXPECT_EQ(U8(text.GetBuffer()), c.text) << c.code;
  }
  // Starts non-empty so that the check below proves a failed lookup clears the text instead of
  // leaving the old one.
  kyWStr_C text(u"x");
  EXPECT_FALSE(GetProjectErrorText(0, u"Trip", text));
  EXPECT_TRUE(text.IsEmpty());
  // 25 lies just past the last code, and -1 covers negative values.
  EXPECT_FALSE(GetProjectErrorText(25, u"Trip", text));
  EXPECT_FALSE(GetProjectErrorText(-1, u"Trip", text));
}

TEST(ProjectErrors, ShownWithTheErrorIcon)
{
  ScriptedUi_C ui;
  SetAppUi(&ui);
  // Code 0 has no text, so nothing may be shown: three calls leave two messages, with code 16 at
  // index 0 and code 15 at index 1.
  ShowProjectError(0, u"Trip");
  ShowProjectError(16, u"Trip");
  ShowProjectError(15, u"50% of %s");  // a name is never read as a template
  // Unset before the assertion below, which can return early; otherwise the global pointer would
  // outlive the local ui.
  SetAppUi(nullptr);
  ASSERT_EQ(ui.GetShown().size(), 2u);
  EXPECT_EQ(U8(ui.GetShown()[0].text.GetBuffer()), "Project exists!");
  EXPECT_EQ(ui.GetShown()[0].type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(U8(ui.GetShown()[1].text.GetBuffer()), "Failed to open project - 50% of %s.");
}
