#include "CMediaPlayer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaMetaData>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QPainterPath>
#include <QPixmap>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CMedia.h"
#include "CMediaListDlg.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "photoUiResource.h"
#include "platDirs.h"
#include "platSaveFile.h"
#include "platSoundOut.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "uiUtil.h"

namespace {

// A picture's start time, as Qt's FFmpeg backend stamps it, in microseconds.
constexpr int64_t kFrameTimeToUs = 1;

// Shared by every player of the process, as the pages' names are.
kyWStr_C g_lastPlayed;
int32_t g_counters[3] = {0, 0, 0};

const char* const kHead[] = {
    "<html>",
    "<head>",
    "<style type='text/css'>",
    "\thtml, body {",
    "\t\toverflow: hidden;",
    "\t\tmargin: 0;",
    "\t\tpadding: 0;",
    "\t\twidth: 100%;",
    "\t\theight: 100%;",
    "\t}",
    "</style>",
    "</head>",
    "<body>",
    "<OBJECT ID='Player' width=100% height=100% CLASSID='CLSID:6BF52A52-394A-11d3-B153-00C04F79FAA6'></OBJECT>",
};

const char* const kPlayerScript[] = {
    "<SCRIPT LANGUAGE='JScript'  FOR=Player EVENT=playStateChange(NewState)>",
    "\tswitch (NewState){",
    "\tcase 1:",
    "\t\tInvokeCmd('ntStopEvent', '');",
    "\t\tbreak;",
    "\tcase 2:",
    "\t\tInvokeCmd('ntPauseEvent', '');",
    "\t\tbreak;",
    "\tcase 3:",
    "\t\tif (firstTimePlay) {",
    "\t\t\tPlayer.controls.pause();",
    "\t\t\tntUpdateMediaInfo();",
    "\t\t\tfirstTimePlay = false;",
    "\t\t} else {",
    "\t\t\tInvokeCmd('ntPlayEvent', '');",
    "\t\t}",
    "\t\tbreak;",
    "\tdefault:",
    "\t\tbreak;",
    "}",
    "</SCRIPT>",
    "<script>",
    "function InvokeCmd(cmdName, cmdArg) {",
    "\twindow.status = 'cmd#'+cmdName+'#'+cmdArg;",
    "}",
    "function ntUpdateMediaInfo() {",
    "\tvar cmdName = 'updateMediaInfo';",
    "\tvar mediaSize = '';",
    "\tvar duration = '';",
    "\tif (Player.currentMedia) {",
    "\t\tvar Height = Player.currentMedia.imageSourceHeight;",
    "\t\tvar Width =  Player.currentMedia.imageSourceWidth;",
    "\t\tif (Height != 0 && Width != 0)",
    "\t\t\tmediaSize = Width + ' x ' + Height;",
    "\t\tduration = Player.currentMedia.durationString;",
    "\t}",
    "\tInvokeCmd(cmdName, mediaSize+'#'+duration);",
    "}",
    "function SetFullScreen() {",
    "\tif (Player.currentMedia && (Player.playState == 3 || Player.playState == 2)) {",
    "\t\tPlayer.fullScreen = true;",
    "\t}",
    "}",
    "\tfirstTimePlay = true;",
    "\tPlayer.stretchToFit = true;",
    "\tPlayer.enableContextMenu = false;",
};

void AddLines(kyWStr_C& out, const char* const* lines, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    out.Append(kyUtf8ToWcs(lines[i]).c_str());
    out.AppendChar(u'\n');
  }
}

template <size_t N>
void AddLines(kyWStr_C& out, const char* const (&lines)[N])
{
  AddLines(out, lines, N);
}

// The media path as the script string holds it: slashes for backslashes,
// then escaped so that no name can end the string.
kyWStr_C ScriptPath(const kyWChar* path)
{
  kyWStr_C p(path ? path : u"");
  p.Replace(u"\\", u"/");
  p.EscapeJs();
  return p;
}

// A play, pause or stop sign in the button's text colour: the style's own
// signs are black, which the dark skin does not show.
enum MediaSign { kSignPlay, kSignPause, kSignStop, kSignFullScreen };

QPixmap MediaSignPixmap(MediaSign sign, const QColor& color, qreal ratio)
{
  const int side = 16;
  QPixmap pm(QSize(side, side) * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  switch (sign) {
    case kSignPlay: {
      QPainterPath path;
      path.moveTo(4, 2);
      path.lineTo(14, 8);
      path.lineTo(4, 14);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case kSignPause:
      p.drawRect(QRectF(3.5, 2.5, 3.5, 11));
      p.drawRect(QRectF(9, 2.5, 3.5, 11));
      break;
    case kSignStop: p.drawRect(QRectF(3, 3, 10, 10)); break;
    case kSignFullScreen: {
      // Four corners pointing outwards.
      p.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      const QPointF corners[4][3] = {{{2, 6}, {2, 2}, {6, 2}},
                                     {{10, 2}, {14, 2}, {14, 6}},
                                     {{14, 10}, {14, 14}, {10, 14}},
                                     {{6, 14}, {2, 14}, {2, 10}}};
      for (const auto& c : corners)
        p.drawPolyline(c, 3);
      break;
    }
  }
  return pm;
}

QIcon MediaSignIcon(MediaSign sign, const QWidget* button)
{
  const QPalette& pal = button->palette();
  const qreal ratio = button->devicePixelRatioF();
  const QColor text = pal.color(QPalette::Active, QPalette::ButtonText);
  const QColor back = pal.color(QPalette::Active, QPalette::Window);
  // Halfway to the background when disabled: a skin gives both states one
  // text colour.
  const QColor faded((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
                     (text.blue() + back.blue()) / 2);
  QIcon icon;
  icon.addPixmap(MediaSignPixmap(sign, text, ratio), QIcon::Normal);
  icon.addPixmap(MediaSignPixmap(sign, faded, ratio), QIcon::Disabled);
  return icon;
}

// The position bar: a click beside the handle moves the medium to where it
// was clicked and a drag goes on from there; the slider itself would step a
// page of its millisecond range.
class PositionSlider : public QSlider {
public:
  using QSlider::QSlider;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::LeftButton && maximum() > minimum()) {
      QStyleOptionSlider opt;
      initStyleOption(&opt);
      const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
      const QPoint at = event->position().toPoint();
      if (!handle.contains(at)) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), at.x() - groove.x() - handle.width() / 2,
                                                 groove.width() - handle.width(), opt.upsideDown));
      }
    }
    QSlider::mousePressEvent(event);
  }
};

kyWStr_C MediaPath(CMedia* media)
{
  if (qelMedia_C* rec = media->GetFileRecord())
    return kyWStr_C(rec->GetPath());
  return media->GetPath();
}

// The folder of a page kind; the movie page goes to the state folder, where
// the program keeps the files it writes "in its own folder".
std::string PageFolder(int kind)
{
  if (kind == 2)
    return plat::StateDir();
  CProjectMgr* mgr = photoPrjMgr();
  return mgr ? kyWcsToUtf8(mgr->GetActivePrjFolder().GetBuffer()) : std::string();
}

// Sets the player on the file. Qt's FFmpeg backend hands FFmpeg the file's
// path as Latin-1, so that a path with any other letter names no file: such
// a file is given opened, under its own URL (which names it in messages).
void SetPlayerSource(QMediaPlayer* player, const QUrl& url, std::unique_ptr<QFile>& file)
{
  std::unique_ptr<QFile> opened;
  const QString path = url.toLocalFile();
  if (!path.isEmpty() && url.toEncoded(QUrl::PreferLocalFile) != QFile::encodeName(path)) {
    opened = std::make_unique<QFile>(path);
    // One that cannot be opened is left to the player, which says why.
    if (!opened->open(QIODevice::ReadOnly))
      opened.reset();
  }
  if (opened)
    player->setSourceDevice(opened.get(), url);
  else
    player->setSource(url);
  // The file the player read before is let go only once it is off it.
  file = std::move(opened);
}

}  // namespace

QIcon mediaFullScreenIcon(const QWidget* button)
{
  return MediaSignIcon(kSignFullScreen, button);
}

kyWStr_C mediaInitPageText()
{
  kyWStr_C out;
  AddLines(out, kHead);
  static const char* const kTail[] = {"<script>", "\tPlayer.stretchToFit = true;",
                                      "\tPlayer.enableContextMenu = false;", "</script>", "</body>", "</html>"};
  AddLines(out, kTail);
  return out;
}

kyWStr_C mediaPlayerPageText(const kyWChar* path)
{
  kyWStr_C out;
  AddLines(out, kHead);
  AddLines(out, kPlayerScript);
  kyWStr_C url;
  url.Format(u"\tPlayer.URL = 'file://%s';", ScriptPath(path).GetBuffer());
  out.AppendStr(url);  // the one line without a line feed
  static const char* const kTail[] = {"</script>", "</body>", "</html>"};
  AddLines(out, kTail);
  return out;
}

kyWStr_C mediaQuickTimePageText(const kyWChar* path)
{
  kyWStr_C out;
  static const char* const kTop[] = {"<html>", "<head>",
                                     "<script src='AC_QuickTime.js' language='javascript'></script>"};
  AddLines(out, kTop);
  AddLines(out, kHead + 2, 9);
  static const char* const kBody[] = {"</head>", "<body>", "<script>"};
  AddLines(out, kBody);
  kyWStr_C call;
  call.Format(u"QT_WriteOBJECT('file://%s', '100%%', '100%%', '', 'AUTOPLAY', 'False', 'SCALE', 'Aspect');\n",
              ScriptPath(path).GetBuffer());
  out.AppendStr(call);
  static const char* const kTail[] = {"</script>", "</body>", "</html>"};
  AddLines(out, kTail);
  return out;
}

kyWStr_C mediaDurationText(int64_t ms)
{
  const int64_t total = ms / 1000;
  kyWStr_C text;
  if (total >= 3600)
    text.Format(u"%d:%02d:%02d", static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60),
                static_cast<int>(total % 60));
  else
    text.Format(u"%02d:%02d", static_cast<int>(total / 60), static_cast<int>(total % 60));
  return text;
}

void CMediaPlayerHtmlCtrl::ResetProcessState()
{
  g_lastPlayed = kyWStr_C();
  for (int32_t& c : g_counters)
    c = 0;
}

CMediaPlayerHtmlCtrl::CMediaPlayerHtmlCtrl(CMediaListDlg* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner), m_clock(std::make_shared<plat::MediaClock>())
{
  uiSetCtlId(this, IDC_MEDIA_PLAYER);
  // Qt's FFmpeg backend decodes the usual video and sound kinds by itself;
  // the GStreamer one needs plugin packages that are seldom all there. The
  // backend is chosen when the first video output is made.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_video = new QVideoWidget(this);
  layout->addWidget(m_video, 1);
  // The controls the page's player shows under its picture: the position
  // on a line of its own, the buttons and the time under it, so that they
  // fit the narrow pane.
  m_seek = new PositionSlider(Qt::Horizontal, this);
  uiSetCtlId(m_seek, IDC_MEDIA_SEEK);
  layout->addWidget(m_seek);
  auto* row = new QHBoxLayout();
  row->setSpacing(2);
  auto button = [this, row](int id) {
    auto* b = new QToolButton(this);
    uiSetCtlId(b, id);
    row->addWidget(b);
    return b;
  };
  m_playBtn = button(IDC_MEDIA_PLAY);
  m_pauseBtn = button(IDC_MEDIA_PAUSE);
  m_stopBtn = button(IDC_MEDIA_STOP);
  i_PaintSigns();
  row->addStretch(1);
  m_time = new QLabel(this);
  uiSetCtlId(m_time, IDC_MEDIA_TIME);
  row->addWidget(m_time);
  layout->addLayout(row);
  connect(m_playBtn, &QToolButton::clicked, this, [this] { Play(); });
  connect(m_pauseBtn, &QToolButton::clicked, this, [this] { Pause(); });
  connect(m_stopBtn, &QToolButton::clicked, this, [this] { Stop(); });
  connect(m_seek, &QSlider::valueChanged, this, [this](int value) {
    if (!m_settingSlider)
      Seek(value);
  });
  // Held, the handle keeps the sound silent; let go, it plays from there.
  connect(m_seek, &QSlider::sliderPressed, this, [this] { i_FollowSound(); });
  connect(m_seek, &QSlider::sliderReleased, this, [this] { i_FollowSound(m_seek->value()); });
  m_silentTick = new QTimer(this);
  m_silentTick->setInterval(100);
  connect(m_silentTick, &QTimer::timeout, this, [this] { i_OnSilentTick(); });
  m_soundCheck = new QTimer(this);
  m_soundCheck->setInterval(20);
  connect(m_soundCheck, &QTimer::timeout, this, [this] { i_OnSoundCheck(); });
  ResetLocalizedResources();
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_PaintSigns()
{
  m_playBtn->setIcon(MediaSignIcon(kSignPlay, m_playBtn));
  m_pauseBtn->setIcon(MediaSignIcon(kSignPause, m_pauseBtn));
  m_stopBtn->setIcon(MediaSignIcon(kSignStop, m_stopBtn));
}

void CMediaPlayerHtmlCtrl::changeEvent(QEvent* event)
{
  // A skin sets the buttons' colours when it polishes them.
  if (m_playBtn && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
    i_PaintSigns();
  QWidget::changeEvent(event);
}

void CMediaPlayerHtmlCtrl::showEvent(QShowEvent* event)
{
  i_PaintSigns();
  QWidget::showEvent(event);
}

void CMediaPlayerHtmlCtrl::hideEvent(QHideEvent* event)
{
  // Another tab or page: the picture does not stay on the screen without it.
  i_LeaveFullScreen();
  QWidget::hideEvent(event);
}

void CMediaPlayerHtmlCtrl::ResetLocalizedResources()
{
  m_playBtn->setToolTip(uiLoadString(IDS_PLAY));
  m_pauseBtn->setToolTip(uiLoadString(IDS_MEDIA_PAUSE));
  m_stopBtn->setToolTip(uiLoadString(IDS_STOP));
  m_playBtn->setAccessibleName(m_playBtn->toolTip());
  m_pauseBtn->setAccessibleName(m_pauseBtn->toolTip());
  m_stopBtn->setAccessibleName(m_stopBtn->toolTip());
}

CMediaPlayerHtmlCtrl::~CMediaPlayerHtmlCtrl()
{
  Detach();
  // The player's threads render into the video widget's sink until the
  // player lets them go: it goes before its output, which the widget would
  // otherwise delete in the wrong order.
  if (m_player) {
    m_player->setVideoSink(nullptr);
    delete m_player;
    m_player = nullptr;
  }
  i_DropSound();
}

void CMediaPlayerHtmlCtrl::Detach()
{
  i_LeaveFullScreen();
  // Stopping reports a state change; nobody may hear it any more.
  m_pOwner = nullptr;
  m_reporting = false;
  i_SilentHalt();
  if (m_sound)
    m_sound->Stop();
  m_soundPlaying = false;
  if (m_player) {
    m_player->disconnect(this);
    m_player->stop();
  }
}

void CMediaPlayerHtmlCtrl::i_EnsurePlayer()
{
  if (m_player)
    return;
  m_player = new QMediaPlayer(this);
  connect(m_player, &QMediaPlayer::playbackStateChanged, this,
          [this](QMediaPlayer::PlaybackState state) {
            if (state == QMediaPlayer::PlayingState)
              m_heldPos = -1;
            i_OnPlaybackState(static_cast<int>(state));
            i_UpdateControls();
          });
  // The player says "playing" as soon as it is asked to; the page's first
  // playing state comes once the medium is loaded and runs.
  connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    i_FirstPlay();
    // A movie is not started: its size and duration are told once loaded.
    if (m_movieInfo && status == QMediaPlayer::LoadedMedia) {
      m_movieInfo = false;
      QTimer::singleShot(0, this, [this, source = m_player->source()] {
        if (m_kind == PageQuickTime && m_player->source() == source)
          i_ReportMediaInfo(false);
      });
    }
    // An end reported after the medium was moved away from it is the
    // decoder's late word on where it stood before.
    if (status == QMediaPlayer::EndOfMedia && m_heldPos < 0)
      i_OnEnd();
    i_UpdateControls();
  });
  connect(m_player, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& detail) { i_OnError(static_cast<int>(error), detail); });
  connect(m_player, &QMediaPlayer::durationChanged, this, [this] { i_UpdateControls(); });
  connect(m_player, &QMediaPlayer::positionChanged, this, [this] { i_UpdateControls(); });
  connect(m_player, &QMediaPlayer::seekableChanged, this, [this] { i_UpdateControls(); });
  i_AttachSink();
}

QVideoSink* CMediaPlayerHtmlCtrl::PictureSink() const
{
  return m_video ? m_video->videoSink() : nullptr;
}

void CMediaPlayerHtmlCtrl::i_AttachSink()
{
  QVideoSink* sink = PictureSink();
  if (!m_player || !sink || sink == m_sink)
    return;
  if (m_sink)
    disconnect(m_sink, nullptr, this, nullptr);
  // A video that ran on the silent clock goes on from there with its pictures.
  const bool silent = i_Silent();
  const bool running = m_silentRunning;
  const int64_t at = Position();
  m_sink = sink;
  m_player->setVideoSink(sink);
  if (silent && !i_Silent()) {
    i_SilentHalt();
    m_player->setPosition(at);
    if (running)
      m_player->play();
  }
  // The decoder's threads hand their pictures to the picture widget through
  // the event loop: one handed over just before the medium changed reaches
  // it after the player cleared it, and would stay on under a sound or the
  // empty page. Heard here right after the widget got it (connected after
  // the widget's own), it is taken away again at once.
  // The film's clock is taken where the decoder's thread hands each picture
  // over, at the time it is shown, not when the event loop gets to it.
  connect(
      sink, &QVideoSink::videoFrameChanged, this,
      [clock = m_clock](const QVideoFrame& frame) {
        if (frame.isValid() && frame.startTime() >= 0)
          clock->Set(frame.startTime() * kFrameTimeToUs,
                     frame.endTime() > frame.startTime() ? (frame.endTime() - frame.startTime()) * kFrameTimeToUs : 0);
      },
      Qt::DirectConnection);
  connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (frame.isValid() && !m_clearingPicture && !i_HasPictures())
      i_ClearPicture();
    // A video's size may be known only with its first picture.
    if (m_infoPending && m_sink && !m_sink->videoSize().isEmpty())
      i_ReportMediaInfo();
  });
}

bool CMediaPlayerHtmlCtrl::i_HasPictures() const
{
  return m_player && !m_player->source().isEmpty() && m_player->hasVideo();
}

void CMediaPlayerHtmlCtrl::i_ClearPicture()
{
  // The sink passes on only a picture other than the one it holds, and it
  // holds none already: a black one first, then none, as the player leaves
  // it when it stops.
  QVideoSink* sink = m_sink;
  if (!sink)
    return;
  QVideoFrame black(QVideoFrameFormat(QSize(2, 2), QVideoFrameFormat::Format_BGRX8888));
  if (black.map(QVideoFrame::WriteOnly)) {
    std::memset(black.bits(0), 0, static_cast<size_t>(black.mappedBytes(0)));
    black.unmap();
  }
  m_clearingPicture = true;
  sink->setVideoFrame(black);
  sink->setVideoFrame(QVideoFrame());
  m_clearingPicture = false;
}

void CMediaPlayerHtmlCtrl::i_LoadSound(const QUrl& url)
{
  i_DropSound();
  m_soundUrl = url;
}

void CMediaPlayerHtmlCtrl::i_DecodeSound()
{
  // The writer decodes the sound itself, from where each play starts and
  // only as fast as it is played, so that a long one takes no more memory
  // than a short one; a medium without sound stays silent.
  m_sound = std::make_unique<plat::SoundOut>(QFile::encodeName(m_soundUrl.toLocalFile()).toStdString());
  // A film's sound keeps to its pictures' clock; a sound is its own clock.
  if (i_HasPictures() && m_sink)
    m_sound->Follow(m_clock);
}

void CMediaPlayerHtmlCtrl::i_CheckSound()
{
  i_DecodeSound();
  m_sound->Check();
  m_soundCheck->start();
}

void CMediaPlayerHtmlCtrl::i_OnSoundCheck()
{
  if (m_sound && m_sound->Failed()) {
    m_soundCheck->stop();
    i_OnSoundFailed();
    return;
  }
  // A play under way says for itself when it fails.
  if (!m_sound || m_sound->Checked() || m_soundPlaying)
    m_soundCheck->stop();
}

int64_t CMediaPlayerHtmlCtrl::i_SoundEnd() const
{
  const int64_t end = m_sound ? m_sound->EndMs() : -1;
  return m_player && end >= 0 && end < m_player->duration() ? end : -1;
}

void CMediaPlayerHtmlCtrl::i_DropSound()
{
  // The writer's thread ends by itself; nothing waits for it.
  m_sound.reset();
  m_soundUrl = QUrl();
  m_soundPlaying = false;
}

void CMediaPlayerHtmlCtrl::i_OnSoundFailed()
{
  // The file stopped being read or its sound being decoded part-way: the
  // medium stops and the user is told, rather than the time running on in
  // silence.
  i_DropSound();
  i_OnError(QMediaPlayer::ResourceError, QStringLiteral("its sound could not be decoded"));
}

void CMediaPlayerHtmlCtrl::i_FollowSound(int64_t restartAt)
{
  // The first playing only loads the medium and pauses on its start; a
  // handle held on the position bar keeps it silent.
  if (m_sound && m_sound->Failed()) {
    i_OnSoundFailed();
    return;
  }
  const bool play = IsPlaying() && !m_firstTimePlay && !(m_seek && m_seek->isSliderDown());
  if (play && !m_sound && !m_soundUrl.isEmpty())
    i_DecodeSound();
  if (!m_sound) {
    m_soundPlaying = false;
    return;
  }
  // At its end the clock stops, and the writer, a little behind it, plays
  // out what it has left; a short sound would otherwise not be heard.
  const int64_t soundEnd = i_SoundEnd();
  const bool atEnd = m_player && m_player->duration() > 0 &&
                     (Position() >= m_player->duration() || (soundEnd >= 0 && Position() >= soundEnd));
  // Moved, the pictures' place is not known until the next one is shown.
  if (restartAt >= 0)
    m_clock->Clear(restartAt * 1000);
  m_clock->SetRunning(play);
  if (play && (!m_soundPlaying || restartAt >= 0))
    m_sound->Play(restartAt >= 0 ? restartAt : Position());
  else if (!play && m_soundPlaying && !atEnd)
    m_sound->Stop();
  m_soundPlaying = play;
}

int64_t CMediaPlayerHtmlCtrl::SoundBytesWritten() const
{
  return m_sound ? m_sound->BytesWritten() : 0;
}

bool CMediaPlayerHtmlCtrl::SoundLost() const
{
  return m_sound && m_sound->Lost();
}

bool CMediaPlayerHtmlCtrl::SoundHeard(int64_t* ms) const
{
  return m_sound && m_soundPlaying && m_sound->Heard(ms);
}

bool CMediaPlayerHtmlCtrl::PictureShown(int64_t* ms) const
{
  int64_t us = 0;
  if (!m_clock->Now(&us))
    return false;
  *ms = us / 1000;
  return true;
}

void CMediaPlayerHtmlCtrl::i_ShowPage(PageKind kind, const kyWStr_C& text)
{
  const std::string folder = PageFolder(kind);
  static const char* const kNames[3] = {"mediaPlayerInit%d.htm", "MediaPlayerTemp%d.htm",
                                        "QuickTimePlayerTemp%d.htm"};
  char name[64];
  std::snprintf(name, sizeof name, kNames[kind], static_cast<int>(g_counters[kind]));
  if (++g_counters[kind] > 4)
    g_counters[kind] = 0;
  std::string path = folder;
  if (path.empty() || path.back() != '/')
    path += '/';
  path += name;
  // UTF-16LE with its mark, replacing the file.
  std::string bytes = "\xFF\xFE";
  const kyWChar* p = text.GetBuffer();
  for (int i = 0; i < text.GetLength(); ++i) {
    bytes += static_cast<char>(p[i] & 0xFF);
    bytes += static_cast<char>(p[i] >> 8);
  }
  if (folder.empty() || !plat::SaveFileBytes(path, bytes.data(), bytes.size(), false)) {
    kyWStr_C msg;
    msg.Format(u"Failed to create file - %s!", kyUtf8ToWcs(path.c_str()).c_str());
    AppMessageBox(msg.GetBuffer(), MB_OK | MB_ICONERROR);
  }
  m_strUrl = kyWStr_C(kyUtf8ToWcs(("file://" + path).c_str()).c_str());
  m_kind = kind;
}

void CMediaPlayerHtmlCtrl::ShowInitPage()
{
  i_LeaveFullScreen();
  i_ShowPage(PageInit, mediaInitPageText());
  // The empty page holds no item: whatever comes next is loaded, the last
  // one too (an item removed and added again).
  g_lastPlayed = kyWStr_C();
  i_SilentHalt();
  i_DropSound();
  m_silentPos = 0;
  m_silentEnd = -1;
  m_heldPos = -1;
  if (m_player) {
    m_reporting = false;
    m_player->stop();
    m_player->setSource(QUrl());
    m_sourceFile.reset();
  }
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::PlayMedia(CMedia* media)
{
  if (!media)
    return;
  const kyWStr_C path = MediaPath(media);
  if (path == g_lastPlayed)
    return;
  g_lastPlayed = path;
  i_LeaveFullScreen();
  i_EnsurePlayer();
  m_reporting = false;
  m_infoPending = false;
  m_failed = false;
  i_SilentHalt();
  m_silentPos = 0;
  m_silentEnd = -1;
  m_heldPos = -1;
  m_player->stop();
  const QUrl url = QUrl::fromLocalFile(uiQStr(path));
  i_LoadSound(url);
  if (media->IsMovie()) {
    // The movie page does not start by itself; its size and duration are
    // shown once the movie is loaded.
    i_ShowPage(PageQuickTime, mediaQuickTimePageText(path.GetBuffer()));
    m_movieInfo = true;
    SetPlayerSource(m_player, url, m_sourceFile);
    i_CheckSound();
    i_UpdateControls();
    return;
  }
  i_ShowPage(PagePlayer, mediaPlayerPageText(path.GetBuffer()));
  m_movieInfo = false;
  m_firstTimePlay = true;
  m_reporting = true;
  SetPlayerSource(m_player, url, m_sourceFile);
  i_CheckSound();
  // A medium found undecodable while it loads is not started.
  if (!m_failed)
    m_player->play();
  i_UpdateControls();
}

bool CMediaPlayerHtmlCtrl::i_Silent() const
{
  if (!m_player || (m_player->hasVideo() && m_sink) || m_player->duration() <= 0)
    return false;
  const auto status = m_player->mediaStatus();
  return status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia &&
         status != QMediaPlayer::InvalidMedia;
}

void CMediaPlayerHtmlCtrl::i_SilentHalt()
{
  if (m_silentRunning)
    m_silentPos = Position();
  m_silentRunning = false;
  if (m_silentTick)
    m_silentTick->stop();
}

int64_t CMediaPlayerHtmlCtrl::Position() const
{
  if (m_silentRunning)
    return std::min<int64_t>(m_silentPos + m_silentRun.elapsed(), m_player->duration());
  if (i_Silent())
    return m_silentPos;
  if (!m_player)
    return 0;
  // Moved while it does not play, it stands where it was moved to: the
  // decoder's reports of the pictures it had on their way (its end too)
  // come late on a loaded machine and would be taken for its place.
  if (m_heldPos >= 0 && m_player->playbackState() != QMediaPlayer::PlayingState)
    return m_heldPos;
  // At its end a medium stands at its whole duration, where the decoder
  // last reports the start of its last picture.
  if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia && m_player->duration() > 0)
    return m_player->duration();
  return m_player->position();
}

bool CMediaPlayerHtmlCtrl::IsPlaying() const
{
  if (m_silentRunning)
    return true;
  return m_player && !i_Silent() && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void CMediaPlayerHtmlCtrl::Play()
{
  if (!m_player || m_player->source().isEmpty() || m_failed || IsPlaying())
    return;
  if (i_Silent()) {
    if (m_silentPos >= m_player->duration() || m_silentPos == m_silentEnd)
      m_silentPos = 0;
    m_silentEnd = -1;
    m_silentRun.start();
    m_silentRunning = true;
    m_silentTick->start();
    if (m_reporting)
      OnStatusCmd(u"cmd#ntPlayEvent#");
    i_UpdateControls();
    return;
  }
  if (m_heldPos >= 0)
    m_player->setPosition(m_heldPos);
  else if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
    m_player->setPosition(0);
  m_heldPos = -1;
  m_player->play();
}

void CMediaPlayerHtmlCtrl::Pause()
{
  if (!m_player)
    return;
  if (m_silentRunning) {
    i_SilentHalt();
    m_player->setPosition(m_silentPos);
    if (m_reporting)
      OnStatusCmd(u"cmd#ntPauseEvent#");
    i_UpdateControls();
    return;
  }
  if (m_player->playbackState() == QMediaPlayer::PlayingState)
    m_player->pause();
}

void CMediaPlayerHtmlCtrl::Stop()
{
  if (!m_player)
    return;
  const bool silent = m_silentRunning || i_Silent();
  i_SilentHalt();
  m_silentPos = 0;
  m_silentEnd = -1;
  if (m_player->playbackState() != QMediaPlayer::StoppedState)
    m_player->stop();
  else if (silent && m_reporting)
    OnStatusCmd(u"cmd#ntStopEvent#");
  m_heldPos = 0;
  m_player->setPosition(0);
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::Seek(int64_t ms)
{
  if (!m_player || m_player->source().isEmpty())
    return;
  ms = std::max<int64_t>(0, m_player->duration() > 0 ? std::min<int64_t>(ms, m_player->duration()) : ms);
  m_silentEnd = -1;
  if (m_silentRunning) {
    m_silentPos = ms;
    m_silentRun.start();
  } else {
    m_silentPos = ms;
  }
  m_heldPos = m_player->playbackState() == QMediaPlayer::PlayingState ? -1 : ms;
  m_player->setPosition(ms);
  if (m_seek && m_seek->isSliderDown()) {
    // A drag is silent; the sound starts again where it is let go, rather
    // than once for every step of the handle.
    if (m_sound && m_soundPlaying)
      m_sound->Stop();
    m_soundPlaying = false;
  } else {
    i_FollowSound(ms);
  }
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnSilentTick()
{
  if (!m_silentRunning)
    return;
  // A cut file ends where its sound ends, before the length its header
  // claims.
  const int64_t soundEnd = i_SoundEnd();
  if (Position() >= m_player->duration() || (soundEnd >= 0 && Position() >= soundEnd)) {
    i_SilentHalt();
    m_silentPos = soundEnd >= 0 ? soundEnd : m_player->duration();
    m_silentEnd = m_silentPos;
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
      m_player->stop();
    else if (m_reporting)
      OnStatusCmd(u"cmd#ntStopEvent#");
    i_OnEnd();
  }
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnEnd()
{
  ++m_ends;
  i_LeaveFullScreen();
}

void CMediaPlayerHtmlCtrl::i_UpdateControls()
{
  const bool loaded = m_player && !m_player->source().isEmpty() && !m_failed &&
                      m_player->mediaStatus() != QMediaPlayer::InvalidMedia &&
                      m_player->mediaStatus() != QMediaPlayer::NoMedia &&
                      m_player->mediaStatus() != QMediaPlayer::LoadingMedia;
  const bool playing = loaded && IsPlaying();
  const int64_t duration = loaded ? std::max<int64_t>(0, m_player->duration()) : 0;
  const int64_t position = loaded ? std::clamp<int64_t>(Position(), 0, duration > 0 ? duration : INT32_MAX) : 0;
  // A sink the widget did not have when the player was made is taken now.
  i_AttachSink();
  m_playBtn->setEnabled(loaded && !playing);
  m_pauseBtn->setEnabled(playing);
  m_stopBtn->setEnabled(loaded && (playing || position > 0 ||
                                   m_player->playbackState() == QMediaPlayer::PausedState));
  m_seek->setEnabled(loaded && duration > 0 && m_player->isSeekable());
  m_settingSlider = true;
  m_seek->setRange(0, static_cast<int>(std::min<int64_t>(duration, INT32_MAX)));
  // The keys step a second, and a tenth of the medium a page.
  m_seek->setSingleStep(1000);
  m_seek->setPageStep(static_cast<int>(std::clamp<int64_t>(duration / 10, 1000, INT32_MAX)));
  if (!m_seek->isSliderDown())
    m_seek->setValue(static_cast<int>(position));
  m_settingSlider = false;
  if (loaded && duration > 0) {
    kyWStr_C text;
    text.Format(u"%s / %s", mediaDurationText(position).GetBuffer(), mediaDurationText(duration).GetBuffer());
    m_time->setText(uiQStr(text));
  } else {
    m_time->clear();
  }
  i_FollowSound();
}

void CMediaPlayerHtmlCtrl::i_OnPlaybackState(int state)
{
  if (!m_reporting)
    return;
  switch (state) {
    case QMediaPlayer::StoppedState:
      OnStatusCmd(u"cmd#ntStopEvent#");
      break;
    case QMediaPlayer::PausedState:
      OnStatusCmd(u"cmd#ntPauseEvent#");
      break;
    case QMediaPlayer::PlayingState:
      if (m_firstTimePlay)
        i_FirstPlay();
      else
        OnStatusCmd(u"cmd#ntPlayEvent#");
      break;
    default:
      break;
  }
}

void CMediaPlayerHtmlCtrl::i_FirstPlay()
{
  if (!m_reporting || !m_firstTimePlay || m_player->playbackState() != QMediaPlayer::PlayingState)
    return;
  const auto status = m_player->mediaStatus();
  if (status != QMediaPlayer::BufferedMedia && status != QMediaPlayer::BufferingMedia)
    return;
  // Paused at once on the first picture, then the size and duration; the
  // report comes from the event loop, as the page's script would send it,
  // never inside the call that started the playing.
  m_firstTimePlay = false;
  m_player->pause();
  // Paused before its first picture was drawn, a video would stay black:
  // moved to its start while paused, it shows that picture.
  m_player->setPosition(0);
  QTimer::singleShot(0, this, [this] {
    if (m_reporting)
      i_ReportMediaInfo();
  });
}

void CMediaPlayerHtmlCtrl::i_ReportMediaInfo(bool waitForPicture)
{
  QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
  const QList<QMediaMetaData> tracks = m_player->videoTracks();
  const int track = m_player->activeVideoTrack();
  if (size.isEmpty() && track >= 0 && track < tracks.size())
    size = tracks[track].value(QMediaMetaData::Resolution).toSize();
  if (size.isEmpty() && m_sink)
    size = m_sink->videoSize();
  // Without a sink no picture comes to tell it.
  m_infoPending = waitForPicture && m_player->hasVideo() && size.isEmpty() && m_sink;
  if (m_infoPending)
    return;
  kyWStr_C mediaSize;
  if (m_player->hasVideo() && size.width() > 0 && size.height() > 0)
    mediaSize.Format(u"%d x %d", size.width(), size.height());
  const kyWStr_C duration = m_player->duration() > 0 ? mediaDurationText(m_player->duration()) : kyWStr_C();
  kyWStr_C text;
  text.Format(u"cmd#updateMediaInfo#%s#%s", mediaSize.GetBuffer(), duration.GetBuffer());
  OnStatusCmd(text.GetBuffer());
  ++m_infoReports;
}

void CMediaPlayerHtmlCtrl::i_OnError(int error, const QString& detail)
{
  if (error == QMediaPlayer::NoError || m_failed || !m_player)
    return;
  // A medium that does not decode would stay "playing" at its start without
  // a word: it stops, and the user is told why, once.
  m_failed = true;
  const kyWStr_C path(kyUtf8ToWcs(m_player->source().toLocalFile().toUtf8().constData()).c_str());
  kyWStr_C log;
  log.Format(u"Media player: %s: %s\n", path.GetBuffer(), kyUtf8ToWcs(detail.toUtf8().constData()).c_str());
  WriteDebugLog(log.GetBuffer());
  m_reporting = false;
  m_firstTimePlay = false;
  m_infoPending = false;
  i_LeaveFullScreen();
  i_SilentHalt();
  m_player->stop();
  i_UpdateControls();
  // The decoder says a file it cannot open is not there: a file that can be
  // read is damaged or of a kind it does not know.
  const QFileInfo file(m_player->source().toLocalFile());
  const unsigned reason = file.isFile() && file.isReadable() ? IDS_MEDIA_UNDECODABLE : IDS_MEDIA_UNREADABLE;
  // Told from the event loop, never inside the player's own signal.
  QTimer::singleShot(0, this, [path, reason] {
    kyWStr_C format, why, text;
    LoadResString(IDS_MEDIA_CANNOT_PLAY, format);
    LoadResString(reason, why);
    text.Format(format.GetBuffer(), path.GetBuffer(), why.GetBuffer());
    AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
  });
}

bool CMediaPlayerHtmlCtrl::CanFullScreen() const
{
  // A sound's full screen would be a black screen over the whole program.
  if (m_kind != PagePlayer || !m_player || !m_player->hasVideo())
    return false;
  const auto state = m_player->playbackState();
  return state == QMediaPlayer::PlayingState || state == QMediaPlayer::PausedState;
}

bool CMediaPlayerHtmlCtrl::IsFullScreen() const
{
  return m_fullFrame && m_video->parentWidget() == m_fullFrame;
}

void CMediaPlayerHtmlCtrl::FullScreen()
{
  if (IsFullScreen()) {
    i_LeaveFullScreen();
    return;
  }
  if (!CanFullScreen())
    return;
  if (!m_fullFrame) {
    // A window of its own, which the window manager gives the whole screen;
    // the picture widget itself made a window lost its way back into the
    // pane and, with a window manager, covered the controls instead.
    m_fullFrame = new QWidget(this, Qt::Window);
    m_fullFrame->setObjectName(QStringLiteral("mediaFullScreen"));
    m_fullFrame->setAutoFillBackground(true);
    QPalette pal = m_fullFrame->palette();
    pal.setColor(QPalette::Window, Qt::black);
    m_fullFrame->setPalette(pal);
    auto* frameLayout = new QVBoxLayout(m_fullFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
  }
  m_fullFrame->setWindowTitle(window()->windowTitle());
  layout()->removeWidget(m_video);
  m_fullFrame->layout()->addWidget(m_video);
  m_video->show();
  m_fullActivated = false;
  // Escape and a double click reach the picture's own window first.
  qApp->installEventFilter(this);
  // The screen's size too: without a window manager nobody else gives it.
  if (QScreen* screen = window()->screen())
    m_fullFrame->setGeometry(screen->geometry());
  m_fullFrame->showFullScreen();
  m_fullFrame->raise();
  m_fullFrame->activateWindow();
}

void CMediaPlayerHtmlCtrl::i_LeaveFullScreen()
{
  if (!IsFullScreen())
    return;
  qApp->removeEventFilter(this);
  const bool hadKeys = m_fullFrame->isActiveWindow();
  m_fullFrame->layout()->removeWidget(m_video);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_video, 1);
  m_video->show();
  m_fullFrame->hide();
  // The keys go back to the program's window, also when the pane went with
  // its page (another page picked): without a window manager nobody else
  // would give them to it, and they would go nowhere.
  if (isVisible() || (hadKeys && window()->isVisible()))
    window()->activateWindow();
}

bool CMediaPlayerHtmlCtrl::eventFilter(QObject* watched, QEvent* event)
{
  if (!IsFullScreen())
    return QWidget::eventFilter(watched, event);
  // Whether the event is for the full-screen window: one of its widgets or
  // the native windows in it (the picture's own).
  auto inFrame = [this, watched] {
    if (watched->isWidgetType())
      return static_cast<QWidget*>(watched)->window() == m_fullFrame;
    if (watched->isWindowType())
      for (auto* w = static_cast<QWindow*>(watched); w; w = w->parent())
        if (w == m_fullFrame->windowHandle())
          return true;
    return false;
  };
  // Left from the event loop, never inside the delivery to the windows that
  // then move back into the pane.
  auto leave = [this] { QTimer::singleShot(0, this, [this] { i_LeaveFullScreen(); }); };
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        leave();
        return true;
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (inFrame()) {
        leave();
        return true;
      }
      break;
    case QEvent::Close:
      // Closed by the window manager (Alt+F4): back into the pane.
      if (watched == m_fullFrame) {
        event->ignore();
        leave();
        return true;
      }
      break;
    case QEvent::WindowActivate:
      if (watched == m_fullFrame)
        m_fullActivated = true;
      break;
    case QEvent::WindowDeactivate:
      // Another window brought up (Alt+Tab) would stay under it.
      if (watched == m_fullFrame && m_fullActivated)
        leave();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

bool CMediaPlayerHtmlCtrl::OnStatusCmd(const kyWChar* text)
{
  kyWStr_C status(text ? text : u"");
  kyWChar** parts = nullptr;
  const int count = status.Split(u"#", parts);
  bool handled = false;
  if (count > 0 && kyWStr_C(parts[0]) == u"cmd" && count > 1) {
    const kyWStr_C name(parts[1]);
    if (count == 4 && name == u"updateMediaInfo") {
      if (m_pOwner)
        m_pOwner->UpdateMediaInfo(parts[2], parts[3]);
      handled = true;
    } else if (count == 3 && name == u"updateMediaInfo") {
      // A sound has no size: "updateMediaInfo##<duration>" lost its empty
      // part in the split, as a video's "<size>#" with no duration does.
      // The separator left in the text says which of the two is there.
      int info = status.Find(u"updateMediaInfo") + 15;
      if (status.GetBuffer()[info] == u'#')
        ++info;
      const int hash = status.Find(u"#", info);
      if (hash >= 0) {
        const kyWStr_C size = hash > info ? status.Mid(info, hash - info) : kyWStr_C();
        const kyWStr_C duration = status.Mid(hash + 1, status.GetLength());
        if (m_pOwner)
          m_pOwner->UpdateMediaInfo(size.GetBuffer(), duration.GetBuffer());
        handled = true;
      }
    } else if (name == u"ntPlayEvent") {
      if (m_pOwner)
        m_pOwner->OnPlayEvent();
      handled = true;
    } else if (name == u"ntStopEvent") {
      if (m_pOwner)
        m_pOwner->OnStopEvent();
      handled = true;
    } else if (name == u"ntPauseEvent") {
      if (m_pOwner)
        m_pOwner->OnPauseEvent();
      handled = true;
    }
  }
  kyWStr_C::FreeSplit(parts);
  return handled;
}
