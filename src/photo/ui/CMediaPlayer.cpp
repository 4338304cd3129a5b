#include "CMediaPlayer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QPainterPath>
#include <QRegion>
#include <QPixmap>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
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
#include "platFilm.h"
#include "platSoundOut.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "uiUtil.h"

namespace {

// Shared by every player of the process, as the pages' names are.
kyWStr_C g_lastPlayed;
int32_t g_counters[3] = {0, 0, 0};

// A busy machine's window thread, held (ms) as a sound's play starts: set
// by the tests (MIRELTA_TEST_PLAY_HOLD_MS), never by a user.
void HoldPlayForTest()
{
  const char* ms = std::getenv("MIRELTA_TEST_PLAY_HOLD_MS");
  if (ms && *ms)
    QThread::msleep(static_cast<unsigned long>(std::strtoul(ms, nullptr, 10)));
}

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
// the program keeps the files it writes "in its own folder". The others go to
// the open project's folder, and to the state folder too while no project is
// open: the pane then still has its empty page, and an empty folder would put
// it in the root folder.
std::string PageFolder(int kind)
{
  if (kind == 2)
    return plat::StateDir();
  CProjectMgr* mgr = photoPrjMgr();
  const std::string folder = mgr ? kyWcsToUtf8(mgr->GetActivePrjFolder().GetBuffer()) : std::string();
  return folder.empty() ? plat::StateDir() : folder;
}

// The picture widget: the film's current picture scaled to fit, black
// around it. A plain widget of the program, never a native window of its
// own, so that it moves with the dock it is in like any other.
class FilmPictureWidget : public QWidget {
public:
  explicit FilmPictureWidget(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("mediaPicture"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Called when its size changes.
  std::function<void()> onResize;
  void SetImage(QImage image)
  {
    m_image = std::move(image);
    update();
  }
  bool HasImage() const { return !m_image.isNull(); }

protected:
  void resizeEvent(QResizeEvent* event) override
  {
    QWidget::resizeEvent(event);
    if (onResize)
      onResize();
  }
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    if (m_image.isNull()) {
      p.fillRect(rect(), Qt::black);
      return;
    }
    QSize size = m_image.size();
    // A picture made to fit, a pixel or two short of an edge (the film
    // keeps its width even), is drawn as it is: scaling it at each paint
    // would cost more than the pixel.
    const bool fits = size.width() <= width() && size.height() <= height() &&
                      (width() - size.width() <= 2 || height() - size.height() <= 2);
    if (!fits)
      size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Black around the picture only: the picture covers the rest.
    for (const QRect& r : QRegion(rect()).subtracted(QRegion(target)))
      p.fillRect(r, Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < m_image.width());
    p.drawImage(target, m_image);
  }

private:
  QImage m_image;
};

// A picture the film thread made, handed to QImage without a copy; its
// pixels go back to the film's thread once it is no longer shown.
QImage FrameImage(plat::FilmFrame&& frame)
{
  auto* pixels = new std::vector<uint8_t>(std::move(frame.pixels));
  return QImage(
      pixels->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGB32,
      [](void* p) {
        auto* v = static_cast<std::vector<uint8_t>*>(p);
        plat::RecycleFilmPixels(std::move(*v));
        delete v;
      },
      pixels);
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


struct CMediaPlayerHtmlCtrl::Info : plat::FilmInfo {};

CMediaPlayerHtmlCtrl::CMediaPlayerHtmlCtrl(CMediaListDlg* owner, QWidget* parent)
    : QWidget(parent), m_pOwner(owner), m_info(std::make_unique<Info>())
{
  uiSetCtlId(this, IDC_MEDIA_PLAYER);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* picture = new FilmPictureWidget(this);
  picture->onResize = [this] {
    i_SizePictures();
    // A paused picture made for a smaller widget is made again at the new
    // size once the size has settled.
    if (m_film && !IsPlaying())
      m_resizeShow->start();
  };
  m_picture = picture;
  layout->addWidget(m_picture, 1);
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
  // Held, the handle keeps the medium silent; let go, it plays from there.
  connect(m_seek, &QSlider::sliderPressed, this, [this] {
    if (m_film && IsPlaying()) {
      m_pos = Position();
      m_filmHeld = true;
      i_ShowFilmAt(m_pos);
    }
    i_FollowSound();
  });
  connect(m_seek, &QSlider::sliderReleased, this, [this] {
    if (m_film && m_filmHeld) {
      m_filmHeld = false;
      m_pos = m_seek->value();
      if (IsPlaying()) {
        i_SizePictures();
        m_film->Play(m_pos);
      }
    }
    i_FollowSound(m_seek->value());
  });
  // A picture is painted within a few ms of its time.
  m_frameTick = new QTimer(this);
  m_frameTick->setTimerType(Qt::PreciseTimer);
  m_frameTick->setInterval(4);
  connect(m_frameTick, &QTimer::timeout, this, [this] { i_OnFrameTick(); });
  m_soundTick = new QTimer(this);
  m_soundTick->setInterval(100);
  connect(m_soundTick, &QTimer::timeout, this, [this] { i_OnSoundTick(); });
  m_soundCheck = new QTimer(this);
  m_soundCheck->setInterval(20);
  connect(m_soundCheck, &QTimer::timeout, this, [this] { i_OnSoundCheck(); });
  m_resizeShow = new QTimer(this);
  m_resizeShow->setSingleShot(true);
  m_resizeShow->setInterval(150);
  connect(m_resizeShow, &QTimer::timeout, this, [this] {
    if (m_film && !IsPlaying() && !m_failed)
      i_ShowFilmAt(m_pos);
  });
  m_probeTick = new QTimer(this);
  m_probeTick->setInterval(10);
  connect(m_probeTick, &QTimer::timeout, this, [this] { i_OnProbed(); });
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
  // The film's, the probe's and the sound's threads end by themselves;
  // nothing waits.
  m_probe.reset();
  m_film.reset();
  i_DropSound();
}

void CMediaPlayerHtmlCtrl::Detach()
{
  i_LeaveFullScreen();
  // Stopping reports a state change; nobody may hear it any more.
  m_pOwner = nullptr;
  m_reporting = false;
  m_probe.reset();
  m_probeTick->stop();
  if (IsPlaying())
    m_pos = Position();
  m_state = m_loaded ? State::Paused : State::Stopped;
  m_soundTick->stop();
  m_frameTick->stop();
  if (m_film)
    m_film->Stop();
  if (m_sound)
    m_sound->Stop();
  m_soundPlaying = false;
}

int64_t CMediaPlayerHtmlCtrl::Duration() const
{
  return m_loaded ? m_info->durationMs : 0;
}

bool CMediaPlayerHtmlCtrl::HasPictures() const
{
  return m_loaded && m_info->hasPictures;
}

void CMediaPlayerHtmlCtrl::i_ClearPicture()
{
  static_cast<FilmPictureWidget*>(m_picture)->SetImage(QImage());
}

void CMediaPlayerHtmlCtrl::i_SizePictures()
{
  if (!m_film)
    return;
  // As large as the widget shows them (the whole screen while they fill
  // it), and no larger.
  QSize size = m_picture->size() * m_picture->devicePixelRatioF();
  if (IsFullScreen() && m_fullFrame->windowHandle() && m_fullFrame->windowHandle()->screen()) {
    const QScreen* screen = m_fullFrame->windowHandle()->screen();
    size = size.expandedTo(screen->size() * screen->devicePixelRatio());
  }
  if (size.width() < 16 || size.height() < 16)
    size = QSize();
  m_film->SetLargestPicture(size.width(), size.height());
}

void CMediaPlayerHtmlCtrl::i_ShowFilmAt(int64_t ms)
{
  if (!m_film)
    return;
  i_SizePictures();
  m_film->Show(ms);
  m_showPending = true;
  m_frameTick->start();
}

void CMediaPlayerHtmlCtrl::i_OnFrameTick()
{
  if (!m_film) {
    m_frameTick->stop();
    return;
  }
  if (m_film->Failed()) {
    m_frameTick->stop();
    i_OnError(QStringLiteral("its pictures or sound could not be decoded"));
    return;
  }
  const bool running = IsPlaying() && !m_filmHeld;
  int64_t clock = 0;
  plat::FilmFrame frame;
  bool took = false;
  if (!running || m_film->Ended())
    took = m_film->TakeFrame(INT64_MAX, &frame);
  else if (m_film->Clock(&clock))
    took = m_film->TakeFrame(clock, &frame);
  if (took) {
    static_cast<FilmPictureWidget*>(m_picture)->SetImage(FrameImage(std::move(frame)));
    m_showPending = false;
  }
  if (running && m_film->Ended()) {
    // A film whose parts last longer than its header claims ends at its
    // real end, and one cut short where its pictures and sound end.
    const int64_t end = m_film->EndMs();
    if (end > m_info->durationMs)
      m_info->durationMs = end;
    i_OnEnd(end >= 0 && end < m_info->durationMs - 500 ? end : m_info->durationMs);
    return;
  }
  if (!running && !m_showPending)
    m_frameTick->stop();
  // The bar and the time follow each picture shown (a film without any,
  // every tenth tick): repainting them at every tick would cost more than
  // the picture.
  if (running && (took || ++m_ticksUnshown >= 10)) {
    m_ticksUnshown = 0;
    i_UpdateControls();
  }
}

void CMediaPlayerHtmlCtrl::i_DecodeSound()
{
  // The writer decodes the sound itself, from where each play starts and
  // only as fast as it is played, so that a long one takes no more memory
  // than a short one.
  m_sound = std::make_unique<plat::SoundOut>(m_filePath);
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
  return end >= 0 && end < Duration() ? end : -1;
}

void CMediaPlayerHtmlCtrl::i_DropSound()
{
  // The writer's thread ends by itself; nothing waits for it.
  m_sound.reset();
  m_soundPlaying = false;
}

void CMediaPlayerHtmlCtrl::i_OnSoundFailed()
{
  // The file stopped being read or its sound being decoded part-way: the
  // medium stops and the user is told, rather than the time running on in
  // silence.
  i_DropSound();
  i_OnError(QStringLiteral("its sound could not be decoded"));
}

void CMediaPlayerHtmlCtrl::i_FollowSound(int64_t restartAt)
{
  if (m_film || !m_loaded)
    return;
  if (m_sound && m_sound->Failed()) {
    i_OnSoundFailed();
    return;
  }
  // A handle held on the position bar keeps it silent.
  const bool play = IsPlaying() && !(m_seek && m_seek->isSliderDown());
  if (play && !m_sound)
    i_DecodeSound();
  if (!m_sound) {
    m_soundPlaying = false;
    return;
  }
  if (play && (!m_soundPlaying || restartAt >= 0))
    m_sound->Play(restartAt >= 0 ? restartAt : Position());
  // At its end the clock stops, and the writer, a little behind it, plays
  // out what it has left; a short sound would otherwise not be heard.
  else if (!play && m_soundPlaying && !m_atEnd)
    m_sound->Stop();
  m_soundPlaying = play;
}

int64_t CMediaPlayerHtmlCtrl::SoundBytesWritten() const
{
  if (m_film)
    return m_film->SoundBytesWritten();
  return m_sound ? m_sound->BytesWritten() : 0;
}

int64_t CMediaPlayerHtmlCtrl::PicturesDropped() const
{
  return m_film ? m_film->Dropped() : 0;
}

bool CMediaPlayerHtmlCtrl::SoundLost() const
{
  if (m_film)
    return m_film->SoundLost();
  return m_sound && m_sound->Lost();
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


void CMediaPlayerHtmlCtrl::i_Unload()
{
  m_probe.reset();
  m_probeTick->stop();
  m_soundTick->stop();
  m_frameTick->stop();
  m_soundCheck->stop();
  m_film.reset();
  i_DropSound();
  i_ClearPicture();
  *m_info = Info();
  m_loaded = false;
  m_state = State::Stopped;
  m_pos = 0;
  m_atEnd = false;
  m_filmHeld = false;
  m_showPending = false;
  m_path.clear();
  m_filePath.clear();
}

void CMediaPlayerHtmlCtrl::ShowInitPage()
{
  i_LeaveFullScreen();
  i_ShowPage(PageInit, mediaInitPageText());
  // The empty page holds no item: whatever comes next is loaded, the last
  // one too (an item removed and added again).
  g_lastPlayed = kyWStr_C();
  m_reporting = false;
  m_failed = false;
  i_Unload();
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
  m_reporting = false;
  m_failed = false;
  i_Unload();
  const bool movie = media->IsMovie();
  // The movie page does not start by itself; its size and duration are
  // shown once the movie is loaded.
  if (movie)
    i_ShowPage(PageQuickTime, mediaQuickTimePageText(path.GetBuffer()));
  else
    i_ShowPage(PagePlayer, mediaPlayerPageText(path.GetBuffer()));
  m_path = uiQStr(path);
  m_filePath = QFile::encodeName(m_path).toStdString();
  m_movie = movie;
  // Looked through on a thread of its own: a big film read through for
  // its parts holds nobody up.
  m_probe = std::make_unique<plat::FilmProbe>(m_filePath);
  m_probeTick->start();
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnProbed()
{
  if (!m_probe || !m_probe->Done())
    return;
  const bool loading = !m_loaded;
  if (loading)
    i_OnLoaded();
  // A file read through for its parts lasts as long as they do, however
  // long reading it took: the length and the bar follow once it is known.
  // A sound whose frames end early in its file is shorter than its header
  // guessed.
  int64_t ms = 0;
  if (!m_probe || !m_probe->ReadThrough(&ms))
    return;
  m_probeTick->stop();
  m_probe.reset();
  if (!m_loaded || m_failed || ms == m_info->durationMs)
    return;
  m_info->durationMs = ms;
  // Known as it loads, the length goes with the report on its way.
  if (!loading)
    i_ReportMediaInfo();
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnLoaded()
{
  plat::FilmInfo info;
  if (!m_probe->Result(&info)) {
    m_probeTick->stop();
    m_probe.reset();
    i_OnError(QStringLiteral("it could not be opened"));
    return;
  }
  static_cast<plat::FilmInfo&>(*m_info) = info;
  m_loaded = true;
  m_reporting = !m_movie;
  // Paused on its start, as the page's script pauses it on its first
  // playing; a movie stands unstarted.
  m_state = m_movie ? State::Stopped : State::Paused;
  if (info.hasPictures) {
    m_film = std::make_unique<plat::Film>(m_filePath);
    i_ShowFilmAt(0);
    // Its pictures play; the user is told once, as it loads, that its
    // sound will not be heard.
    if (info.soundUndecodable) {
      const kyWStr_C path(kyUtf8ToWcs(m_path.toUtf8().constData()).c_str());
      QTimer::singleShot(0, this, [path] {
        kyWStr_C format, text;
        LoadResString(IDS_MEDIA_SOUND_CANNOT_PLAY, format);
        text.Format(format.GetBuffer(), path.GetBuffer());
        AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONWARNING);
      });
    }
  } else {
    i_CheckSound();
  }
  // Reported from the event loop, as the page's script would send it,
  // never inside the call that loaded it.
  QTimer::singleShot(0, this, [this, source = m_path] {
    if (m_path != source || !m_loaded || m_failed)
      return;
    if (m_reporting)
      i_Report(u"cmd#ntPauseEvent#");
    i_ReportMediaInfo();
  });
  i_UpdateControls();
}

int64_t CMediaPlayerHtmlCtrl::Position() const
{
  if (!m_loaded)
    return 0;
  if (!IsPlaying() || m_filmHeld)
    return m_pos;
  const int64_t duration = m_info->durationMs;
  int64_t at = m_pos;
  if (m_film) {
    int64_t us = 0;
    if (m_film->Clock(&us))
      at = us / 1000;
  } else {
    at = m_pos + m_soundRun.elapsed();
  }
  return duration > 0 ? std::min(at, duration) : at;
}

bool CMediaPlayerHtmlCtrl::IsPlaying() const
{
  return m_state == State::Playing;
}

void CMediaPlayerHtmlCtrl::i_Report(const kyWChar* text)
{
  if (m_reporting)
    OnStatusCmd(text);
}

void CMediaPlayerHtmlCtrl::Play()
{
  if (!m_loaded || m_failed || IsPlaying())
    return;
  if (m_atEnd)
    m_pos = 0;
  m_atEnd = false;
  m_state = State::Playing;
  if (m_film) {
    m_filmHeld = false;
    i_SizePictures();
    m_film->Play(m_pos);
    m_frameTick->start();
  } else {
    m_soundRun.start();
    m_soundTick->start();
    HoldPlayForTest();
    // The sound starts where the play does: the clock has run on by the
    // time the controls follow it, on a busy machine by tens of ms, and a
    // sound started from the clock's reading then would lose its start.
    i_FollowSound(m_pos);
  }
  i_Report(u"cmd#ntPlayEvent#");
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::Pause()
{
  if (!IsPlaying())
    return;
  m_pos = Position();
  m_state = State::Paused;
  m_soundTick->stop();
  // The picture standing where it paused stays.
  if (m_film)
    i_ShowFilmAt(m_pos);
  i_Report(u"cmd#ntPauseEvent#");
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::Stop()
{
  if (!m_loaded)
    return;
  const bool was = m_state != State::Stopped;
  m_state = State::Stopped;
  m_pos = 0;
  m_atEnd = false;
  m_filmHeld = false;
  m_soundTick->stop();
  if (m_film)
    i_ShowFilmAt(0);
  if (was)
    i_Report(u"cmd#ntStopEvent#");
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::Seek(int64_t ms)
{
  if (!m_loaded || m_failed)
    return;
  const int64_t duration = m_info->durationMs;
  ms = std::max<int64_t>(0, duration > 0 ? std::min(ms, duration) : ms);
  m_atEnd = false;
  m_pos = ms;
  const bool held = m_seek && m_seek->isSliderDown();
  if (m_film) {
    if (IsPlaying() && !held) {
      i_SizePictures();
      m_film->Play(ms);
      m_frameTick->start();
    } else {
      m_filmHeld = IsPlaying();
      i_ShowFilmAt(ms);
    }
  } else {
    m_soundRun.start();
    if (held) {
      // A drag is silent; the sound starts again where it is let go,
      // rather than once for every step of the handle.
      if (m_sound && m_soundPlaying)
        m_sound->Stop();
      m_soundPlaying = false;
    } else {
      i_FollowSound(ms);
    }
  }
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnSoundTick()
{
  if (!IsPlaying() || m_film)
    return;
  // A cut file ends where its sound ends, before the length its header
  // claims.
  const int64_t soundEnd = i_SoundEnd();
  if (Position() >= Duration() || (soundEnd >= 0 && Position() >= soundEnd)) {
    if (m_sound && m_sound->Failed()) {
      i_OnSoundFailed();
      return;
    }
    // The clock only says the end is due; whether the file held a sound
    // to its end or noise after its start, its decoder says when it gets
    // there, which on a busy machine is after the clock: the play waits
    // at its end for that, as a film waits for its sound.
    if (!m_sound || !m_soundPlaying || m_sound->Settled()) {
      i_OnEnd(soundEnd >= 0 ? soundEnd : Duration());
      return;
    }
  }
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_OnEnd(int64_t endMs)
{
  m_pos = endMs;
  m_state = State::Stopped;
  m_atEnd = true;
  m_soundTick->stop();
  ++m_ends;
  i_Report(u"cmd#ntStopEvent#");
  i_LeaveFullScreen();
  i_UpdateControls();
}

void CMediaPlayerHtmlCtrl::i_UpdateControls()
{
  const bool loaded = m_loaded && !m_failed;
  const bool playing = loaded && IsPlaying();
  const int64_t duration = loaded ? std::max<int64_t>(0, m_info->durationMs) : 0;
  const int64_t position = loaded ? std::clamp<int64_t>(Position(), 0, duration > 0 ? duration : INT32_MAX) : 0;
  m_playBtn->setEnabled(loaded && !playing);
  m_pauseBtn->setEnabled(playing);
  m_stopBtn->setEnabled(loaded && (playing || position > 0 || m_state == State::Paused));
  m_seek->setEnabled(loaded && duration > 0 && m_info->seekable);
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

void CMediaPlayerHtmlCtrl::i_ReportMediaInfo()
{
  kyWStr_C mediaSize;
  if (m_info->hasPictures && m_info->width > 0 && m_info->height > 0)
    mediaSize.Format(u"%d x %d", m_info->width, m_info->height);
  const kyWStr_C duration = m_info->durationMs > 0 ? mediaDurationText(m_info->durationMs) : kyWStr_C();
  kyWStr_C text;
  text.Format(u"cmd#updateMediaInfo#%s#%s", mediaSize.GetBuffer(), duration.GetBuffer());
  OnStatusCmd(text.GetBuffer());
  ++m_infoReports;
}

void CMediaPlayerHtmlCtrl::i_OnError(const QString& detail)
{
  if (m_failed)
    return;
  // A medium that does not decode would stay "playing" at its start without
  // a word: it stops, and the user is told why, once.
  m_failed = true;
  const QString file = m_path;
  const kyWStr_C path(kyUtf8ToWcs(file.toUtf8().constData()).c_str());
  kyWStr_C log;
  log.Format(u"Media player: %s: %s\n", path.GetBuffer(), kyUtf8ToWcs(detail.toUtf8().constData()).c_str());
  WriteDebugLog(log.GetBuffer());
  m_reporting = false;
  i_LeaveFullScreen();
  m_soundTick->stop();
  m_frameTick->stop();
  if (m_film)
    m_film->Stop();
  if (m_sound)
    m_sound->Stop();
  m_soundPlaying = false;
  m_state = State::Stopped;
  i_ClearPicture();
  i_UpdateControls();
  // A file that can be read is damaged or of a kind that cannot be decoded;
  // a FIFO or a device is no media at all.
  const QFileInfo info(file);
  const unsigned reason = info.isFile() && info.isReadable() ? IDS_MEDIA_UNDECODABLE
                          : info.exists() && !info.isFile()  ? IDS_MEDIA_NOT_A_FILE
                                                             : IDS_MEDIA_UNREADABLE;
  // Told from the event loop, never inside the call that found it.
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
  if (m_kind != PagePlayer || !HasPictures() || m_failed)
    return false;
  return m_state == State::Playing || m_state == State::Paused;
}

bool CMediaPlayerHtmlCtrl::IsFullScreen() const
{
  return m_fullFrame && m_picture->parentWidget() == m_fullFrame;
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
  layout()->removeWidget(m_picture);
  m_fullFrame->layout()->addWidget(m_picture);
  m_picture->show();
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
  m_fullFrame->layout()->removeWidget(m_picture);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_picture, 1);
  m_picture->show();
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

