// Tag selector (dialog 320): lists the tag names destinations use and adds
// the clicked one to the tag text of an owner edit box. The destination
// property dialog keeps one modeless below itself; the destination list
// dialog runs one modally. The names are read once, when it is made.
#pragma once

#include <QDialog>
#include <QPointer>

#include "destUiModel.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CTagSelectorDlg : public QDialog {
public:
  CTagSelectorDlg(QLineEdit* owner, destTagSource_V& tags, QWidget* parent = nullptr);

  // A click on the list: appends the selected name to the owner's text
  // unless a token of that text equals it (case counts).
  void OnListClick();

private:
  destTagSource_V& m_tags;
  QPointer<QLineEdit> m_owner;
  QListWidget* m_list;
  QPushButton* m_close;
};
