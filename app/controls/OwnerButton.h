// The click behaviour the owner-drawn buttons share: a left press and a
// release inside the button is one click, which reaches the owner as a command
// (SendCommand with the control id, the BN_CLICKED road) and as clicked(id).
// A double-click is not a second click: its second press is swallowed, so a
// command runs once however fast the user clicks twice. The caption is plain
// text; '&' is an ordinary character and never a keyboard mnemonic.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace controls {

class COwnerButton : public QWidget {
  Q_OBJECT
 public:
  explicit COwnerButton(QWidget* parent = nullptr);

  int ControlId() const { return controlId_; }
  void SetControlId(int id) { controlId_ = id; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  bool IsDown() const { return down_; }

 signals:
  void clicked(int id);

 protected:
  // What a window's creation does: parent, rectangle (parent coordinates), id, text, shown.
  void Place(const QRect& rect, QWidget* parent, int id, const QString& text);

  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void Click();

  int controlId_ = 0;
  QString text_;
  bool down_ = false;
};

}  // namespace controls
