/*
 * Construction only sets the parent; painting fills the widget's rectangle, shrunk by 2 pixels per
 * side, with black.
 */
#include "app/dialogs/MainToolBarDlg.h"

#include <QPainter>

CMainToolBarDlg::CMainToolBarDlg(QWidget* parent) : QWidget(parent) {}

void CMainToolBarDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect().adjusted(2, 2, -2, -2), Qt::black);
}
