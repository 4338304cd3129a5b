// The track pane (300, "Track List"): the project's tracks in a grid (name
// with a rename button, colour, line width), the current track's properties,
// and a playback strip (Play/Stop, speed, slider, elapsed time, photo slide
// show). Playback steps the slider every 200 ms and announces the point at
// its position; with the slide show on it pauses at each photo's time while
// the photo is shown.
//
// Everything the pane keeps past a call is a record key. It refreshes at
// most once per event-loop turn, and only while its tab is shown (else it
// marks itself dirty and refreshes when shown); but it drops its track
// (playback stops) at once, visible or not, when the project changes or
// closes or the track goes.
#pragma once

#include <QSlider>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "evSubscription.h"
#include "qelObj.h"
#include "trackChart.h"
#include "uiTabPane.h"

class CPhoto;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class kyPtrList_C;
class qelLine_C;
class qelWayPoint_C;

class CTrackObjGridListWnd : public QTableView {
public:
  enum { ColName = 0, ColColor = 1, ColWidth = 2 };
  explicit CTrackObjGridListWnd(QWidget* parent);

  void Fill();
  void Clear();
  // The three column titles again from the string table (a grid without
  // columns stays as it is).
  void ResetColumnTitles();
  // The column headers in the current language.
  void RelabelColumns();
  int GetRowCount() const;
  qelLine_C* GetRowTrack(int row) const;
  void SelectTrack(const qelLine_C* track);
  int GetSelectedTracks(kyPtrList_C* list) const;
  qelLine_C* GetFocusedTrack() const;
  // A finished edit of a cell (the delegates and the rename button end
  // here): the value goes to the track's style or name, then DBModified.
  void OnCellInputComplete(int row, int column, const QVariant& value);
  // The rename button of a row: CRenameDlg, then the edit as above.
  void OnRenamePressed(int row);
  int32_t GetListenerId() const { return m_events.Id(); }
  QStandardItemModel* GetModel() const { return m_model; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void i_AnnounceFocused();
  // The rename buttons' dots in the colour of their row's text.
  void i_PaintRenameButtons();
  // Widths that show the titles and the names whole, as far as the grid's
  // width allows.
  void i_FitColumns();

  QStandardItemModel* m_model;
  std::vector<qelObjKey_S> m_tracks;
  evSubscription_C m_events;
};

class CTrackPropGridWnd : public QTableWidget {
public:
  explicit CTrackPropGridWnd(QWidget* parent);
  void ShowTrack(qelLine_C* track);
  void ResetRows();
  void RelabelRows();
  QString GetValue(int row) const;
};

class CTrackSlider : public QSlider {
public:
  explicit CTrackSlider(QWidget* parent);

  void SetTrack(qelLine_C* track);
  qelLine_C* GetTrack() const;
  int64_t GetOffset() const { return m_span.OffsetAt(value()); }
  qelWayPoint_C* GetPointAtPos() const;
  // False when it stood at its maximum (it is then rewound to 0).
  bool Step(int n);
  void AnnouncePoint();
  void UpdateTimeText();
  int64_t TimeToPos(uint64_t utc) const { return m_span.TimeToPos(utc); }
  void SetPosFromPoint(const qelWayPoint_C* point);
  int32_t GetListenerId() const { return m_events.Id(); }

  QLabel* m_pTimeLabel = nullptr;

private:
  void i_OnEvent(int32_t eventId, void* data);

  qelObjKey_S m_track;
  SliderSpan_S m_span;
  evSubscription_C m_events;
};

class CTrackListDlg : public QWidget {
public:
  enum { IDD = 300, kPlayTimer = 20, kTickMs = 200 };
  explicit CTrackListDlg(QWidget* parent = nullptr);

  void OnInitDialog();
  void ResetLocalizedResources();
  void UpdateContents(bool force);
  void SelectTrack(qelLine_C* track);
  void SetTabContainer(QTabWidget* tabs) { m_deferred.SetTabContainer(tabs); }
  bool IsActiveTab() const { return m_deferred.IsFront(); }

  void OnPlay();
  bool IsPlaying() const { return m_playing; }
  // One playback tick (timer 20).
  void OnTimer();
  void OnRemoveTracks();
  // Removes the drift points of the selected tracks (the button stays hidden).
  void OnDriftCorrection();
  QPushButton* GetDriftButton() const { return m_drift; }
  void EnablePlayback();
  void UpdateRemoveButton();
  bool IsDirty() const { return m_deferred.IsDirty(); }
  int GetPauseTicks() const { return m_nPauseTicks; }
  bool IsPausing() const { return m_bPausing; }

  CTrackObjGridListWnd* GetGrid() const { return m_grid; }
  CTrackPropGridWnd* GetPropGrid() const { return m_props; }
  CTrackSlider* GetSlider() const { return m_slider; }
  QComboBox* GetSpeedList() const { return m_speed; }
  QCheckBox* GetSlideShowBox() const { return m_slideShow; }
  QPushButton* GetPlayButton() const { return m_play; }
  QTimer* GetPlayTimer() const { return m_timer; }
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Refresh();
  void i_StopPlayback();
  void i_DropTrack();
  void i_TakeNextPhoto(bool fromStart);

  QPushButton* m_remove;
  QPushButton* m_drift;
  CTrackObjGridListWnd* m_grid;
  QLabel* m_propLabel;
  CTrackPropGridWnd* m_props;
  DeferredPane_C m_deferred{this, [this] { i_Refresh(); }};
  QPushButton* m_play;
  CTrackSlider* m_slider;
  QComboBox* m_speed;
  QLabel* m_time;
  QCheckBox* m_slideShow;
  QTimer* m_timer;
  bool m_playing = false;
  CPhoto* m_pNextPhoto = nullptr;
  bool m_bPausing = false;
  int m_nPauseTicks = 0;
  evSubscription_C m_events;
};
