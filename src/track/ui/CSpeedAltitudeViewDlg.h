// The speed and altitude pane (321, "Speed/Altitude View"): the chart with
// its track choice, series choice, zoom buttons, time/distance choice and
// scroll bar, laid out by code on every size change. The chart takes its own
// mouse input.
#pragma once

#include <QWidget>

class CGraphWnd;
class QComboBox;
class QPushButton;
class QRadioButton;
class QScrollBar;

class CSpeedAltitudeViewDlg : public QWidget {
public:
  enum { IDD = 321 };
  explicit CSpeedAltitudeViewDlg(QWidget* parent = nullptr);

  void OnInitDialog();
  void ResetLocalizedResources();
  void OnSeriesSelChange(int index);
  void OnByTime();
  void OnByDistance();

  CGraphWnd* GetChart() const { return m_chart; }
  QComboBox* GetTrackCombo() const { return m_tracks; }
  QComboBox* GetSeriesCombo() const { return m_series; }
  QScrollBar* GetScrollBar() const { return m_scroll; }
  QRadioButton* GetTimeRadio() const { return m_byTime; }
  QRadioButton* GetDistanceRadio() const { return m_byDistance; }
  QPushButton* GetZoomIn() const { return m_zoomIn; }
  QPushButton* GetZoomOut() const { return m_zoomOut; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void i_Layout();


  CGraphWnd* m_chart;
  QScrollBar* m_scroll;
  QPushButton* m_zoomIn;
  QPushButton* m_zoomOut;
  QRadioButton* m_byDistance;
  QRadioButton* m_byTime;
  QComboBox* m_tracks;
  QComboBox* m_series;
};
