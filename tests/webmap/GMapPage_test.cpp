// The map page text, its start values, state and language tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GMapPage.h"
#include "GMapPageHost.h"
#include "MapCoordSys.h"
#include "missingTool.h"
#include "optStore.h"
#include "testEnv.h"
#include "webmapTestUtil.h"

using webtest::A;

// Checks the text functions behind the map page, without a view, a project or a running host. They
// parse a colon-separated view state, choose the language script, build the whole HTML page and
// turn the start options into JSON. The input is built by hand, and text results pass through A
// before they are compared. The page and JSON tests both rely on the defaults of GMapPageOption_S,
// so changing a default changes the expected page text too.
TEST(GMapPage, ViewStateNeedsSixFields)
{
  // The fields read here are type, zoom, latitude, longitude and, in sixth place, the balloon
  // flag; no getter called here returns the fifth. Zoom comes back as 18 because the limit of 15
  // applies only when the view builds its page.
  GMapViewState_S s(u"1:18:25.1:121.5:0:true");
  int type = 0, zoom = 0;
  double lat = 0, lon = 0;
  bool balloon = false;
  EXPECT_TRUE(s.GetMapType(&type) && s.GetZoom(&zoom) && s.GetCentre(&lat, &lon) && s.GetBalloonOnFocus(&balloon));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(zoom, 18);
  EXPECT_DOUBLE_EQ(lat, 25.1);
  EXPECT_DOUBLE_EQ(lon, 121.5);
  EXPECT_TRUE(balloon);
  GMapViewState_S five(u"1:18:25.1:121.5:0");
  // The type is present in this text and still refused: a state one field short is rejected as a
  // whole, not read as far as it goes.
  EXPECT_FALSE(five.GetMapType(&type));
  EXPECT_FALSE(five.GetCentre(&lat, &lon));
}

TEST(GMapPage, LanguageTable)
{
  struct Case {
    int stored, system;
    const char* file;
  };
  // A known stored id wins over the system value: 1046 with system 7 gives Portuguese, while 0
  // with 7 gives German. Values without an entry, such as system 99, end at English.
  const Case cases[] = {{2052, 0, "SimplifiedChinese.js"}, {1029, 0, "EN.js"},  {0, 4, "TraditionalChinese.js"},
                        {0, 7, "German.js"},               {0, 5, "EN.js"},     {1046, 7, "Portuguese.js"},
                        {3082, 0, "Spanish.js"},           {0, 99, "EN.js"}};
  for (const Case& c : cases)
    EXPECT_EQ(A(gmapLanguageFileOf(gmapLanguageIndexFor(c.stored, c.system))), c.file) << c.stored << "/" << c.system;
  EXPECT_EQ(A(gmapLanguageFileOf(11)), "Korean.js");
  // Indexes just outside the table, 12 and -1, give the English file instead of failing.
  EXPECT_EQ(A(gmapLanguageFileOf(12)), "EN.js");
  EXPECT_EQ(A(gmapLanguageFileOf(-1)), "EN.js");
}

TEST(GMapPage, PageTextIsByteExact)
{
  GMapPageInput_S in;
  // The base ends in a slash because the page appends "web/..." to it directly.
  in.webAppBase = u"http://h/QEL/webApp/RQ_V1.2.2/Quorvel/";
  in.productPath = u"/opt/m/";
  in.options.zoomLevel = 2;
  in.options.startLat = 45.0;
  in.options.startLon = 10.0;
  // Marker texts go into the page verbatim, joined by a comma and line break; the empty line list
  // still yields a valid empty array.
  in.markers = {kyWStr_C(u"{m1}"), kyWStr_C(u"{m2}")};
  const std::string page = A(gmapBuildPageText(in));
  const std::string expected =
      "<!DOCTYPE html>\n<html>\n<head>\n"
      "<meta name='viewport' content='initial-scale=1.0, user-scalable=no' /> \n"
      "<meta http-equiv='X-UA-Compatible' content='IE=edge; charset=utf-8'> \n"
      "<style type='text/css'> \n</style> \n"
      "<link rel='stylesheet' href='http://h/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/lytebox.css' "
      "type='text/css' media='screen'/> \n"
      "<link rel='stylesheet' href='http://h/QEL/webApp/RQ_V1.2.2/Quorvel/web/css/gmapviewV3.css' type='text/css'/> \n"
      "<script type='text/javascript' src='http://h/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/imgctrl/lytebox.js'></script> \n"
      "<script type='text/javascript' src='http://h/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/gmapV3/gmapviewV3_1.js'>"
      "</script> \n"
      "<script type='text/javascript' src='http://h/QEL/webApp/RQ_V1.2.2/Quorvel/web/js/gmap/stbl/EN.js'></script> \n"
      "<script type='text/javascript'> \n//<![CDATA[ \n"
      "\tgvsProductPath = '/opt/m/'; \n"
      "\tgvoInitOption =  { \"callByReload\" : false , \"fitToTrack\" : true , \"iconLineOpt\" :  { \"anchorX\" : 12 , "
      "\"anchorY\" : 28 , \"fileName\" : \"line_flag.png\" , \"height\" : 32 , \"relPath\" : \"web/js/imgctrl/images/\" , "
      "\"width\" : 32 }  , \"iconMinimapPoiOpt\" :  { \"anchorX\" : 8 , \"anchorY\" : 8 , \"fileName\" : \"line_start.png\" , "
      "\"height\" : 16 , \"relPath\" : \"web/js/imgctrl/images/\" , \"width\" : 16 }  , \"iconPosOpt\" :  { \"anchorX\" : 24 , "
      "\"anchorY\" : 25 , \"fileName\" : \"locate.png\" , \"height\" : 32 , \"relPath\" : \"web/js/imgctrl/images/\" , "
      "\"width\" : 32 }  , \"mapLargeControl\" : false , \"mapOverview\" : true , \"mapType\" : 0 , \"maxLat\" : -5000 , "
      "\"maxLon\" : -5000 , \"minLat\" : -5000 , \"minLon\" : -5000 , \"poiCmd\" :  { \"funcEdit\" : true , "
      "\"funcSaveAsTarget\" : false }  , \"sBar\" : true , \"startLat\" : 45 , \"startLon\" : 10 , \"tBar\" :  { "
      "\"funcAddPOI\" : true , \"funcReload\" : true , \"funcSlideShow\" : true }  , \"zoomLevel\" : 2 } ;\n"
      "\tgvnPoiType = 9;\n\tgvnLineType = 11;\n"
      "\tgvoaMarkers = [\n{m1}, \n{m2}\t];\n\tgvoaLines = [\n\t];\n";
  // Stops the test on a short page. As the expected start is longer than the tail, this also keeps
  // the unsigned subtraction below from wrapping.
  ASSERT_GE(page.size(), expected.size());
  EXPECT_EQ(page.substr(0, expected.size()), expected);
  const std::string tail =
      "window.onload = function() { try { mapMain(); } catch(e){ if(gEchoError){expose(e, 'popup');} "
      "commSendCmd('handleScriptError:'+e.message); } };//]]> \n</script> \n</head>\n<body>\n"
      "<div id='gMap' style='width:100%; height:100%'></div>\n"
      "<form id='appCmdForm' name='appCmdForm' method='POST' enctype='text/plain' action='' accept-charset='UTF-8' >  \n"
      "\t<div id='appData' visible='false'></div>  \n"
      "\t<div style='visibility: hidden; width: 0px; height: 0px'></div>  \n</form>  \n</body>\n</html>\n";
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
  // Without a toolbar the member is left out.
  in.options.toolbar = 0;
  EXPECT_EQ(A(gmapInitOptionJson(in.options)).find("tBar"), std::string::npos);
}

TEST(GMapPage, GermanLocaleKeepsTheDecimalPoint)
{
  std::string json;
  {
    // German writes a decimal comma, which would break the script's number literals. The inner
    // scope ends the locale before the checks run.
    testenv::ScopedLocale german("de_DE.UTF-8");
    if (!german.ok())
      MIRELTA_MISSING_TOOL("de_DE.UTF-8 is not installed");
    GMapPageOption_S o;
    o.startLat = 25.125;
    o.startLon = -121.5;
    json = A(gmapInitOptionJson(o));
  }
  // The trailing " ," pins the end of the number, so extra digits would fail too.
  EXPECT_NE(json.find("\"startLat\" : 25.125 ,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"startLon\" : -121.5 ,"), std::string::npos) << json;
}
