// The player of the media pane. For each media item it writes a small page
// file (UTF-16LE with a byte-order mark) as the program always has: the
// empty player page, the media player page whose script reports back through
// status texts ("cmd#<message>#<argument>"), or the movie page. The pages
// are kept for whoever opens them; the playing itself is done here, standing
// in for the page script: it loads the item, pauses on its start and reports
// the video size and duration through the same status texts, then the play,
// pause and stop events. Movies wait unstarted, as their page does, and
// report only their size and duration once loaded. A medium the player
// cannot decode stops, and a message box says why. Under the picture stand
// the player's own controls (play, pause, stop, a position slider and the
// time), as the page's player shows them.
//
// A film is played by plat::Film, which reads it once and decodes its sound
// and pictures together: its sound's clock (what the sound server has
// played) is the film's clock, and the picture widget here, a plain widget
// of the program, paints each picture once that clock reaches it. A sound
// is played by plat::SoundOut and runs on a steady clock of its own. A
// server that goes away or was never there only leaves them silent.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "kyWStr.h"

class CMedia;
class CMediaListDlg;
class QIcon;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
namespace plat {
class Film;
class FilmProbe;
class SoundOut;
}

// The page texts, line by line as the pages are written.
kyWStr_C mediaInitPageText();
// path: the media file's absolute path (backslashes become slashes, then it
// is escaped for the script string).
kyWStr_C mediaPlayerPageText(const kyWChar* path);
kyWStr_C mediaQuickTimePageText(const kyWChar* path);
// "mm:ss" of a duration in milliseconds ("h:mm:ss" from one hour on).
kyWStr_C mediaDurationText(int64_t ms);
// The full-screen sign in the button's text colour, fainter when disabled.
QIcon mediaFullScreenIcon(const QWidget* button);

class CMediaPlayerHtmlCtrl : public QWidget {
public:
  explicit CMediaPlayerHtmlCtrl(CMediaListDlg* owner, QWidget* parent = nullptr);
  ~CMediaPlayerHtmlCtrl() override;

  // The owner goes: the player stops and reports nothing more.
  void Detach();
  void ShowInitPage();
  void PlayMedia(CMedia* media);
  // Shows the picture on the whole screen, or back in the pane when it is
  // there already. Escape, a double click, the medium's end, closing the
  // window or leaving it for another bring it back with the controls.
  void FullScreen();
  bool IsFullScreen() const;
  // The window that holds the picture while it fills the screen.
  QWidget* FullScreenWindow() const { return m_fullFrame; }
  // The status bridge; true when the text was a message that was handled.
  bool OnStatusCmd(const kyWChar* text);
  // The controls' tooltips from the string table.
  void ResetLocalizedResources();

  // What the controls do.
  void Play();
  void Pause();
  void Stop();
  void Seek(int64_t ms);
  // Where the medium stands, in milliseconds, and whether it runs.
  int64_t Position() const;
  bool IsPlaying() const;
  // How many times a medium has played to its end.
  int EndsReached() const { return m_ends; }
  // Whether the medium loaded plays, stands paused, or stands stopped (or
  // none is loaded).
  enum class State { Stopped, Paused, Playing };
  State PlayState() const { return m_state; }
  // The medium's length (ms): the longer of what its header claims and
  // what was met while playing it; 0 while none is loaded.
  int64_t Duration() const;
  // Whether the medium loaded has pictures to show (a sound and the empty
  // page have none).
  bool HasPictures() const;

  // The URL of the last page shown ("file://" + its path).
  const kyWStr_C& GetUrl() const { return m_strUrl; }
  // Whether the page shown has a full-screen function and a medium with a
  // picture plays or is paused in it (a sound has none to show).
  bool CanFullScreen() const;
  // How many media information messages the player has sent so far.
  int InfoReports() const { return m_infoReports; }
  // The widget the pictures are painted in (object name "mediaPicture"):
  // what it paints is what the user sees.
  QWidget* PictureWidget() const { return m_picture; }
  QToolButton* PlayButton() const { return m_playBtn; }
  QToolButton* PauseButton() const { return m_pauseBtn; }
  QToolButton* StopButton() const { return m_stopBtn; }
  QSlider* SeekSlider() const { return m_seek; }
  QLabel* TimeLabel() const { return m_time; }
  // Of the sound's last play: bytes the sound server took, and whether the
  // server was not there or went away.
  int64_t SoundBytesWritten() const;
  bool SoundLost() const;
  // Of the film's last play: pictures dropped as late.
  int64_t PicturesDropped() const;

  // The process-wide state: the last played path and the page counters.
  static void ResetProcessState();

protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum PageKind { PageInit = 0, PagePlayer = 1, PageQuickTime = 2 };
  void i_ShowPage(PageKind kind, const kyWStr_C& text);
  // Drops the medium loaded: its film or sound, its picture and its place.
  void i_Unload();
  // The medium looked through: it is loaded and reported, or says why not
  // (i_OnLoaded); read through for its parts, its length follows.
  void i_OnProbed();
  void i_OnLoaded();
  // The picture widget shows no picture.
  void i_ClearPicture();
  // The film's pictures are made no larger than the widget shows them.
  void i_SizePictures();
  // The film's picture at ms, paused there.
  void i_ShowFilmAt(int64_t ms);
  // Paints the film's picture whose time has come, and looks for its end.
  void i_OnFrameTick();
  // The medium's sound, decoded by the writer; dropped with the medium.
  void i_DecodeSound();
  // The start of a sound is decoded as it loads: one that is there and does
  // not decode stops the medium, as the player's own failures do.
  void i_CheckSound();
  void i_OnSoundCheck();
  // Where the sound played ended (ms), when it ended before the length the
  // medium's header claims; -1 otherwise.
  int64_t i_SoundEnd() const;
  void i_DropSound();
  void i_OnSoundFailed();
  // The writer plays while a sound plays, from where it stands, or from
  // restartAt (ms) after a move.
  void i_FollowSound(int64_t restartAt = -1);
  void i_ReportMediaInfo();
  // The medium cannot be played: it stops and says why.
  void i_OnError(const QString& detail);
  void i_OnSoundTick();
  // The medium reached its end, standing at endMs.
  void i_OnEnd(int64_t endMs);
  void i_Report(const kyWChar* text);
  void i_UpdateControls();
  void i_PaintSigns();
  // The picture goes back under the pane's controls.
  void i_LeaveFullScreen();

  CMediaListDlg* m_pOwner;
  kyWStr_C m_strUrl;
  // The medium loaded: its file (as the file system names it), what it
  // holds, and whether it was found playable.
  QString m_path;
  std::string m_filePath;
  struct Info;
  std::unique_ptr<Info> m_info;
  bool m_loaded = false;
  // Looking the medium through, while it loads.
  std::unique_ptr<plat::FilmProbe> m_probe;
  QTimer* m_probeTick = nullptr;
  QTimer* m_resizeShow = nullptr;
  bool m_movie = false;
  State m_state = State::Stopped;
  // Where the medium stands while it does not play, and where a play
  // started from.
  int64_t m_pos = 0;
  // It stopped at its end: the next Play starts from its start.
  bool m_atEnd = false;
  std::unique_ptr<plat::Film> m_film;
  // A film held at the handle of the position bar while it is dragged.
  bool m_filmHeld = false;
  // A picture asked for (a paused film moved) and not painted yet.
  bool m_showPending = false;
  // Frame ticks since the controls were last brought up to date.
  int m_ticksUnshown = 0;
  std::unique_ptr<plat::SoundOut> m_sound;
  bool m_soundPlaying = false;
  QWidget* m_picture = nullptr;
  QToolButton* m_playBtn = nullptr;
  QToolButton* m_pauseBtn = nullptr;
  QToolButton* m_stopBtn = nullptr;
  QSlider* m_seek = nullptr;
  QLabel* m_time = nullptr;
  QWidget* m_fullFrame = nullptr;
  bool m_fullActivated = false;
  // A film's pictures are looked at this often; a sound's clock less often.
  QTimer* m_frameTick = nullptr;
  QTimer* m_soundTick = nullptr;
  QTimer* m_soundCheck = nullptr;
  QElapsedTimer m_soundRun;
  bool m_settingSlider = false;
  int m_ends = 0;
  PageKind m_kind = PageInit;
  bool m_reporting = false;
  bool m_failed = false;
  int m_infoReports = 0;
};
