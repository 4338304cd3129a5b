// Destination properties (dialog 311): the modal editor of one destination's
// name, category, rating, brief, description, tags and schedule, with its
// position shown. Every field is checked before anything is written, so a
// refused name or brief leaves the destination as it was. OK announces
// DBModified when something was written or the destination is new.
#pragma once

#include <QPointer>

#include "destPropDlg.h"

class CTagSelectorDlg;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;

class CDestinationProgDlg : public destPropDlg_C {
public:
  static constexpr int kMaxNameLength = 15;

  CDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent = nullptr);
  ~CDestinationProgDlg() override;

  void accept() override;
  // Command 1195 (no control of the dialog issues it): the icon selector,
  // preset with the icon of the placemark's own style; the icon chosen there
  // goes to that style at OK.
  void OnSelectIcon();
  const QString& GetChosenIconName() const { return m_iconName; }
  CTagSelectorDlg* TagSelector() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void i_Fill();
  void i_ShowTagSelector();

  QString m_iconName;
  QPointer<CTagSelectorDlg> m_tagSelector;
  QComboBox* m_category;
  QComboBox* m_rating;
  QLineEdit* m_brief;
  QPlainTextEdit* m_description;
  QLineEdit* m_tags;
  QCheckBox* m_schedule;
  QDateTimeEdit* m_when;
};
