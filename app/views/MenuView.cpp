/*
 * Lays out and paints the caption row and routes its commands. Each resize places the five buttons
 * from CalcMenuViewLayout, and painting draws the icon and the platform's title in the title band.
 * Button clicks and chosen menu items meet in HandleCommand: the window buttons act on the
 * top-level window or post WM_CLOSE, and menu ids are posted to the main window as WM_COMMAND.
 * Presses in the title band arm a TitleDrag, which is handed every later move and release.
 */
#include "app/views/MenuView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "app/views/ExportRunning.h"
#include "app/views/MenuViewLayout.h"
#include "app/views/PanelPaint.h"
#include "app/views/ProjectSource.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowState.h"

namespace {
// The platform's application-title string; the program's table does not hold it.
constexpr int kAppTitleStringId = 57344;

}  // namespace

// A click or double-click whose pointer shakes a little must not move the
// window: the move starts once the pointer has gone the platform's drag distance.
CMenuView::CMenuView(QWidget* parent) : QWidget(parent), drag_(QApplication::startDragDistance()) {
  using platform::ui::LoadString;
  // Children start at a 10 x 10 placeholder, and resizeEvent sets their real places; each caption
  // button is given its hot picture twice.
  const QRect small(0, 0, 10, 10);
  closeButton.Create({QString(), IDB_CLOSE, IDB_CLOSE_HOT, IDB_CLOSE_HOT}, small, this, IDC_CAPTION_CLOSE);
  maximizeButton.Create({QString(), IDB_MAXIMIZE, IDB_MAXIMIZE_HOT, IDB_MAXIMIZE_HOT}, small, this,
                        IDC_CAPTION_MAXIMIZE);
  minimizeButton.Create({QString(), IDB_MINIMIZE, IDB_MINIMIZE_HOT, IDB_MINIMIZE_HOT}, small, this,
                        IDC_CAPTION_MINIMIZE);
  fileMenuButton.Create(LoadString(IDS_FILE), small, this, IDC_MENU_FILE);
  helpMenuButton.Create(LoadString(IDS_HELP), small, this, IDC_MENU_HELP);
  // Loaded from the Qt resources; if it is missing the pixmap is null and paintEvent leaves the
  // icon out.
  appIcon = QPixmap(QStringLiteral(":/icon/app16.png"));
}

CMenuView::~CMenuView() = default;

void CMenuView::EnableButtons(bool enable) {
  // The casts give the braced list one element type, since the caption buttons and the menu
  // buttons are different classes.
  for (QWidget* button : {static_cast<QWidget*>(&closeButton), static_cast<QWidget*>(&maximizeButton),
                          static_cast<QWidget*>(&minimizeButton), static_cast<QWidget*>(&fileMenuButton),
                          static_cast<QWidget*>(&helpMenuButton)}) {
    button->setEnabled(enable);
  }
}

void CMenuView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Places hang off the right edge: at width 800, minimise starts at 685, maximise at 718 and
  // close at 749, ending at 795; the menu buttons sit on the bottom 20 rows.
  const auto p = views::CalcMenuViewLayout(views::ClientOf(*this));
  minimizeButton.setGeometry(views::ToQRect(p.minimizeButton));
  maximizeButton.setGeometry(views::ToQRect(p.maximizeButton));
  closeButton.setGeometry(views::ToQRect(p.closeButton));
  fileMenuButton.setGeometry(views::ToQRect(p.fileMenuButton));
  helpMenuButton.setGeometry(views::ToQRect(p.helpMenuButton));
}

void CMenuView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), scheme::kBackWindow);
  if (!appIcon.isNull()) p.drawPixmap(QRect(5, 5, 16, 16), appIcon);
  // An empty title leaves only the icon; the title is centred at the top of the 30-pixel band in
  // font preset 2.
  const QString title = platform::ui::LoadString(kAppTitleStringId);
  if (!title.isEmpty()) {
    p.setPen(Qt::white);
    DrawTextWithFont(title, p, views::ToQRect(views::CalcMenuViewLayout(views::ClientOf(*this)).titleBand),
                     DT_CENTER | DT_SINGLELINE | DT_TOP, 2, false);
  }
}

void CMenuView::InitMenuPopup(CMenuPopup& popup) const {
  // With no document nothing is greyed. Save and Save As grey out when movie A's path is empty or
  // the document is in view mode; the Help popup holds neither, so the calls change nothing there.
  if (document_ == nullptr) return;
  const bool enable = views::IsSaveEnabled(document_->Project().source[0].path.empty(), document_->ViewMode());
  popup.EnableItem(ID_FILE_SAVE, enable);
  popup.EnableItem(ID_FILE_SAVE_AS, enable);
}

void CMenuView::BuildFileMenu(CMenuPopup& popup) const {
  for (const auto& item : views::FileMenuItems()) popup.AppendItem(item.commandId);
  InitMenuPopup(popup);
}

void CMenuView::BuildHelpMenu(CMenuPopup& popup) const {
  for (const auto& item : views::HelpMenuItems()) popup.AppendItem(item.commandId);
  InitMenuPopup(popup);
}

void CMenuView::ShowPopup(bool file) {
  // The popup lives on the stack, and Exec runs a nested event loop, so this returns only after
  // the popup closes. It opens at the menu button's bottom-left corner in screen coordinates, and
  // a chosen id comes back through HandleCommand as a click.
  CMenuPopup popup(this);
  if (file)
    BuildFileMenu(popup);
  else
    BuildHelpMenu(popup);
  const QWidget& anchor = file ? static_cast<const QWidget&>(fileMenuButton) : helpMenuButton;
  const int chosen = popup.Exec(anchor.mapToGlobal(QPoint(0, anchor.height())));
  if (chosen != 0) HandleCommand(chosen, BN_CLICKED);
}

void CMenuView::ToggleMaximized() { platform::ui::ToggleMaximized(window()); }

bool CMenuView::OnCommand(int id) { return HandleCommand(id, BN_CLICKED); }

bool CMenuView::HandleCommand(int id, int code) {
  const auto main = platform::ui::MainWindowId();
  // Every id returns true. Close is posted rather than done here, so the main window handles it;
  // maximise is ignored during an export; menu ids carry the notification code in the posted
  // WM_COMMAND.
  switch (id) {
    case IDC_CAPTION_CLOSE: platform::ui::PostWindowMessage(main, WM_CLOSE, 0, 0); break;
    case IDC_MENU_FILE: ShowPopup(true); break;
    case IDC_MENU_HELP: ShowPopup(false); break;
    case IDC_CAPTION_MAXIMIZE:
      if (!views::ExportRunning()) ToggleMaximized();
      break;
    case IDC_CAPTION_MINIMIZE: window()->showMinimized(); break;
    case ID_OPEN_MOVIES:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_APP_ABOUT:
    case ID_APP_EXIT: platform::ui::PostWindowMessage(main, WM_COMMAND, MakeCommandParam(id, code), 0); break;
    default: break;
  }
  return true;
}

void CMenuView::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Only left presses in the top 30 rows arm the drag; presses on the menu strip go to the base
  // class alone.
  if (e->button() == Qt::LeftButton && views::IsInTitleBand(views::ClientOf(*this), pos.x(), pos.y())) {
    dragStart = e->globalPosition().toPoint();
    drag_.Arm(this, e);
  }
  QWidget::mousePressEvent(e);
}

void CMenuView::mouseMoveEvent(QMouseEvent* e) {
  // Moves and releases go to the drag every time, then to the base class.
  drag_.Move(e);
  QWidget::mouseMoveEvent(e);
}

void CMenuView::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release(e);
  QWidget::mouseReleaseEvent(e);
}

void CMenuView::mouseDoubleClickEvent(QMouseEvent* e) {
  // Unlike the maximise button, this does not check for an export, and it fires anywhere in the
  // row.
  if (e->button() == Qt::LeftButton) ToggleMaximized();
}
