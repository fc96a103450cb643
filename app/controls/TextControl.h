// What the owner-drawn statics share: a control id and a plain text (never a
// mnemonic), placed in its parent by Create.
#pragma once

#include <QString>
#include <QWidget>

namespace controls {

class CTextControl : public QWidget {
 public:
  explicit CTextControl(QWidget* parent = nullptr) : QWidget(parent) {}

  bool Create(const QString& text, const QRect& rect, QWidget* parent, int id);
  int ControlId() const { return controlId_; }
  QString Text() const { return text_; }
  // Repaints only when the text changes.
  void SetText(const QString& text);

 private:
  int controlId_ = 0;
  QString text_;
};

}  // namespace controls
