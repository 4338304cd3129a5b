/*
 * Builds a small browser dialog in its constructor and leaves the rest to signals. Toolbar actions
 * call the On... methods, which pass the request to the browser control. In the other direction
 * the engine's history actions decide which arrows are enabled, and hovered links are written to
 * the main frame's status bar. The toolbar must exist before actions are added to it, and the
 * browser before its page's signals are connected.
 */
#include "CObjInfoWebDlg.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "shareOptions.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "webmapUiResource.h"

namespace {
// The command's toolbar text: the tooltip part of its string.
QString CommandText(unsigned id)
{
  // "Previous page\nBack" gives "Back"; a string without a line break is returned whole.
  const QString s = uiLoadString(id);
  const qsizetype nl = s.indexOf(QLatin1Char('\n'));
  return nl < 0 ? s : s.mid(nl + 1);
}
}  // namespace

// The dialog's browser: every completed page is left out of design mode.
class CObjInfoWebDlg::Browser_C : public CMyHtmlEditCtrl {
public:
  using CMyHtmlEditCtrl::CMyHtmlEditCtrl;
  void OnNavigateComplete(const kyWChar*) override { SetDesignMode(false); }
};

QString CObjInfoWebDlg::HomeUrl() { return QString::fromStdString(GetSharingOptions().GetFirmSiteUrl()); }

CObjInfoWebDlg::CObjInfoWebDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_OBJ_INFO_WEB);
  // The products are formed before the integer divisions, which drop the fraction: 1263 / 2 gives
  // 631 and 4108 / 8 gives 513.
  resize(421 * 3 / 2, 316 * 13 / 8);
  m_toolbar = uiMakeCtl<QToolBar>(this, IDC_OBJ_INFO_TOOLBAR);
  auto add = [this](int id, QStyle::StandardPixmap icon) {
    QAction* a = m_toolbar->addAction(style()->standardIcon(icon), CommandText(id));
    a->setObjectName(QStringLiteral("cmd_%1").arg(id));
    return a;
  };
  m_back = add(ID_OBJINFO_BACKWARD, QStyle::SP_ArrowBack);
  m_forward = add(ID_OBJINFO_FORWARD, QStyle::SP_ArrowForward);
  m_home = add(ID_OBJINFO_HOME, QStyle::SP_DirHomeIcon);
  m_browser = new Browser_C(this);
  uiSetCtlId(m_browser, IDC_OBJ_INFO_BROWSER);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolbar);
  layout->addWidget(m_browser, 1);
  connect(m_back, &QAction::triggered, this, [this] { OnBackward(); });
  connect(m_forward, &QAction::triggered, this, [this] { OnForward(); });
  connect(m_home, &QAction::triggered, this, [this] { OnHome(); });
  // Backward and Forward follow the engine's own history actions.
  QWebEnginePage* page = m_browser->page();
  auto follow = [this, page] {
    m_back->setEnabled(page->action(QWebEnginePage::Back)->isEnabled());
    m_forward->setEnabled(page->action(QWebEnginePage::Forward)->isEnabled());
  };
  connect(page->action(QWebEnginePage::Back), &QAction::changed, this, follow);
  connect(page->action(QWebEnginePage::Forward), &QAction::changed, this, follow);
  // The changed signal reports only later changes, so the first state is set by hand.
  follow();
  connect(page, &QWebEnginePage::linkHovered, this, [](const QString& url) {
    if (CMainFrame* frame = GetMainFrame())
      frame->statusBar()->showMessage(url);
  });
  m_browser->Navigate(u"about:blank");
}

QAction* CObjInfoWebDlg::Action(int id) const
{
  switch (id) {
    case ID_OBJINFO_BACKWARD: return m_back;
    case ID_OBJINFO_FORWARD: return m_forward;
    case ID_OBJINFO_HOME: return m_home;
    default: return nullptr;
  }
}

void CObjInfoWebDlg::OnBackward() { m_browser->back(); }

void CObjInfoWebDlg::OnForward() { m_browser->forward(); }

// The converted text is a temporary that ends with this statement, so its buffer must not be kept
// beyond the call.
void CObjInfoWebDlg::OnHome() { m_browser->Navigate(uiKyStr(HomeUrl()).GetBuffer()); }
