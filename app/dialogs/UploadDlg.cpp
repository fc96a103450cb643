/*
 * Builds the upload form at fixed positions and keeps the privacy value in step with its three
 * radios. It copies the two texts into members only on OK, so after any other ending the text
 * getters return empty strings. The privacy value, however, is stored at each click.
 */
#include "app/dialogs/UploadDlg.h"

#include <QApplication>
#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/dialogs/DialogLook.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"

using dialog_look::Ltrb;

// With a null owner the active window becomes the parent; there may be none.
CUploadDlg::CUploadDlg(QWidget* owner) : CBaseDlg(owner ? owner : QApplication::activeWindow(), kWidth, kHeight) {
  // Without a parent the dialog goes to the screen's top-left corner.
  if (parentWidget())
    CentreOn(parentWidget());
  else
    move(0, 0);
  dialog_look::CreateTextButton(okButton, IDS_OK, Ltrb(300, 181, 400, 209), this, kIdOk);
  dialog_look::CreateCloseButton(closeButton, this);
  titleField.setParent(this);
  descriptionField.setParent(this);
  dialog_look::StyleTextField(titleField, Ltrb(130, 75, 380, 105), IDC_TITLE);
  dialog_look::StyleTextField(descriptionField, Ltrb(130, 115, 380, 145), IDC_DESCRIPTION);
  dialog_look::CreatePrivacyRadios(publicRadio, privateRadio, unlistedRadio, 155, this);
  // Also sets the radios, so the form shows Public from the start.
  SetPrivacy(0);
  // A logo that fails to load leaves logo_ null, and paintEvent skips it.
  if (LoadPngResource(logo_, IDB_VIDEO_SITE_LOGO)) PremultiplyAlpha(logo_);
  titleField.setFocus();
}

CUploadDlg::~CUploadDlg() = default;

void CUploadDlg::SetPrivacy(int32_t privacy) {
  // Stored at once, so GetPrivacy returns the last click even when the dialog is not accepted.
  uploadPrivacy = privacy;
  dialog_look::ShowPrivacy(publicRadio, privateRadio, unlistedRadio, privacy);
}

bool CUploadDlg::OnCommand(int id) {
  switch (id) {
    case IDC_PUBLIC: SetPrivacy(0); return true;
    case IDC_PRIVATE: SetPrivacy(1); return true;
    case IDC_UNLISTED: SetPrivacy(2); return true;
    case kIdOk:
      // Both texts are read only at this point, as plain text.
      uploadTitle = titleField.toPlainText();
      uploadDescription = descriptionField.toPlainText();
      Finish(QDialog::Accepted);
      return true;
    // All other ids, such as the close button's, go to the base dialog.
    default: return CBaseDlg::OnCommand(id);
  }
}

void CUploadDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  dialog_look::PaintBackground(p, size(), platform::ui::LoadString(IDS_UPLOAD_TO_YOUTUBE));
  if (!logo_.isNull()) {
    // Wraps logo_'s pixels without a copy and reads them as premultiplied, which PremultiplyAlpha
    // made them.
    const QImage logo(logo_.constBits(), logo_.width(), logo_.height(), int(logo_.bytesPerLine()),
                      QImage::Format_ARGB32_Premultiplied);
    p.drawImage(Ltrb(30, 40, 90, 65), logo);
  }
  dialog_look::PaintLabel(p, Ltrb(30, 75, 120, 105), platform::ui::LoadString(IDS_TITLE), 0);
  dialog_look::PaintLabel(p, Ltrb(30, 115, 120, 145), platform::ui::LoadString(IDS_DESCRIPTION), 0);
}
