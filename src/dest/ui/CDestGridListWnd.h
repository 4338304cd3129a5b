// The table of destinations every destination list shows. Four flags fixed
// at construction choose the columns (check box, Category, Name, Rating,
// Latitude, Longitude). Rows keep their CDestItem; the owner refills the grid
// whenever the manager's items change, so no freed item stays in it. The
// grid announces the picked destination (POISelect) and in-place rating
// changes (DBModified).
#pragma once

#include <QTableView>
#include <vector>

#include "CRatingImageList.h"
#include "destUiResource.h"
#include "evSubscription.h"

class CDestItem;
class QStandardItem;
class QStandardItemModel;
class qelPOI_C;

class CDestGridListWnd : public QTableView {
public:
  static constexpr int kGridId = IDC_DEST_GRID;

  CDestGridListWnd(bool showCheck, bool showRating, bool showCategory, bool showCoordinates,
                   QWidget* parent = nullptr);
  ~CDestGridListWnd() override;
  int32_t GetListenerId() const { return m_events.Id(); }

  void Fill(const std::vector<CDestItem*>& items);
  void Clear();
  void SelectByPOI(const qelPOI_C* poi);
  int GetSelectedItems(std::vector<CDestItem*>& out) const;
  CDestItem* GetFocusedItem() const;
  // The rows whose check box is ticked, top to bottom.
  int GetCheckedItems(std::vector<CDestItem*>& out) const;
  // The header check box: gives every row its state.
  void SetHeaderChecked(bool checked);
  bool IsHeaderChecked() const { return m_headerChecked; }
  // Rating entry k (0 "Excellent" .. 5 "None") chosen for a row: stores
  // rating 5 - k when it differs and announces it.
  void ApplyRatingEntry(int row, int entry);

  int RatingColumn() const { return m_ratingColumn; }
  CRatingImageList& RatingImages() { return m_images; }
  QStandardItemModel* Model() const { return m_model; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  CDestItem* i_ItemAt(int row) const;
  void i_FirePick();
  void i_ShowRating(QStandardItem* cell, int rating);

  bool m_showCheck, m_showRating, m_showCategory, m_showCoordinates;
  bool m_headerChecked = true;
  int m_nameColumn = 0;
  int m_ratingColumn = -1;
  QStandardItemModel* m_model;
  CRatingImageList m_images;
  // Hears nothing: the sender of the grid's own events.
  evSubscription_C m_events;
};
