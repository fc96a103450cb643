// A web link: its text blue and underlined, centred, on an RGB(60, 60, 60)
// text background; a left press opens `url` in the desktop's browser.
#pragma once

#include <QString>

#include "app/controls/TextControl.h"

namespace controls {

class CLinkStatic : public CTextControl {
  Q_OBJECT
 public:
  explicit CLinkStatic(QWidget* parent = nullptr);
  // Set by the owner before the first click.
  QString Url() const { return url_; }
  void SetUrl(const QString& url) { url_ = url; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QString url_;
};

}  // namespace controls
