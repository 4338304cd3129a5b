#include "CMainFrame.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "CEventTrigger.h"
#include "CQuorvelApp.h"
#include "appUi.h"
#include "debugLog.h"
#include "mainMenu.h"
#include "optStore.h"
#include "platDirs.h"
#include "resStrings.h"
#include "uiCtl.h"
#include "uiIcon.h"
#include "uiResource.h"
#include "uiShellHooks.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

CMainFrame* g_mainFrame = nullptr;

// The data panes of the right dock in page order: dialog id and title.
struct PaneDef_S {
  int dialogId;
  unsigned title;
  const char16_t* trace;
};
const PaneDef_S kPanes[5] = {
    {IDD_TRACK_LIST, IDS_TRACK_LIST, u">>m_wndTrackObjListView.Create\n"},
    {IDD_SPEED_ALTITUDE, IDS_SPEED_ALTITUDE_VIEW, u">>m_wndSpeedAltitudeView.Create\n"},
    {IDD_PHOTO_VIEW, IDS_PHOTO_VIEW, u">>m_wndPhotoMgrDlg.Create\n"},
    {IDD_PHOTO_LIST, IDS_PHOTO_LIST, u">>m_wndPhotoListDlg.Create\n"},
    {IDD_MEDIA_LIST, IDS_MEDIA_LIST, nullptr},
};

constexpr int kRightBarSize = 400;
constexpr int kRefreshMs = 300;
constexpr int kDownloadPaneIndex = 1;
constexpr int kDownloadPaneWidth = 16;

// Whether the download animation's pane is shown, for the whole process.
bool g_bDownloadAnimShown = false;

// The download animation: a ring of dots turning on the status bar's own
// background, running only while it is visible.
class CExtStatusBarAnimateCtrl : public QWidget {
public:
  explicit CExtStatusBarAnimateCtrl(QWidget* parent) : QWidget(parent)
  {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      m_step = (m_step + 1) % kDots;
      update();
    });
  }

protected:
  void showEvent(QShowEvent*) override { m_timer.start(); }
  void hideEvent(QHideEvent*) override { m_timer.stop(); }
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = std::min(width(), height()) / 2.0 - 2.0;
    QColor dot = palette().windowText().color();
    for (int i = 0; i < kDots; ++i) {
      // The newest dot is solid, the ones behind it fade out.
      const int age = (m_step - i + kDots) % kDots;
      dot.setAlphaF(1.0 - age / static_cast<qreal>(kDots));
      p.setBrush(dot);
      p.save();
      p.translate(centre);
      p.rotate(360.0 * i / kDots);
      p.drawEllipse(QPointF(radius, 0), 1.6, 1.6);
      p.restore();
    }
  }

private:
  static constexpr int kDots = 8;
  static constexpr int kStepMs = 100;
  QTimer m_timer;
  int m_step = 0;
};

}  // namespace

CMainFrame* GetMainFrame()
{
  return g_mainFrame;
}

namespace {
std::vector<FrameCommandInstaller_T>& FrameCommandInstallers()
{
  static std::vector<FrameCommandInstaller_T> installers;
  return installers;
}
}  // namespace

void uiAddFrameCommandInstaller(FrameCommandInstaller_T installer)
{
  auto& all = FrameCommandInstallers();
  if (installer && std::find(all.begin(), all.end(), installer) == all.end())
    all.push_back(installer);
}

CMainFrame::CMainFrame(bool withBrowser)
    : m_withBrowser(withBrowser), m_actions(new CActionRegistry(this))
{
  g_mainFrame = this;
  setObjectName(QStringLiteral("mainFrame"));
  LoadTimeZoneList(m_aTimeZones);
  // The frame fires the display time change; it hears nothing itself.
  m_events.Subscribe(nullptr);
  m_actions->SetTarget(CActionRegistry::RouteFrame, &m_frameTarget);
  // The raster map view takes the framework's first pane id until Reset puts
  // it on the "Track Editor" page.
  m_view = new QWidget;
  uiSetCtlId(m_view, IDW_LEFT_TABS);
}

void CMainFrame::SetActiveView(QWidget* view)
{
  if (!view || view == m_view)
    return;
  QWidget* former = m_view;
  const bool standIn = m_ownsView;
  // The first view takes the stand-in's id, which Reset looks for.
  if (standIn)
    view->setObjectName(former->objectName());
  const int page = m_wndLeftTabs ? m_wndLeftTabs->indexOf(former) : -1;
  m_view = view;
  m_ownsView = false;
  if (page >= 0) {
    // The page changes its window; the selected page stays the same.
    const int current = m_wndLeftTabs->currentIndex();
    m_wndLeftTabs->insertTab(page, view, uiLoadString(IDS_TRACK_EDITOR));
    m_wndLeftTabs->removeTab(page + 1);
    m_wndLeftTabs->setCurrentIndex(current);
  }
  if (standIn)
    delete former;
  else
    former->hide();
}

void CMainFrame::SetWebMapView(QWebEngineView* view)
{
  if (!m_withBrowser || !view || view == m_wndGoogleMapView)
    return;
  delete m_wndGoogleMapView;
  m_wndGoogleMapView = view;
}

CMainFrame::~CMainFrame()
{
  if (g_mainFrame == this)
    g_mainFrame = nullptr;
  if (m_view && !m_view->parent())
    delete m_view;
}

void CMainFrame::i_FitScreen()
{
  // 1200x800 where the screen has room, else the screen's work area, so that
  // the right-hand pane and the status bar show; the window's frame counts
  // where the platform knows it before the window shows.
  const QSize wanted(1200, 800);
  const QScreen* shown = screen();
  if (!shown) {
    resize(wanted);
    return;
  }
  const QRect work = shown->availableGeometry();
  winId();
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QSize size = wanted.boundedTo(work.size().shrunkBy(frame));
  resize(size);
  const QSize outer = size.grownBy(frame);
  move(work.x() + (work.width() - outer.width()) / 2, work.y() + (work.height() - outer.height()) / 2);
}

bool CMainFrame::OnCreate()
{
  WriteDebugLog(u">>Get preset language setting from registry\n");
  uint16_t lang = optGetDisplayLanguage();
  if (lang == 0) {
    lang = GetUserDefaultUILanguage();
    optSetDisplayLanguage(lang);
  }
  SetResLanguage(lang);
  uiInstallQtTranslation(lang);

  setWindowTitle(uiLoadString(IDS_APP_TITLE));
  setMinimumSize(200, 200);
  i_FitScreen();

  if (!i_CreateLeftWndTabs())
    return false;
  WriteDebugLog(u">>g_CmdManager->ProfileWndAdd\n");
  WriteDebugLog(u">>CMainFrame::_UpdateCommandManager\n");
  WriteDebugLog(u">>Register command manager\n");
  if (!i_CreateMenuAndToolBar())
    return false;
  if (!i_CreateRightWndTabsBar())
    return false;
  i_DockToolbar();
  SetAccelerators(m_actions);
  WriteDebugLog(u">>CMainFrame::_ConfigureCustomizeSite\n");
  // No bar layout is loaded: the layout is built anew at every start.
  WriteDebugLog(u">>CExtControlBar::ProfileBarStateLoad\n");
  i_RegisterCommands();
  for (FrameCommandInstaller_T installer : FrameCommandInstallers())
    installer(*this, m_frameTarget);
  i_CreateMapPage();
  i_RelabelPanes();
  m_actions->UpdateAll();
  UpdateControls();
  // The toolbar's buttons and the daylight-saving box follow the program's
  // state also between commands, as they would on idle.
  auto* refresh = new QTimer(this);
  connect(refresh, &QTimer::timeout, this, [this] {
    m_actions->UpdateAll();
    UpdateControls();
  });
  refresh->start(kRefreshMs);
  return true;
}

bool CMainFrame::i_CreateLeftWndTabs()
{
  WriteDebugLog(u">>CMainFrame::i_CreateLeftWndTabs\n");
  m_wndLeftTabs = uiMakeCtl<QTabWidget>(this, IDW_LEFT_TABS_CREATED);
  m_wndLeftTabs->setTabPosition(QTabWidget::North);
  m_wndLeftTabs->setDocumentMode(true);
  setCentralWidget(m_wndLeftTabs);
  // As the right tabs: the page selected takes the focus, wherever the focus
  // was (the map window's keys work without a click first).
  connect(m_wndLeftTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (QWidget* page = m_wndLeftTabs->widget(index))
      page->setFocus();
  });
  return true;
}

// The "Google Map" page, first of the left tabs: the installers have had
// their chance to give its browser.
void CMainFrame::i_CreateMapPage()
{
  WriteDebugLog(u">>m_wndGoogleMapView.Create\n");
  QWidget* mapPage;
  if (m_withBrowser) {
    if (!m_wndGoogleMapView)
      m_wndGoogleMapView = new QWebEngineView(m_wndLeftTabs);
    mapPage = m_wndGoogleMapView;
  } else {
    mapPage = new QWidget(m_wndLeftTabs);
  }
  mapPage->setObjectName(QStringLiteral("googleMapView"));
  m_wndLeftTabs->insertTab(0, mapPage, uiLoadString(IDS_GOOGLE_MAP));
}

bool CMainFrame::i_CreateMenuAndToolBar()
{
  WriteDebugLog(u">>CMainFrame::i_CreateMenuAndToolBar\n");
  uiSetCtlId(menuBar(), IDW_MENUBAR);
  BuildMenuBar(menuBar(), m_actions);

  m_wndToolBar = uiMakeCtl<QToolBar>(this, IDW_TOOLBAR);
  m_wndToolBar->setIconSize(QSize(32, 32));
  i_LoadButtonPictures();
  BuildToolBar(m_wndToolBar, m_actions);
  if ((m_toolBarExtension = m_wndToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))) {
    m_toolBarExtension->installEventFilter(this);
    i_DrawToolBarExtension();
  }

  // The frame's context menu names the toolbar by its title; the theme
  // switcher holds nothing and is never offered there.
  m_wndToolBar->setWindowTitle(uiLoadString(IDS_TOOLBAR_TITLE));
  m_wndThemeSwitcher = uiMakeCtl<QToolBar>(this, ID_VIEW_THEME_SWITCHER);
  m_wndThemeSwitcher->toggleViewAction()->setVisible(false);

  QStatusBar* status = statusBar();
  uiSetCtlId(status, IDW_STATUS_BAR);
  status->setMinimumHeight(25);
  m_wndIdlePane = new QLabel(status);
  m_wndIdlePane->setObjectName(QStringLiteral("pane_0"));
  status->addWidget(m_wndIdlePane, 1);
  m_wndLocationPane = uiMakeCtl<QLabel>(status, ID_INDICATOR_TIME_ZONE);
  m_locationLabel = uiLoadString(ID_INDICATOR_TIME_ZONE);
  m_wndLocationPane->setText(m_locationLabel);
  status->addPermanentWidget(m_wndLocationPane);
  // Out of sight until its pane is shown.
  m_wndDownloadAnim = new CExtStatusBarAnimateCtrl(status);
  uiSetCtlId(m_wndDownloadAnim, IDW_DOWNLOAD_ANIM);
  m_wndDownloadAnim->hide();

  return i_CreateDispTimeZoneCtrl();
}

void CMainFrame::i_LoadButtonPictures()
{
  // "icons/<command id>.png" in the data folder; without one a button keeps
  // the style's own picture.
  const QString folder = QString::fromStdString(plat::DataDir()) + QStringLiteral("/icons/");
  for (unsigned id : MainToolbarButtons()) {
    const QString file = folder + QString::number(id) + QStringLiteral(".png");
    if (id != 0 && QFile::exists(file))
      m_actions->Action(id)->setIcon(uiFadedWhenDisabled(QImage(file)));
  }
}

bool CMainFrame::i_CreateDispTimeZoneCtrl()
{
  WriteDebugLog(u">>CMainFrame::i_CreateDispTimeZoneCtrl\n");
  m_wndTzLabel = uiMakeCtl<QLabel>(m_wndToolBar, IDC_TZ_LABEL);
  m_wndTzLabel->setContentsMargins(5, 0, 5, 0);
  m_wndTzCombo = uiMakeCtl<QComboBox>(m_wndToolBar, IDC_TZ_COMBO);
  // As wide as the longest zone name, which shows whole in the box and in
  // its list.
  m_wndTzCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_wndDstCheck = uiMakeCtl<QCheckBox>(m_wndToolBar, IDC_DST_CHECK);
  m_wndToolBar->addWidget(m_wndTzLabel);
  m_wndToolBar->addWidget(m_wndTzCombo);
  m_wndToolBar->addWidget(m_wndDstCheck);

  // A sorted list of the zones' display names, each with its standard name.
  // The stored zone is found by its standard name: several zones may share
  // a display name.
  const kyWStr_C stored = optGetPresetDispTimeZone();
  for (const TimeZoneRec_S& rec : m_aTimeZones)
    m_wndTzCombo->addItem(uiQStr(rec.displayName), uiQStr(rec.stdName));
  m_wndTzCombo->model()->sort(0);
  // A stored zone that no record has selects nothing, which matches the bias
  // 0 that start-up applied for it; one stored in another case is its zone,
  // as at start-up.
  int current = -1;
  if (!stored.IsEmpty()) {
    current = m_wndTzCombo->findData(uiQStr(stored.GetBuffer()), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current < 0)
      current = m_wndTzCombo->findData(uiQStr(stored.GetBuffer()), Qt::UserRole, Qt::MatchFixedString);
  }
  m_wndTzCombo->setCurrentIndex(current);
  m_wndDstCheck->setChecked(optGetDaylightSaving() == 1);

  // Its list shows every name whole, however narrow the box.
  m_wndTzCombo->view()->setMinimumWidth(m_wndTzCombo->view()->sizeHintForColumn(0) +
                                        m_wndTzCombo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
  m_wndTzCombo->setToolTip(m_wndTzCombo->currentText());
  connect(m_wndTzCombo, &QComboBox::currentIndexChanged, this,
          [this] { m_wndTzCombo->setToolTip(m_wndTzCombo->currentText()); });
  m_wndToolBar->installEventFilter(this);

  connect(m_wndTzCombo, &QComboBox::activated, this, [this] { OnTzSelChange(); });
  connect(m_wndDstCheck, &QCheckBox::clicked, this, [this] { OnToggleDaylightSaving(); });
  return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_toolBarExtension && m_toolBarExtension &&
      (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
       event->type() == QEvent::LayoutDirectionChange)) {
    // After the button has taken the style's own arrow again.
    QTimer::singleShot(0, this, [this] { i_DrawToolBarExtension(); });
  }
  if (watched == m_wndToolBar && event->type() == QEvent::Resize) {
    i_FitTimeZoneBox();
  } else if (watched == m_wndToolBar && event->type() == QEvent::LayoutRequest && !m_tzFitQueued) {
    // After the bar has laid out what changed (a label's text).
    m_tzFitQueued = true;
    QTimer::singleShot(0, this, [this] {
      m_tzFitQueued = false;
      i_FitTimeZoneBox();
    });
  }
  return QMainWindow::eventFilter(watched, event);
}

// The button behind which the bar puts what a narrow window has no room for
// (the daylight saving check first): the style's arrow is a fixed dark
// picture that vanishes on the skin's dark bar, so its chevron is drawn in
// the button's own text colour.
void CMainFrame::i_DrawToolBarExtension()
{
  if (!m_toolBarExtension)
    return;
  m_toolBarExtension->ensurePolished();
  const qreal ratio = m_toolBarExtension->devicePixelRatioF();
  QPixmap picture(QSize(16, 16) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(m_toolBarExtension->palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  const bool across = m_wndToolBar->orientation() == Qt::Horizontal;
  for (int step : {0, 5}) {
    const QPointF mid = across ? QPointF(6 + step, 8) : QPointF(8, 6 + step);
    const QPointF spread = across ? QPointF(0, 4) : QPointF(4, 0);
    const QPointF back = across ? QPointF(-4, 0) : QPointF(0, -4);
    p.drawPolyline(QPolygonF({mid + back - spread, mid, mid + back + spread}));
  }
  p.end();
  m_toolBarExtension->setIcon(QIcon(picture));
}

void CMainFrame::i_FitTimeZoneBox()
{
  if (!m_wndTzCombo || !m_wndToolBar || m_wndToolBar->orientation() != Qt::Horizontal)
    return;
  // What the rest of the bar takes, item by item as the bar lays them out
  // (its own wish may still hold the box's former width).
  const QStyle* style = m_wndToolBar->style();
  QLayout* layout = m_wndToolBar->layout();
  int others = 2 * (style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_wndToolBar) +
                    style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, m_wndToolBar));
  if (m_wndToolBar->isMovable())
    others += style->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_wndToolBar);
  const int spacing = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_wndToolBar);
  for (int i = 0; layout && i < layout->count(); ++i) {
    QWidget* item = layout->itemAt(i)->widget();
    if (item && item != m_wndTzCombo)
      others += item->sizeHint().width();
    others += i > 0 ? spacing : 0;
  }
  const int whole = m_wndTzCombo->sizeHint().width();
  // A few pixels spare: the bar lays out to whole pixels.
  const int room = m_wndToolBar->width() - others - 4;
  const int least = m_wndTzCombo->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 12;
  const int width = std::clamp(room, std::min(least, whole), whole);
  if (width == m_wndTzCombo->maximumWidth() || !layout)
    return;
  m_wndTzCombo->setMaximumWidth(width);
  // The bar lays itself out again at once: what it had put away for want of
  // room comes back, though the bar itself kept its size.
  layout->invalidate();
  layout->setGeometry(m_wndToolBar->rect());
}

bool CMainFrame::i_CreateRightWndTabsBar()
{
  WriteDebugLog(u">>CMainFrame::i_CreateRightWndTabsBar\n");
  m_wndRightBar = uiMakeCtl<QDockWidget>(this, IDW_RIGHT_BAR);
  m_wndRightBar->setWindowTitle(uiLoadString(IDS_WND_TABS));
  m_wndRightBar->setAllowedAreas(Qt::RightDockWidgetArea);
  m_wndRightTabs = uiMakeCtl<QTabWidget>(m_wndRightBar, IDW_RIGHT_TABS);
  m_wndRightTabs->setDocumentMode(true);
  m_wndRightBar->setWidget(m_wndRightTabs);
  for (int i = 0; i < 5; ++i) {
    if (kPanes[i].trace)
      WriteDebugLog(kPanes[i].trace);
    // The pane dialogs belong to other subsystems; until one is put in with
    // SetPane its page stays empty.
    QWidget* pane = new QWidget(m_wndRightTabs);
    uiSetDlgId(pane, kPanes[i].dialogId);
    m_panes[i] = pane;
    m_wndRightTabs->addTab(pane, uiLoadString(kPanes[i].title));
  }
  m_wndRightTabs->setCurrentIndex(0);
  // Giving focus to the page that was selected, as the tabs are switched.
  connect(m_wndRightTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (QWidget* page = m_wndRightTabs->widget(index))
      page->setFocus();
  });
  return true;
}

bool CMainFrame::i_DockToolbar()
{
  WriteDebugLog(u">>CMainFrame::i_DockToolbar\n");
  m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
  m_wndToolBar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
  addToolBar(Qt::TopToolBarArea, m_wndThemeSwitcher);
  m_wndThemeSwitcher->hide();
  addDockWidget(Qt::RightDockWidgetArea, m_wndRightBar);
  resizeDocks({m_wndRightBar}, {kRightBarSize}, Qt::Horizontal);
  return true;
}

bool CMainFrame::SetPane(int dialogId, QWidget* pane)
{
  for (int i = 0; i < 5; ++i) {
    if (kPanes[i].dialogId != dialogId)
      continue;
    const int index = m_wndRightTabs->indexOf(m_panes[i]);
    const bool current = m_wndRightTabs->currentIndex() == index;
    m_wndRightTabs->removeTab(index);
    delete m_panes[i];
    m_panes[i] = pane;
    m_wndRightTabs->insertTab(index, pane, uiLoadString(kPanes[i].title));
    if (current)
      m_wndRightTabs->setCurrentIndex(index);
    return true;
  }
  return false;
}

void CMainFrame::Reset()
{
  // First call after creation: the view still has the first pane id. The
  // container takes that id and the view becomes the "Track Editor" page.
  if (m_view->objectName() == uiCtlName(IDW_LEFT_TABS)) {
    const QString former = m_wndLeftTabs->objectName();
    uiSetCtlId(m_wndLeftTabs, IDW_LEFT_TABS);
    m_view->setObjectName(former);
    m_wndLeftTabs->insertTab(1, m_view, uiLoadString(IDS_TRACK_EDITOR));
  }
}

void CMainFrame::i_RelabelPanes()
{
  m_wndTzLabel->setText(uiLoadString(IDS_DISPLAY_TIME_ZONE));
  m_wndDstCheck->setText(uiLoadString(IDS_DAYLIGHT_SAVING));
  const int viewPage = m_wndLeftTabs->indexOf(m_view);
  if (viewPage >= 0)
    m_wndLeftTabs->setTabText(viewPage, uiLoadString(IDS_TRACK_EDITOR));
  for (int i = 0; i < 5; ++i) {
    const int page = m_wndRightTabs->indexOf(m_panes[i]);
    if (page >= 0)
      m_wndRightTabs->setTabText(page, uiLoadString(kPanes[i].title));
  }
  m_wndIdlePane->setText(uiLoadString(IDS_IDLE_PROMPT));
  if (QWidget* map = m_wndLeftTabs->findChild<QWidget*>(QStringLiteral("googleMapView"))) {
    const int mapPage = m_wndLeftTabs->indexOf(map);
    if (mapPage >= 0)
      m_wndLeftTabs->setTabText(mapPage, uiLoadString(IDS_GOOGLE_MAP));
  }
  if (m_wndRightBar)
    m_wndRightBar->setWindowTitle(uiLoadString(IDS_WND_TABS));
  if (m_wndToolBar)
    m_wndToolBar->setWindowTitle(uiLoadString(IDS_TOOLBAR_TITLE));
  // The position pane takes the new label only while it shows its label,
  // not a position.
  if (m_wndLocationPane && m_wndLocationPane->text() == m_locationLabel) {
    m_locationLabel = uiLoadString(ID_INDICATOR_TIME_ZONE);
    m_wndLocationPane->setText(m_locationLabel);
  }
}

void CMainFrame::ResetLocalizedResources()
{
  WriteDebugLog(u">>CMainFrame::ResetLocalizedResources\n");
  // Qt's own buttons and dialogs follow the program's texts.
  uiInstallQtTranslation(GetResLanguage());
  BuildMenuBar(menuBar(), m_actions);
  LabelToolBarCommands(m_actions);
  // Tooltips and status prompts of the actions in the new language.
  for (unsigned id : MainToolbarButtons()) {
    if (id == 0)
      continue;
    QAction* a = m_actions->Action(id);
    a->setStatusTip(uiLoadString(id));
    a->setToolTip(uiLoadTip(id));
  }
  i_RelabelPanes();
  statusBar()->clearMessage();
  m_actions->UpdateAll();
}

void CMainFrame::OnUpdateFrameTitle(const QString& documentTitle)
{
  const QString app = uiLoadString(IDS_APP_TITLE);
  setWindowTitle(documentTitle.isEmpty() ? app : documentTitle + QStringLiteral(" - ") + app);
}

void CMainFrame::OnTzSelChange()
{
  const TZI_S* tzi = nullptr;
  const int index = m_wndTzCombo->currentIndex();
  if (index >= 0) {
    const kyWStr_C name = uiKyStr(m_wndTzCombo->itemData(index).toString());
    if (FindTimeZoneByStdName(m_aTimeZones, name.GetBuffer(), tzi))
      optSetPresetDispTimeZone(name.GetBuffer());
  }
  int bias = tzi ? TimeZoneBias(*tzi, optGetDaylightSaving() == 1) : 0;
  uiShellHooks().setDisplayTimeZoneBias(bias);
  m_events.Fire<DisplayTimeChange>(bias);
}

void CMainFrame::OnToggleDaylightSaving()
{
  const int on = optGetDaylightSaving() == 1 ? 0 : 1;
  optSetDaylightSaving(on);
  m_wndDstCheck->setChecked(on == 1);
  OnTzSelChange();
}

void CMainFrame::UpdateControls()
{
  m_wndDstCheck->setChecked(optGetDaylightSaving() == 1);
}

void CMainFrame::UpdateDownloadAnimateStatusBarCtrlStatus(bool show)
{
  WriteDebugLog(u">>CMainFrame::UpdateDownloadAnimateStatusBarCtrlStatus\n");
  if (!m_wndDownloadAnim)
    return;
  QStatusBar* status = statusBar();
  if (show && !g_bDownloadAnimShown) {
    if (m_bDownloadPane) {
      AppMessageBox(u"Pane index out of range\nor pane with same ID already exists in the status bar",
                    MB_OK | MB_ICONERROR);
      return;
    }
    m_wndDownloadAnim->setFixedSize(kDownloadPaneWidth, kDownloadPaneWidth);
    m_wndDownloadAnim->setProperty("paneId", ID_INDICATOR_DOWNLOAD);
    status->insertWidget(kDownloadPaneIndex, m_wndDownloadAnim);
    m_wndDownloadAnim->show();
    m_bDownloadPane = true;
    g_bDownloadAnimShown = true;
  } else if (!show && g_bDownloadAnimShown) {
    if (m_bDownloadPane) {
      status->removeWidget(m_wndDownloadAnim);
      m_wndDownloadAnim->hide();
      m_bDownloadPane = false;
    } else {
      kyWStr_C text;
      text.Format(u"Pane %d was not found in the status bar \nor must be at least one of them.", kDownloadPaneIndex);
      AppMessageBox(text.GetBuffer(), MB_OK | MB_ICONERROR);
    }
    g_bDownloadAnimShown = false;
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
  event->ignore();
  const QMimeData* data = event->mimeData();
  if (!data->hasUrls())
    return;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
  event->ignore();
  std::vector<kyWStr_C> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile())
      files.push_back(uiKyStr(url.toLocalFile()));
  if (files.empty())
    return;
  event->acceptProposedAction();
  activateWindow();
  // Opening asks questions and shows messages: that waits until the drag
  // source has been told the drop is done.
  QTimer::singleShot(0, this, [files] {
    for (const kyWStr_C& file : files)
      theApp().OpenDocumentFile(file.GetBuffer());
  });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
  if (!uiShellHooks().canCloseFrame()) {
    event->ignore();
    return;
  }
  WriteDebugLog(u">>CExtControlBar::ProfileBarStateSave\n");
  event->accept();
  if (m_onClosed)
    m_onClosed();
}
