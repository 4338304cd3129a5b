// The photo and media grids tell the other windows which row has the focus
// when the mouse is released, on a double click and when a key is released.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

// The item data role of a row's first cell that holds the row's object.
constexpr int kPhotoGridRowData = Qt::UserRole + 1;

// A grid column: the string id of its title and its width.
struct photoGridColumn_S {
  unsigned title;
  int width;
};

class CFocusAnnouncingGrid : public QTableView {
public:
  using QTableView::QTableView;

protected:
  // Fires the selection event of the focused row, if there is one.
  virtual void i_AnnounceFocused() = 0;

  void mouseReleaseEvent(QMouseEvent* event) override
  {
    QTableView::mouseReleaseEvent(event);
    i_AnnounceFocused();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override
  {
    QTableView::mouseDoubleClickEvent(event);
    i_AnnounceFocused();
  }
  void keyReleaseEvent(QKeyEvent* event) override
  {
    QTableView::keyReleaseEvent(event);
    i_AnnounceFocused();
  }
};
