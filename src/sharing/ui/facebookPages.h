// The first three pages of the Facebook upload wizard: tracks and placed
// photos to publish (572), the photos' comments (574) and the wall message
// (573). The sheet sets the wizard buttons of 572 and 574 from their places.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "CWizardSheet.h"
#include "kyWStr.h"
#include "photoTickList.h"
#include "qelObj.h"

// CPhoto, CPhotoManager, QLabel and QListWidget come with the tick list.
class CProjectMgr;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class qelLine_C;

// Dates and times of the pages: the system locale's short date and its time
// with seconds, of a FILETIME count shown at the display bias (minutes,
// shown = UTC - bias).
QString fbFormatDate(uint64_t fileTime, int bias);
QString fbFormatTime(uint64_t fileTime, int bias);

// Page 572. Every activation lists every track and every placed photo again,
// all ticked; leaving the page (either way) takes the ticked ones.
class CFacebookSelPhotoDlg : public CWizardPage {
public:
  CFacebookSelPhotoDlg(CProjectMgr& projects, CPhotoManager& photos);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  void RefreshPage();
  void RefreshTrackList();
  // The longest edge of the uploaded copies.
  int GetMaxPhotoEdge() const;

  // The selection when the page was last left. The tracks are kept by
  // their record keys; a track deleted since then no longer resolves.
  std::vector<qelObjKey_S> m_SelTrackList;
  std::vector<CPhoto*> m_SelPhotoList;
  // The ticked tracks that still exist, in grid order.
  std::vector<qelLine_C*> GetSelectedTracks() const;

  QTableWidget* TrackGrid() const { return m_gridTracks; }
  QCheckBox* HeaderCheck() const { return m_pHeaderCheck; }
  CPhotoTickList* TickList() const { return m_tickList; }
  QListWidget* PhotoList() const { return m_tickList ? m_tickList->PhotoList() : nullptr; }
  QLabel* CountLabel() const { return m_tickList ? m_tickList->CountLabel() : nullptr; }
  QComboBox* EdgeList() const { return m_cmbEdge; }

private:
  void i_OnHeaderCheck(bool on);

  CProjectMgr& m_projects;
  CPhotoManager& m_photos;
  QLabel* m_lblTracks = nullptr;
  QTableWidget* m_gridTracks = nullptr;
  QCheckBox* m_pHeaderCheck = nullptr;
  QLabel* m_lblPhotos = nullptr;
  CPhotoTickList* m_tickList = nullptr;
  QLabel* m_lblEdge = nullptr;
  QComboBox* m_cmbEdge = nullptr;
  QLabel* m_lblPixels = nullptr;
  std::vector<qelObjKey_S> m_rowTracks;
};

// Page 574: the selected photos with their comments; passed over (to the
// message page) when none is selected. Changed comments are stored on the
// photos when the page is left, either way.
class CFacebookEditPhotoCommentDlg : public CWizardPage {
public:
  CFacebookEditPhotoCommentDlg(CFacebookSelPhotoDlg& selection, CWizardPage& messagePage);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void RefreshGrid();

  QTableWidget* Grid() const { return m_grid; }

private:
  CFacebookSelPhotoDlg& m_selection;
  CWizardPage& m_messagePage;
  QTableWidget* m_grid = nullptr;
  std::vector<CPhoto*> m_rowPhotos;
};

// Page 573: message, name (the project's, set on every activation) and
// description of the wall post. It offers Back and Finish (Finish leads to
// the sign-in page); once left it shows Next with Finish disabled until the
// next page sets its own.
class CSendPrjMsg2FBDlg : public CWizardPage {
public:
  explicit CSendPrjMsg2FBDlg(CProjectMgr& projects);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  unsigned GetActiveButtons(unsigned) const override { return PSWIZB_BACK | PSWIZB_FINISH; }
  unsigned GetLeaveButtons() const override { return PSWIZB_NEXT | PSWIZB_DISABLEDFINISH; }
  void GetMessageTexts(kyWStr_C& message, kyWStr_C& name, kyWStr_C& description) const;

  QPlainTextEdit* MessageEdit() const { return m_editMessage; }
  QLineEdit* NameEdit() const { return m_editName; }
  QPlainTextEdit* DescriptionEdit() const { return m_editDescription; }

private:
  CProjectMgr& m_projects;
  QPlainTextEdit* m_editMessage = nullptr;
  QLineEdit* m_editName = nullptr;
  QPlainTextEdit* m_editDescription = nullptr;
};
