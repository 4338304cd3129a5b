// The program run whole: opening a project archive writes the map page and
// publishes it to the upload host (a recording stand-in on 127.0.0.1). The
// browser's fetch of the hosted page is seen by the view's engine tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "CProjectMgr.h"
#include "e2eProcess.h"
#include "optStore.h"
#include "testArchive.h"
#include "webmapTestUtil.h"

namespace {

using e2e::Utf16;

class WebMapProgram : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
  }
};

TEST_F(WebMapProgram, OpeningAnArchivePublishesTheMapPage)
{
  webtest::Project maker(false);
  const std::string archive = dir_.file("Trip.obx");
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Trip", 2));
  webtest::UploadHost host;
  optSetSharingText(u"WebMapUploadUrl", webtest::W(host.Url()).c_str());

  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\nexitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play}), 0);

  // The page went up as a multipart POST: UTF-8 with its mark, the fixed
  // lines, a marker per POI and a line object per track.
  const std::vector<std::string> requests = host.Requests();
  ASSERT_FALSE(requests.empty());
  // Every page write goes up; the last one holds the opened project.
  std::string post;
  for (const std::string& r : requests)
    if (r.rfind("POST ", 0) == 0)
      post = r;
  EXPECT_EQ(post.rfind("POST /api/QEL/uploadHtmlFile.php ", 0), 0u);
  EXPECT_NE(post.find("name=\"proj_type\"\r\n\r\nMirelta\r\n"), std::string::npos);
  EXPECT_NE(post.find("name=\"proj_id\"\r\n\r\n"), std::string::npos);
  const size_t file = post.find("filename=\"upload.html\"");
  ASSERT_NE(file, std::string::npos);
  const std::string page = post.substr(post.find("\r\n\r\n", file) + 4);
  EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(page.substr(3, 24), "<!DOCTYPE html>\n<html>\n<");
  EXPECT_NE(page.find("\tgvnPoiType = 9;\n\tgvnLineType = 11;\n"), std::string::npos);
  EXPECT_NE(page.find("'name':'Pin'"), std::string::npos);
  size_t lines = 0;
  for (size_t at = page.find("'pathAry':"); at != std::string::npos; at = page.find("'pathAry':", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u);
  // The opened project reached the view through the change-event bus.
  EXPECT_NE(e2e::Narrow(testenv::ReadBytes(State("debug.log")))
                .find(">>CEventTrigger::ProjectChange/LogChange/DestinationFileImport => CGoogleMapView\r\n"),
            std::string::npos);
}

}  // namespace
