// The player of the media pane. For each media item it writes a small page
// file (UTF-16LE with a byte-order mark) as the program always has: the
// empty player page, the media player page whose script reports back through
// status texts ("cmd#<message>#<argument>"), or the movie page. The pages
// are kept for whoever opens them; the playing itself is done here by Qt
// Multimedia, which stands in for the page script: it loads the item, pauses
// on the first playing and reports the video size and duration through the
// same status texts, then the play, pause and stop events. Movies wait
// unstarted, as their page does, and report only their size and duration
// once loaded. A medium the player cannot decode stops, and a message box
// says why. Under the picture stand the player's own controls (play, pause,
// stop, a position slider and the time), as the page's player shows them.
// The player's sound goes to the sound server through the program's own
// writer (plat::SoundOut), never through Qt's sound device: a sound runs on
// a clock of its own and a video on its pictures, and the writer follows
// them, decoding the sound from the file. A server that goes away or was never
// there then only leaves them silent; Qt's own output to a server that went
// away stopped the playing for good and hung whoever stopped the player.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "kyWStr.h"

class CMedia;
class CMediaListDlg;
class QFile;
class QIcon;
class QLabel;
class QMediaPlayer;
class QSlider;
class QTimer;
class QToolButton;
class QVideoSink;
class QVideoWidget;
namespace plat {
class MediaClock;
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

  // The URL of the last page shown ("file://" + its path).
  const kyWStr_C& GetUrl() const { return m_strUrl; }
  // Whether the page shown has a full-screen function and a medium with a
  // picture plays or is paused in it (a sound has none to show).
  bool CanFullScreen() const;
  QMediaPlayer* Player() const { return m_player; }
  // How many media information messages the player has sent so far.
  int InfoReports() const { return m_infoReports; }
  QVideoWidget* Video() const { return m_video; }
  QToolButton* PlayButton() const { return m_playBtn; }
  QToolButton* PauseButton() const { return m_pauseBtn; }
  QToolButton* StopButton() const { return m_stopBtn; }
  QSlider* SeekSlider() const { return m_seek; }
  QLabel* TimeLabel() const { return m_time; }
  // Of the sound's last play: bytes the sound server took, and whether the
  // server was not there or went away.
  int64_t SoundBytesWritten() const;
  bool SoundLost() const;
  // Of a film that plays: the place (ms) of its sound that is heard now, and
  // of its pictures that is shown now; false while there is none.
  bool SoundHeard(int64_t* ms) const;
  bool PictureShown(int64_t* ms) const;

  // The process-wide state: the last played path and the page counters.
  static void ResetProcessState();

protected:
  // The sink the picture widget shows; none while the widget has none, and
  // then the medium plays without a picture until it has one.
  virtual QVideoSink* PictureSink() const;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum PageKind { PageInit = 0, PagePlayer = 1, PageQuickTime = 2 };
  void i_ShowPage(PageKind kind, const kyWStr_C& text);
  void i_EnsurePlayer();
  // The player's pictures go to the picture widget's sink once it has one.
  void i_AttachSink();
  // Whether the medium loaded has pictures to show (a sound and the empty
  // page have none).
  bool i_HasPictures() const;
  // The picture widget shows no picture.
  void i_ClearPicture();
  // The medium's sound, decoded by the writer; dropped with the medium.
  void i_LoadSound(const QUrl& url);
  void i_DecodeSound();
  // The start of the medium's sound is decoded as it loads: one that is
  // there and does not decode stops the medium, as the player's own
  // failures do.
  void i_CheckSound();
  void i_OnSoundCheck();
  // Where the sound played ended (ms), when it ended before the length the
  // medium's header claims; -1 otherwise.
  int64_t i_SoundEnd() const;
  void i_DropSound();
  void i_OnSoundFailed();
  // The writer plays while the medium plays, from where it stands, or
  // from restartAt (ms) after a move.
  void i_FollowSound(int64_t restartAt = -1);
  void i_OnPlaybackState(int state);
  void i_FirstPlay();
  // waitForPicture: a video whose size is not known yet reports with its
  // first picture.
  void i_ReportMediaInfo(bool waitForPicture = true);
  // The player failed on the medium: it stops and says why.
  void i_OnError(int error, const QString& detail);
  // A sound, or a video with no sink for its pictures, has nothing to pace
  // the player: its position runs on the silent clock.
  bool i_Silent() const;
  void i_SilentHalt();
  void i_OnSilentTick();
  void i_OnEnd();
  void i_UpdateControls();
  void i_PaintSigns();
  // The picture goes back under the pane's controls.
  void i_LeaveFullScreen();

  CMediaListDlg* m_pOwner;
  kyWStr_C m_strUrl;
  QMediaPlayer* m_player = nullptr;
  // The medium opened for the player when its path does not reach FFmpeg.
  std::unique_ptr<QFile> m_sourceFile;
  QUrl m_soundUrl;
  std::unique_ptr<plat::SoundOut> m_sound;
  // A film's clock as its pictures reach the sink; its sound keeps to it.
  std::shared_ptr<plat::MediaClock> m_clock;
  bool m_soundPlaying = false;
  QVideoWidget* m_video = nullptr;
  // The sink the player renders into and whose pictures are watched here.
  QPointer<QVideoSink> m_sink;
  QToolButton* m_playBtn = nullptr;
  QToolButton* m_pauseBtn = nullptr;
  QToolButton* m_stopBtn = nullptr;
  QSlider* m_seek = nullptr;
  QLabel* m_time = nullptr;
  QWidget* m_fullFrame = nullptr;
  bool m_fullActivated = false;
  QTimer* m_silentTick = nullptr;
  QTimer* m_soundCheck = nullptr;
  QElapsedTimer m_silentRun;
  int64_t m_silentPos = 0;
  // Where the silent clock last stopped at the sound's end; -1: it did not.
  int64_t m_silentEnd = -1;
  // Where the medium was moved to while it did not play; -1: none.
  int64_t m_heldPos = -1;
  bool m_silentRunning = false;
  bool m_settingSlider = false;
  int m_ends = 0;
  PageKind m_kind = PageInit;
  bool m_firstTimePlay = false;
  bool m_reporting = false;
  bool m_infoPending = false;
  bool m_movieInfo = false;
  bool m_failed = false;
  bool m_clearingPicture = false;
  int m_infoReports = 0;
};
