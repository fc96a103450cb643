// A flat drop-down list: every item 16 pixels high, white text on
// RGB(40, 40, 40); selected, focused and disabled items look the same. Its
// notifications are QComboBox's signals (activated, currentIndexChanged).
#pragma once

#include <QComboBox>

namespace controls {

class CQVComboBox : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 16;
  // Longer item texts are drawn cut to this many characters.
  static constexpr int kMaxItemText = 255;

  explicit CQVComboBox(QWidget* parent = nullptr);
  bool Create(const QRect& rect, QWidget* parent, int id);
  int ControlId() const { return controlId_; }

  // Draws one item's look into `r` (the list's items and the closed box's text).
  static void DrawItemLook(QPainter& p, const QRect& r, const QString& text);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int controlId_ = 0;
};

}  // namespace controls
