// The speed and compass gauges drawn offscreen: needle angles and limits,
// scales, unit texts, pictures read once and a missing picture reported once,
// after the paint.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "UnitConv.h"
#include "appUi.h"
#include "resStrings.h"
#include "testEnv.h"
#include "trackGauges.h"
#include "uiTestApp.h"

namespace {

struct Gauges : ::testing::Test {
  ScriptedUi_C ui;
  void SetUp() override { SetAppUi(&ui); }
  void TearDown() override
  {
    SetAppUi(nullptr);
    g_UnitConv().SetUnitSystem(UnitMetric);
  }
  static QRgb At(QImage& img, int x, int y) { return img.pixel(x, y); }
  static bool IsRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) < 60; }
};

}  // namespace

TEST_F(Gauges, SpeedNeedle)
{
  CMireltaSpeedWnd w;
  const struct {
    double kmh;
    double angle;
  } cases[] = {{0, 220}, {65, 90}, {130, 320}, {500, 320}, {-5, 220}};
  for (const auto& c : cases) {
    w.SetSpeed(c.kmh);
    EXPECT_NEAR(w.NeedleAngle(), c.angle, 1e-9) << c.kmh;
  }
  w.SetScaleFor(50);
  EXPECT_EQ(w.GetMaximum(), 65.0);
  w.SetScaleFor(65.1);
  EXPECT_EQ(w.GetMaximum(), 130.0);

  // Straight up at half the maximum: red above the centre, not below.
  w.SetSpeed(65);
  QImage img(240, 240, QImage::Format_ARGB32_Premultiplied);
  w.Render(img);
  EXPECT_TRUE(IsRed(At(img, 119, 119 - 60)));
  EXPECT_FALSE(IsRed(At(img, 119, 119 + 60)));
}

TEST_F(Gauges, UnitsFollowTheUnitSystem)
{
  const struct {
    int system;
    const char* unit;
  } cases[] = {{UnitMetric, "km/h"}, {UnitImperial, "MPH"}, {UnitNautical, "knot"}};
  for (const auto& c : cases) {
    g_UnitConv().SetUnitSystem(c.system);
    EXPECT_EQ(CMireltaSpeedWnd::UnitText().toStdString(), c.unit);
  }
  // Imperial converts the needle's value; the maximum stays 130.
  g_UnitConv().SetUnitSystem(UnitImperial);
  CMireltaSpeedWnd w;
  w.SetSpeed(130);
  EXPECT_NEAR(w.NeedleAngle(), 220 - 260 * g_UnitConv().ConvSpeed(130) / 130, 1e-9);
  EXPECT_EQ(w.GetMaximum(), 130.0);
}

TEST_F(Gauges, Compass)
{
  CMireltaCompassWnd w;
  w.SetHeading(359.6);
  EXPECT_EQ(w.HeadingText().toStdString(), "360");
  const struct {
    double heading;
    int dx, dy;  // a point on the needle, from the centre
  } cases[] = {{0, 0, -50}, {90, 50, 0}, {180, 0, 50}};
  for (const auto& c : cases) {
    w.SetHeading(c.heading);
    QImage img(240, 240, QImage::Format_ARGB32_Premultiplied);
    w.Render(img);
    EXPECT_TRUE(IsRed(At(img, 119 + c.dx, 119 + c.dy))) << c.heading;
    EXPECT_FALSE(IsRed(At(img, 119 - c.dx, 119 - c.dy))) << c.heading;
  }
  // Smaller than the picture: drawn from a negative corner, no crash.
  QImage small(40, 30, QImage::Format_ARGB32_Premultiplied);
  w.Render(small);
}

// The needle turns about the middle of the window: (103, 103) in the
// 206 x 206 window of the dial pictures. Straight up its pixels balance
// about x = 103, pointing east about y = 103, less the half pixel by which
// the 2-pixel pen of its outline reaches further left and up.
// The compass's caption in the interface language.
TEST_F(Gauges, CompassCaptionSpeaksTheInterfaceLanguage)
{
  const struct {
    kyLangId lang;
    const char* caption;
  } cases[] = {{kLangEnglishUS, "Heading"}, {0x0407, "Kurs"}, {0x0411, "進行方向"}, {0x0419, "Курс"}};
  for (const auto& c : cases) {
    SetResLanguage(c.lang);
    EXPECT_EQ(CMireltaCompassWnd::CaptionText().toStdString(), c.caption) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

TEST_F(Gauges, NeedlesTurnAboutTheMiddleOfTheWindow)
{
  auto balance = [](const QImage& img, QRgb colour, bool alongX) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        // Away from the hub, where the needle's sides are mirror images.
        const bool band = alongX ? (y >= 103 - 70 && y <= 103 - 20) : (x >= 103 + 20 && x <= 103 + 70);
        if (band && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
          sum += alongX ? x : y;
          ++n;
        }
      }
    return n ? sum / n : -1.0;
  };
  CMireltaSpeedWnd speed;
  CMireltaCompassWnd compass;
  QImage img(206, 206, QImage::Format_ARGB32_Premultiplied);
  const struct {
    bool compass;
    double value;  // km/h or a heading
    bool up;
  } cases[] = {{false, 65, true}, {false, 110, false}, {true, 0, true}, {true, 90, false}};
  for (const auto& c : cases) {
    if (c.compass) {
      compass.SetHeading(c.value);
      compass.Render(img);
    } else {
      speed.SetSpeed(c.value);
      speed.Render(img);
    }
    const QRgb needle = c.compass ? qRgb(180, 0, 0) : qRgb(220, 0, 0);
    EXPECT_NEAR(balance(img, needle, c.up), 102.5, 0.25) << c.compass << " " << c.value;
  }
}

TEST_F(Gauges, PicturesLoadOnceAndAMissingOneIsReportedOnceAfterThePaint)
{
  {
    CMireltaSpeedWnd w;
    QImage img(206, 206, QImage::Format_ARGB32_Premultiplied);
    w.Render(img);
    uitest::Pump();
    EXPECT_TRUE(ui.GetShown().empty());  // the source tree's pictures
    // The dial is drawn: the pixel at the rim is not the window colour.
    EXPECT_NE(img.pixel(103, 2), w.palette().color(QPalette::Window).rgb());
  }
  testenv::TempDir empty;
  testenv::ScopedEnv data("MIRELTA_DATA_DIR", empty.path().c_str());
  CMireltaCompassWnd w;
  QImage img(202, 202, QImage::Format_ARGB32_Premultiplied);
  w.Render(img);
  EXPECT_TRUE(ui.GetShown().empty());  // not inside the paint
  w.Render(img);
  uitest::Pump();
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_NE(std::u16string(ui.GetShown()[0].text.GetBuffer()).find(u"Fail to load "), std::u16string::npos);
}
