// Two small self-drawn instruments for a moving position: a speedometer
// (dial picture, red needle, unit and value) and a compass (picture, red
// needle, heading in degrees). Each paint draws into an off-screen image that
// is copied to the window once. The dial pictures are read from the data
// folder's "bitmap" folder on the first paint; a picture that cannot be read
// is reported once, after that paint, and the gauge draws without it.
#pragma once

#include <QImage>
#include <QWidget>

class CMireltaSpeedWnd : public QWidget {
public:
  explicit CMireltaSpeedWnd(QWidget* parent = nullptr);

  // Speed in km/h; repaints.
  void SetSpeed(double kmh);
  double GetSpeed() const { return m_speed; }
  // Full sweep 130 (user's speed unit) for a value above 65, else 65.
  void SetScaleFor(double speed);
  double GetMaximum() const { return m_maximum; }
  // Needle angle in degrees (counter-clockwise from east): 220 at 0, -40 at
  // the maximum, normalised to 0..360.
  double NeedleAngle() const;
  // Draws the whole gauge into the image (its size is the client area).
  void Render(QImage& image);
  // "km/h", "MPH" or "knot" by the unit system.
  static QString UnitText();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void DrawDial(QPainter& p, const QRect& rect);
  void DrawNeedle(QPainter& p, const QRect& rect);

  QImage m_dialSmall;
  QImage m_dialLarge;
  bool m_picturesLoaded = false;
  double m_speed = 0;
  double m_maximum = 130.0;
};

class CMireltaCompassWnd : public QWidget {
public:
  explicit CMireltaCompassWnd(QWidget* parent = nullptr);

  // Degrees clockwise from north; repaints.
  void SetHeading(double degrees);
  double GetHeading() const { return m_heading; }
  void Render(QImage& image);
  // The heading's text, "%.0f".
  QString HeadingText() const;
  // The word drawn on the dial, in the interface language.
  static QString CaptionText();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void DrawDial(QPainter& p, const QRect& rect);
  void DrawNeedle(QPainter& p, const QRect& rect);

  QImage m_picture;
  bool m_pictureLoaded = false;
  double m_heading = 0;
};

// The path of a gauge picture in the data folder.
QString trackGaugePicturePath(const char* name);
