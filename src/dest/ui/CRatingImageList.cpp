/*
 * Holds the pictures and English words of a 0 to 5 rating; the two classes at the end differ only
 * in file prefix and word table. Load fills the picture list once, and the text methods work
 * without it.
 */
#include "CRatingImageList.h"

#include "platDirs.h"
#include "resStrings.h"
#include "resource.h"

namespace {

// Both tables are indexed by rating - 1; rating 0 has its own word.
const unsigned kStarWords[5] = {IDS_RATING_POOR, IDS_RATING_FAIR, IDS_RATING_GOOD, IDS_RATING_VERY_GOOD,
                                IDS_RATING_EXCELLENT};
const unsigned kPriceWords[5] = {IDS_PRICE_VERY_CHEAP, IDS_PRICE_CHEAP, IDS_PRICE_MODERATE, IDS_PRICE_EXPENSIVE,
                                 IDS_PRICE_VERY_EXPENSIVE};

kyWStr_C English(unsigned id)
{
  kyWStr_C s;
  LoadEnglishString(id, s);
  return s;
}

}  // namespace

CRatingImageListBase::CRatingImageListBase(const char* prefix, const unsigned* words)
    : m_prefix(prefix), m_words(words)
{
}

void CRatingImageListBase::Load()
{
  if (m_created)
    return;
  // Set before loading, so missing pictures are not looked for again.
  m_created = true;
  const QString folder = QString::fromStdString(plat::DataDir()) + QStringLiteral("/Res/");
  // Pictures go in from the highest rating down: when all six load, rating 5 is at index 0 and
  // rating 0 at index 5.
  for (int rating = 5; rating >= 0; --rating) {
    QImage image(folder + QStringLiteral("%1%2.png").arg(QLatin1String(m_prefix)).arg(rating));
    if (image.isNull())
      continue;
    // White is the pictures' mask colour: it shows as the background.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The mask ignores alpha, so only the colour has to be white.
        if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
          line[x] = qRgba(255, 255, 255, 0);
      }
    }
    m_images.push_back(image);
  }
}

QImage CRatingImageListBase::GetImage(int index) const
{
  return index >= 0 && index < GetImageCount() ? m_images[size_t(index)] : QImage();
}

kyWStr_C CRatingImageListBase::GetText(int rating) const
{
  return English(rating >= 1 && rating <= 5 ? m_words[rating - 1] : IDS_RATING_NONE);
}

int CRatingImageListBase::ParseText(const kyWChar* text) const
{
  if (!text)
    return 0;
  const kyWChar digits[] = u"012345";
  for (int rating = 5; rating >= 1; --rating) {
    const kyWChar digit[2] = {digits[rating], 0};
    // Matches the whole English word or a single digit: "3" gives 3.
    if (English(m_words[rating - 1]) == text || kyWStr_C(digit) == text)
      return rating;
  }
  return 0;  // "None", "0" and everything else
}

kyWStr_C CRatingImageListBase::GetFileName(const kyWChar* text) const
{
  kyWStr_C name;
  // Text "4" with the prefix Rating_ gives Rating_4.png; null or unknown text gives Rating_0.png.
  name.Format(u"%S%d.png", m_prefix, ParseText(text));
  return name;
}

CRatingImageList::CRatingImageList() : CRatingImageListBase("Rating_", kStarWords) {}

CPriceRatingImageList::CPriceRatingImageList() : CRatingImageListBase("PriceRating_", kPriceWords) {}
