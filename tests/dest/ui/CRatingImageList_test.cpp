// Rating picture lists: words, parsing, file names and loading from the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "CRatingImageList.h"
#include "resStrings.h"
#include "stringTableScope.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// Gives the text as a std::u16string of GetLength() units, so EXPECT_EQ compares contents with a
// char16_t literal and the trailing blank of "Cheap " counts.
std::u16string Str(const kyWStr_C& s) { return std::u16string(s.GetBuffer(), size_t(s.GetLength())); }

}  // namespace

TEST(RatingImageList, WordsAndFileNames)
{
  CRatingImageList stars;
  CPriceRatingImageList price;
  // Ratings outside 0 to 5 belong to the table: 7 and -1 must give the word of rating 0.
  struct Case {
    int rating;
    const char16_t* star;
    const char16_t* price;
  } words[] = {
      {5, u"Excellent", u"Very Expensive"}, {4, u"Very Good", u"Expensive"}, {3, u"Good", u"Moderate"},
      {2, u"Fair", u"Cheap "},              {1, u"Poor", u"Very Cheap"},     {0, u"None", u"None"},
      {7, u"None", u"None"},                {-1, u"None", u"None"},
  };
  for (const Case& c : words) {
    EXPECT_EQ(Str(stars.GetText(c.rating)), c.star) << c.rating;
    EXPECT_EQ(Str(price.GetText(c.rating)), c.price) << c.rating;
  }

  struct Name {
    // Either a digit or a word of that list. "Very Good" is 4 for the stars, but the price list
    // has no such word and falls back to picture 0.
    const char16_t* text;
    const char16_t* star;
    const char16_t* price;
  } names[] = {
      {u"4", u"Rating_4.png", u"PriceRating_4.png"},
      {u"Very Good", u"Rating_4.png", u"PriceRating_0.png"},
      {u"good", u"Rating_0.png", u"PriceRating_0.png"},  // case counts
      {u"2", u"Rating_2.png", u"PriceRating_2.png"},
      {u"Cheap ", u"Rating_0.png", u"PriceRating_2.png"},
      {u"Cheap", u"Rating_0.png", u"PriceRating_0.png"},  // the word keeps its trailing blank
      {u"None", u"Rating_0.png", u"PriceRating_0.png"},
      {u"6", u"Rating_0.png", u"PriceRating_0.png"},
      {u" 5", u"Rating_0.png", u"PriceRating_0.png"},
      {u"", u"Rating_0.png", u"PriceRating_0.png"},
  };
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(Str(stars.GetFileName(names[i].text)), names[i].star) << i;
    EXPECT_EQ(Str(price.GetFileName(names[i].text)), names[i].price) << i;
  }
  // Null text parses to 0, the same result as an unknown word.
  EXPECT_EQ(stars.ParseText(nullptr), 0);
  EXPECT_EQ(price.ParseText(u"Very Expensive"), 5);
}

TEST(RatingImageList, WordsStayEnglishInAnotherInterfaceLanguage)
{
  const char table[] = "5002\tGut\n";
  const kyLangId german = 0x0407;
  const StringTableScope_C scope(german, table, sizeof table - 1);
  // Without the German table the English word would come back anyway and the checks below would
  // prove nothing.
  ASSERT_TRUE(scope.Registered());
  // The language is switched before the list is built, so words picked up at construction are
  // covered as well.
  SetResLanguage(german);
  CRatingImageList stars;
  EXPECT_EQ(Str(stars.GetText(3)), u"Good");
  EXPECT_EQ(stars.ParseText(u"Gut"), 0);
  // The language outlives the test, so it is put back for the tests that follow.
  SetResLanguage(kLangEnglishUS);
}

TEST(RatingImageList, LoadsSixPicturesOnceAndSkipsMissingOnes)
{
  CRatingImageList stars;
  EXPECT_FALSE(stars.IsCreated());
  stars.Load();
  // A second load must not append: the count stays 6 instead of growing to 12.
  stars.Load();
  ASSERT_EQ(stars.GetImageCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(stars.GetImage(i).size(), QSize(CRatingImageListBase::kWidth, CRatingImageListBase::kHeight)) << i;
  }
  EXPECT_TRUE(stars.GetImage(6).isNull());
  EXPECT_TRUE(stars.GetImage(-1).isNull());

  // A data folder without Rating_3.png: the pictures of 2, 1 and 0 move up;
  // white is the mask colour.
  fs::path data = fs::current_path() / "data";
  fs::create_directories(data / "Res");
  for (int r = 0; r <= 5; ++r) {
    if (r == 3)
      continue;
    QImage img(60, 12, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    // The dark pixel sits in the column of the rating: rating 2 marks x = 2, rating 0 marks x = 0.
    img.setPixel(r, 0, qRgb(10, 20, 30));  // marks which rating it is
    ASSERT_TRUE(img.save(QString::fromStdString((data / "Res" / ("Rating_" + std::to_string(r) + ".png")).string())));
  }
  testenv::ScopedEnv dataDir("MIRELTA_DATA_DIR", data.c_str());
  CRatingImageList partial;
  partial.Load();
  // Pictures are kept from 5 down to 0. Without 3 the order is 5, 4, 2, 1, 0, so index 2 now holds
  // rating 2 and index 4 holds rating 0.
  ASSERT_EQ(partial.GetImageCount(), 5);
  EXPECT_EQ(partial.GetImage(2).pixel(2, 0), qRgb(10, 20, 30));
  // A neighbour of the marked pixel was white in the file and must come out fully transparent.
  EXPECT_EQ(qAlpha(partial.GetImage(2).pixel(3, 0)), 0);
  EXPECT_EQ(partial.GetImage(4).pixel(0, 0), qRgb(10, 20, 30));
}
