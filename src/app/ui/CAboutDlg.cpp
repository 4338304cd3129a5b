/*
 * Implements two independent windows. The About dialog places its controls at fixed positions with
 * painted pictures, then OnInitDialog fills in the texts and removes the controls whose branding
 * value is empty. The splash window shows itself from its constructor and paints synchronously, so
 * it stays current while the caller is busy and no event loop runs. It refuses to be closed and
 * goes away through Destroy.
 */
#include "CAboutDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "CRegistry.h"
#include "shellHelpers.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

const char16_t kBrandingKey[] = u"Software\\Vantoria Applications\\Mirelta\\Bundle";
const char kVersionText[] = "Mirelta Version 1.2.6.h5";
const char kBuildDate[] = "Mar 24 2022";
const char kNoticeText[] = "Copyright (C) Vantoria Applications";

// Dialog units of the template to pixels (8-point font: 6 x 13 base units).
QRect Du(int x, int y, int w, int h)
{
  // Multiplying before dividing keeps the precision, and the remainder is dropped: the dialog's
  // 321 x 135 units become 481 x 219 pixels.
  return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

QPixmap Painted(int w, int h, const QColor& top, const QColor& bottom, const QString& text)
{
  QPixmap pm(w, h);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  p.drawText(pm.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
  return pm;
}

QLabel* Label(QWidget* parent, int id, const QRect& r)
{
  auto* l = uiMakeCtl<QLabel>(parent, id);
  l->setGeometry(r);
  return l;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_ABOUTBOX);
  setFixedSize(Du(0, 0, 321, 135).size());
  m_picture = Label(this, IDC_ABOUT_PICTURE, Du(7, 7, 85, 79));
  m_picture->setPixmap(Painted(m_picture->width(), m_picture->height(), QColor(40, 60, 90),
                               QColor(10, 20, 30), QStringLiteral("Mirelta")));
  m_logo = Label(this, IDC_ABOUT_LOGO, Du(109, 7, 32, 30));
  m_logo->setPixmap(Painted(m_logo->width(), m_logo->height(), QColor(90, 90, 90), QColor(30, 30, 30),
                            QStringLiteral("V")));
  m_company = Label(this, IDC_ABOUT_COMPANY, Du(147, 7, 166, 8));
  m_url = uiMakeCtl<QPushButton>(this, IDC_ABOUT_URL);
  m_url->setGeometry(Du(147, 17, 166, 14));
  m_url->setFlat(true);
  m_url->setCursor(Qt::PointingHandCursor);
  m_url->setStyleSheet(QStringLiteral("text-align: left; color: #2a6ad8; text-decoration: underline;"));
  m_version = Label(this, IDC_ABOUT_VERSION, Du(109, 38, 204, 8));
  m_buildDate = Label(this, IDC_ABOUT_BUILD_DATE, Du(109, 49, 204, 8));
  m_notice = Label(this, IDC_ABOUT_NOTICE, Du(109, 75, 204, 8));
  m_rights = Label(this, IDC_ABOUT_RIGHTS, Du(109, 84, 204, 8));
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(Du(6, 101, 307, 1).adjusted(0, 0, 0, 1));
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setGeometry(Du(130, 113, 50, 16));
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  // The text is read at the click, so the button can be wired before OnInitDialog sets the
  // address. fromUserInput adds a scheme to a bare host name.
  connect(m_url, &QPushButton::clicked, this,
          [this] { ShellOpen(uiKyStr(QUrl::fromUserInput(m_url->text()).toString()).GetBuffer()); });
  // Must stay last: it writes to the controls created above.
  OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
  setWindowTitle(uiLoadString(IDS_ABOUT));

  kyWStr_C logoFile;
  kyWStr_C company;
  kyWStr_C url;
  CRegistry reg(CREG_OPENONLY);
  // If the key cannot be opened, the three strings stay empty and the logo, company and address
  // controls are hidden below.
  if (reg.Open(kBrandingKey, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
    logoFile = static_cast<const kyWChar*>(reg[u"LogoFileName"]);
    company = static_cast<const kyWChar*>(reg[u"CompanyName"]);
    url = static_cast<const kyWChar*>(reg[u"CompanyURL"]);
    reg.Close();
  }
  // An empty branding value makes its control vanish; the others keep their places.
  if (logoFile.IsEmpty()) {
    m_logo->setGeometry(0, 0, 0, 0);
    m_logo->hide();
  } else {
    QPixmap logo(uiQStr(logoFile));
    // A file that does not load as a picture leaves the painted one from the constructor.
    // Otherwise the logo is fitted into the 48 x 48 pixel label with its proportions kept: 96 x 48
    // becomes 48 x 24.
    if (!logo.isNull())
      m_logo->setPixmap(logo.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  if (company.IsEmpty()) {
    m_company->setGeometry(0, 0, 0, 0);
    m_company->hide();
  } else {
    m_company->setText(uiQStr(company));
  }
  if (url.IsEmpty()) {
    m_url->setGeometry(0, 0, 0, 0);
    m_url->hide();
  } else {
    m_url->setText(uiQStr(url));
    m_url->setEnabled(true);
  }

  m_buildDate->setText(uiLoadString(IDS_BUILD_DATE) + QLatin1String(kBuildDate));
  m_rights->setText(uiLoadString(IDS_ALL_RIGHTS_RESERVED));
  m_notice->setText(QLatin1String(kNoticeText));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_version->setText(QLatin1String(kVersionText));
}

void ShowAboutBox()
{
  CAboutDlg dlg(nullptr);
  // Through the interface in use: a run driven by a script answers the box
  // from its answers instead of waiting for a click nobody makes.
  uiExecDialog(dlg);
}

// ---- CInitSplashScreenWnd ------------------------------------------------------

CInitSplashScreenWnd::CInitSplashScreenWnd(QWidget* parent, const QPixmap& picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(picture),
      m_status(QStringLiteral("Initializing ..."))
{
  setObjectName(QStringLiteral("InitSplashScreenWnd"));
  setWindowTitle(QStringLiteral("initizlizing ..."));
  // Qt then does not clear the background before painting. This works because the window has the
  // picture's size and paintEvent draws the picture over its whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::WaitCursor);
  // Centred in the work area's size; the work area's own position is not added.
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Without a screen an 800 x 600 area is assumed.
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  const QSize size = m_picture.size();
  // A 600 x 400 picture in a 1920 x 1040 area goes to (660, 320); a picture larger than the area
  // gets a negative position.
  setGeometry((work.width() - size.width()) / 2, (work.height() - size.height()) / 2, size.width(),
              size.height());
  show();
  // Lets the window paint before the caller goes on with its work. Clicks and keys are held back,
  // but other pending events, such as timers, can run here.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QRect CInitSplashScreenWnd::i_TextRect() const
{
  const QRect r = rect();
  // Both corner points belong to the rectangle. In a 400 x 300 window it runs from (16, 224) to
  // (384, 288), which is 369 wide and 65 high.
  return QRect(QPoint(16, r.height() - 76), QPoint(r.width() - 16, r.height() - 12));
}

QString CInitSplashScreenWnd::DisplayedText() const
{
  return fontMetrics().elidedText(m_status, Qt::ElideRight, i_TextRect().width());
}

void CInitSplashScreenWnd::SetStatusText(const QString& text)
{
  const QString s = text.isNull() ? QString() : text;
  if (s == m_status)
    return;
  m_status = s;
  // A change while the window is hidden is kept and not counted; it is drawn at the next show.
  // repaint paints at once, whereas update would wait for an event loop the busy caller may not
  // reach.
  if (isVisible()) {
    ++m_repaints;
    repaint();
  }
}

void CInitSplashScreenWnd::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // Drawing the picture first also wipes the previous status text, so an empty status still needs
  // this step.
  p.drawPixmap(0, 0, m_picture);
  if (m_status.isEmpty())
    return;
  p.setPen(Qt::black);
  p.drawText(i_TextRect(), Qt::AlignCenter | Qt::TextSingleLine, DisplayedText());
}

void CInitSplashScreenWnd::closeEvent(QCloseEvent* event)
{
  // Keeps the user from closing the splash, for instance with the window manager's close key.
  event->ignore();
}

// The window must have been created with new, since deleteLater deletes it once control is back in
// the event loop. Events are processed after hiding so that it leaves the screen right away; the
// pointer must not be used after this call.
void CInitSplashScreenWnd::Destroy()
{
  hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  deleteLater();
}
