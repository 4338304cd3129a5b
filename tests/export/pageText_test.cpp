// Page texts of POIs and tracks, encoded polylines and the old map page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GMapV2PageWriter.h"
#include "exportFixture.h"
#include "exportTestUtil.h"
#include "gmapChinaOffset.h"
#include "kyTextBuf.h"
#include "kyUnicode.h"
#include "qelExportDrivers.h"
#include "qelPageText.h"
#include "qelRecords.h"

using exptest::ExportFixture;
using exptest::W;

namespace {

// Checks the script and HTML text that the model produces for map pages, from single encoded
// numbers up to a whole saved page. Results are 16-bit text, and the two A overloads turn them
// into UTF-8 so that they can be compared with plain literals. Each PageText test builds its own
// project, so it may add types, values and points or rename a track without affecting the others.
// Most tests compare exact text or fragments. The last one instead reads the generated script back
// with ReadScript and compares its structure with that of a harmless name.
std::string A(const kyWChar* s) { return kyWcsToUtf8(s); }
std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

// An encoded number is cut into groups of five bits, lowest first, and 63 is added to each. A
// signed value is first shifted left by one and inverted if negative: -1 becomes 1 and then 64,
// '@'. Unsigned 17 gives 80, 'P'. Unsigned 29 gives 92, a backslash, which comes out doubled
// because the text goes into a script literal.
TEST(Polyline, Encodings)
{
  const struct {
    int value;
    bool isSigned;
    const char* text;
  } cases[] = {
      {3850000, true, "_p~iF"}, {-12020000, true, "~ps|U"}, {220000, true, "_ulL"}, {-75000, true, "nnqC"},
      {0, true, "?"},           {-1, true, "@"},            {17, false, "P"},       {29, false, "\\\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(A(c.isSigned ? kyPolylineEncodeSigned(c.value) : kyPolylineEncodeUnsigned(c.value)), c.text)
        << c.value;
}

// Ids in the expected texts, such as 3 for the bridge and 2 for the untimed track, follow from the
// order in which the fixture creates its objects. Changing that order changes these tests.
struct PageText : ::testing::Test {
  ExportFixture fx;
};

TEST_F(PageText, MarkerObjects)
{
  kyWStr_C text;
  // The arguments after the text are the media folder, the China offset switch, the form of the
  // photo entries and an optional filter list. The expected literal is split after \xBC because
  // the following c would otherwise be read as another hex digit.
  ASSERT_TRUE(fx.bridge->GetMarkerJS(&text, u"m", false, 0, nullptr));
  EXPECT_EQ(A(text), "{'id':3,'lat':48.200000,'lon':11.600000,'name':'Br\xC3\xBC" "cke', 'UTC':[],'memo':'',"
                     "'isdest':false,'icon':null,'lineid':0,'marker':null,'photos':[],'vedios':[]}");
  // Form 0 with a folder: the thumbnail from the folder, the stored path as link.
  ASSERT_TRUE(fx.cafe->GetMarkerJS(&text, u"m", false, 0, nullptr));
  EXPECT_NE(A(text).find("'photos':[{'id':1,'thumb':'m/p1.jpg','link':'/photos/p1.jpg','title':'Terrace & view'}]"),
            std::string::npos);
  // Form 3 without upload ids: empty thumbnail and link; a filter that leaves it out.
  ASSERT_TRUE(fx.cafe->GetMarkerJS(&text, u"m", false, 3, nullptr));
  EXPECT_NE(A(text).find("'thumb':'','link':''"), std::string::npos);
  kyPtrList_C none;
  none.AddTail(fx.bridge);
  // The filter holds only the bridge, so the cafe still gets its marker object, but with empty
  // photo and video lists.
  ASSERT_TRUE(fx.cafe->GetMarkerJS(&text, u"m", false, 2, &none));
  EXPECT_NE(A(text).find("'photos':[],'vedios':[]}"), std::string::npos);

  // The China map offset moves the marker.
  qelPOI_C* beijing = fx.proj->CreatePOI(u"B", fx.cafe->GetType(), kyIntPoint_S(1, 1),
                                         kyGeoPoint_S(116.39786, 39.90312, 0), nullptr, 0);
  ASSERT_TRUE(beijing->GetMarkerJS(&text, nullptr, true, 0, nullptr));
  // Points are built as longitude, latitude, altitude, while the text puts latitude first. The
  // offset moves this one by 0.00135 degrees north and 0.00615 degrees east.
  EXPECT_NE(A(text).find("'lat':39.904470,'lon':116.404010,"), std::string::npos) << A(text);
}

TEST_F(PageText, GalleryOfAPoi)
{
  qelType_C* type = fx.proj->CreateType(u"Gallery", u"g.png", nullptr, nullptr, qelUT_POI, false);
  qelValDef_C* note = fx.proj->CreateValDef(u"Note", type, 0, nullptr, false);
  qelValDef_C* rating = fx.proj->CreateValDef(u"Rating", type, 9, nullptr, false);
  // The last argument marks the definition as hidden, and its value must be missing from the
  // gallery.
  qelValDef_C* hidden = fx.proj->CreateValDef(u"Secret", type, 0, nullptr, true);
  qelPOI_C* poi = fx.proj->CreatePOI(u"G", type, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 1, 0), nullptr, 0);
  ASSERT_TRUE(note && rating && hidden && poi);
  fx.proj->CreateValue(u"Anna's \"pick\" <b>", poi, note);
  fx.proj->CreateValue(u"4", poi, rating);
  fx.proj->CreateValue(u"not shown", poi, hidden);
  kyWStr_C empty;
  poi->GetGalleryHtml(u"g", &empty);
  // The values are escaped for a script literal, not as HTML: quotes get a backslash and '<'
  // becomes \x3C, while '>' stays. The rating comes out as plain text here, whereas the balloon
  // turns it into a picture.
  EXPECT_EQ(A(empty), "Anna\\'s \\\"pick\\\" \\x3Cb> <br />4 <br />") << "values only, every kind alike";

  const qelMedia_C* a = fx.proj->CreateFile(u"a.jpg", u"/photos/a.jpg", 5, u"First", poi);
  const qelMedia_C* b = fx.proj->CreateFile(u"b.mp4", u"/video/b.mp4", 7, u"", poi);
  const qelMedia_C* c = fx.proj->CreateFile(u"c.jpg", u"/photos/c.jpg", 5, u"Third & last", poi);
  ASSERT_TRUE(a && b && c);
  // With no files attached yet, the gallery is just the values, so this text serves as the
  // expected start of both results below.
  const std::string values = A(empty);
  const std::string head = "<br /><a href='";
  const std::string rel = "' rel='lyteshow[Vantoria]' title='title' >";
  // With a folder, the thumbnail is named after the media id and ends in .jpg even for the video,
  // while the link keeps the stored path.
  auto inFolder = [&](const char* path, const qelMedia_C* m) {
    return head + path + rel + "<img src=\"g/p" + std::to_string(m->GetID()) + ".jpg\" /></a><br />";
  };
  // Without a folder, the stored path serves as both link and picture, shown 240 wide.
  auto stored = [&](const char* path) {
    return head + path + rel + "<img src='" + path + "' border='0' width='240' /></a><br />";
  };
  kyWStr_C text;
  poi->GetGalleryHtml(u"g", &text);
  // A break before every second link, each link's title after it.
  EXPECT_EQ(A(text), values + inFolder("/photos/a.jpg", a) + "First" + "<br />" + inFolder("/video/b.mp4", b) +
                         inFolder("/photos/c.jpg", c) + "Third & last");
  // GetGalleryHtml appends to the text it is given, so the prefix must survive.
  text.Assign(u"before:");
  poi->GetGalleryHtml(nullptr, &text);
  EXPECT_EQ(A(text), "before:" + values + stored("/photos/a.jpg") + "First" + "<br />" + stored("/video/b.mp4") +
                         stored("/photos/c.jpg") + "Third & last");
}

// A rating's picture is named by the digits that start the value, and a rating that is not above
// zero gives no line. A tag shows its display name, or the stored text when there is no matching
// tag or no display name.
TEST_F(PageText, BalloonValueLinesOfRatingsAndTags)
{
  qelType_C* type = fx.proj->CreateType(u"Rated", u"r.png", nullptr, nullptr, qelUT_POI, false);
  qelValDef_C* rating = fx.proj->CreateValDef(u"Rating", type, 9, nullptr, false);
  qelValDef_C* tag = fx.proj->CreateValDef(u"Tag", type, 17, nullptr, false);
  ASSERT_TRUE(rating && tag);
  ASSERT_NE(fx.proj->CreateTag(u"trip", u"Road <Trip>", nullptr), nullptr);
  ASSERT_NE(fx.proj->CreateTag(u"bare", nullptr, nullptr), nullptr);
  const struct {
    qelValDef_C* def;
    const char16_t* text;
    const char* line;
  } cases[] = {
      {rating, u"3", "<img src=\"../../res/Rating_3.png\" /> <br />"},
      {rating, u"05", "<img src=\"../../res/Rating_05.png\" /> <br />"},  // the text as stored
      {rating, u"0", ""},
      {rating, u"-2", ""},
      {rating, u"none", ""},
      {rating, u"4\" onerror=\"alert(1)", "<img src=\"../../res/Rating_4.png\" /> <br />"},  // the number only
      {tag, u"trip", "<b>Road &lt;Trip&gt;</b> <br />"},  // the tag's display name, escaped
      {tag, u"<i>x</i>", "<b>&lt;i&gt;x&lt;/i&gt;</b> <br />"},
      {tag, u"TRIP", "<b>TRIP</b> <br />"},          // names match exactly
      {tag, u"bare", "<b>bare</b> <br />"},          // a tag without a display name
      {tag, u"gone", "<b>gone</b> <br />"},          // no such tag
  };
  for (const auto& c : cases) {
    // A new POI for each case keeps the balloon down to one value line.
    qelPOI_C* poi = fx.proj->CreatePOI(u"p", type, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 1, 0), nullptr, 0);
    ASSERT_NE(fx.proj->CreateValue(c.text, poi, c.def), nullptr);
    kyWStr_C html;
    poi->GetBalloonHtml(nullptr, &html);
    EXPECT_EQ(A(html), c.line) << A(c.text);
  }
}

TEST_F(PageText, DestinationTypeIsMatchedExactly)
{
  kyWStr_C text;
  // Dest comes first on purpose: text is reused, so a call that appended instead of replacing
  // would leave 'isdest':true in the result for dest.
  for (const char16_t* name : {u"Dest", u"dest"}) {
    qelType_C* type = fx.proj->CreateType(name, u"d.png", nullptr, nullptr, qelUT_POI, false);
    qelPOI_C* poi = fx.proj->CreatePOI(u"x", type, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 1, 0), nullptr, 0);
    ASSERT_TRUE(poi->GetMarkerJS(&text, nullptr, false, 0, nullptr));
    EXPECT_EQ(A(text).find("'isdest':true") != std::string::npos, name[0] == u'D') << A(name);
  }
}

TEST_F(PageText, PathsOfATrack)
{
  int count = 0;
  kyWStr_C text, points, levels;
  // The track has 8 logged points and the path 7. The levels text below has one character for each
  // remaining point.
  ASSERT_TRUE(qelLineGetPathArrayJS(fx.timed, &count, &text, false));
  EXPECT_EQ(count, 7) << "the point the level of detail drops is left out";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this.
  EXPECT_EQ(A(text).rfind("[[48.100000,11.500000],[48.101390,11.502000],", 0), 0u);
  ASSERT_TRUE(qelLineGetPathPoints(fx.timed, &points, &levels, false));
  EXPECT_EQ(levels.GetLength(), 7);
  EXPECT_FALSE(qelLineGetPathPoints(fx.timed, nullptr, &levels, false));

  // Two points give 100 playback positions made of the two.
  qelLine_C* two = fx.proj->CreateLine(u"two", fx.timed->GetType(), nullptr, nullptr);
  kyTextBuf_C buf;
  // Playback needs at least two points to move between, so a line with none or one is refused.
  EXPECT_FALSE(qelLineGetHtmlExportJS(two, &buf, false));
  qelWayPoint_C* a = qelLine_C::InsertPointAfter(fx.proj.get(), two, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 2, 0),
                                                 nullptr, nullptr, 0, 0, 0, 0, 0);
  EXPECT_FALSE(qelLineGetHtmlExportJS(two, &buf, false)) << "one point";
  qelLine_C::InsertPointAfter(fx.proj.get(), two, kyIntPoint_S(2, 2), kyGeoPoint_S(3, 4, 0), nullptr, a, 0, 0, 0, 0,
                              0);
  ASSERT_TRUE(qelLineGetHtmlExportJS(two, &buf, false));
  const std::string play = kyWcsToUtf8(buf.GetText());
  size_t n = 0;
  // Each position opens one bracket, so counting brackets counts positions.
  for (size_t i = play.find('['); i != std::string::npos; i = play.find('[', i + 1))
    ++n;
  EXPECT_EQ(n, 100u);
  // The text starts with the first point, so the two refused calls left nothing in the buffer.
  // Longitude 1 and latitude 2 are written latitude first.
  EXPECT_EQ(play.substr(0, 21), "[2.000000,1.000000],[");
  EXPECT_EQ(play.substr(play.size() - 19), "[4.000000,3.000000]");

  // By time: samples follow the fixes; the fixture's logged line.
  kyTextBuf_C timed;
  ASSERT_TRUE(qelLineGetHtmlExportJS(fx.timed, &timed, false));
  const std::string t = kyWcsToUtf8(timed.GetText());
  EXPECT_EQ(t.rfind("[48.100000,11.500000],", 0), 0u);
  // Playback ends on the last fix itself, not on a sample short of it.
  EXPECT_EQ(t.substr(t.size() - 22), ",[48.104900,11.507000]");
}

TEST_F(PageText, DistanceAlongATrack)
{
  qelWayPoint_C* first = fx.timed->GetFirstPoint();
  qelWayPoint_C* second = first->GetNext(-1);
  EXPECT_EQ(qelLineGetDistanceTo(fx.timed, first), 0.0);
  EXPECT_DOUBLE_EQ(qelLineGetDistanceTo(fx.timed, second), kyGeoPointDistanceKm(first->GetCoord(), second->GetCoord()));
  // The distance sums the legs up to the given point, so at the last point it equals the track's
  // length.
  EXPECT_DOUBLE_EQ(qelLineGetDistanceTo(fx.timed, fx.timed->GetLastPoint()), fx.timed->GetLength());
  // Zero is also the answer for a point that is not on the line and for null, so callers cannot
  // tell these from the first point by the result.
  EXPECT_EQ(qelLineGetDistanceTo(fx.timed, fx.untimed->GetLastPoint()), 0.0) << "a point of another line";
  EXPECT_EQ(qelLineGetDistanceTo(fx.timed, nullptr), 0.0);
}

TEST_F(PageText, LineObject)
{
  kyWStr_C text;
  // The last flag chooses the encoded form of the path, and the one before it the China offset.
  qelLineGetLineJS(fx.untimed, &text, false, false);
  const std::string s = A(text);
  EXPECT_EQ(s.rfind("{'id':2,'name':\"Weg \\\"B\\\" ]]> Stra\xC3\x9F" "e\",'pathAry':[[", 0), 0u);
  // The untimed track has no line style of its own, which shows as the text null and width 0.
  EXPECT_NE(s.find("'color':\"null\",'width':0,"), std::string::npos);
  qelLineGetLineJS(fx.timed, &text, false, true);
  EXPECT_NE(A(text).find("'color':\"#ff1000\",'width':3,"), std::string::npos);
  EXPECT_NE(A(text).find("'num':\""), std::string::npos);
}

TEST_F(PageText, OldMapPage)
{
  kyPtrList_C pois;
  pois.AddTail(fx.summit);
  pois.AddTail(fx.cafe);
  pois.AddTail(fx.lonely);
  GMapPageOption_S opt;
  const std::string path = fx.dir.file("map.htm");
  ASSERT_TRUE(qelProj_ExportGMapHtml(fx.proj.get(), W(path).c_str(), &fx.lines, &pois, &opt, u"media"));
  const auto bytes = testenv::ReadBytes(path);
  // Guards the two reads of the byte order mark below and the subtraction of its length.
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // The page is UTF-16 with the low byte first, after the mark FF FE. The cast reads the units in
  // the machine's own byte order, so it relies on a little-endian host.
  std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  const std::string page = kyWcsToUtf8(text.c_str());
  // A doubled carriage return would mean that line ends were converted twice.
  EXPECT_EQ(page.find("\r\r\n"), std::string::npos);
  const size_t cafe = page.find("'name':'Caf"), summit = page.find("'name':'Gipfel");
  ASSERT_NE(cafe, std::string::npos);
  // The list names the summit first, so finding the cafe before it shows that the writer sorts.
  EXPECT_LT(cafe, summit) << "in time order";
  EXPECT_EQ(page.find("'name':'Lonely"), std::string::npos) << "no valid position";
  EXPECT_NE(page.find("'name':\"Tour d\\'"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 7), "</html>");
}

}  // namespace

namespace {

// Script text read the way the page's engine reads it: the code outside
// quotes (digits as 0, so ids do not count) and the decoded texts of the
// quoted literals. ok is false for a literal that does not end, or that
// holds a raw line break (which would end it early).
struct ScriptRead {
  std::string code;
  std::vector<std::u16string> texts;
  bool ok = true;
};

// Only single and double quotes open a literal. Each literal leaves one $ in code and each run of
// digits one 0, so {'id':12} reads as {$:0}. Two scripts with equal code therefore have the same
// structure, whatever their texts and ids.
ScriptRead ReadScript(const std::u16string& s)
{
  ScriptRead r;
  // The caller checks that n characters remain. Characters that are not hex digits make std::stoul
  // throw, which fails the test.
  auto hex = [&](size_t at, size_t n) {
    return static_cast<char16_t>(std::stoul(std::string(s.begin() + long(at), s.begin() + long(at + n)), nullptr, 16));
  };
  for (size_t i = 0; i < s.size();) {
    const char16_t q = s[i++];
    if (q != u'\'' && q != u'"') {
      const bool digit = q >= u'0' && q <= u'9';
      if (!digit || r.code.empty() || r.code.back() != '0')
        r.code += digit ? '0' : q < 128 ? char(q) : '?';
      continue;
    }
    // The mark goes in before the text is read, so a literal that does not end still shows in
    // code, though its text is not stored.
    r.code += '$';
    std::u16string text;
    for (;;) {
      if (i >= s.size()) {
        r.ok = false;
        return r;
      }
      const char16_t c = s[i++];
      if (c == q)
        break;
      // Reading goes on after a raw break, so the text is still available when the check on ok
      // fails. U+2028 and U+2029 count as line breaks too, as in older JavaScript engines.
      if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
        r.ok = false;
      // A backslash as the very last character has nothing to escape and is kept as text. The next
      // round then finds the end of input and clears ok.
      if (c != u'\\' || i >= s.size()) {
        text += c;
        continue;
      }
      // An escape not listed here stands for the character itself, which covers \', \" and \\.
      const char16_t e = s[i++];
      if (e == u'n') text += u'\n';
      else if (e == u't') text += u'\t';
      else if (e == u'r') text += u'\r';
      else if (e == u'x' && i + 2 <= s.size()) text += hex(i, 2), i += 2;
      else if (e == u'u' && i + 4 <= s.size()) text += hex(i, 4), i += 4;
      else text += e;
    }
    r.texts.push_back(text);
  }
  return r;
}

// The whole literal must match, so a text cut short or with something added does not count.
bool Holds(const ScriptRead& r, const std::u16string& text)
{
  for (const std::u16string& t : r.texts)
    if (t == text)
      return true;
  return false;
}

// Every writer of page script keeps a project's text inside its literal: the
// code around it is the same as for a plain name, the literal gives the text
// back, and nothing can close the page's script element.
TEST_F(PageText, HostileTextsStayInsideTheirLiterals)
{
  // The texts try to end either kind of quote, to neutralise the added backslash, to close the
  // script element, to break the line and to pass for an escape that is already written. The first
  // and last are ordinary names that must also come through unchanged.
  const std::u16string texts[] = {
      u"plain",
      u"x'+(location.href='cmd:UserAddPOI:48.1:11.5:INJECTED')+'",
      u"x\"+alert(1)+\"",
      u"a\\';alert(1);//",
      u"</script><script>alert(1)</script>",
      u"line\nbreak\u2028sep\u2029\ttab\r",
      u"\\x3C \\u0041 \\",
      u"Stra\u00dfe \u6771\u4eac & <b>",
  };
  qelType_C* type = fx.proj->CreateType(u"Hostile", u"h.png", nullptr, nullptr, qelUT_POI, false);
  qelValDef_C* note = fx.proj->CreateValDef(u"Note", type, 0, nullptr, false);
  ASSERT_TRUE(type && note);
  struct Written {
    std::u16string marker, line, encodedLine, oldPage;
  };
  // Puts the text wherever a project can hold one: POI name, icon, value, photo link and title,
  // media folder and track name. The checks here are EXPECT because ASSERT needs a function that
  // returns nothing. Every result is copied out before text is reused.
  auto write = [&](const std::u16string& t) {
    Written w;
    qelPOI_C* poi = fx.proj->CreatePOI(t.c_str(), type, kyIntPoint_S(1, 1), kyGeoPoint_S(11, 48, 0), nullptr, 0);
    EXPECT_NE(poi, nullptr);
    qelVStyle_C* style = fx.proj->CreateObjStyle(poi);
    EXPECT_TRUE(style && style->SetIconName(t.c_str()));
    EXPECT_NE(fx.proj->CreateValue(t.c_str(), poi, note), nullptr);
    EXPECT_NE(fx.proj->CreateFile(u"p.jpg", t.c_str(), 5, t.c_str(), poi), nullptr);
    kyWStr_C text;
    EXPECT_TRUE(poi->GetMarkerJS(&text, t.c_str(), false, 0, nullptr));
    w.marker = text.GetBuffer();
    EXPECT_TRUE(fx.timed->SetName(t.c_str(), true));
    qelLineGetLineJS(fx.timed, &text, false, false);
    w.line = text.GetBuffer();
    qelLineGetLineJS(fx.timed, &text, false, true);
    w.encodedLine = text.GetBuffer();
    GMapV2PageWriter_C page(nullptr);
    page.BeginLines(1);
    GMapLineEntry_S entry;
    entry.id = 1;
    entry.name = t.c_str();
    page.AddLine(entry);
    page.EndLines();
    // The temporary string lives until the end of this statement, long enough for the copy into
    // oldPage.
    w.oldPage = kyWStr_C(page.GetBuffer().GetText()).GetBuffer();
    return w;
  };
  // The baseline for structure. Each call creates a new POI and file with higher ids, which is why
  // ReadScript folds digits.
  const Written plain = write(u"x");
  for (const std::u16string& t : texts) {
    const Written w = write(t);
    const std::pair<const std::u16string*, const std::u16string*> pairs[] = {
        {&w.marker, &plain.marker}, {&w.line, &plain.line}, {&w.encodedLine, &plain.encodedLine},
        {&w.oldPage, &plain.oldPage}};
    for (const auto& [got, base] : pairs) {
      const ScriptRead r = ReadScript(*got), b = ReadScript(*base);
      EXPECT_TRUE(r.ok) << A(got->c_str());
      // A quote that got out of its literal would add code or change the number of $ marks, and so
      // differ from the baseline.
      EXPECT_EQ(r.code, b.code) << A(t.c_str());
      // The writer's texts keep no line break at their end.
      std::u16string kept = t;
      // Only breaks at the end are dropped: the text with the tab loses its final carriage return
      // but must keep the line feed after its first word.
      while (!kept.empty() && (kept.back() == u'\n' || kept.back() == u'\r'))
        kept.pop_back();
      EXPECT_TRUE(Holds(r, kept)) << A(got->c_str());
    }
    // With no raw '<' in the marker and the plain line object, no closing script tag can form in
    // them.
    EXPECT_EQ(w.marker.find(u'<'), std::u16string::npos) << A(w.marker.c_str());
    EXPECT_EQ(w.line.find(u'<'), std::u16string::npos) << A(w.line.c_str());
  }
}

}  // namespace
