// CPlacemarkPropDlg: one POI or placemark of the open project: its name and
// description (editable), its position and time (read only) and its
// attached photos (attach and detach). OK hands name, description and the
// object's icon name to the track commands' "objectProperty".
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>
#include <vector>

#include "evSubscription.h"
#include "kyHook.h"
#include "kyWStr.h"
#include "qelObj.h"

class CPhoto;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class qelPOI_C;

// The photo commands "attachPhoto" and "detachPhoto" (the photo menus);
// each answers 1 on success.
#define PLACEMARK_PHOTO_CMDS_ENTRIES(X)                                  \
  X(attachPhoto, int(qelPOI_C* poi, const std::vector<kyWStr_C>& paths)) \
  X(detachPhoto, int(const std::vector<CPhoto*>& photos))
struct PlacemarkPhotoCmds_S {
  KY_HOOKS("PlacemarkPhotoCmds_S", PLACEMARK_PHOTO_CMDS_ENTRIES)
};
PlacemarkPhotoCmds_S& rmapPhotoCmds();

// Where a w x h picture goes in a 120 x 90 thumbnail: scaled to fit and
// centred on the axis where it is smaller.
QRect placemarkThumbRect(int w, int h);

class CPlacemarkPropDlg : public QDialog {
public:
  explicit CPlacemarkPropDlg(qelPOI_C* obj, QWidget* parent = nullptr);
  // Through the program's dialog runner, so a script may answer it.
  int DoModal();

  void i_ShowObject(qelPOI_C* obj);
  void i_FillPhotoList();
  void OnAttachPhotos();
  void OnDetachPhotos();
  void accept() override;

  QListWidget* PhotoList() const { return m_photos; }
  // The icon name chosen through command 1195 (the icon selector).
  kyWStr_C m_strIconName;

private:
  void i_UpdateDetachButton();
  qelPOI_C* Object() const;

  qelObjKey_S m_object;
  QLineEdit* m_name = nullptr;
  QLabel* m_time = nullptr;
  QLabel* m_lat = nullptr;
  QLabel* m_lon = nullptr;
  QLabel* m_alt = nullptr;
  QListWidget* m_photos = nullptr;
  QPushButton* m_detach = nullptr;
  QPlainTextEdit* m_description = nullptr;
  std::vector<CPhoto*> m_photoItems;
  evSubscription_C m_events;
};
