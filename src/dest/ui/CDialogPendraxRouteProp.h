// Route editor (dialog 346): a route's name and an ordered choice of the
// project's destinations. It works on a copy of the points and changes the
// route in the manager only when OK succeeds; the caller stores the route
// text afterwards.
#pragma once

#include <QDialog>
#include <vector>

class CDestItem;
class CDestRoute;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDialogPendraxRouteProp : public QDialog {
public:
  static constexpr int kMaxNameLength = 14;

  explicit CDialogPendraxRouteProp(CDestRoute* route, QWidget* parent = nullptr);

  // The edited route, the route OK made for a new one, or null.
  CDestRoute* GetRoute() const { return m_route; }
  const std::vector<CDestItem*>& Points() const { return m_points; }

  // Refills both lists; each text, when not empty, selects the first entry
  // it begins (case ignored).
  void FillLists(const QString& available, const QString& inRoute);
  void OnAdd();
  void OnRemove();
  void OnMoveUp();
  void OnMoveDown();
  void accept() override;

private:
  CDestItem* i_Selected(QListWidget* list) const;
  void i_Move(int by);

  CDestRoute* m_route;
  std::vector<CDestItem*> m_points;
  QListWidget* m_available;
  QListWidget* m_inRoute;
  QLineEdit* m_name;
};
