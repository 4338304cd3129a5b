// The live tracking panel (dialog 355): connects the live NMEA receiver,
// shows position, speed, heading and altitude as text and on the speed and
// compass gauges, records the positions as a track of the open project while
// the receiver moves, and broadcasts the position once a second. No window
// of the program hosts it yet.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include "devCfgUi.h"
#include "kyWStr.h"

class CNmeaReceiver;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class qelLine_C;

class CDlgTracker : public QWidget {
public:
  // receiver null: the process's receiver.
  explicit CDlgTracker(QWidget* parent, CNmeaReceiver* receiver = nullptr);
  // Disconnects from the receiver's callback and stops the timer, so the
  // receiver never reaches a destroyed panel.
  ~CDlgTracker() override;

  void InitControls();
  void OnTracking();
  void OnTimer();
  void UpdatePosition();
  void AppendLine(const kyWChar* text, bool show);
  // The current time's fields for the track name (local time); tests fix it.
  void SetClockForTest(std::function<int64_t()> nowUtcSeconds) { m_now = std::move(nowUtcSeconds); }
  qelLine_C* GetTrackingTrack() const { return m_trackingTrack; }

  // Shared by all panels of the process.
  static double s_lastLat, s_lastLon;
  static int s_trackColor;
  static int s_lineCount;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  static void OnReceiverEvent(int kind, void* user, const void* data);

  CNmeaReceiver* m_receiver;
  QPushButton* m_button;
  QComboBox* m_ports;
  QPlainTextEdit* m_text;
  DevGauges_S m_gauges;
  QTimer m_timer;
  std::atomic<bool> m_newFix{false};
  kyWStr_C m_messageText;
  qelLine_C* m_trackingTrack = nullptr;
  std::function<int64_t()> m_now;
  // The receiver's user data: a guarded pointer the callback goes through.
  QPointer<CDlgTracker>* m_self;
};
