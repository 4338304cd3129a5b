// The Options dialog (dialog 170): units, coordinates, track splitting,
// photo time zone and matching, KMZ photo size, map server, China map and the
// interface language. OK hands every value at once to the options command
// ("toolOptions"), which records, stores and applies them; a change of the
// language is stored and applied at once, before OK or Cancel.
#pragma once

#include <QDialog>

#include "evSubscription.h"
#include "timeZoneList.h"
#include "toolCmdObj.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COptionsDlg : public QDialog {
public:
  explicit COptionsDlg(QWidget* parent = nullptr);
  ~COptionsDlg() override;

  // The options as the controls show them.
  ToolOptions_S GetOptions() const;
  // The language the dialog starts with: the stored one, or the one the
  // user's interface language suggests when none is stored.
  static uint16_t CurrentLanguage();

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void OnInitDialog();
  // Where the zone list shows the stored photo time zone: -1 when none is
  // stored (nor known for the computer).
  int i_StoredZoneIndex();
  // Texts in the interface language; refills the track unit list.
  void i_SetTexts();
  void i_OnLatLongClicked(int format);
  void i_OnLanguageChange();

  TimeZoneList_T m_zones;
  evSubscription_C m_events;
  int m_nDistanceUnit = 0;
  int m_nLatLong = 0;

  QGroupBox* m_unitGroup;
  QLabel* m_distanceLabel;
  QComboBox* m_distance;
  QLabel* m_latLongLabel;
  QRadioButton* m_dms;
  QRadioButton* m_degrees;
  QGroupBox* m_trackGroup;
  QLabel* m_separateLabel;
  QLineEdit* m_separate;
  QComboBox* m_separateUnit;
  QLabel* m_separateMinutes;
  QGroupBox* m_photoGroup;
  QLabel* m_zoneLabel;
  QComboBox* m_zone;
  QCheckBox* m_photoDst;
  QLabel* m_diffLabel;
  QLineEdit* m_diff;
  QLabel* m_diffMinutes;
  QLabel* m_groupLabel;
  QLineEdit* m_group;
  QLabel* m_groupMeters;
  QGroupBox* m_mapGroup;
  QLabel* m_kmzLabel;
  QLineEdit* m_kmz;
  QLabel* m_kmzPixels;
  QLabel* m_serverLabel;
  QComboBox* m_server;
  QCheckBox* m_china;
  QGroupBox* m_langGroup;
  QLabel* m_langLabel;
  QComboBox* m_lang;
  QCheckBox* m_preload;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};
