/*
 * Builds the control groups shared by the logger dialogs and moves values between them and their
 * callers. A group is empty until its Build has run: the stored control pointers are null before
 * that, and the other methods use them unchecked. The criteria rows and the speed band fill the
 * caller's grid from a given row and return the next free one, so that groups can be stacked,
 * while the memory group brings its own box and grid. Hiding works on the single controls, and
 * KeepRoomWhenHidden lets another set stand in the same place without the layout moving.
 */
#include "devCfgGroups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>

#include <climits>
#include <iterator>

#include "devCfgLogic.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

// The position in this table is the row index used throughout CCriteriaRows. Build takes entries
// from the front, so a page with two rows gets period and distance but no speed row.
const CriteriaRowIds_S kCriteriaRowIds[kCriteriaRowCount] = {
    {IDC_PERIOD_CHECK, IDC_PERIOD, IDC_PERIOD_UNIT, IDC_PERIOD_STATUS, IDC_PERIOD_STATUS_UNIT, IDS_DEV_LOG_EVERY,
     IDS_SECONDS},
    {IDC_DISTANCE_CHECK, IDC_DISTANCE, IDC_DISTANCE_UNIT, IDC_DISTANCE_STATUS, IDC_DISTANCE_STATUS_UNIT,
     IDS_DEV_LOG_EVERY_DIST, IDS_METERS},
    {IDC_SPEED_CHECK, IDC_SPEED, IDC_SPEED_UNIT, IDC_SPEED_STATUS, IDC_SPEED_STATUS_UNIT, IDS_DEV_LOG_OVER,
     IDS_DEV_KMH},
};

// ---- CCriteriaRows -------------------------------------------------------------

int CCriteriaRows::Build(QWidget* box, QGridLayout* grid, int row, int rows, int statusColumn, bool digitsOnly)
{
  // Kept for SetInputsEnabled. rows may be at most kCriteriaRowCount, the size of the arrays, and
  // an index given to ShowRow, IsOn or Number must be below rows, because later entries stay null.
  m_rows = rows;
  grid->addWidget(uiMakeCtl<QLabel>(box, IDC_LOG_CRITERIA_LABEL, uiLoadString(IDS_DEV_LOG_CRITERIA)), row, 0);
  auto* heading = uiMakeCtl<QLabel>(box, IDC_STATUS_LABEL, uiLoadString(IDS_DEV_STATUS));
  // Spans the value and unit columns. The increment moves on to the first criteria row: with row 0
  // and rows 3, the headings take row 0, the criteria rows 1 to 3, and 4 is returned.
  grid->addWidget(heading, row++, statusColumn, 1, 2);
  // Only this heading joins m_switched; the criteria label is left out and so stays visible when
  // the rows are hidden.
  m_switched.push_back(heading);
  for (int i = 0; i < rows; ++i, ++row) {
    const CriteriaRowIds_S& c = kCriteriaRowIds[i];
    m_checks[i] = uiMakeCtl<QCheckBox>(box, c.check, uiLoadString(c.checkText));
    m_edits[i] = uiMakeCtl<QLineEdit>(box, c.edit);
    // The edit is the validator's parent and deletes it. An empty edit can still occur while the
    // user types, so readers of the number must cope with it.
    if (digitsOnly)
      m_edits[i]->setValidator(new QIntValidator(0, INT_MAX, m_edits[i]));
    auto* unit = uiMakeCtl<QLabel>(box, c.unit, uiLoadString(c.unitText));
    // Stands until the caller writes the device's own value through Status.
    m_statuses[i] = uiMakeCtl<QLabel>(box, c.status, QStringLiteral("??"));
    m_statuses[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* statusUnit = uiMakeCtl<QLabel>(box, c.statusUnit, uiLoadString(c.unitText));
    grid->addWidget(m_checks[i], row, 0);
    grid->addWidget(m_edits[i], row, 1);
    grid->addWidget(unit, row, 2);
    grid->addWidget(m_statuses[i], row, statusColumn);
    grid->addWidget(statusUnit, row, statusColumn + 1);
    m_switched.insert(m_switched.end(), {m_checks[i], m_edits[i], unit, m_statuses[i], statusUnit});
  }
  return row;
}

void CCriteriaRows::ShowRow(int i, bool on, const QString& value)
{
  m_checks[i]->setChecked(on);
  m_edits[i]->setText(value);
}

bool CCriteriaRows::IsOn(int i) const
{
  return m_checks[i]->isChecked();
}

int CCriteriaRows::Number(int i) const
{
  return devParseCriterion(uiKyStr(m_edits[i]->text()).GetBuffer());
}

void CCriteriaRows::SetVisible(bool show)
{
  // Goes through m_switched and not the arrays, because the unit labels and the heading have no
  // member of their own.
  for (QWidget* w : m_switched)
    w->setVisible(show);
}

namespace {

void KeepRoomOf(QWidget* w)
{
  // sizePolicy returns a copy, so the changed policy has to be set back to take effect.
  QSizePolicy policy = w->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  w->setSizePolicy(policy);
}

}  // namespace

void CCriteriaRows::KeepRoomWhenHidden()
{
  for (QWidget* w : m_switched)
    KeepRoomOf(w);
}

void CCriteriaRows::SetInputsEnabled(bool on)
{
  // Stops at m_rows, not at the array size: after a Build with two rows, m_checks[2] is null.
  for (int i = 0; i < m_rows; ++i) {
    m_checks[i]->setEnabled(on);
    m_edits[i]->setEnabled(on);
  }
}

// ---- CSpeedBand -----------------------------------------------------------------

namespace {

// The band's labels, in the order of CSpeedBand's label array: the three band
// texts, the captions of the two sliders and their values.
constexpr int kBandLabelIds[] = {IDC_BAND_LOW_TEXT,   IDC_BAND_MID_TEXT,    IDC_BAND_HIGH_TEXT,
                                 IDC_LOW_SPEED_LABEL, IDC_HIGH_SPEED_LABEL, IDC_LOW_SPEED_VALUE,
                                 IDC_HIGH_SPEED_VALUE};
// Build reads an id for each label by its index; a shorter table would be read past its end.
static_assert(std::size(kBandLabelIds) == CSpeedBand::kLabels);

}  // namespace

int CSpeedBand::Build(QWidget* box, QGridLayout* grid, int row, bool tickMarks)
{
  for (int i = 0; i < kLabels; ++i)
    m_labels[i] = uiMakeCtl<QLabel>(box, kBandLabelIds[i]);
  // The column span of -1 stretches a text to the grid's right edge.
  for (int i = 0; i < 3; ++i)
    grid->addWidget(m_labels[i], row++, 0, 1, -1);
  m_low = uiMakeCtl<QSlider>(box, IDC_LOW_SPEED);
  m_high = uiMakeCtl<QSlider>(box, IDC_HIGH_SPEED);
  for (QSlider* s : {m_low, m_high}) {
    s->setOrientation(Qt::Horizontal);
    s->setTickInterval(1);
    if (tickMarks)
      s->setTickPosition(QSlider::TicksBelow);
  }
  // A new slider stands at 0, so setting the ranges moves the two to 3 and 20 and already sends
  // valueChanged. The ranges do not meet: the low limit ends at 14 and the high one starts at 20,
  // which keeps the middle band from turning over.
  m_low->setRange(3, 14);
  m_high->setRange(20, 119);
  m_labels[3]->setText(uiLoadString(IDS_DEV_LOW_SPEED));
  m_labels[4]->setText(uiLoadString(IDS_DEV_HIGH_SPEED));
  QSlider* sliders[] = {m_low, m_high};
  // Caption and value labels lie two apart in the array: the high slider (i = 1) goes between
  // labels 4 and 6. The band takes five grid rows in all.
  for (int i = 0; i < 2; ++i, ++row) {
    grid->addWidget(m_labels[3 + i], row, 0);
    grid->addWidget(sliders[i], row, 1, 1, 3);
    grid->addWidget(m_labels[5 + i], row, 4);
  }
  // Connected after the ranges are set: the texts stay empty until a band is shown.
  QObject::connect(m_low, &QSlider::valueChanged, box, [this] { UpdateTexts(); });
  // box is the context of both connections, so they end with it; the band must live as long as the
  // sliders can still move.
  QObject::connect(m_high, &QSlider::valueChanged, box, [this] { UpdateTexts(); });
  return row;
}

// A slider set to the value it already has sends no signal. To show a band of 3 and 20 right after
// Build, the caller has to call this itself, or the texts stay empty.
void CSpeedBand::UpdateTexts()
{
  const int low = m_low->value(), high = m_high->value();
  // Same order as kBandLabelIds. All texts are rebuilt whichever slider moved, since the middle
  // one needs both values: 10 and 60 give 10 to the low text, both to the middle and 60 to the
  // high.
  const QString texts[kLabels] = {uiFormatString(IDS_DEV_SMART_LOW, low),
                                  uiFormatString(IDS_DEV_SMART_MID, low, high),
                                  uiFormatString(IDS_DEV_SMART_HIGH, high),
                                  uiLoadString(IDS_DEV_LOW_SPEED),
                                  uiLoadString(IDS_DEV_HIGH_SPEED),
                                  uiFormatString(IDS_DEV_SPEED_VALUE, low),
                                  uiFormatString(IDS_DEV_SPEED_VALUE, high)};
  for (int i = 0; i < kLabels; ++i)
    m_labels[i]->setText(texts[i]);
}

void CSpeedBand::SetVisible(bool show)
{
  for (QLabel* l : m_labels)
    l->setVisible(show);
  m_low->setVisible(show);
  m_high->setVisible(show);
}

void CSpeedBand::KeepRoomWhenHidden()
{
  for (QLabel* l : m_labels)
    KeepRoomOf(l);
  KeepRoomOf(m_low);
  KeepRoomOf(m_high);
}

// ---- CMemoryGroup ---------------------------------------------------------------

QGroupBox* CMemoryGroup::Build(QWidget* parent, const Layout_S& layout, std::function<void(int fullMode)> onChoice)
{
  m_box = uiMakeCtl<QGroupBox>(parent, IDC_MEMORY_GROUP);
  m_box->setTitle(QStringLiteral("Data Log Memory"));
  auto* grid = new QGridLayout(m_box);
  m_use = uiMakeCtl<QLabel>(m_box, IDC_MEMORY_TEXT, QStringLiteral("?? % Used"));
  if (layout.centredUse)
    m_use->setAlignment(Qt::AlignCenter);
  m_bar = uiMakeCtl<QProgressBar>(m_box, IDC_MEMORY_BAR);
  m_bar->setRange(0, 100);
  m_bar->setTextVisible(false);
  m_question = uiMakeCtl<QLabel>(m_box, IDC_WHEN_FULL_LABEL, QStringLiteral("When data logger memory is full:"));
  m_choice[0] = uiMakeCtl<QRadioButton>(m_box, IDC_OVERWRITE, QStringLiteral("Overwrite"));
  m_choice[1] = uiMakeCtl<QRadioButton>(m_box, IDC_STOP_LOG, QStringLiteral("Stop log"));
  auto* choice = new QButtonGroup(parent);
  // Beside the question, the radios take columns 1 and 2 of row 2, hence three columns; below it,
  // they take columns 0 and 1 of row 3, hence two.
  const int width = layout.choiceBelow ? 2 : 3;
  grid->addWidget(m_use, 0, 0, 1, width);
  grid->addWidget(m_bar, 1, 0, 1, width);
  grid->addWidget(m_question, 2, 0, 1, layout.choiceBelow ? 2 : 1);
  for (int mode = 0; mode < 2; ++mode) {
    choice->addButton(m_choice[mode]);
    if (layout.choiceBelow)
      grid->addWidget(m_choice[mode], 3, mode);
    else
      grid->addWidget(m_choice[mode], 2, mode + 1);
    // clicked comes from the user only, not from setChecked, so ShowFullMode does not call
    // onChoice. onChoice must hold a function, as it is called without a test.
    QObject::connect(m_choice[mode], &QRadioButton::clicked, parent, [onChoice, mode] { onChoice(mode); });
  }
  return m_box;
}

void CMemoryGroup::SetStringTexts()
{
  m_box->setTitle(uiLoadString(IDS_DEV_LOG_MEMORY));
  m_question->setText(uiLoadString(IDS_DEV_WHEN_FULL));
  m_choice[0]->setText(uiLoadString(IDS_DEV_OVERWRITE));
  m_choice[1]->setText(uiLoadString(IDS_DEV_STOP_LOG));
}

void CMemoryGroup::ShowUse(int bar, int text)
{
  // QProgressBar ignores a value outside its range of 0 to 100: the bar then keeps its old
  // position while the text still changes.
  m_bar->setValue(bar);
  m_use->setText(devMemoryUsedText(text, false));
}

void CMemoryGroup::ShowUnknownUse()
{
  // The bar is left at its last position; only the text tells that the figure is unknown.
  m_use->setText(devMemoryUsedText(0, true));
}

int CMemoryGroup::ShowFullMode(int fullMode)
{
  // In an exclusive group the checked radio cannot be unchecked directly; it goes off when the
  // other is checked. A mode other than 0 or 1 therefore leaves an earlier choice standing.
  for (int mode = 0; mode < 2; ++mode)
    m_choice[mode]->setChecked(mode == fullMode);
  return fullMode;
}

void CMemoryGroup::SetEnabled(bool on)
{
  // The list type is spelled out because the pointers have different classes and would not give a
  // common type by themselves.
  for (QWidget* w : std::initializer_list<QWidget*>{m_use, m_bar, m_question, m_choice[0], m_choice[1]})
    w->setEnabled(on);
}
