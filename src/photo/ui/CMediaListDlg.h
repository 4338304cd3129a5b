// The media pane (dialog 301, the "Media List" page): the media items that
// are not photos in a grid, the current item's properties, the player, a
// full-screen button and removal of the selected items. It follows the
// change-event bus and announces the user's choice of an item (MediaSelect).
#pragma once

#include <QTableView>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "evSubscription.h"
#include "photoGridBase.h"
#include "kyWStr.h"
#include "uiTabPane.h"

class CMedia;
class CMediaPlayerHtmlCtrl;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

class CMediaGridListWnd : public CFocusAnnouncingGrid {
public:
  explicit CMediaGridListWnd(QWidget* parent = nullptr);

  void Fill();
  void ClearGrid();
  void SelectMedia(CMedia* media);
  int GetSelectedMedia(std::vector<CMedia*>& list) const;
  CMedia* GetFocusedMedia() const;
  void SetHeaderTexts();
  QStandardItemModel* Model() const { return m_model; }
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  void i_AnnounceFocused() override;

private:

  QStandardItemModel* m_model;
  evSubscription_C m_events;
};

class CMediaPropGridWnd : public QTableView {
public:
  explicit CMediaPropGridWnd(QWidget* parent = nullptr);
  void Reset(bool redraw);
  void ShowMedia(CMedia* media);
  void SetMediaInfo(const kyWChar* size, const kyWChar* duration);
  QStandardItemModel* Model() const { return m_model; }
  // The process-wide last path shown.
  static void ResetLastPath();

private:
  QStandardItemModel* m_model;
};

class CMediaListDlg : public QWidget {
public:
  explicit CMediaListDlg(QWidget* parent = nullptr);
  ~CMediaListDlg() override;

  void SetTabContainer(QTabWidget* tabs);
  void ResetLocalizedResources();
  void Refresh(bool force);
  void ShowMedia(CMedia* media, bool force);
  void UpdateMediaInfo(const kyWChar* size, const kyWChar* duration);
  void OnPlayEvent() {}
  void OnStopEvent() {}
  void OnPauseEvent() {}
  void Clear();
  void OnSetFocus();
  void OnFullScreen();
  void OnRemove();

  // A refresh was asked while the page was not shown.
  bool IsRefreshPending() const { return m_deferred.IsDirty(); }

  CMediaGridListWnd* Grid() const { return m_grid; }
  CMediaPropGridWnd* Props() const { return m_props; }
  CMediaPlayerHtmlCtrl* Player() const { return m_player; }
  QPushButton* FullScreenButton() const { return m_fullScreen; }
  QPushButton* RemoveButton() const { return m_remove; }
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Refresh();
  void i_UpdateButtons();

  CMediaGridListWnd* m_grid;
  CMediaPlayerHtmlCtrl* m_player;
  CMediaPropGridWnd* m_props;
  QPushButton* m_fullScreen;
  QPushButton* m_remove;
  DeferredPane_C m_deferred{this, [this] { i_Refresh(); }};
  evSubscription_C m_events;
};
