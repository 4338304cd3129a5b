// Routes and their stored text, and destination files, on real projects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CDestMgr.h"
#include "CDestRoute.h"
#include "destGlyphFont.h"
#include "destTestUtil.h"
#include "missingTool.h"
#include "qelRecords.h"
#include "toolRunner.h"

using desttest::A;
using desttest::W;

namespace {

// A file that can't be opened gives an empty string, not an error, so a missing file shows up as a
// failed comparison in the caller. Binary mode keeps the bytes as stored, which the byte order
// mark check relies on.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A name's position is its category id: "Hotels" sits at index 3, and the export test expects id 3
// for items made with it. Reordering this list breaks those checks.
const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

struct DestRoutes : ::testing::Test {
  // Opens a fresh project before SetUp registers the schema, which needs an active project. The
  // manager is one object shared by the whole process, so tests start clean only because this
  // member closes its project when the fixture ends.
  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  void SetUp() override { mgr.RegisterSchema(kBuiltIn, false); }
  // The fixed values matter: rating 3, longitude 121.25 and the tags "food view" are what the
  // export test looks for after the import and in the SQL output.
  CDestItem* Make(const char16_t* name, double lat = 24.5)
  {
    return mgr.CreateDest(name, u"Hotels", u"food view", 3, u"brief", u"desc", lat, 121.25);
  }
  // "name:point,point|name:..." for the routes in memory.
  std::string Routes()
  {
    std::vector<CDestRoute*> routes;
    mgr.GetRoutes(routes);
    std::string out;
    for (CDestRoute* r : routes) {
      // Each route adds at least its ":", so the text is non-empty after the first one, even if
      // that route has no name, and the separator is never missed.
      if (!out.empty())
        out += "|";
      out += A(r->GetName()) + ":";
      for (size_t i = 0; i < r->Points().size(); ++i)
        out += (i ? "," : "") + A(r->Points()[i]->GetName());
    }
    return out;
  }
  void Parse(const char16_t* text)
  {
    std::vector<CDestRoute*> routes;
    mgr.GetRoutes(routes);
    // The loop runs over a copy of the pointers, so deleting routes doesn't disturb it. Starting
    // with no routes means the result comes from this text alone.
    for (CDestRoute* r : routes)
      mgr.DeleteRoute(r);
    mgr.ParseRouteInfo(text);
  }
  // Scratch folders left in the workspace (they would show as projects).
  std::vector<std::string> Scratch()
  {
    std::vector<std::string> names;
    // With a start position of 0, rfind matches only at the beginning of the name, so this is a
    // prefix test.
    for (const auto& e : std::filesystem::directory_iterator(p.ws))
      if (e.path().filename().string().rfind("TmpWS", 0) == 0)
        names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(DestRoutes, RouteTextTable)
{
  // Only A and B exist. An unknown name such as X is skipped and the points after it are kept, but
  // an empty group ends the route's points, and anything other than a group between or before
  // routes ends the whole parse.
  Make(u"A");
  Make(u"B");
  struct Case {
    const char16_t* text;
    const char* routes;
    bool roundTrip;
  } cases[] = {
      {u"((Coast)(A)(B))((City))", "Coast:A,B|City:", true},
      {u"((Tour (2))(A))", "Tour (2):A", true},
      {u"((Coast)(A)(X)(B))", "Coast:A,B", false},
      {u"((Coast)()(B))", "Coast:", false},
      {u"((R)(A)) ((S)(B))", "R:A", false},
      {u"()((R))", "", false},
      {u"x((R))", "", false},
      {u"((R)(A)(B)", "R:A,B", false},  // unclosed: ends at the end of the text
      {u"((R)(A", "R:A", false},
      {u"((R(A))", "R(A):", false},
      {u"(A)", ":", false},  // a group without a name group still makes a route
      {u"((R)(A)(A))", "R:A,A", true},
      {u"", "", true},
  };
  for (const Case& c : cases) {
    Parse(c.text);
    EXPECT_EQ(Routes(), c.routes) << A(c.text);
    // Only texts that lose nothing in parsing can be rebuilt exactly; a dropped point or a missing
    // bracket doesn't come back.
    if (c.roundTrip) {
      EXPECT_EQ(A(mgr.BuildRouteInfo()), A(c.text));
    }
  }
}

TEST_F(DestRoutes, TakeGroupAndBalance)
{
  // TakeGroup changes its argument: it cuts the group off the front and returns it without the
  // outer brackets, keeping the nested pair. If the text doesn't start with a group, it returns
  // nothing and leaves the text alone, so a loop can't wait for the text to run empty.
  kyWStr_C text(u"(a(b))rest");
  EXPECT_EQ(A(CDestMgr::TakeGroup(text)), "a(b)");
  EXPECT_EQ(A(text), "rest");
  EXPECT_EQ(A(CDestMgr::TakeGroup(text)), "");
  EXPECT_EQ(A(text), "rest");
  // An unclosed group takes everything after its opening bracket and uses up the text.
  kyWStr_C open(u"(ab(c");
  EXPECT_EQ(A(CDestMgr::TakeGroup(open)), "ab(c");
  EXPECT_EQ(A(open), "");
  EXPECT_TRUE(CDestRoute::IsBalanced(u"Tour (2)"));
  EXPECT_TRUE(CDestRoute::IsBalanced(u""));
  EXPECT_FALSE(CDestRoute::IsBalanced(u"a(b"));
  // Equal numbers of brackets are not enough: here one closes before any has opened.
  EXPECT_FALSE(CDestRoute::IsBalanced(u")("));
}

TEST_F(DestRoutes, DuplicateNamesPointAtTheFirst)
{
  CDestItem* first = Make(u"Same");
  Make(u"Same");
  // Route text holds names, not ids, so both points resolve to the first item called "Same" and
  // the second item can't be reached this way.
  Parse(u"((R)(Same)(Same))");
  std::vector<CDestRoute*> routes;
  ASSERT_EQ(mgr.GetRoutes(routes), 1);
  EXPECT_EQ(routes[0]->Points(), (std::vector<CDestItem*>{first, first}));
  EXPECT_EQ(mgr.FindRouteByName(u"R"), routes[0]);
  EXPECT_EQ(mgr.FindRouteByName(u"r"), nullptr);
}

TEST_F(DestRoutes, LoadReadsTheFirstDestinationsText)
{
  CDestItem* a = Make(u"A");
  CDestItem* b = Make(u"B");
  a->SetRouteInfo(u"((Coast)(A)(B))((City))");
  b->SetRouteInfo(u"((Other)(B))");
  // Registering again makes the items stale, so a and b must not be used after this line.
  mgr.RegisterSchema(kBuiltIn, false);
  std::vector<CDestItem*> all;
  // The list itself isn't used; the call has the destinations read back from the project before
  // the routes are compared.
  mgr.GetAllDests(all);
  EXPECT_EQ(Routes(), "Coast:A,B|City:");
}

TEST_F(DestRoutes, DeletingADestinationTakesItOutOfEveryRoute)
{
  Make(u"A");
  Make(u"B");
  // A stands at both ends of "Two", so removing just one occurrence would leave "A,B" or "B,A" and
  // be noticed.
  Parse(u"((Two)(A)(B)(A))((Only)(A))((City))");
  mgr.DeleteDest(mgr.FindByName(u"A"));
  // Every occurrence goes (none may point at the freed item); a route the
  // deletion emptied goes too, one that was empty already stays.
  EXPECT_EQ(Routes(), "Two:B|City:");
}

TEST_F(DestRoutes, ExportAndImportCarryTheValues)
{
  CDestItem* a = Make(u"Riverside", 24.5);
  CDestItem* b = Make(u"Harbour", -33.75);
  a->SetLocalBrief(u"local words");
  b->SetRating(1);
  b->SetCategoryId(4);
  const std::string file = p.dir.file("two.dst");
  // The null entry must be skipped: the queries further down find exactly two destinations in the
  // file.
  ASSERT_TRUE(mgr.ExportDstFile(W(file).c_str(), {a, b, nullptr}));
  EXPECT_EQ(Scratch(), std::vector<std::string>{});

  if (std::system("command -v unzip >/dev/null 2>&1") != 0)
    MIRELTA_MISSING_TOOL("unzip is not installed");
  std::string list;
  // If the pipe can't be opened, the list stays empty and the entry checks below fail.
  if (FILE* f = popen(("unzip -l '" + file + "'").c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f))
      list += buf;
    pclose(f);
  }
  for (const char* entry : {"obuser.obx", "obuser.poi", "imagegrid/", "icon/", "attachfile/"})
    EXPECT_NE(list.find(entry), std::string::npos) << entry << "\n" << list;

  // The second project becomes the active one, so the import has to bring every value from the
  // file; a and b belong to the first project and aren't used again.
  p.Create("q");
  mgr.RegisterSchema(kBuiltIn, false);
  Make(u"Mine");
  ASSERT_TRUE(mgr.ImportDstFile(W(file).c_str()));
  // Importing twice shows that equal names aren't merged: "Mine" plus two times two items makes 5.
  ASSERT_TRUE(mgr.ImportDstFile(W(file).c_str()));
  // An import leaves the manager unloaded, and the next GetAllDests reads the items afresh.
  EXPECT_FALSE(mgr.IsLoaded());
  std::vector<CDestItem*> all;
  ASSERT_EQ(mgr.GetAllDests(all), 5);
  // Index 0 is "Mine", so the imported pairs start at 1 and 3, with Riverside before Harbour in
  // each.
  for (int i : {1, 3}) {
    CDestItem* r = all[i];
    CDestItem* h = all[i + 1];
    EXPECT_EQ(A(r->GetName()), "Riverside");
    EXPECT_EQ(A(r->GetLocalBrief()), "local words");  // a value the target had no definition for
    EXPECT_EQ(A(r->GetBrief()), "brief");
    EXPECT_EQ(A(r->GetDescription()), "desc");
    EXPECT_EQ(A(r->GetTagText()), "food view");
    EXPECT_EQ(r->GetCategoryId(), 3);
    EXPECT_EQ(r->GetRating(), 3);
    double lat = 0, lon = 0;
    h->GetPosition(&lat, &lon);
    EXPECT_DOUBLE_EQ(lat, -33.75);
    EXPECT_DOUBLE_EQ(lon, 121.25);
    EXPECT_EQ(h->GetRating(), 1);
    EXPECT_EQ(h->GetCategoryId(), 4);
    ASSERT_NE(r->GetPOI()->GetStyle(), nullptr);
    EXPECT_EQ(A(r->GetPOI()->GetStyle()->GetIconName()), "destination.png");
  }
  EXPECT_EQ(Scratch(), std::vector<std::string>{});

  // The small project inside, read by outside tools: a well-formed UTF-16
  // description naming its database, and a database holding both
  // destinations under "Dest" with their values and icons.
  const std::string inside = p.dir.file("inside");
  // Every tool run below reuses these two files, so a result must be read before the next run.
  const std::string out = p.dir.file("tool.out"), err = p.dir.file("tool.err");
  std::filesystem::create_directories(inside);
  ASSERT_EQ(testenv::RunTool({testenv::FindProgram("unzip"), "-o", "-q", file, "obuser.obx", "obuser.poi", "-d", inside},
                             out, err),
            0)
      << ReadFile(err);
  const std::string obx = inside + "/obuser.obx";
  // These two bytes are the byte order mark of little-endian UTF-16.
  EXPECT_EQ(ReadFile(obx).substr(0, 2), "\xFF\xFE");
  const std::string xmllint = testenv::FindProgram("xmllint");
  const std::string sqlite3 = testenv::FindProgram("sqlite3");
  if (xmllint.empty())
    MIRELTA_MISSING_TOOL("xmllint is not installed");
  if (sqlite3.empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  EXPECT_EQ(testenv::RunTool({xmllint, "--noout", obx}, out, err), 0) << ReadFile(err);
  EXPECT_EQ(ReadFile(err), "");
  ASSERT_EQ(testenv::RunTool({xmllint, "--xpath", "concat(name(/*),'|',/*/@name,'|',/*/@poi)", obx}, out, err), 0);
  std::string root = ReadFile(out);
  if (!root.empty() && root.back() == '\n')  // some versions end the result with a line feed
    root.pop_back();
  EXPECT_EQ(root, "obPROJECT|obuser|obuser.poi");

  auto query = [&](const std::string& sql) {
    // This has to be EXPECT, since ASSERT returns without a value and can't be used in a lambda
    // that returns a string.
    EXPECT_EQ(testenv::RunTool({sqlite3, "-batch", "-readonly", inside + "/obuser.poi", sql}, out, err), 0)
        << sql << "\n" << ReadFile(err);
    return ReadFile(out);
  };
  EXPECT_EQ(query("SELECT p.fName, p.fRealLati, p.fRealLong FROM POI p JOIN TypeD t ON t.fID = p.fTypeID "
                  "WHERE p.fZero = 0 AND t.fName = 'Dest' ORDER BY p.fID;"),
            "Riverside|24.5|121.25\nHarbour|-33.75|121.25\n");
  // Harbour has no "localbrief" row because none was set on it. Sorting by placemark and then by
  // property name keeps the expected text stable.
  EXPECT_EQ(query("SELECT p.fName, d.fName, v.fValue FROM Val v JOIN ValD d ON d.fID = v.fEndID "
                  "JOIN POI p ON p.fID = v.fStartID WHERE v.fZero = 0 AND v.fStartType = 9 "
                  "AND d.fName IN ('rating', 'catid', 'tag', 'localbrief') ORDER BY p.fID, d.fName;"),
            "Riverside|catid|3\nRiverside|localbrief|local words\nRiverside|rating|3\nRiverside|tag|food view\n"
            "Harbour|catid|4\nHarbour|rating|1\nHarbour|tag|food view\n");
  EXPECT_EQ(query("SELECT p.fName, s.fVSIconName FROM VSTag r JOIN POI p ON p.fID = r.fStartID "
                  "JOIN VStyle s ON s.fID = r.fEndID WHERE r.fZero = 0 AND r.fStartType = 9 ORDER BY p.fID;"),
            "Riverside|destination.png\nHarbour|destination.png\n");
}

TEST_F(DestRoutes, EmptyAndHostileFiles)
{
  const std::string empty = p.dir.file("empty.dst");
  ASSERT_TRUE(mgr.ExportDstFile(W(empty).c_str(), {}));
  Make(u"Mine");
  EXPECT_TRUE(mgr.ImportDstFile(W(empty).c_str()));
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 1);

  const std::string junk = p.dir.file("junk.dst");
  // The text starts with the signature of a zip entry, so checking only the first bytes would
  // wrongly accept it.
  std::ofstream(junk) << "PK\x03\x04 this is not really an archive";
  const std::string cut = p.dir.file("cut.dst");
  {
    // The inner block closes the input, and the cut copy is written out before the import opens
    // it. A zip keeps its directory at the end, so the first half lacks it.
    std::ifstream in(empty, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  for (const std::string& f : {junk, cut, p.dir.file("missing.dst")}) {
    EXPECT_FALSE(mgr.ImportDstFile(W(f).c_str())) << f;
    EXPECT_EQ(Scratch(), std::vector<std::string>{}) << f;
  }
  all.clear();
  EXPECT_EQ(mgr.GetAllDests(all), 1);
}

TEST_F(DestRoutes, PreloadFileOnlyForNewProjects)
{
  Make(u"Preloaded");
  const std::string data = p.dir.file("data");
  std::filesystem::create_directories(data);
  std::vector<CDestItem*> all;
  mgr.GetAllDests(all);
  ASSERT_TRUE(mgr.ExportDstFile(W(data + "/preload.dst").c_str(), all));
  ::setenv("MIRELTA_DATA_DIR", data.c_str(), 1);

  p.Create("fresh");
  mgr.RegisterSchema(kBuiltIn, true);
  all.clear();
  ASSERT_EQ(mgr.GetAllDests(all), 1);
  EXPECT_EQ(A(all[0]->GetName()), "Preloaded");

  p.Create("opened");
  // The variable still names the folder with the preload file, so only the false flag keeps this
  // project empty.
  mgr.RegisterSchema(kBuiltIn, false);
  all.clear();
  EXPECT_EQ(mgr.GetAllDests(all), 0);
}

}  // namespace

namespace {

// Ink in the top-left pixel only for 'x': enough to see which record a
// character was drawn into.
struct FakeRaster : destGlyphRaster_V {
  kyWChar last = 0;
  int draws = 0;
  // Only the last character is remembered, so a record must be filled from IsInk before the next
  // character is drawn.
  void DrawChar(kyWChar ch, int, int, int, int) override
  {
    last = ch;
    ++draws;
  }
  // Ink in column 0 of row 0 means no margin is trimmed, so the first byte of the record for 'x'
  // can't be zero.
  bool IsInk(int x, int y) const override { return last == u'x' && x <= 2 && y == 0; }
};

TEST_F(DestRoutes, DeviceFontsEncodeCategoriesNamesAndBriefs)
{
  // Categories are encoded first: "ab" takes codes 1 and 2, and x in "bx" then gets 3. The other
  // names are emptied because their letters would take codes too.
  mgr.SetCategoryName(u"ab", 0);
  mgr.SetCategoryName(u"b", 1);
  mgr.SetCategoryName(u"", 2);
  mgr.SetCategoryName(u"", 3);
  mgr.SetCategoryName(u"", 4);
  mgr.SetCategoryName(u"", 5);
  CDestItem* d = mgr.CreateDest(u"bx", u"", u"", 0, u"xa", u"", 0, 0);
  CDestItem* local = mgr.CreateDest(u"zzz", u"", u"", 0, u"", u"", 0, 0);
  // The local name replaces "zzz" in the font, so z is never drawn and the count stays at 3.
  local->SetLocalName(u"a");
  FakeRaster raster;
  std::vector<uint8_t> glyphs;
  ASSERT_EQ(mgr.BuildDeviceFont22({d, local}, glyphs, raster), 3);  // a, b, x, each drawn once
  EXPECT_EQ(raster.draws, 3);
  // Record 0 belongs to no character, so three glyphs need four records, and the glyph with code n
  // starts at n * 22.
  EXPECT_EQ(glyphs.size(), 4u * 22u);
  EXPECT_EQ(mgr.GetEncodedCategory(0), kyWStr_C(u"\x01\x02"));
  EXPECT_EQ(mgr.GetEncodedCategory(1), kyWStr_C(u"\x02"));
  EXPECT_EQ(d->GetEncodedName(), kyWStr_C(u"\x02\x03"));
  EXPECT_EQ(d->GetEncodedBrief(), kyWStr_C(u"\x03\x01"));
  EXPECT_EQ(local->GetEncodedName(), kyWStr_C(u"\x01"));
  EXPECT_NE(glyphs[3 * 22], 0);  // 'x' has ink in its record
  EXPECT_EQ(glyphs[1 * 22], 0);

  // The 32-byte font starts again at code 1 and takes ids 1 to 5.
  ASSERT_EQ(mgr.BuildDeviceFont32({d}, glyphs, raster), 2);
  // Category 0 is left out here, so b gets code 1 and x code 2. The brief "xa" isn't encoded
  // either, which is why a is missing and two glyphs are enough.
  EXPECT_EQ(mgr.GetEncodedCategory(1), kyWStr_C(u"\x01"));
  EXPECT_EQ(d->GetEncodedName(), kyWStr_C(u"\x01\x02"));
  EXPECT_EQ(glyphs.size(), 3u * 32u);
}

}  // namespace
