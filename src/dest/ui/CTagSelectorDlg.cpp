/*
 * Fills a list with the source's tag names and, on a click, edits the owner's text in place of the
 * user. The click handler splits the current text into tokens, skips a name that is already among
 * them and otherwise appends it, quoted when needed. The text is read afresh from the edit box on
 * each click, so words typed between clicks are taken into account.
 */
#include "CTagSelectorDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "destUiResource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

CTagSelectorDlg::CTagSelectorDlg(QLineEdit* owner, destTagSource_V& tags, QWidget* parent)
    : QDialog(parent), m_tags(tags), m_owner(owner)
{
  uiSetDlgId(this, IDD_TAG_SELECTOR);
  m_list = uiMakeCtl<QListWidget>(this, IDC_TAGSEL_LIST);
  // Names side by side in rows, as a small-icon list shows them.
  m_list->setFlow(QListView::LeftToRight);
  m_list->setWrapping(true);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_close = uiMakeCtl<QPushButton>(this, IDC_TAGSEL_CLOSE);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  resize(362, 160);
  connect(m_list, &QListWidget::itemClicked, this, [this] { OnListClick(); });
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

  std::vector<kyWStr_C> names;
  m_tags.GetTagNames(names);
  for (const kyWStr_C& name : names)
    m_list->addItem(uiQStr(name));
  setWindowTitle(uiLoadString(IDS_TAG_SELECTOR));
  m_close->setText(uiLoadString(IDS_CLOSE));
}

void CTagSelectorDlg::OnListClick()
{
  // The guarded pointer turns null when the edit box is destroyed, and the click then does
  // nothing.
  if (!m_owner)
    return;
  const kyWStr_C before = uiKyStr(m_owner->text());
  std::vector<kyWStr_C> tokens;
  m_tags.SplitTags(before.GetBuffer(), tokens);
  QString text = m_owner->text();
  for (const QListWidgetItem* item : m_list->selectedItems()) {
    const QString name = item->text();
    if (name.isEmpty())
      continue;
    // Whole tokens are compared, so "sea" is still added to a text holding only "seaside".
    bool present = false;
    for (const kyWStr_C& token : tokens)
      present = present || uiQStr(token) == name;
    if (present)
      continue;
    // The text sea plus the name old town becomes sea "old town".
    if (!text.isEmpty())
      text += QLatin1Char(' ');
    // A name holding a blank or a tab came from a quoted token; bare it would
    // split into several tags.
    if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\t')))
      text += QLatin1Char('"') + name + QLatin1Char('"');
    else
      text += name;
    tokens.push_back(uiKyStr(name));
  }
  m_owner->setText(text);
}
