// The object info pages on a real project: a POI page byte for byte with
// fields of every rendered kind, the rows that stay empty, a line page with
// its distance and via points, and pictures of kind 15.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CProjectMgr.h"
#include "UnitConv.h"
#include "objInfoPages.h"
#include "platDirs.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "webmapTestUtil.h"

using namespace webtest;

namespace {

std::string Res(const std::string& name) { return plat::DataDir() + "/Res/" + name; }

// Builds one project with a single POI at 47.5, -8.25 and renders its info page on demand. The
// project member is declared ahead of the POI and type pointers because the constructor obtains
// both through it, and members are initialized in declaration order.
struct PoiPage {
  PoiPage() : poi(p.Poi("Hut <b>A</b>", 47.5, -8.25)) { type = poi->GetType(); }
  qelValDef_C* Def(const char16_t* name, int kind)
  {
    return p.proj->CreateValDef(name, type, uint8_t(kind), last = nullptr, false);
  }
  // Every call creates a new value definition on the POI's type and then a value of it on the POI.
  // The rows of the page follow the order of these calls, except for _Note.
  void Value(const char16_t* name, int kind, const char16_t* text)
  {
    qelValDef_C* def = p.proj->CreateValDef(name, type, uint8_t(kind), nullptr, false);
    p.proj->CreateValue(text, poi, def);
  }
  std::string Html(int unit = 1)
  {
    CPoiInfoStylize s(poi);
    s.unit = unit;
    // The string starts out filled, so an exact comparison also proves that GetHtml replaces the
    // old content instead of appending to it.
    kyWStr_C out(u"old text");
    s.GetHtml(out, 0);
    return A(out);
  }
  Project p;
  qelPOI_C* poi;
  qelType_C* type;
  qelValDef_C* last = nullptr;
};

std::string Row(const std::string& inner) { return "<tr><td><SPAN class=BodyText>" + inner + "</span></td></tr>"; }
std::string Label(const std::string& name) { return "<span class=GoldLabel>" + name + "</span>&nbsp;&nbsp;"; }

}  // namespace

TEST(ObjInfoPages, PoiPageByteForByte)
{
  PoiPage f;
  // Created first but expected as the last row, behind the addnote link and without its name as a
  // label.
  f.Value(u"_Note", 12, u"remember");
  // The blank line is dropped: the text becomes two lines, each led by one break tag.
  f.Value(u"Description", 12, u"line one\n\nline two");
  f.Value(u"Open", 3, u"1");
  // Only "1" of the two texts used here reads as Yes; the word "yes" gives No.
  f.Value(u"Heated", 3, u"yes");
  f.Value(u"Stars", 9, u"3");
  // Zero stars leave an empty row with no label, while 3 picks Rating_3.png.
  f.Value(u"NoStars", 9, u"0");
  f.Value(u"Site", 10, u"  example.org/x");
  f.Value(u"Song", 11, u"a.mp3.mp3");
  // The upper-case extension does not count as audio, so this kind 11 value becomes a labelled
  // plain link, whereas a.mp3.mp3 gets the play picture and no label.
  f.Value(u"Doc", 11, u"x.MP3");
  f.Value(u"Hidden", 13, u"h");
  // Hidden and Empty together account for a single empty row between Doc and Phone.
  f.Value(u"Empty", 1, u"");
  // Markup in a value reaches the page unescaped, as it does in the POI's name.
  f.Value(u"Phone", 1, u"<i>123</i>");
  const std::string attach = A(CProjectMgr::g_PrjMgr().GetAttachFilePath(u"a.mp3.mp3"));
  const std::string attachDoc = A(CProjectMgr::g_PrjMgr().GetAttachFilePath(u"x.MP3"));
  const std::string expected =
      "<html>\n<head>\n<title>POI Info</title>\n<link rel=\"stylesheet\" href=\"file://" + plat::DataDir() +
      "/POI_Info.css\" type=\"text/css\">\n</head>\n<body>\n<span class=POIHdr>Hut <b>A</b></span>\n"
      "<table width=100% border=0 cellspacing=6 cellpadding=0>\n"
      "<tr><td><span class=GoldLabel>Latitude:&nbsp;&nbsp;</span> <span class=ContentsColor>47.500000°</span>"
      "&nbsp;&nbsp;&nbsp;&nbsp;<span class=GoldLabel>Longitude:&nbsp;&nbsp;</span> <span class=ContentsColor>"
      "-8.250000°</span></td></tr>" +
      Row("<img src=\"file://" + Res("Generic_Type.png") + "\" alt=\"" + A(f.type->GetIcon()) +
          "\">&nbsp;<span class=TypeName>" + A(f.type->GetName()) + "</span>") +
      Row(Label("Description") + "<span class=ContentsColor><br />line one<br />line two</span>") +
      Row(Label("Open") + "<span class=ContentsColor>Yes</span>") +
      Row(Label("Heated") + "<span class=ContentsColor>No</span>") +
      Row(Label("Stars") + "<img src=\"file://" + Res("Rating_3.png") + "\"\">\n") + Row("") +
      Row(Label("Site") + "<a href=\"http://example.org/x\"\"> example.org/x </a>") +
      Row("<div align=\"center\"> <a href=\"file://" + attach + "\"><img src=\"file://" + Res("play.png") +
          "\" alt=\"a.mp3.mp3\"><br />a.mp3.mp3</a></div>") +
      Row(Label("Doc") + "<a href=\"file://" + attachDoc + "\">x.MP3</a>") + Row("") +
      Row(Label("Phone") + "<span class=ContentsColor><i>123</i></span>") +
      "<tr><td><SPAN class=BodyText><a href=\"addnote://" + std::to_string(reinterpret_cast<intptr_t>(f.poi)) +
      "\"><img src=\"file://" + Res("note.png") +
      "\"></a>&nbsp;&nbsp;<span class=ContentsColor>remember</span></span></td></tr>"
      "</table></body>\n</html>\n";
  EXPECT_EQ(f.Html(), expected);
  // The same page again, and degrees, minutes and seconds with unit 0.
  EXPECT_EQ(f.Html(), expected);
  // 47.5 degrees is 47 degrees and 0.5 * 60 = 30 minutes, with no seconds left.
  EXPECT_NE(f.Html(0).find("47°30'0\"N</span>"), std::string::npos);
}

TEST(ObjInfoPages, MissingObjectAndHelpers)
{
  CPoiInfoStylize s(nullptr);
  kyWStr_C out;
  s.GetHtml(out, 0);
  // Without an object the page ends right after its head, with no body. The compared tail is 16
  // characters long, both newlines included.
  EXPECT_EQ(A(out).substr(A(out).size() - 16), "</head>\n</html>\n");
  struct Case {
    const char16_t* name;
    bool audio;
  };
  // The match is case-sensitive, needs the dot and looks at the end of the name only.
  for (const Case& c : {Case{u"a.mp3", true}, Case{u"b.wav", true}, Case{u"c.wma", true}, Case{u"a.MP3", false},
                        Case{u"mp3", false}, Case{u"x.mp3.txt", false}, Case{u"a.mp3.mp3", true}})
    EXPECT_EQ(CObjInfoStylize::IsAudioFile(c.name), c.audio) << A(c.name);
}

TEST(ObjInfoPages, PicturesOfKind15)
{
  PoiPage f;
  struct Case {
    std::string file;
    int width;  // 0: not a picture
    std::string cls;
  };
  // The two widths sit on either side of the limit: 299 is shown at normal size, 300 already as a
  // small picture linked to its file.
  const Case cases[] = {{"w299.png", 299, "normal"}, {"w300.png", 300, "small"}, {"bad.png", 0, ""}};
  std::vector<std::string> names;
  for (const Case& c : cases) {
    const std::string path = f.p.dir.file(c.file);
    if (c.width) {
      plat::Image img;
      ASSERT_TRUE(img.Create(c.width, 10, 3));
      ASSERT_TRUE(plat::SaveImageFile(img, path, plat::ImageFormat::Png));
    } else {
      std::ofstream(path) << "not a picture";
    }
    // The name returned by AddAttachFile, not the source path, is what the values store and what
    // GetAttachFilePath resolves.
    names.push_back(A(CProjectMgr::g_PrjMgr().AddAttachFile(W(path).c_str())));
  }
  f.Value(u"Pic", 15, W(names[0]).c_str());
  // Built by hand because Value() does not hand back the value, which is needed here to set its
  // annotation.
  qelValDef_C* def = f.p.proj->CreateValDef(u"Big", f.type, 15, nullptr, false);
  qelValue_C* big = f.p.proj->CreateValue(W(names[1]).c_str(), f.poi, def);
  big->SetAnnotation(u"seen from the north");
  f.Value(u"Bad", 15, W(names[2]).c_str());
  const std::string html = f.Html();
  const std::string p299 = A(CProjectMgr::g_PrjMgr().GetAttachFilePath(W(names[0]).c_str()));
  const std::string p300 = A(CProjectMgr::g_PrjMgr().GetAttachFilePath(W(names[1]).c_str()));
  EXPECT_NE(html.find(Row("<img src=\"file://" + p299 + "\" alt=\"" + names[0] + "\" class=\"normal\">")), std::string::npos);
  EXPECT_NE(html.find(Row("<a href=\"file://" + p300 + "\"><img src=\"file://" + p300 +
                          "\" alt=\"" + names[1] + "\" class=\"small\"></a><tr><td>" + Label("Big") +
                          "<span class=ContentsColor>seen from the north</span></span></td></tr>")),
            std::string::npos)
      << html;
  // The unreadable file was added last, so its empty row stands directly before the end of the
  // table.
  EXPECT_NE(html.find(Row("") + "</table>"), std::string::npos);
}

TEST(ObjInfoPages, RoutePageWithDistanceAndViaPoints)
{
  Project p;
  // The two points lie on one meridian, 0.1 degree of latitude apart. That is 6 arc minutes, or
  // about 6 nautical miles, hence the 6.0 NM expected below.
  qelLine_C* line = p.Track("Walk", {{47.0, 8.0}, {47.1, 8.0}});
  CRouteInfoStylize s(line);
  s.unit = 2;
  // Set to a system other than the page's 2 before rendering, otherwise the check after it could
  // not tell that GetHtml switched the converter.
  g_UnitConv().SetUnitSystem(0);
  kyWStr_C out;
  s.GetHtml(out, 0);
  const std::string html = A(out);
  EXPECT_NE(html.find("<title>Route Info</title>"), std::string::npos);
  EXPECT_NE(html.find("<span class=RouteHdr>Walk</span>"), std::string::npos);
  EXPECT_NE(html.find("<span class=GoldLabel>Distance:&nbsp;&nbsp;</span> <span class=ContentsColor>"),
            std::string::npos);
  EXPECT_NE(html.find(">6.0 NM</span>"), std::string::npos) << html;
  // The page leaves the shared converter on its unit system.
  EXPECT_EQ(g_UnitConv().GetUnitSystem(), 2);
  EXPECT_NE(html.find("Route_Type.png"), std::string::npos);
}
