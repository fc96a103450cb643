// The main window's dialog bar: kept as a member of the frame but never
// created, so never shown; its only drawing is a black client area inside a
// 2-pixel margin.
#pragma once

#include <QWidget>

class CMainToolBarDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CMainToolBarDlg(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
