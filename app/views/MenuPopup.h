// The caption bar's popup menus: items drawn by the program itself, 220 x 30
// each, white text on black, dark grey text when greyed, red when selected,
// with a one-pixel white line between items. A greyed item cannot be chosen.
#pragma once

#include <QWidget>
#include <vector>

class CMenuPopup : public QWidget {
  Q_OBJECT
 public:
  struct Item {
    int id = 0;
    bool grayed = false;
  };

  explicit CMenuPopup(QWidget* parent = nullptr);

  void AppendItem(int id);
  void RemoveItem(int id);  // by command id
  void EnableItem(int id, bool enable);
  const std::vector<Item>& Items() const { return items_; }
  const Item* FindItem(int id) const;

  // The index of the selected (highlighted) item, -1 for none.
  int Selected() const { return selected_; }
  void SetSelected(int index);

  // Shows the popup with its top-left corner at `global` and returns the
  // chosen command id once it closes, 0 when none was chosen.
  int Exec(const QPoint& global);

  // Draws one item the way the menu does.
  static void DrawItem(QPainter& p, const QRect& r, const Item& item, bool selected);

 signals:
  void closedForExec();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  int IndexAt(const QPoint& pos) const;
  void Choose(int index);
  void UpdateSize();

  std::vector<Item> items_;
  int selected_ = -1;
  int chosen_ = 0;
};
