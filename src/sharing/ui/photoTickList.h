// The photo tick list of the selection pages (289 of the Flickr and locr
// wizards, 572 of the Facebook wizard): the photos as tiles, each with a tick
// box and ticked when listed, with "Select All", "Clear Selection" and the
// count of ticked tiles below. A highlighted tile is always ticked: every
// change of the list ticks the highlighted tiles again, and only a tile's own
// box or "Clear Selection" unticks one that is not highlighted.
//
// Also the tile list itself, which the settings page (290) shows without
// tick boxes.
#pragma once

#include <QWidget>

#include <vector>

class CPhoto;
class CPhotoManager;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// An icon-mode list of 120 x 90 tiles in which several rows may be
// highlighted, with its control id.
QListWidget* uiMakeTileList(QWidget* parent, int id);
// Appends the photo's tile with its file name.
QListWidgetItem* uiAddPhotoTile(QListWidget* list, CPhoto* photo);
// The count text "%d / %d selected".
QString uiSelCountText(int selected, int total);

class CPhotoTickList : public QWidget {
public:
  explicit CPhotoTickList(QWidget* parent);

  // Lists the manager's photos in its order, every one ticked; placedOnly
  // leaves out the photos that are on no placemark.
  void FillPhotoList(CPhotoManager& photos, bool placedOnly);
  // The count label: ticked tiles of all tiles.
  void UpdateSelCount();
  void OnItemChangedPhotoList();
  void OnSelectAll();
  void OnClearSelection();
  // The photos of the ticked tiles, in row order.
  std::vector<CPhoto*> GetTickedPhotos() const;
  // Puts a page's own control into the button row, after the buttons.
  void AddToButtonRow(QWidget* control);

  QListWidget* PhotoList() const { return m_listPhotos; }
  QLabel* CountLabel() const { return m_lblCount; }
  CPhoto* RowPhoto(int row) const { return m_rowPhotos.at(row); }

private:
  void i_SetAll(Qt::CheckState state);

  QListWidget* m_listPhotos;
  QLabel* m_lblCount;
  QPushButton* m_btnSelectAll;
  QPushButton* m_btnClearSel;
  QHBoxLayout* m_buttonRow;
  std::vector<CPhoto*> m_rowPhotos;
  bool m_bInChange = false;
};
