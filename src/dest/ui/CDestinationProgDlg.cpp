/*
 * Edits the properties of one destination in a dialog. i_Fill copies the stored values into the
 * fields, and accept() checks them, writes back those that differ and announces the result. A
 * picked icon is held in the dialog until then, so cancelling leaves the style untouched. Focus on
 * the tag box opens a selector window below the dialog, which works on that same box.
 */
#include "CDestinationProgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include "CDestMgr.h"
#include "CIconMgrDlg.h"
#include "CGeoCoord.h"
#include "CTagSelectorDlg.h"
#include "destDlgParts.h"
#include "destMgrSource.h"
#include "destUiResource.h"
#include "kyFileTime.h"
#include "platDirs.h"
#include "qelRecords.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Ratings run from 0 to 5 and are added to the combo box in that order, so an entry's index is the
// rating itself.
constexpr int kRatings = 6;

// The schedule is a wall-clock time kept as a FILETIME count without any
// zone conversion: the fields are read as if they were UTC.
uint64_t ToFileTime(const QDateTime& shown)
{
  const QDateTime utc(shown.date(), shown.time(), QTimeZone::utc());
  // FILETIME counts steps of 100 ns, 10,000 to a millisecond. A shown time of 1970-01-01 00:00:01
  // is 1,000 ms, so 10,000,000 is added to the 1970 base.
  return kyFileTimeEpoch1970 + uint64_t(utc.toMSecsSinceEpoch()) * 10000ULL;
}

// Reverses ToFileTime: 10,000,000 above the 1970 base gives 1,000 ms and shows 00:00:01. Parts
// below a millisecond are dropped. The result carries the same clock digits as a local time, so
// the field does not shift them by the zone.
QDateTime FromFileTime(uint64_t value)
{
  const qint64 ms = qint64((value - kyFileTimeEpoch1970) / 10000ULL);
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
  return QDateTime(utc.date(), utc.time());
}

}  // namespace

CDestinationProgDlg::CDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent)
    : destPropDlg_C(poi, isNew, IDD_DEST_PROP, parent)
{
  m_category = uiMakeCtl<QComboBox>(this, IDC_DESTPROP_CATEGORY);
  m_rating = uiMakeCtl<QComboBox>(this, IDC_DESTPROP_RATING);
  m_brief = uiMakeCtl<QLineEdit>(this, IDC_DEST_BRIEF);
  m_description = uiMakeCtl<QPlainTextEdit>(this, IDC_DEST_DESCRIPTION);
  m_tags = uiMakeCtl<QLineEdit>(this, IDC_DEST_TAGS);
  // Sends the tag box's events through eventFilter, which opens the tag selector on focus.
  m_tags->installEventFilter(this);
  m_schedule = new QCheckBox(uiLoadString(IDS_DESTPROP_SCHEDULE), this);
  uiSetCtlId(m_schedule, IDC_DESTPROP_SCHEDULE);
  m_when = new QDateTimeEdit(QDateTime::currentDateTime(), this);
  uiSetCtlId(m_when, IDC_DESTPROP_WHEN);
  m_when->setCalendarPopup(true);

  auto* top = new QGridLayout;
  top->addWidget(uiMakeLabel(this, IDC_DEST_NAME_LABEL, IDS_NAME_LABEL), 0, 0);
  top->addWidget(m_name, 0, 1, 1, 4);
  top->addWidget(uiMakeLabel(this, IDC_DESTPROP_CATEGORY_LABEL, IDS_DESTPROP_CATEGORY), 1, 0);
  top->addWidget(m_category, 1, 1);
  top->addWidget(uiMakeLabel(this, IDC_DESTPROP_RATING_LABEL, IDS_DESTPROP_RATING), 1, 2);
  top->addWidget(m_rating, 1, 3);
  // A decoration beside the rating: the destination's picture.
  auto* icon = uiMakeCtl<QLabel>(this, IDC_DESTPROP_PICTURE);
  const QPixmap picture(QString::fromStdString(plat::DataDir() + "/icon/destination.png"));
  if (!picture.isNull())
    icon->setPixmap(picture.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setFixedSize(21, 20);
  top->addWidget(icon, 1, 4);
  top->setColumnStretch(1, 1);
  auto* when = new QHBoxLayout;
  when->addWidget(m_schedule);
  when->addWidget(m_when, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(uiMakeLabel(this, IDC_DEST_BRIEF_LABEL, IDS_DESTPROP_BRIEF));
  layout->addWidget(m_brief);
  layout->addWidget(uiMakeLabel(this, IDC_DEST_DESCRIPTION_LABEL, IDS_DESCRIPTION_LABEL));
  layout->addWidget(m_description, 1);
  layout->addWidget(uiMakeLabel(this, IDC_DEST_TAGS_LABEL, IDS_DESTPROP_TAGS));
  layout->addWidget(m_tags);
  layout->addLayout(when);
  layout->addWidget(i_MakePositionBox());
  layout->addWidget(destMakeSeparator(this));
  layout->addLayout(destMakeOkCancel(this));

  connect(m_schedule, &QCheckBox::toggled, this, [this](bool on) {
    if (i_POI())
      m_when->setEnabled(on);
  });
  i_Fill();
  m_name->selectAll();
  m_name->setFocus();
}

CDestinationProgDlg::~CDestinationProgDlg()
{
  // The selector works on m_tags, so it is deleted here while that box still exists; the child
  // widgets go later, in the base destructor. If it was never opened the pointer is null and the
  // delete does nothing.
  delete m_tagSelector.data();
}

void CDestinationProgDlg::i_Fill()
{
  qelPOI_C* poi = i_POI();
  // Without a destination only the name and position are cleared, and the combo boxes stay without
  // entries.
  if (!poi) {
    m_name->clear();
    m_latitude->clear();
    m_longitude->clear();
    return;
  }
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  CDestItem* item = mgr.FindByPOI(poi);
  for (int i = 0; i < mgr.GetCategoryCount(); ++i)
    m_category->addItem(uiQStr(mgr.GetCategoryName(i)));
  for (int i = 0; i < kRatings; ++i)
    m_rating->addItem(QString::number(i));
  // An empty combo box selects the first entry added to it; without this reset, a POI that has no
  // item would show rating 0.
  m_rating->setCurrentIndex(-1);
  if (item) {
    m_name->setText(uiQStr(item->GetName()));
    // When no entry starts with the stored name the index is -1, which accept() takes as no choice
    // and leaves the category alone.
    m_category->setCurrentIndex(m_category->findText(uiQStr(item->GetCategoryName()), Qt::MatchStartsWith));
    const int rating = item->GetRating();
    // A stored rating outside 0 to 5, such as 7, is shown as no selection.
    m_rating->setCurrentIndex(rating >= 0 && rating < kRatings ? rating : -1);
    m_brief->setText(uiQStr(item->GetBrief()));
    m_description->setPlainText(uiQStr(item->GetDescription()));
    m_tags->setText(uiQStr(item->GetTagText()));
    uint64_t when = 0;
    const bool scheduled = item->GetSchedule(&when);
    m_schedule->setChecked(scheduled);
    // Set directly because toggled fires only on a change: the box starts unchecked, so an
    // unscheduled destination would otherwise leave the date field enabled.
    m_when->setEnabled(scheduled);
    if (scheduled)
      m_when->setDateTime(FromFileTime(when));
  }
  i_ShowPosition(*poi);
}

void CDestinationProgDlg::accept()
{
  qelPOI_C* poi = i_POI();
  CDestItem* item = i_Item();
  // With no item left to write to, the dialog just closes.
  if (!item) {
    QDialog::accept();
    return;
  }
  // Check every field before writing any: a refused brief must not leave
  // the name, category and rating written without an announcement.
  const kyWStr_C name = uiKyStr(m_name->text());
  if (!i_CheckName(name, kMaxNameLength))
    return;
  const kyWStr_C brief = uiKyStr(m_brief->text());
  if (!CDestMgr::IsValidText(brief.GetBuffer())) {
    i_Refuse(m_brief);
    return;
  }
  bool changed = false;
  if (!(name == poi->GetName())) {
    item->SetName(name.GetBuffer());
    changed = true;
  }
  const kyWStr_C category = uiKyStr(m_category->currentText());
  // With no category selected the text is empty, and it must not replace the stored category.
  if (m_category->currentIndex() >= 0 && !(category == item->GetCategoryName())) {
    item->SetCategoryByName(category.GetBuffer());
    changed = true;
  }
  if (m_rating->currentIndex() != item->GetRating()) {
    item->SetRating(m_rating->currentIndex());
    changed = true;
  }
  if (!(brief == item->GetBrief())) {
    item->SetBrief(brief.GetBuffer());
    changed = true;
  }
  const kyWStr_C description = uiKyStr(m_description->toPlainText());
  if (!(description == item->GetDescription())) {
    item->SetDescription(description.GetBuffer());
    changed = true;
  }
  const kyWStr_C tags = uiKyStr(m_tags->text());
  if (!(tags == item->GetTagText())) {
    item->SetTags(tags.GetBuffer());
    changed = true;
  }
  if (m_schedule->isChecked())
    item->SetSchedule(ToFileTime(m_when->dateTime()));
  else
    item->ClearSchedule();
  // Empty unless an icon was picked in OnSelectIcon, so the style keeps its icon when none was
  // chosen.
  if (!m_iconName.isEmpty()) {
    if (qelVStyle_C* style = poi->GetStyle())
      style->SetIconName(uiKyStr(m_iconName).GetBuffer());
    changed = true;
  }
  // Comes after all the writes, so whoever is told finds the new values in place.
  i_Announce(poi, changed);
  QDialog::accept();
}

// Only watches: the event still goes on to the tag box. With no tag names to offer, no selector
// opens.
bool CDestinationProgDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_tags && event->type() == QEvent::FocusIn) {
    std::vector<kyWStr_C> names;
    CDestMgr::g_DestMgr().GetTagNames(names);
    if (!names.empty())
      i_ShowTagSelector();
  }
  return QDialog::eventFilter(watched, event);
}

void CDestinationProgDlg::i_ShowTagSelector()
{
  // Built on the first focus and reused after that. It is non-modal and shown without activation
  // so that the user can go on typing in the tag box.
  if (!m_tagSelector) {
    m_tagSelector = new CTagSelectorDlg(m_tags, destMgrSource_C::Instance(), this);
    m_tagSelector->setAttribute(Qt::WA_ShowWithoutActivating);
    m_tagSelector->setModal(false);
  }
  const QRect frame = frameGeometry();
  // QRect::bottom() is the last row inside the frame, hence the + 1. A frame with top 50 and
  // height 300 has bottom 349, so the selector starts at 350, with the dialog's left edge and
  // width.
  m_tagSelector->setGeometry(frame.left(), frame.bottom() + 1, frame.width(), m_tagSelector->height());
  m_tagSelector->show();
  m_tags->setFocus();
}

CTagSelectorDlg* CDestinationProgDlg::TagSelector() const
{
  return m_tagSelector.data();
}

void CDestinationProgDlg::OnSelectIcon()
{
  qelPOI_C* poi = i_POI();
  if (!poi)
    return;
  qelVStyle_C* style = poi->GetStyle();
  // A missing style or icon name becomes an empty string, so the icon dialog is never handed null.
  const kyWChar* current = style && style->GetIconName() ? style->GetIconName() : u"";
  CIconSelectorDlg dlg(current, nullptr);
  // Only remembered here; accept() writes it to the style.
  if (dlg.DoModal() == QDialog::Accepted)
    m_iconName = QString::fromUtf16(dlg.m_strIconName.GetBuffer());
}
