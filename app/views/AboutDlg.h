// The modal About box: a fixed 420 x 232 picture with the title band, the
// version line, the rights line, a "For More Information" heading and the web
// link; closed by its close button or Escape. Dragged by its top 30 pixels.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "app/controls/BmpButton.h"
#include "app/controls/LinkStatic.h"
#include "app/views/TitleDrag.h"
#include "platform/ui/Command.h"

class CAboutDlg : public QDialog, public platform::ui::CommandTarget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 232;
  static constexpr int kIdCancel = 2;

  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

  // "… v<version>" from the string table and the program's version.
  const QString& VersionText() const { return versionText; }
  bool OnCommand(int id) override;

  controls::CBmpButton closeButton;
  controls::CLinkStatic webLink;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString versionText;
  QImage picture;
  views::TitleDrag drag_;
};
