// Every text of every string table drawn in the windows' font: each character
// has a glyph in that font or in one Qt falls back to, so that no language
// shows as rows of boxes. The fonts come from scripts/setup; without the
// Chinese, Japanese, Korean and Thai ones this fails for those tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resStrings.h"
#include "uiTestApp.h"

namespace {

// Glyphs laid out as glyph 0, the box a font draws for a character it lacks
// (after Qt has tried every fallback font).
int MissingGlyphs(const QString& text, const QFont& font)
{
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
    line.setLineWidth(1e6);
  layout.endLayout();
  int missing = 0;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes())
      missing += glyph == 0;
  return missing;
}

// The first few characters of text that have no glyph alone, for the message.
QString MissingChars(const QString& text, const QFont& font)
{
  QString out;
  int shown = 0;
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (MissingGlyphs(one, font) > 0 && !out.contains(one) && ++shown <= 3)
      out += QStringLiteral(" U+%1 '%2'").arg(static_cast<uint>(c), 4, 16, QChar('0')).arg(one);
  }
  return shown > 3 ? out + QStringLiteral(" and more") : out;
}

// The ids of a table file.
std::vector<unsigned> FileIds(const std::filesystem::path& path)
{
  std::vector<unsigned> ids;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (!line.empty() && line[0] != '#' && tab != std::string::npos)
      ids.push_back(static_cast<unsigned>(std::stoul(line.substr(0, tab))));
  }
  return ids;
}

class Glyphs : public ::testing::Test {
protected:
  void TearDown() override { SetResLanguage(kLangEnglishUS); }
};

TEST_F(Glyphs, MissingGlyphsSeesACharacterNoFontHas)
{
  const QFont font = QApplication::font();
  EXPECT_EQ(MissingGlyphs(QStringLiteral("Track"), font), 0);
  // U+0378 is unassigned: no font draws it.
  EXPECT_EQ(MissingGlyphs(QStringLiteral("Tr") + QChar(0x0378) + QStringLiteral("ck"), font), 1);
}

TEST_F(Glyphs, EveryCharacterOfEveryTableHasAGlyphInTheWindowFont)
{
  // The windows set no font of their own: they draw in the application's.
  const QFont font = QApplication::font();
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MIRELTA_STRINGS_DIR)) {
    if (entry.path().extension() != ".txt")
      continue;
    const std::string tag = entry.path().stem().string();
    const kyLangId lang = LangIdFromTag(tag.c_str());
    ASSERT_TRUE(HasStringTable(lang)) << tag;
    SetResLanguage(lang);
    ++tables;
    int bad = 0;
    std::string shown;
    for (unsigned id : FileIds(entry.path())) {
      kyWStr_C text, tip;
      LoadResString(id, text);
      LoadResStringTip(id, tip);
      for (const kyWStr_C* part : {&text, &tip}) {
        const QString s = QString::fromUtf16(part->GetBuffer());
        if (MissingGlyphs(s, font) > 0 && ++bad <= 5)
          shown += "\n  id " + std::to_string(id) + ": \"" + s.toStdString() + "\" lacks" +
                   MissingChars(s, font).toStdString();
      }
    }
    EXPECT_EQ(bad, 0) << tag << ": texts drawn with boxes in font \"" << font.family().toStdString() << "\""
                      << shown;
  }
  EXPECT_EQ(tables, 18);
}

}  // namespace
