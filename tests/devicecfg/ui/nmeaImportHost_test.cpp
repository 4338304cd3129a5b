// The NMEA text log import, the log source chooser and the GSM tracker's
// settings dialog run whole in the test host: the ".nma" files found on a
// removable drive, ticked in the file dialog, imported into the project, which
// is then compared with gpsbabel's reading of the same files; the tracker's
// file rewritten on its drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../app/ui/e2eProcess.h"
#include "../../project/prjTestUtil.h"
#include "kyUnicode.h"
#include "missingTool.h"
#include "nmeaTalker.h"
#include "optStore.h"
#include "platRegistry.h"
#include "prjZip.h"
#include "toolRunner.h"
#include "trackerCfgFixture.h"

using e2e::Narrow;
using e2e::Utf16;
using nmeasim::Sentence;

namespace {

// Builds one fix as an RMC and a GGA sentence with the same time and position. The step moves the
// latitude by 0.0030 minutes and the height by one: step 20 gives 4806.0600 and 520.0. The second
// must be below 60, and a step from 0 to 333 keeps the minutes at four decimals.
std::string Fix(int second, int step)
{
  char time[16], lat[16];
  std::snprintf(time, sizeof time, "0709%02d.00", second);
  std::snprintf(lat, sizeof lat, "4806.%04d", step * 30);
  const std::string rmc = std::string("GPRMC,") + time + ",A," + lat + ",N,01130.0000,E,10.0,0.0,050324,,,A";
  const std::string gga = std::string("GPGGA,") + time + "," + lat + ",N,01130.0000,E,1,08,1.0,5" +
                          std::to_string(step) + ".0,M,0.0,M,,";
  // The RMC carries the date and the GGA the height, so the two sentences complete each other.
  return Sentence(rmc) + Sentence(gga);
}

class HostTest : public e2e::ProgramTest {
protected:
  // The drive folder lies under dir_, so the base set-up comes first. The environment variable is
  // held in a member and stays set while Play runs the program.
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    drive_ = dir_.file("drive");
    std::filesystem::create_directories(drive_);
    roots_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_REMOVABLE_ROOTS", drive_.c_str());
    archive_ = dir_.file("Out.obm");
  }

  // Runs the given commands, then exports the project and exits, all from one script, and unpacks
  // the archive for the checks. The commands must end their own last line, as the export is
  // appended directly. The result is the program's exit code; an archive that does not open shows
  // only as an empty project folder.
  int Play(const std::string& commands)
  {
    const std::string play = dir_.file("play.cmd");
    testenv::WriteBytes(play, Utf16(commands + "exportProject( { \"exportFileName\" : \"" + archive_ +
                                    "\" , \"projectName\" : \"New Project\" } );\r\r\nexitProg();\r\r\n"));
    const int rc = Run({"-play:" + play, "-log:" + dir_.file("cmd.log")});
    project_ = dir_.file("project");
    // Cleared first, so that a second Play in the same test cannot find files of the one before.
    std::filesystem::remove_all(project_);
    std::filesystem::create_directories(project_);
    prjZipReader_C zip;
    if (zip.Open(kyUtf8ToWcs(archive_.c_str()).c_str()))
      for (int i = 0; i < zip.GetCount(); ++i)
        if (zip.GoTo(i) && !zip.IsFolder())
          zip.ExtractCurrent(kyUtf8ToWcs(project_.c_str()).c_str());
    return rc;
  }

  // Meaningful only after Play, which sets project_.
  std::string Db() const { return project_ + "/obuser.poi"; }

  std::string drive_, archive_, project_;
  std::unique_ptr<testenv::ScopedEnv> roots_;
};

}  // namespace

TEST_F(HostTest, NmeaLogsFromTheDriveBecomeTracksAsGpsbabelReadsThem)
{
  std::string first, second;
  // Steps 0 to 5 here and 20 to 23 below keep the two tracks apart, although their times overlap.
  for (int i = 0; i < 6; ++i)
    first += Fix(i * 5, i);
  for (int i = 0; i < 4; ++i)
    second += Fix(i * 5, 20 + i);
  testenv::WriteText(drive_ + "/a.nma", first);
  // The upper-case extension must be found on the drive like the lower-case one.
  testenv::WriteText(drive_ + "/b.NMA", second);
  testenv::WriteText(drive_ + "/c.nma", "garbage\n");
  // c.nma unticked; the grid lists a, b, c in name order.
  testenv::WriteText(answers_, "dialog 356: ctl_1372[2]=0; ok\n");
  ASSERT_EQ(Play("hostOpenWindow( { \"id\" : \"356\" } );\r\r\n"), 0);
  EXPECT_NE(Shown().find("dialog\t356\t"), std::string::npos) << Shown();
  // One line for each ticked file; the unticked one adds none.
  EXPECT_EQ(prjtest::QueryInt(Db(), "SELECT COUNT(*) FROM Line WHERE fZero=0;"), 2);
  const std::string ours = prjtest::TrackPointsText(Db());

  const std::string gpsbabel = testenv::FindProgram("gpsbabel");
  // Reached after the checks that need no outside tool, so those run on every machine.
  if (gpsbabel.empty())
    MIRELTA_MISSING_TOOL("gpsbabel is not installed");
  std::string theirs;
  // The same order as the grid, because the two point texts are compared as whole strings.
  for (const char* file : {"a.nma", "b.NMA"}) {
    const std::string csv = dir_.file(std::string(file) + ".csv");
    // With gpgga=0 gpsbabel leaves the GGA sentences out, so each fix is read from its RMC alone.
    ASSERT_EQ(testenv::RunTool({gpsbabel, "-t", "-i", "nmea,gpgga=0", "-f", drive_ + "/" + file, "-o", "unicsv",
                                "-F", csv},
                               dir_.file("out.txt"), dir_.file("err.txt")),
              0);
    const std::string points = testenv::UnicsvPoints(csv);
    theirs += (theirs.empty() || points.empty() ? "" : ";") + points;
  }
  EXPECT_EQ(ours, theirs);
}

TEST_F(HostTest, SourceChooserFromFileSaysItCannotReadThem)
{
  // The script chooses the file source, names a file that the test never creates, and answers the
  // message that follows.
  testenv::WriteText(answers_, "dialog 348: ctl_1267=1; ok\nfiles: " + dir_.file("log.sbn") + "\nok\n");
  ASSERT_EQ(Play("hostOpenWindow( { \"id\" : \"348\" } );\r\r\n"), 0);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("files\t\tSBN File (*.sbn)|*.sbn|SBP File (*.sbp)|*.sbp||"), std::string::npos) << shown;
  EXPECT_NE(shown.find("not supported"), std::string::npos) << shown;
  // The count also shows that the export still ran after the refusal and that no track was added.
  EXPECT_EQ(prjtest::QueryInt(Db(), "SELECT COUNT(*) FROM Line WHERE fZero=0;"), 0);
}

TEST_F(HostTest, TrackerSettingsDialogRewritesTheFileOnItsDrive)
{
  const std::string folder = drive_ + "/Tracker/Setting/Config";
  std::filesystem::create_directories(folder);
  trackerfix::File f = trackerfix::Typical();
  ASSERT_TRUE(testenv::WriteBytes(folder + "/Tracker.cfg", f.b));
  // The dialog's geo-fence map loads no map API from outside.
  optSetSharingText(u"GoogleMapApiUrl", kyUtf8ToWcs(("file://" + dir_.file("no-map-api.js")).c_str()).c_str());
  // OK is pressed without any edit, so whatever changes in the file comes from the dialog itself.
  testenv::WriteText(answers_, "dialog 357: ok\n");
  ASSERT_EQ(Play("hostOpenWindow( { \"id\" : \"357\" } );\r\r\n"), 0);
  EXPECT_NE(Shown().find("dialog\t357\t"), std::string::npos) << Shown();
  // The expected file is the one written above with these three values set. It is compared whole,
  // so a change to any other byte fails the test.
  f.Int(332, 80000);
  f.Int(2548, 73000);
  f.Int(2536, 120);
  EXPECT_EQ(testenv::ReadBytes(folder + "/Tracker.cfg"), f.b);
}
