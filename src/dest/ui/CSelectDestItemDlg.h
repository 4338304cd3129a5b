// Destination selection (dialog 313): the given destinations in a grid with
// a ticked check box per row; the caller reads the ticked rows after OK.
#pragma once

#include <QDialog>
#include <vector>

class CDestGridListWnd;
class CDestItem;
class QPushButton;

class CSelectDestItemDlg : public QDialog {
public:
  explicit CSelectDestItemDlg(const std::vector<CDestItem*>& items, QWidget* parent = nullptr);

  CDestGridListWnd* Grid() const { return m_grid; }
  int GetCheckedItems(std::vector<CDestItem*>& out) const;

private:
  CDestGridListWnd* m_grid;
  QPushButton* m_ok;
};
