// A radio or check button drawn from two pictures (checked / unchecked) on a
// background colour, its caption to the right of the picture. A click does not
// change the state: the owner receives the command and calls SetCheck. A
// disabled button shows only its caption, in dark grey.
#pragma once

#include <QColor>
#include <QImage>

#include "app/controls/OwnerButton.h"

namespace controls {

struct RadioButtonParams {
  QString caption;
  QColor background;
  int checkedId = 0;
  int uncheckedId = 0;
};

class CRadioButton : public COwnerButton {
  Q_OBJECT
 public:
  explicit CRadioButton(QWidget* parent = nullptr);

  bool Create(const RadioButtonParams& params, const QRect& rect, QWidget* parent, int id);
  bool CreateBackBuffer(int width, int height);
  // Stores the state, repaints the picture area; returns the previous state.
  bool SetCheck(bool value);
  bool GetCheck() const { return checked_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QImage checkedImage_;
  QImage uncheckedImage_;
  QImage backBuffer_;
  bool checked_ = false;
  QColor background_ = Qt::black;
};

}  // namespace controls
