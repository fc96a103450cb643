// A web link: its text blue and underlined, centred, on an RGB(60, 60, 60)
// text background; a left press opens `url` in the desktop's browser.
#pragma once

#include <QString>
#include <QWidget>

namespace controls {

class CLinkStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CLinkStatic(QWidget* parent = nullptr);
  bool Create(const QString& text, const QRect& rect, QWidget* parent, int id);

  int ControlId() const { return controlId_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  // Set by the owner before the first click.
  QString Url() const { return url_; }
  void SetUrl(const QString& url) { url_ = url; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int controlId_ = 0;
  QString text_;
  QString url_;
};

}  // namespace controls
