/*
 * Runs the export dialog: the constructor fills the controls from an ExportSettings copy and
 * proposes a free output file. The toggles and radios change member flags only, and settings_
 * stays untouched until OK. OnOk validates the typed path with CheckOutput, then writes the
 * controls back into settings_ and accepts. ChooseOutputFile records the path the save chooser
 * already confirmed in replaceConfirmed_. CheckOutput skips its own replace question for that
 * exact path.
 */
#include "app/dialogs/ExportDlg.h"

#include <QFileInfo>
#include <QPainter>

#include <filesystem>
#include <system_error>

#include "app/FolderSettings.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/dialogs/DialogLook.h"
#include "app/dialogs/ExportFormat.h"
#include "app/dialogs/UploadTicket.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PathTexts.h"
#include "platform/ui/StringTable.h"

using dialog_look::Ltrb;

namespace {
// For example, "1920x960".
QString SizeText(ExportSize s) { return QStringLiteral("%1x%2").arg(s.width).arg(s.height); }

bool SameFile(const QString& a, const QString& b) {
  std::error_code ec;
  // The error_code form does not throw. A missing file or any other error gives false, so only an
  // existing shared file counts as the same.
  return std::filesystem::equivalent(a.toStdString(), b.toStdString(), ec) && !ec;
}

platform::ui::MbResult Tell(QWidget* parent, int stringId, const QString& path,
                            platform::ui::MbButtons buttons = platform::ui::MbButtons::Ok) {
  // The string's %1 is replaced by the path.
  return platform::ui::Boxes().Show(parent, platform::ui::LoadString(stringId).arg(path),
                                    platform::ui::LoadString(IDS_EXPORT), platform::ui::MbIcon::Exclamation, buttons);
}
}  // namespace

CExportDlg::CExportDlg(const QString& documentPath, const ExportSettings& settings, const int32_t (&sourceSizes)[4],
                       QWidget* parent)
    : CBaseDlg(parent, kWidth, kHeight), minSourceWidth(std::min(sourceSizes[0], sourceSizes[2])), settings_(settings) {
  // The name comes from the document, and the folder from the stored output folder.
  outputPath = ProposeOutputPath(documentPath, OutputFolder());
  CentreOn(parent);
  dialog_look::CreateTextButton(okButton, IDS_OK, Ltrb(300, 420, 400, 448), this, kIdOk);
  dialog_look::CreateCloseButton(closeButton, this);
  dialog_look::CreateTextButton(pathButton, IDS_PATH, Ltrb(290, 90, 390, 118), this, IDC_OUTPUT_BROWSE);

  sizeList.Create(Ltrb(30, 165, 140, 195), this, IDC_OUTPUT_SIZE);
  const ExportSize wanted = ExportSizeFor(settings_.sizeIndex);
  int selected = 0;
  for (const ExportSize& s : OfferedExportSizes(minSourceWidth)) {
    // The row index is read before the item is added, so it is the new item's row. If the stored
    // size is not offered, row 0, the largest, stays selected.
    if (s == wanted) selected = sizeList.count();
    sizeList.addItem(SizeText(s), PackExportSize(s));
  }
  // An empty list gets no selection, and OnOk then keeps the stored size index.
  sizeList.setCurrentIndex(sizeList.count() > 0 ? selected : -1);

  // Only tracks 0 and 1 mean sound is on. Any other value, such as -1, starts the box unticked.
  audioEnabled = settings_.audioTrack == 0 || settings_.audioTrack == 1 ? 1 : 0;
  audioCheck.Create({platform::ui::LoadString(IDS_AUDIO_TRACK), scheme::kBackWindow, IDB_CHECK_ON, IDB_CHECK_OFF},
                    Ltrb(30, 215, 385, 235), this, IDC_AUDIO_ENABLE);
  dialog_look::CreateRadioButton(track1Radio, QStringLiteral("Track1"), Ltrb(30, 245, 130, 265), this, IDC_TRACK1);
  dialog_look::CreateRadioButton(track2Radio, QStringLiteral("Track2"), Ltrb(140, 245, 240, 265), this, IDC_TRACK2);
  uploadCheck.Create(
      {platform::ui::LoadString(IDS_UPLOAD_TO_YOUTUBE), scheme::kBackWindow, IDB_CHECK_ON, IDB_CHECK_OFF},
      Ltrb(100, 284, 300, 304), this, IDC_UPLOAD_ENABLE);
  titleField.setParent(this);
  descriptionField.setParent(this);
  outputField.setParent(this);
  dialog_look::StyleTextField(outputField, Ltrb(30, 90, 280, 118), IDC_OUTPUT_PATH);
  dialog_look::StyleTextField(titleField, Ltrb(130, 315, 380, 345), IDC_TITLE);
  dialog_look::StyleTextField(descriptionField, Ltrb(130, 355, 380, 385), IDC_DESCRIPTION);
  dialog_look::CreatePrivacyRadios(publicRadio, privateRadio, unlistedRadio, 395, this);
  // paintEvent wraps these bits as premultiplied ARGB. A logo that fails to load stays null and is
  // not drawn.
  if (LoadPngResource(logo_, IDB_VIDEO_SITE_LOGO)) PremultiplyAlpha(logo_);

  // A stored "no sound" shows Track2, and ticking the box then gives Track2:
  // the track the dialog shows is always the track it returns.
  SetTrack(settings_.audioTrack == 0 ? 0 : 1);
  audioCheck.SetCheck(audioEnabled != 0);
  uploadEnabled = settings_.upload.enabled != 0 ? 1 : 0;
  uploadCheck.SetCheck(uploadEnabled != 0);
  SetPrivacy(upload::NormalisePrivacy(settings_.upload.privacy));
  SetEditText(titleField, QString::fromStdString(settings_.upload.title));
  SetEditText(descriptionField, QString::fromStdString(settings_.upload.description));
  SetEditText(outputField, outputPath);
}

CExportDlg::~CExportDlg() = default;

QString CExportDlg::ProposeOutputPath(const QString& documentPath, const QString& folder) {
  QString ignoredFolder, name, ext;
  // This falls back when the path cannot be split or has no name.
  if (!SplitPath(documentPath, ignoredFolder, name, ext) || name.isEmpty()) name = QStringLiteral("NewMovie");
  QString path = folder + name + QStringLiteral(".mp4");
  // The folder is joined as given, without adding a separator. A broken symlink counts as taken
  // because exists() follows links. If "Trip.mp4" exists, the loop tries "Trip(1).mp4", then
  // "Trip(2).mp4", and so on.
  for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
    path = QStringLiteral("%1%2(%3).mp4").arg(folder, name).arg(n);
  return path;
}

void CExportDlg::SetEditText(QLineEdit& field, const QString& text) {
  field.setText(text);
  field.setCursorPosition(int(text.size()));
  field.setFocus();
}

void CExportDlg::SetEditText(QPlainTextEdit& field, const QString& text) {
  field.setPlainText(text);
  field.moveCursor(QTextCursor::End);
  field.setFocus();
}

void CExportDlg::SetTrack(int32_t track) {
  trackIndex = track;
  track1Radio.SetCheck(track == 0);
  track2Radio.SetCheck(track != 0);
}

void CExportDlg::SetPrivacy(int32_t privacy) {
  privacyChoice = privacy;
  dialog_look::ShowPrivacy(publicRadio, privateRadio, unlistedRadio, privacy);
}

bool CExportDlg::OnCommand(int id) {
  switch (id) {
    case IDC_OUTPUT_BROWSE: ChooseOutputFile(); return true;
    case IDC_AUDIO_ENABLE:
      audioEnabled = audioEnabled ? 0 : 1;
      audioCheck.SetCheck(audioEnabled != 0);
      return true;
    case IDC_TRACK1: SetTrack(0); return true;
    case IDC_TRACK2: SetTrack(1); return true;
    case IDC_UPLOAD_ENABLE:
      uploadEnabled = uploadEnabled ? 0 : 1;
      uploadCheck.SetCheck(uploadEnabled != 0);
      return true;
    case IDC_PUBLIC: SetPrivacy(0); return true;
    case IDC_PRIVATE: SetPrivacy(1); return true;
    case IDC_UNLISTED: SetPrivacy(2); return true;
    case kIdOk: OnOk(); return true;
    // Ids not handled here, such as Cancel, go to the base dialog.
    default: return CBaseDlg::OnCommand(id);
  }
}

void CExportDlg::ChooseOutputFile() {
  // The chooser opens in the stored output folder, not the folder of the current path, with the
  // current file name filled in.
  const QString fileName = platform::ui::SplitPathTexts(outputPath).fileName;
  const QString folder = OutputFolder();
  const std::vector<platform::ui::FileFilter> filters = {{QStringLiteral("mp4 file(*.mp4)"), QStringLiteral("*.mp4")},
                                                         {QStringLiteral("All files(*.*)"), QStringLiteral("*")}};
  // The save form: it asks before an existing file is chosen.
  std::optional<QString> chosen =
      platform::ui::Choosers().Save(this, platform::ui::LoadString(IDS_EXPORT), folder + fileName, filters);
  // Cancelling or an empty answer leaves the path and the field unchanged.
  if (!chosen || chosen->isEmpty()) return;
  QString path = *chosen;
  // A name without an extension gets ".mp4".
  if (platform::ui::SplitPathTexts(path).ext.isEmpty()) path += QStringLiteral(".mp4");
  outputPath = path;
  // Lets CheckOutput skip a second replace question for this exact text.
  replaceConfirmed_ = path;
  // The chosen folder becomes the starting folder for later exports.
  SetOutputFolder(platform::ui::SplitPathTexts(path).folder);
  SetEditText(outputField, path);
}

bool CExportDlg::CheckOutput(const QString& path) {
  // A path ending in '/' names a folder, not a file.
  if (path.trimmed().isEmpty() || path.endsWith('/')) {
    Tell(this, IDS_EXPORT_NO_OUTPUT, path);
    return false;
  }
  if (!FitsPathField(path.toStdString())) {
    Tell(this, IDS_EXPORT_PATH_TOO_LONG, path);
    return false;
  }
  const QFileInfo info(path);
  // A path that does not exist yet needs no further checks.
  if (!info.exists()) return true;
  for (const QString& own : protectedPaths_) {
    // The files are compared by identity, so another spelling of a protected file is still
    // refused. Empty entries are skipped.
    if (!own.isEmpty() && SameFile(path, own)) {
      Tell(this, IDS_EXPORT_OVER_OWN_FILE, path);
      return false;
    }
  }
  if (info.isDir()) {
    Tell(this, IDS_EXPORT_NO_OUTPUT, path);
    return false;
  }
  // The text must match the chooser's path exactly. Otherwise only a Yes to the question accepts
  // an existing file.
  if (path == replaceConfirmed_) return true;
  return Tell(this, IDS_EXPORT_REPLACE, path, platform::ui::MbButtons::YesNo) == platform::ui::MbResult::Yes;
}

void CExportDlg::OnOk() {
  const QString typed = outputField.text();
  // On refusal the dialog stays open and nothing is stored.
  if (!CheckOutput(typed)) return;
  outputPath = typed;
  if (sizeList.currentIndex() >= 0)
    settings_.sizeIndex = SizeIndexForWidth(UnpackExportSize(sizeList.currentData().toUInt()).width);
  // With sound off the track is stored as -1, otherwise as 0 or 1.
  settings_.audioTrack = audioEnabled ? trackIndex : -1;
  settings_.upload.enabled = uploadEnabled;
  settings_.upload.title = titleField.toPlainText().toStdString();
  settings_.upload.description = descriptionField.toPlainText().toStdString();
  settings_.upload.privacy = upload::NormalisePrivacy(privacyChoice);
  Finish(QDialog::Accepted);
}

void CExportDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  dialog_look::PaintBackground(p, size(), platform::ui::LoadString(IDS_EXPORT));
  for (int y : {40, 125, 200, 270}) dialog_look::PaintSeparator(p, kWidth, y);
  const QString fileName = platform::ui::LoadString(IDS_FILE_NAME);
  dialog_look::PaintGroupHeader(p, Ltrb(25, 50, 390, 80), fileName);
  dialog_look::PaintGroupHeader(p, Ltrb(25, 130, 390, 160), fileName);
  dialog_look::PaintGroupHeader(p, Ltrb(25, 210, 390, 240), QString());
  dialog_look::PaintGroupHeader(p, Ltrb(25, 280, 390, 310), QString());
  if (!logo_.isNull()) {
    // This QImage uses logo_'s pixels without copying them. It lives only for this call, while
    // logo_ outlives it.
    const QImage logo(logo_.constBits(), logo_.width(), logo_.height(), int(logo_.bytesPerLine()),
                      QImage::Format_ARGB32_Premultiplied);
    p.drawImage(Ltrb(30, 282, 90, 307), logo);
  }
  dialog_look::PaintLabel(p, Ltrb(30, 315, 120, 345), platform::ui::LoadString(IDS_TITLE), 0);
  dialog_look::PaintLabel(p, Ltrb(30, 355, 120, 385), platform::ui::LoadString(IDS_DESCRIPTION), 0);
}
