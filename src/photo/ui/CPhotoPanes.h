// The two photo panes of the main frame's right dock: the viewer pane
// CPhotoMgrDlg (dialog 253: the current photo large, a strip of its
// neighbours, its name, time and comment, buttons to step, turn and remove)
// and the list pane CPhotoListDlg (dialog 256: every photo in a grid, the
// current one's picture and camera data, removal of the selected photos).
// Both follow the library's current photo and the change-event bus through
// their shared part, CPhotoPane; a pane hidden behind another page only notes
// what to rebuild and does it when it comes to the front.
#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

#include <cstdint>

#include "evSubscription.h"
#include "uiTabPane.h"

class CImgViewer;
class CPhoto;
class CPhotoGridListWnd;
class CPhotoMgrDlg;
class CPhotoPropGridWnd;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// Asks the main window to remove the current photo (its "Remove Photo"
// command), as both panes' remove buttons do.
void photoUiRequestRemove();

// The thumbnail strip of the viewer pane.
class CPhotoListWnd : public QWidget {
public:
  explicit CPhotoListWnd(CPhotoMgrDlg* owner);

  // Cell width b and the number of cells on each side for the current size.
  int CellWidth() const { return static_cast<int>(height() / 0.75); }
  int CellsPerSide() const;
  // The strip thumbnail of the photo file (cached by path); null image when
  // the file cannot be read.
  QImage GetThumbnail(CPhoto* photo);
  void Reset();
  void DropThumbnail(CPhoto* photo);
  bool RemoveThumbnail(CPhoto* photo);
  int CachedCount() const { return static_cast<int>(m_cache.size()); }
  // The steps from the current photo a click at x means (0: none).
  int StepsForClick(int x) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  CPhotoMgrDlg* m_owner;
  QHash<QString, QImage> m_cache;
};

// What both panes share: the viewer of the current photo, the deferred
// refresh and showing of a docked pane, the bus subscription and the focus.
class CPhotoPane : public QWidget {
public:
  void SetTabContainer(QTabWidget* tabs);
  void UpdateContents(bool force) { m_deferred.Update(force); }
  // Makes photo the library's current one and shows it: at once when the
  // pane is in front (or force), else when the pane gets the focus.
  void ShowPhoto(CPhoto* photo, bool force);
  // The pane's handling of the input focus (WM_SETFOCUS).
  void OnSetFocus();
  bool IsVisiblePane() const { return m_deferred.IsFront(); }
  int32_t GetListenerId() const { return m_events.Id(); }
  bool IsDirty() const { return m_deferred.IsDirty(); }
  bool IsPending() const { return m_deferred.IsShowPending(); }

protected:
  explicit CPhotoPane(QWidget* parent) : QWidget(parent) {}
  void focusInEvent(QFocusEvent* event) override;
  // The whole pane rebuilt from the library.
  virtual void i_Refresh() = 0;
  // The pane's own parts for the shown photo (null: none), after the viewer.
  virtual void i_ShowDetails(CPhoto* photo) = 0;
  virtual void i_UpdateButtons() = 0;

  CImgViewer* m_viewer = nullptr;
  DeferredPane_C m_deferred{this, [this] { i_Refresh(); }};
  evSubscription_C m_events;
};

class CPhotoMgrDlg : public CPhotoPane {
public:
  explicit CPhotoMgrDlg(QWidget* parent = nullptr);

  void Reset();
  void ResetLocalizedResources();
  void SaveComment();

  CPhotoListWnd* Strip() const { return m_strip; }
  QTimer* CommentTimer() const { return m_timer; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Refresh() override;
  void i_ShowDetails(CPhoto* photo) override;
  void i_UpdateButtons() override;
  void i_Rotate(int code);
  void i_Step(bool next);

  CPhotoListWnd* m_strip;
  QPushButton* m_prev;
  QPushButton* m_next;
  QPushButton* m_rotateLeft;
  QPushButton* m_rotateRight;
  QPushButton* m_remove;
  QLabel* m_name;
  QLabel* m_time;
  QLabel* m_commentLabel;
  QPlainTextEdit* m_comment;
  QTimer* m_timer;
};

class CPhotoListDlg : public CPhotoPane {
public:
  explicit CPhotoListDlg(QWidget* parent = nullptr);

  void Reset();
  void ResetLocalizedResources();
  void OnRemove();

  CPhotoGridListWnd* Grid() const { return m_grid; }
  CPhotoPropGridWnd* Props() const { return m_props; }

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Refresh() override;
  void i_ShowDetails(CPhoto* photo) override;
  void i_UpdateButtons() override;

  CPhotoGridListWnd* m_grid;
  CPhotoPropGridWnd* m_props;
  QPushButton* m_remove;
};
