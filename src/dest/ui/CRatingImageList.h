// Pictures and words of destination ratings (0 to 5): CRatingImageList shows
// stars, CPriceRatingImageList price levels. Each list holds six 60 x 12
// pictures from the "Res" folder of the data folder, picture 0 for rating 5
// down to picture 5 for rating 0. The destination grid draws the star
// pictures and words; the POI info page embeds the picture a stored rating
// text names. The words are the English table's whatever the interface
// language.
#pragma once

#include <QImage>

#include <vector>

#include "kyWStr.h"

class CRatingImageListBase {
public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 12;

  // Creates and fills the list the first time; later calls do nothing. A
  // picture that does not load is left out and the ones after it move up.
  void Load();
  bool IsCreated() const { return m_created; }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // A null image outside the list.
  QImage GetImage(int index) const;

  // The word of a rating; "None" for 0 and every value outside 1 to 5.
  kyWStr_C GetText(int rating) const;
  // The rating whose word or digit equals the text exactly (case counts); 0
  // when none does.
  int ParseText(const kyWChar* text) const;
  // The picture file name (no folder) of the rating the text names.
  kyWStr_C GetFileName(const kyWChar* text) const;

protected:
  // prefix: "Rating_" or "PriceRating_"; words: string ids of the ratings 1 to 5.
  CRatingImageListBase(const char* prefix, const unsigned* words);

private:
  const char* m_prefix;
  const unsigned* m_words;
  bool m_created = false;
  std::vector<QImage> m_images;
};

class CRatingImageList : public CRatingImageListBase {
public:
  CRatingImageList();
};

class CPriceRatingImageList : public CRatingImageListBase {
public:
  CPriceRatingImageList();
};
