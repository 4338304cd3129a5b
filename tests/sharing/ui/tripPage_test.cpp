// The trip page of the Facebook run on a real project: the page against its
// expected files (metric, imperial, empty), well-formed XHTML for xmllint,
// the summary array, and texts that must stay inside their script strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "CPhoto.h"
#include "appUi.h"
#include "facebookPages.h"
#include "golden.h"
#include "hookStandIns.h"
#include "kyUnicode.h"
#include "missingTool.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "shareOptions.h"
#include "testEnv.h"
#include "toolRunner.h"
#include "tripPage.h"

namespace {

using namespace phototest;

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TripPage : ::testing::Test {
  TripPage()
  {
    SetAppUi(&ui);
    optSetUnitSink([](bool, int) {});
    optSetDistanceUnit(0);
    fbMapLanguageIndex() = [] { return 0; };
  }
  ~TripPage() override
  {
    fbMapLanguageIndex() = nullptr;
    optSetDistanceUnit(0);
    SetAppUi(nullptr);
  }
  // Two timed tracks, one climbing; a photo placed and published.
  void Fill(TripPageInput_S& in)
  {
    in.tracks.push_back(f.Track("Morning 'loop'", {{0, 8.0, 47.0, 400}, {60000, 8.01, 47.0, 450},
                                                    {120000, 8.02, 47.01, 520}}));
    in.tracks.push_back(f.Track("Back", {{3600000, 8.02, 47.01, 520}, {3700000, 8.0, 47.0, 400}}));
    CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 60)).c_str());
    ASSERT_NE(photo, nullptr);
    qelPOI_C* poi = f.proj->CreatePOI(u"a.jpg", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                      kyGeoPoint_S(8.01, 47.0, 0), f.proj->GetWorldMap(), 0);
    photo->SetPlacemark(poi, false);
    photo->SetFacebookInfo(u"ph1", u"https://fb.example/s1.jpg", u"https://fb.example/t1.jpg");
    in.photos.push_back(photo);
    in.project = f.proj;
  }
  std::string Write(TripPageInput_S& in, const char* name)
  {
    const std::string file = f.dir.file(name);
    in.file = kyUtf8ToWcs(file.c_str()).c_str();
    in.webBase = u"https://apps.vantoria.example/webApp/Mirelta/V3.0";
    EXPECT_TRUE(fbPrepareGMapHtml(in, f.lib));
    return file;
  }
  static void XmlLint(const std::string& file)
  {
    const std::string xmllint = testenv::FindProgram("xmllint");
    if (xmllint.empty())
      MIRELTA_MISSING_TOOL("xmllint is not installed");
    EXPECT_EQ(testenv::RunTool({xmllint, "--noout", "--nonet", file}, file + ".out", file + ".err"), 0)
        << ReadFile(file + ".err");
  }

  ScriptedUi_C ui;
  Fixture f;
  // The page links to the built-in sites.
  const SharingOptions_I sharing;
  hooktest::ScopedEntry<const SharingOptions_I*> sharingEntry{sharingOptionHooks().sharing, &sharing};
};

const std::string kGolden = MIRELTA_TRIP_GOLDEN_DIR;

}  // namespace

TEST_F(TripPage, MetricPageMatchesAndIsWellFormed)
{
  TripPageInput_S in;
  Fill(in);
  in.tripInfo = u"Pier \"7\" & the 'old' harbour\\\n<b>]]></b> \u00d6lberg \u2028\n\n";
  const std::string file = Write(in, "trip.htm");
  const std::string page = ReadFile(file);
  EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(page.find("var gTripInfo = 'Pier \\\"7\\\" & the \\'old\\' harbour\\\\\\n\\x3Cb>]]\\x3E\\x3C/b> "
                      "\xC3\x96lberg \\u2028';"),
            std::string::npos);
  // The marker shows the photo by its Facebook links.
  EXPECT_NE(page.find("'thumb':'https://fb.example/t1.jpg','link':'https://fb.example/s1.jpg'"), std::string::npos);
  testenv::ExpectGolden(file, kGolden + "/trip_metric.htm");
  XmlLint(file);

  // A German locale changes no decimal point in the page.
  {
    testenv::ScopedLocale de("de_DE.UTF-8");
    if (!de.ok())
      MIRELTA_MISSING_TOOL("the de_DE.UTF-8 locale is not installed");
    const std::string german = Write(in, "trip_de.htm");
    EXPECT_EQ(ReadFile(german), page);
  }
}

TEST_F(TripPage, ImperialAndEmptyPages)
{
  optSetDistanceUnit(1);
  TripPageInput_S in;
  Fill(in);
  const std::string imperial = Write(in, "imperial.htm");
  testenv::ExpectGolden(imperial, kGolden + "/trip_imperial.htm");
  const kyWStr_C summary = fbGetTrackSummaryJson(in.tracks, 0);
  const std::string text = kyWcsToUtf8(summary.GetBuffer());
  EXPECT_NE(text.find("\"dist\" : \"1.308\" , \"distUnit\" : \"mi\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"maxSpeedUnit\" : \"mph\""), std::string::npos) << text;
  // The first track only climbs: no descent, never a negative one.
  EXPECT_NE(text.find("\"totalAscent\" : \"164\" , \"totalAscentUnit\" : \"ft\" , \"totalDescent\" : \"0\""),
            std::string::npos)
      << text;

  // Nothing to show: the default view, every bound unset, an empty summary.
  TripPageInput_S none;
  const std::string empty = Write(none, "empty.htm");
  const std::string page = ReadFile(empty);
  EXPECT_NE(page.find("\"startLat\" : 45 , \"startLon\" : 10"), std::string::npos);
  EXPECT_NE(page.find("\"zoomLevel\" : 2 }"), std::string::npos);
  EXPECT_NE(page.find("var gTrackSummaryDataAry =  [  ] ;"), std::string::npos);
  testenv::ExpectGolden(empty, kGolden + "/trip_empty.htm");
  XmlLint(empty);
}
