// The HTML trip page over the fixture project, and its layout rules.
#include <gtest/gtest.h>

#include <string>

#include "exportFixture.h"
#include "exportTestUtil.h"
#include "kyJson.h"
#include "kyUnicode.h"
#include "qelProjExportHtml.h"
#include "qelRecords.h"

using exptest::ExpectGolden;
using exptest::ExportFixture;
using exptest::ReadText;
using exptest::Utc;
using exptest::W;

namespace {

// A trip page is assembled from options, a line list and a POI list, exported to trip.html and
// checked as text. A test fills the lists and the page's head and body parts first, then calls
// Write, which exports and reads the file back. The page is given the addresses of opt, lines and
// pois, which belong to the fixture and outlive it. GoogleTest builds a new fixture for each test,
// so both lists start empty.
struct TripPage : ::testing::Test {
  ExportFixture fx;
  qelExportHtmlOpt_S opt;
  kyPtrList_C pois, lines;
  // Initialised from fx, so it has to be declared after fx; the constructor body then copies it
  // into the options.
  std::string out = fx.dir.file("trip.html");

  TripPage()
  {
    opt.outPath.Assign(W(out).c_str());
    opt.mediaBase.Assign(u"media");
    opt.mediaKind = 2;
  }
  std::string Write(qelProjExportHtml_C& page)
  {
    // A failed export is recorded, but the test goes on to read the file.
    EXPECT_TRUE(page.Export());
    return ReadText(out);
  }
};

TEST_F(TripPage, FixturePage)
{
  // Added out of time order on purpose, so that the order checked at the end can only come from
  // sorting. The untimed line is likewise added before the timed one.
  for (qelPOI_C* p : {fx.lonely, fx.summit, fx.bridge, fx.cafe})
    pois.AddTail(p);
  lines.AddTail(fx.untimed);
  lines.AddTail(fx.timed);
  qelProjExportHtml_C page(&opt, &lines, &pois, nullptr);
  page.headPart.AddCss(u"templates/trippage/tripPage.css", true);
  page.headPart.AddCss(u"https://example.org/trip.css", false);
  page.headPart.AddScript(u"https://example.org/map.js", false);
  page.headPart.AddScript(u"templates/trippage/tripPage.js", true);
  // AddVar takes either a declaration with a value, or a complete statement with nullptr. The
  // quotes and the ampersand put the escaping of the value to work.
  page.headPart.AddVar(u"var gvsTitle", new kyJson_C(u"Trip \"A\" & B"));
  page.headPart.AddVar(u"var gvnZoom = 12;", nullptr);
  page.bodyPart.AddVar(u"var gvbReady", new kyJson_C(1));
  page.bodyPart.text.Assign(u"<div id=\"footer\"></div>\r\n");
  const std::string text = Write(page);
  ExpectGolden(out, "html/trip.html");

  // The templates are copied whole, blank lines and line ends included.
  const std::string css = ReadText(std::string(MIRELTA_SOURCE_DATA_DIR) + "/templates/trippage/tripPage.css");
  // Without a blank line in the template, the next check could not show that blank lines survive.
  // The template has bare \n line ends while the page's own lines end in \r\n, so a conversion
  // would be noticed too.
  ASSERT_NE(css.find("\n\n"), std::string::npos);
  EXPECT_NE(text.find("<style type=\"text/css\">  \r\n" + css + "</style> \r\n"), std::string::npos);
  // Markers in time order, the untimed ones last in list order.
  const size_t cafe = text.find("'name':'Caf"), summit = text.find("'name':'Gipfel"),
               lonely = text.find("'name':'Lonely"), bridge = text.find("'name':'Br");
  EXPECT_LT(cafe, summit);
  EXPECT_LT(summit, lonely);
  EXPECT_LT(lonely, bridge);
}

TEST_F(TripPage, EmptyPage)
{
  qelProjExportHtml_C page(&opt, &lines, &pois, nullptr);
  const std::string text = Write(page);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("//<![CDATA[\r\nvar gvoaMarkers = [];\r\nvar gvoaLines = [];\r\n//]]>\r\n"), std::string::npos);
  // The 24 characters are the whole expected ending: an empty body has no script block, and no
  // line end follows the closing html tag.
  EXPECT_EQ(text.substr(text.size() - 24), "<body>\r\n</body>\r\n</html>");
}

TEST_F(TripPage, BodyVariableAndMissingInlineFile)
{
  qelProjExportHtml_C page(&opt, &lines, &pois, nullptr);
  // A file that cannot be opened does not fail the export; a note takes the place of its text
  // inside the style element.
  page.headPart.AddCss(u"/no/such/file.css", true);
  page.bodyPart.AddVar(u"var gvnOne = 1;", nullptr);
  const std::string text = Write(page);
  EXPECT_NE(text.find("<!-- embedded CSS file from \"/no/such/file.css\" -->\r\n<!-- START HERE -->\r\n"
                      "<style type=\"text/css\">  \r\n<!-- can not open file! -->\r\n</style> \r\n"
                      "<!-- END HERE -->\r\n"),
            std::string::npos);
  // A statement passed with nullptr is written as it stands and ends in \n alone, unlike the lines
  // around it.
  EXPECT_NE(text.find("<body>\r\n<script type=\"text/javascript\">\r\n//<![CDATA[\r\nvar gvnOne = 1;\n//]]>\r\n"
                      "</script>\r\n</body>"),
            std::string::npos);
}

TEST_F(TripPage, LineWithoutPointsKeepsTheComma)
{
  qelLine_C* empty = fx.proj->CreateLine(u"Empty", fx.timed->GetType(), nullptr, nullptr);
  ASSERT_NE(empty, nullptr);
  lines.AddTail(fx.timed);
  lines.AddTail(empty);  // untimed: sorts last
  qelProjExportHtml_C page(&opt, &lines, &pois, nullptr);
  const std::string text = Write(page);
  // The line without points writes nothing, but the comma before it stays. JavaScript accepts a
  // trailing comma in an array literal and adds no element for it.
  EXPECT_NE(text.find("'startMarker':null},];\r\n"), std::string::npos) << text.substr(text.find("gvoaLines"), 60);
  EXPECT_EQ(text.find("'name':\"Empty\""), std::string::npos);
}

}  // namespace
