// A flat static panel: RGB(40, 40, 40) with its text in white, left-aligned
// and vertically centred. The right column and bottom row are left unpainted.
#pragma once

#include <QString>
#include <QWidget>

namespace controls {

class CQVStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CQVStatic(QWidget* parent = nullptr);
  bool Create(const QString& text, const QRect& rect, QWidget* parent, int id);

  int ControlId() const { return controlId_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* e) override;
  // The panel and its text (what paintEvent draws).
  void PaintPanel(QPainter& p);

 private:
  int controlId_ = 0;
  QString text_;
};

}  // namespace controls
