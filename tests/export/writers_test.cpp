// The five exchange writers on their own: exact text of small files, the
// value rules of each format, and locale independence.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CsvWriter.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "missingTool.h"
#include "NmeaWriter.h"
#include "PltWriter.h"
#include "expSettings.h"
#include "exportTestUtil.h"

using exptest::ReadText;
using exptest::Utc;
using exptest::W;

namespace {

// Small hand-picked values go through the KML, GPX, NMEA, CSV and PLT writers, and the resulting
// text is compared in full or searched for a fragment. A writer gathers its text in memory:
// GetBuffer shows what has been added so far, while Save writes the file and, for KML and GPX,
// puts this byte order mark in front and the closing tags at the end. Tests of whole files
// therefore save and read back, and tests of single rows look at the buffer. Times are made by Utc
// and mostly passed on as the high and low halves of a kyFileTime_S.
const std::string kBom = "\xEF\xBB\xBF";

// AddTimedPlacemark takes seconds instead of the two halves of a file time, hence this conversion.
int64_t Seconds(const kyFileTime_S& ft)
{
  int64_t s = 0;
  ft.ToTime64(&s);
  return s;
}

// A writer's text as UTF-8, for comparisons without saving.
std::string Utf8(const kyTextBuf_C& buf) { return kyWcsToUtf8(buf.GetText()); }

TEST(KmlWriter, DocumentText)
{
  testenv::TempDir dir;
  KmlWriter_C k;
  // The ampersand has to come out as &amp; both in the id attribute here and in the styleUrl that
  // refers to it.
  k.BeginStyle(u"Red & Co_3");
  k.AddIconStyle(u"http://h/a.png?x=1&y=2", 0.7);
  k.AddLineStyle(u"ff0000ff", 3);
  k.EndStyle();
  // Empty values leave things out: no id attribute for an empty name, no color for an empty text
  // and no width for 0. The LineStyle element itself stays.
  k.BeginStyle(u"");
  k.AddLineStyle(u"", 0);
  k.EndStyle();
  k.BeginFolder(u"A & B <x>");
  // Longitude comes before latitude, as in the KML coordinates; 6000, 45 and 0 are range, tilt and
  // heading. The description holds the CDATA end mark, which is cut in two: one section ends after
  // "t]]" and the next begins with ">u".
  k.AddPlacemark(u"", u"#Red & Co_3", u"t]]>u", 121.5, 25.0, 0.0, 6000, 45, 0);
  // A time of 0 means no time, so no TimeInstant is written, and an empty style gives no styleUrl.
  k.AddTimedPlacemark(u"", 0, 1, 2, 3);
  k.AddTimedPlacemark(u"#taIcon", Seconds(Utc(2009, 3, 5, 7, 45, 9)), 1, 2, 3);
  k.EndFolder();
  // A line without points still gets its LineString, with an empty coordinates element. Quotes are
  // left alone in element text.
  k.BeginLinePlacemark(u"L \"q\"", u"", u"");
  k.EndLinePlacemark();
  k.BeginLinePlacemark(u"M", u"#s", u"");
  k.AddLinePoint(1, 2, 3);
  // A space follows each point, the last one included, so the closing tag comes after a space.
  k.AddLinePoint(-1.5, -2.25, 0);
  k.EndLinePlacemark();
  ASSERT_TRUE(k.Save(W(dir.file("a.kml")).c_str()));

  const std::string expected =
      kBom +
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
      "<Document>\r\n"
      "\t<Style id=\"Red &amp; Co_3\">\r\n"
      "\t\t<IconStyle>\r\n"
      "\t\t\t<scale>0.70</scale>\r\n"
      "\t\t\t<Icon>\r\n"
      "\t\t\t\t<href>http://h/a.png?x=1&amp;y=2</href>\r\n"
      "\t\t\t</Icon>\r\n"
      "\t\t</IconStyle>\r\n"
      "\t\t<LineStyle>\r\n"
      "\t\t\t<color>ff0000ff</color>\r\n"
      "\t\t\t<width>3</width>\r\n"
      "\t\t</LineStyle>\r\n"
      "\t</Style>\r\n"
      "\t<Style>\r\n"
      "\t\t<LineStyle>\r\n"
      "\t\t</LineStyle>\r\n"
      "\t</Style>\r\n"
      "\t<Folder>\r\n"
      "\t\t<name>A &amp; B &lt;x&gt;</name>\r\n"
      "\t\t<Placemark>\r\n"
      "\t\t\t<description><![CDATA[t]]]]><![CDATA[>u]]></description>\r\n"
      "\t\t\t<styleUrl>#Red &amp; Co_3</styleUrl>\r\n"
      "\t\t\t<LookAt>\r\n"
      "\t\t\t\t<longitude>121.500000</longitude>\r\n"
      "\t\t\t\t<latitude>25.000000</latitude>\r\n"
      "\t\t\t\t<range>6000</range>\r\n"
      "\t\t\t\t<tilt>45</tilt>\r\n"
      "\t\t\t\t<heading>0</heading>\r\n"
      "\t\t\t</LookAt>\r\n"
      "\t\t\t<Point>\r\n"
      "\t\t\t\t<coordinates>121.500000,25.000000,0.000000</coordinates>\r\n"
      "\t\t\t</Point>\r\n"
      "\t\t</Placemark>\r\n"
      "\t\t<Placemark>\r\n"
      "\t\t\t<Point>\r\n"
      "\t\t\t\t<coordinates>1.000000,2.000000,3.000000</coordinates>\r\n"
      "\t\t\t</Point>\r\n"
      "\t\t</Placemark>\r\n"
      "\t\t<Placemark>\r\n"
      "\t\t\t<styleUrl>#taIcon</styleUrl>\r\n"
      "\t\t\t<Point>\r\n"
      "\t\t\t\t<coordinates>1.000000,2.000000,3.000000</coordinates>\r\n"
      "\t\t\t</Point>\r\n"
      "\t\t\t<TimeInstant>\r\n"
      "\t\t\t\t<timePosition>2009-03-05T07:45:09Z</timePosition>\r\n"
      "\t\t\t</TimeInstant>\r\n"
      "\t\t</Placemark>\r\n"
      "\t</Folder>\r\n"
      "\t<Placemark>\r\n"
      "\t\t<name>L \"q\"</name>\r\n"
      "\t\t<LineString>\r\n"
      "\t\t\t<tessellate>1</tessellate>\r\n"
      "\t\t\t<coordinates>\r\n"
      "</coordinates>\r\n"
      "\t\t</LineString>\r\n"
      "\t</Placemark>\r\n"
      "\t<Placemark>\r\n"
      "\t\t<name>M</name>\r\n"
      "\t\t<styleUrl>#s</styleUrl>\r\n"
      "\t\t<LineString>\r\n"
      "\t\t\t<tessellate>1</tessellate>\r\n"
      "\t\t\t<coordinates>\r\n"
      "1.000000,2.000000,3.000000 -1.500000,-2.250000,0.000000 </coordinates>\r\n"
      "\t\t</LineString>\r\n"
      "\t</Placemark>\r\n"
      "</Document>\r\n"
      "</kml>";
  EXPECT_EQ(ReadText(dir.file("a.kml")), expected);
}

TEST(KmlWriter, SaveFailsForAFolderThatIsMissing)
{
  testenv::TempDir dir;
  KmlWriter_C k;
  // Save reports failure and does not create the missing folders.
  EXPECT_FALSE(k.Save(W(dir.file("no/such/a.kml")).c_str()));
}

TEST(GpxWriter, Gpx11Text)
{
  testenv::TempDir dir;
  // Variant 0 writes the GPX 1.1 head with its namespace and a metadata element.
  GpxWriter_C g(0);
  // Latitude comes first here, unlike in KML. A time of 0, 0 leaves the time element out, and the
  // height of -5000 is written as given. Inside CDATA the ampersand stays as it is; only the end
  // mark needs splitting.
  g.AddWaypoint(u"a]]>b & <c>", 25.0, 121.5, -5000.0, 0, 0);
  // The 999 milliseconds are cut, not rounded: the file says 07:45:09, not 07:45:10.
  const kyFileTime_S t = Utc(2009, 3, 5, 7, 45, 9, 999);
  g.AddWaypoint(u"\u00dc", -33.5, -70.25, 10.5, t.high, t.low);
  g.BeginTrack(u"T1");
  // The fourth number is the speed, which appears only in the desc text. That text is in CDATA for
  // a timed point and plain for an untimed one.
  g.AddTimedTrackPoint(1, 2, 3, 4.5, t.high, t.low);
  g.AddTrackPoint(1.5, 2.5, 0);
  g.EndTrack();
  // A track with neither name nor points is still written, with an empty name and an empty
  // segment.
  g.BeginTrack(u"");
  g.EndTrack();
  ASSERT_TRUE(g.Save(W(dir.file("a.gpx")).c_str()));
  const std::string expected =
      kBom +
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"Mirelta\">\r\n"
      "<metadata>\r\n"
      "</metadata>\r\n"
      "<wpt lat=\"25.000000\" lon=\"121.500000\">\r\n"
      "<ele>-5000.000000</ele>\r\n"
      "<name><![CDATA[a]]]]><![CDATA[>b & <c>]]></name>\r\n"
      "</wpt>\r\n"
      "<wpt lat=\"-33.500000\" lon=\"-70.250000\">\r\n"
      "<ele>10.500000</ele>\r\n"
      "<time>2009-03-05T07:45:09Z</time>\r\n"
      "<name><![CDATA[\xC3\x9C]]></name>\r\n"
      "</wpt>\r\n"
      "<trk>\r\n"
      "<name><![CDATA[T1]]></name>\r\n"
      "<trkseg>\r\n"
      "<trkpt lat=\"1.000000\" lon=\"2.000000\">\r\n"
      "<ele>3.000000</ele>\r\n"
      "<time>2009-03-05T07:45:09Z</time>\r\n"
      "<desc><![CDATA[lat.=1.000000, lon.=2.000000, Alt.=3.000000m. Speed=4.500000m/h.]]></desc>\r\n"
      "</trkpt>\r\n"
      "<trkpt lat=\"1.500000\" lon=\"2.500000\">\r\n"
      "<ele>0.000000</ele>\r\n"
      "<desc>lat.=1.500000, lon.=2.500000, Alt.=0.000000m.</desc>\r\n"
      "</trkpt>\r\n"
      "</trkseg>\r\n"
      "</trk>\r\n"
      "<trk>\r\n"
      "<name><![CDATA[]]></name>\r\n"
      "<trkseg>\r\n"
      "</trkseg>\r\n"
      "</trk>\r\n"
      "</gpx>";
  EXPECT_EQ(ReadText(dir.file("a.gpx")), expected);
}

TEST(GpxWriter, Variant4AndEmptyFile)
{
  // The creator is a shared setting, so it must be set before the writer is built and reset
  // afterwards, or later tests would see it. The buffer is compared after the reset and still
  // shows the name, so the writer took it over earlier.
  expSetGpxV4Creator(u"Acme & Co", u"http://t.example");
  GpxWriter_C g(4);
  const kyFileTime_S t = Utc(2009, 3, 5, 7, 45, 9);
  g.BeginTrack(u"T");
  // In variant 4 a timed point has no desc, while an untimed one keeps it.
  g.AddTimedTrackPoint(1, 2, 3, 4.5, t.high, t.low);
  g.AddTrackPoint(1.5, 2.5, 0);
  g.EndTrack();
  expResetSettings();
  EXPECT_EQ(Utf8(g.GetBuffer()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<gpx version=\"v1.0.0\" creator=\"Acme &amp; Co - http://t.example\">\r\n"
            "<trk>\r\n<name><![CDATA[T]]></name>\r\n<trkseg>\r\n"
            "<trkpt lat=\"1.000000\" lon=\"2.000000\">\r\n<ele>3.000000</ele>\r\n"
            "<time>2009-03-05T07:45:09Z</time>\r\n</trkpt>\r\n"
            "<trkpt lat=\"1.500000\" lon=\"2.500000\">\r\n<ele>0.000000</ele>\r\n"
            "<desc>lat.=1.500000, lon.=2.500000, Alt.=0.000000m.</desc>\r\n</trkpt>\r\n"
            "</trkseg>\r\n</trk>\r\n");

  testenv::TempDir dir;
  GpxWriter_C empty(0);
  // A GPX file without content is saved as a valid head and end; the NMEA writer refuses in the
  // same case.
  ASSERT_TRUE(empty.Save(W(dir.file("e.gpx")).c_str()));
  EXPECT_EQ(ReadText(dir.file("e.gpx")),
            kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"Mirelta\">\r\n"
                   "<metadata>\r\n</metadata>\r\n</gpx>");
}

TEST(GpxWriter, TimeOutsideTheCalendarIsLeftOut)
{
  GpxWriter_C g(0);
  kyFileTime_S before1970;
  before1970.Set(-10, 0);
  // A time before 1970 is treated like a missing one: the time element is left out.
  g.AddWaypoint(u"w", 1, 2, 3, before1970.high, before1970.low);
  EXPECT_EQ(Utf8(g.GetBuffer()).find("<time>"), std::string::npos);
}

TEST(NmeaWriter, OneFix)
{
  testenv::TempDir dir;
  NmeaWriter_C n;
  const kyFileTime_S t = Utc(2009, 3, 23, 12, 35, 19);
  // Worked values: 0.1173 degrees times 60 is 7.038 minutes, giving 4807.0380; 18.52 km/h divided
  // by 1.852 is 10 knots. The arguments are latitude, longitude, height, speed and course.
  n.AddFix(48.1173, 11.0 + 31.0 / 60.0, 545.4, 18.52, 84.4, t.high, t.low);
  ASSERT_TRUE(n.Save(W(dir.file("a.nmea")).c_str()));
  const std::string text = ReadText(dir.file("a.nmea"));
  // One fix gives these four sentences in this order. They are listed without the leading $ and
  // the checksum, which the loop below adds.
  const std::vector<std::string> bodies = {
      "GPRMC,123519.00,A,4807.0380,N,01131.0000,E,10.000000,84.400000,230309,,",
      "GPGGA,123519.00,4807.0380,N,01131.0000,E,1,00,0.0,545.400000,M,0.0,M,,",
      "GPGLL,4807.0380,N,01131.0000,E,123519.00,A,",
      "GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0",
  };
  std::string expected;
  char sum[4];
  for (const std::string& b : bodies) {
    // Two upper-case hex digits with a leading zero, so 5 becomes "05"; with the end mark they fit
    // into sum.
    snprintf(sum, sizeof sum, "%02X", exptest::NmeaXor("$" + b + "*"));
    expected += "$" + b + "*" + sum + "\r\n";
  }
  EXPECT_EQ(text, expected);
  // The GSA sentence carries no value of the fix, so its checksum is the same for each fix.
  EXPECT_NE(text.find("*32\r\n"), std::string::npos) << "the fixed GSA sentence";
}

TEST(NmeaWriter, TimeFieldIsCutToHundredths)
{
  struct Case {
    int h, mi, s, ms;
    std::string field;
  };
  // The milliseconds are cut to two digits, 789 giving .78. Rounding 23:59:59.995 would give 60
  // seconds and carry into the next day.
  for (const Case& c : {Case{12, 34, 56, 789, "123456.78"}, Case{12, 34, 56, 0, "123456.00"},
                        Case{23, 59, 59, 995, "235959.99"}, Case{0, 0, 0, 9, "000000.00"}}) {
    NmeaWriter_C n;
    const kyFileTime_S t = Utc(2009, 12, 31, c.h, c.mi, c.s, c.ms);
    n.AddFix(1, 1, 0, 0, 0, t.high, t.low);
    const std::string text = Utf8(n.GetBuffer());
    // "$GPRMC," has 7 characters and the time field 9, hence 16.
    EXPECT_EQ(text.substr(0, 16), "$GPRMC," + c.field) << c.field;
    EXPECT_NE(text.find(",311209,,"), std::string::npos) << "date ddmmyy";
  }
}

TEST(NmeaWriter, PositionFields)
{
  struct Case {
    double deg;
    bool lat;
    std::string text;
  };
  // The sign moves into the letter, and zero counts as N. Latitude degrees take two digits and
  // longitude degrees three, so -0.25 becomes 15 minutes west with degrees 000. The minutes have
  // to be rounded before they are split and padded: 59.99996 rounds to 60.0000, which must become
  // the next full degree.
  const Case cases[] = {
      {48.1173, true, "4807.0380,N"},
      {11.0 + 31.0 / 60.0, false, "01131.0000,E"},
      {-33.5, true, "3330.0000,S"},
      {-0.25, false, "00015.0000,W"},
      {0.0, true, "0000.0000,N"},
      {48.0 + 9.99996 / 60.0, true, "4810.0000,N"},     // padded form would be one longer
      {-(7.0 + 9.99996 / 60.0), false, "00710.0000,W"},
      {48.0 + 59.99996 / 60.0, true, "4900.0000,N"},    // 60 minutes carry into the degrees
      {179.0 + 59.99999 / 60.0, false, "18000.0000,E"},
  };
  NmeaWriter_C n;
  for (const Case& c : cases) {
    const kyWChar* s = c.lat ? n.FormatLat(c.deg) : n.FormatLon(c.deg);
    EXPECT_EQ(kyWcsToUtf8(s), c.text) << c.deg;
  }
}

TEST(NmeaWriter, ChecksumOfPublishedSentences)
{
  // Sentences with the checksums their publishers gave.
  const char* sentences[] = {
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
      "$GPGLL,4916.45,N,12311.12,W,225444,A,*1D",
      "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",
      "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32",
  };
  for (const char* s : sentences) {
    std::string line(s);
    const size_t star = line.find('*');
    kyWStr_C sum;
    // Checksum gets the text between $ and *, without either; the star's index minus 1 is that
    // text's length.
    ASSERT_TRUE(NmeaWriter_C::Checksum(W(line.substr(1, star - 1)).c_str(), &sum));
    EXPECT_EQ(kyWcsToUtf8(sum.GetBuffer()), line.substr(star + 1)) << s;
  }
  // Filled beforehand to show that a failed call empties the result instead of leaving the old
  // text.
  kyWStr_C sum(u"xx");
  EXPECT_FALSE(NmeaWriter_C::Checksum(u"", &sum));
  EXPECT_TRUE(sum.IsEmpty());
}

TEST(NmeaWriter, NothingToSaveIsAFailure)
{
  testenv::TempDir dir;
  NmeaWriter_C n;
  // Without a fix there is no text, and Save returns false.
  EXPECT_FALSE(n.Save(W(dir.file("e.nmea")).c_str()));
}

TEST(CsvWriter, LoggerLayoutRows)
{
  // The offset of local time in minutes: 480 turns 7:05 UTC into 15:05.
  CsvWriter_C c(480);
  c.WriteHeader();
  const kyFileTime_S t = Utc(2009, 3, 5, 7, 5, 9, 40);
  // After the heading come the values behind RCR (0 gives T, 1 gives B) and VALID, then the three
  // G values. The last argument turns milliseconds on: 40 ms appear as .040 here and are missing
  // from the next row. The sign of a coordinate goes into the N/S or E/W column.
  c.AddRow(3, -33.5, 151.25, 12, t.high, t.low, 36, 90, 0, 0, 0.1, -0.2, 0.98, true);
  c.AddRow(3, 33.5, -151.25, 12, t.high, t.low, 36, 90, 1, -2, 0, 0, 0, false);
  // 7:05 minus eight hours is 23:05 of the day before, so the date has to move along with the
  // time. The index starts at 1 again, since each writer counts its own rows.
  CsvWriter_C west(-480);
  west.AddRow(0, 1, 1, 0, t.high, t.low, 0, 0, 0, 0, 0, 0, 0, false);
  EXPECT_EQ(Utf8(c.GetBuffer()),
            "INDEX,LINE ID,RCR,VALID,UTC DATE,UTC TIME,LOCAL DATE,LOCAL TIME,LATITUDE,N/S,LONGITUDE,E/W,"
            "ALTITUDE,SPEED,HEADING,G-X,G-Y,G-Z\r\n"
            "1,3,T,FIXED,2009/3/5,7:5:9.040,2009/3/5,15:5:9.040,33.500000,S,151.250000,E,12.000000,36.000000,"
            "90.000000,0.100000,-0.200000,0.980000\r\n"
            "2,3,B,SPS,2009/3/5,7:5:9,2009/3/5,15:5:9,33.500000,N,151.250000,W,12.000000,36.000000,"
            "90.000000,0.000000,0.000000,0.000000\r\n");
  EXPECT_EQ(Utf8(west.GetBuffer()).substr(0, 40), "1,0,T,FIXED,2009/3/5,7:5:9,2009/3/4,23:5") << "local date of the day before";

  testenv::TempDir dir;
  CsvWriter_C headerOnly(0);
  headerOnly.WriteHeader();
  ASSERT_TRUE(headerOnly.Save(W(dir.file("h.csv")).c_str()));
  // Saved CSV equals the buffer, with no byte order mark and nothing added at the end.
  EXPECT_EQ(ReadText(dir.file("h.csv")), Utf8(headerOnly.GetBuffer())) << "UTF-8 without mark";
}

TEST(CsvWriter, ValidityTexts)
{
  // Zero and positive values count as FIXED, and so do negative ones outside the list, such as
  // -512. The magnitude of -6 is 4 + 2, and it gives the text of -2, not that of -4. INT_MIN is
  // included because its negation does not fit into an int.
  const struct {
    int v;
    const char* text;
  } cases[] = {{0, "FIXED"},   {5, "FIXED"},       {-1, "NO FIX"},      {-2, "SPS"},
               {-6, "SPS"},    {-4, "DGPS"},       {-8, "PPS"},         {-16, "RTK"},
               {-32, "FRTK"},  {-64, "Estimated (dead reckoning)"},    {-128, "Manual Input Mode"},
               {-256, "Simulator"}, {-512, "FIXED"}, {INT_MIN, "FIXED"}};
  for (const auto& c : cases)
    EXPECT_EQ(kyWcsToUtf8(CsvWriter_C::ValidText(c.v)), c.text) << c.v;
}

TEST(CsvWriter, FixListAndVehicleLayouts)
{
  const kyFileTime_S t0 = Utc(2009, 3, 5, 7, 5, 9);
  const kyFileTime_S t1 = Utc(2009, 3, 5, 7, 5, 19, 500);
  // The second argument selects the column layout; without it the logger layout above is used.
  CsvWriter_C one(0, 1);
  one.WriteHeader();
  // In this layout the row shows course 0 and "3D Fix" although 90 and -1 are passed, and the line
  // id is left out.
  one.AddRow(1, -33.5, 151.25, 12, t0.high, t0.low, 36, 90, 1, -1, 1, 2, 3, true);
  EXPECT_EQ(Utf8(one.GetBuffer()),
            "INDEX,RCR,DATE,TIME,LATITUDE,N/S,LONGITUDE,E/W,ALTITUDE,COURSE,SPEED,VALID\r\n"
            "1,B,2009/3/5,7:5:9,33.500000,S,151.250000,E,12.000000,0,36.000000,3D Fix\r\n");

  CsvWriter_C two(0, 2);
  two.WriteHeader();
  // The first row sets the start: its time is 0.0, and its G values, distance and altitude are
  // zero whatever is passed. Seconds past midnight are 7 * 3600 + 5 * 60 + 9 = 25509, and 100 km/h
  // is 62.1371 mph.
  two.AddRow(1, 0, 0, 50, t0.high, t0.low, 100, 0, 0, 0, 0.5, 0.25, 1, false);
  // 10.5 seconds after the first row. 0.01 degrees of longitude at the equator is about 1112 m, or
  // 3648 ft; 100 m is 328.08 ft. The second G value changes its sign, and longitude is written
  // before latitude.
  two.AddRow(1, 0, 0.01, 100, t1.high, t1.low, 100, 0, 0, 0, 0.5, 0.25, 1, false);
  EXPECT_EQ(Utf8(two.GetBuffer()),
            "Time,GPS LatG,GPS LongG,GPS Vehicle speed,GPS Seconds past midnight UTC,GPS Distance,GPS Altitude,"
            "GPS Longitude,GPS Latitude\r\n"
            "s,g,g,MPH,s,ft,ft,d,d\r\n"
            "0.0,0.000000,-0.000000,62.137100,25509.0,0,0.000000,0.000000,0.000000\r\n"
            "10.5,0.500000,-0.250000,62.137100,25519.5,3648,328.080000,0.010000,0.000000\r\n");
}

TEST(PltWriter, FileText)
{
  testenv::TempDir dir;
  PltWriter_C p;
  p.Begin(0);
  // PLT counts days from 30 December 1899, so 1 January 1970 is day 25569 and noon adds .5.
  const kyFileTime_S noon = Utc(1970, 1, 1, 12, 0, 0);
  const kyFileTime_S t = Utc(2009, 3, 5, 7, 45, 9, 999);
  p.AddPoint(1.5, -2.25, 100.0, noon.high, noon.low);
  // Heights become whole feet, cut towards zero: -10 m is -32.8 ft and is written as -32. The day
  // fraction ignores milliseconds: 07:45:09 is 27909 seconds, and 27909 / 86400 = 0.323021.
  p.AddPoint(48.1, 11.5, -10.0, t.high, t.low);
  ASSERT_TRUE(p.Save(W(dir.file("a.plt")).c_str()));
  EXPECT_EQ(ReadText(dir.file("a.plt")),
            "Vantoria Track Point File Version 1.1.8\r\n"
            "WGS 84\r\n"
            "Altitude is in Feet\r\n"
            "Reserved 3\r\n"
            "0,2,255,My Track,0,0,2,8421376\r\n"
            "0\r\n"
            "1.500000,-2.250000,0,328,25569.500000,1970/01/01,12:00:00\r\n"
            "48.100000,11.500000,0,-32,39877.323021,2009/03/05,07:45:09\r\n");
}

// Every writer under a locale whose decimal separator is a comma.
TEST(Writers, DecimalPointUnderGermanLocale)
{
  // With this locale, number formatting that follows the C locale writes 1,25 for 1.25, which in
  // comma-separated rows would also split one field into two.
  testenv::ScopedLocale de("de_DE.UTF-8");
  if (!de.ok())
    MIRELTA_MISSING_TOOL("de_DE.UTF-8 is not installed");
  const kyFileTime_S t = Utc(2009, 3, 5, 7, 45, 9, 500);
  KmlWriter_C k;
  k.AddIconStyle(u"x", 0.7);
  k.AddTimedPlacemark(u"", 1, 1.25, 2.5, 3.75);
  GpxWriter_C g(0);
  g.AddTimedTrackPoint(1.25, 2.5, 3.75, 4.5, t.high, t.low);
  NmeaWriter_C n;
  n.AddFix(1.25, 2.5, 3.75, 18.52, 4.5, t.high, t.low);
  CsvWriter_C c(0);
  c.AddRow(0, 1.25, 2.5, 3.75, t.high, t.low, 4.5, 0, 0, 0, 0, 0, 0, false);
  PltWriter_C p;
  p.AddPoint(1.25, 2.5, 3.75, t.high, t.low);
  EXPECT_NE(Utf8(k.GetBuffer()).find("<scale>0.70</scale>"), std::string::npos);
  EXPECT_NE(Utf8(k.GetBuffer()).find("1.250000,2.500000,3.750000"), std::string::npos);
  EXPECT_NE(Utf8(g.GetBuffer()).find("<trkpt lat=\"1.250000\" lon=\"2.500000\">"), std::string::npos);
  // 1.25 degrees is 1 degree 15 minutes and 2.5 degrees is 2 degrees 30 minutes; 18.52 km/h is
  // again 10 knots.
  EXPECT_NE(Utf8(n.GetBuffer()).find("074509.50,A,0115.0000,N,00230.0000,E,10.000000,4.500000"), std::string::npos);
  EXPECT_NE(Utf8(c.GetBuffer()).find("1.250000,N,2.500000,E,3.750000,4.500000"), std::string::npos);
  // The PLT writer is itself passed as the text buffer, where the others hand theirs out through
  // GetBuffer. 3.75 m is 12.3 ft, written as 12.
  EXPECT_NE(Utf8(p).find("1.250000,2.500000,0,12,39877.323021"), std::string::npos);
}

}  // namespace
