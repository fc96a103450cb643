/*
 * Shows a frameless modal about box. It draws a picture, or a dark fill when the picture is
 * missing, and paints the title, version, rights and more-info texts over it in fixed rectangles,
 * with a close button and a web link as children. The version text is built once in the
 * constructor, while paintEvent loads the other strings on every paint. A left press in the title
 * band arms drag_, and every move and release is passed on to it.
 */
#include "app/views/AboutDlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "kit/ModuleVersion.h"
#include "platform/ui/StringTable.h"

namespace {
constexpr char kWebSiteUrl[] = "https://www.corvenna.com/";

// Fills a zeroed buffer of kModuleVersionChars UTF-16 units and converts it up to its first zero.
QString ModuleVersion() {
  char16_t version[kModuleVersionChars] = {};
  GetModuleVersionString(version);
  return QString::fromUtf16(version);
}

// Where the texts stand on the picture (client coordinates).
const QRect kTitleBand(0, 0, CAboutDlg::kWidth, 30);
const QRect kVersionRect(135, 88, 245, 24);
const QRect kRightsRect(135, 114, 245, 22);
const QRect kMoreInfoRect(135, 170, 245, 30);
const QRect kLinkRect(135, 200, 245, 20);
const QRect kCloseRect(369, 5, 46, 18);
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  versionText = platform::ui::LoadString(IDS_VERSION_FORMAT);
  // Every %s in the format string is replaced with the version.
  versionText.replace(QStringLiteral("%s"), ModuleVersion());

  setModal(true);
  LoadPngResource(picture, IDB_ABOUT);
  setFixedSize(kWidth, kHeight);
  // The close button carries kIdCancel, the id that OnCommand turns into reject().
  closeButton.Create({QString(), IDB_CLOSE, IDB_CLOSE_HOT, IDB_CLOSE_HOT}, kCloseRect, this, kIdCancel);
  webLink.SetUrl(QString::fromLatin1(kWebSiteUrl));
  webLink.Create(platform::ui::LoadString(IDS_WEB_SITE), kLinkRect, this, IDC_WEB_LINK);
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnCommand(int id) {
  // Any other id, such as the link's, is reported as handled and does nothing.
  if (id == kIdCancel) reject();
  return true;
}

void CAboutDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture.isNull())
    p.drawImage(rect(), picture);
  else
    p.fillRect(rect(), scheme::kBackDark);
  p.setPen(Qt::white);
  const int centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // The title sits on a dark band whether or not the picture loaded.
  p.fillRect(kTitleBand, scheme::kBackDark);
  DrawTextWithFont(platform::ui::LoadString(IDS_ABOUT), p, kTitleBand, centred, 6, false);
  DrawTextWithFont(versionText, p, kVersionRect, centred | DT_END_ELLIPSIS, 3, false);
  DrawTextWithFont(platform::ui::LoadString(IDS_RIGHTS), p, kRightsRect, centred | DT_END_ELLIPSIS, 1, false);
  DrawTextWithFont(platform::ui::LoadString(IDS_MORE_INFO), p, kMoreInfoRect, centred, 5, false);
}

void CAboutDlg::mousePressEvent(QMouseEvent* e) {
  // Only left presses above the band's 30-pixel height arm a drag. The press is still passed on to
  // QDialog.
  if (e->button() == Qt::LeftButton && e->position().y() < kTitleBand.height()) drag_.Arm(this, e);
  QDialog::mousePressEvent(e);
}

void CAboutDlg::mouseMoveEvent(QMouseEvent* e) {
  drag_.Move(e);
  QDialog::mouseMoveEvent(e);
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release(e);
  QDialog::mouseReleaseEvent(e);
}
