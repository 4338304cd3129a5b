// The start-up check of the program's wiring: it walks every entry of every
// hook struct, and an entry left empty stops the program with its name.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "appServices.h"
#include "shellCheck.h"
#include "shellInstall.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

// Each test runs in a process of its own (ctest), so this one sees the hooks
// as the process starts.
TEST(ShellCheck, ListsEveryEntryOfEveryStructBeforeTheInstallersRun)
{
  const std::vector<std::string> missing = ShellMissingHooks();
  for (const char* name :
       {"AppServices_S::autoBind", "prjServices_S::ask", "PrjCmdHooks_S::shutdown", "ShellHooks_S::exitProg",
        "PhotoRunHooks_S::pause", "GMapViewServices_S::destMgr", "RasterMapHooks_S::statusMessage",
        "PlacemarkPhotoCmds_S::attachPhoto", "PlacemarkPhotoCmds_S::detachPhoto", "DevCfgHooks_S::selectTracks",
        "the program's document"})
    EXPECT_THAT(missing, Contains(std::string(name)));
  // The one entry with a default of its own: the program's connection stays
  // on its port.
  EXPECT_THAT(missing, Not(Contains(std::string("DevCfgHooks_S::prepareSession"))));
}

TEST(ShellCheck, TheInstallersFillWhatTheyOwn)
{
  InstallShell();
  const std::vector<std::string> missing = ShellMissingHooks();
  for (const char* name : {"PrjCmdHooks_S::shutdown", "PrjCmdHooks_S::exportKMZ", "ShellHooks_S::exitProg",
                           "PhotoRunHooks_S::pause", "GMapViewServices_S::destMgr",
                           "RasterMapHooks_S::statusMessage", "PlacemarkPhotoCmds_S::attachPhoto",
                           "DevCfgHooks_S::selectTracks"})
    EXPECT_THAT(missing, Not(Contains(std::string(name))));
}

TEST(ShellCheckDeathTest, AnEmptyEntryStopsTheProgramWithItsName)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  InstallShell();
  appServices().autoBind = nullptr;
  EXPECT_DEATH(ShellCheckHooks(), "Start-up check: AppServices_S::autoBind is not set");
}

}  // namespace
