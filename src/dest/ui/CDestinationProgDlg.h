// Destination properties (dialog 311): the modal editor of one destination's
// name, category, rating, brief, description, tags and schedule, with its
// position shown. Every field is checked before anything is written, so a
// refused name or brief leaves the destination as it was. OK announces
// DBModified when something was written or the destination is new.
#pragma once

#include <QDialog>
#include <QPointer>

#include "qelObj.h"

class CTagSelectorDlg;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class qelPOI_C;

class CDestinationProgDlg : public QDialog {
public:
  static constexpr int kMaxNameLength = 15;

  CDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent = nullptr);
  ~CDestinationProgDlg() override;

  void accept() override;
  // Latitude (kind 2) or longitude (kind 1) as the "LatLongUnit" option shows it.
  static QString FormatCoord(double value, int kind);
  // Command 1195 (no control of the dialog issues it): the icon selector,
  // preset with the icon of the placemark's own style; the icon chosen there
  // goes to that style at OK.
  void OnSelectIcon();
  const QString& GetChosenIconName() const { return m_iconName; }
  CTagSelectorDlg* TagSelector() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void i_Fill();
  void i_Refuse(QLineEdit* edit);
  void i_ShowTagSelector();

  qelObjKey_S m_poi;
  bool m_isNew;
  QString m_iconName;
  int32_t m_listenerId = 0;
  QPointer<CTagSelectorDlg> m_tagSelector;
  QLineEdit* m_name;
  QComboBox* m_category;
  QComboBox* m_rating;
  QLineEdit* m_brief;
  QPlainTextEdit* m_description;
  QLineEdit* m_tags;
  QCheckBox* m_schedule;
  QDateTimeEdit* m_when;
  QLabel* m_latitude;
  QLabel* m_longitude;
};
