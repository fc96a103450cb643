/*
 * Places the controls on fixed rectangles and sends every way of filling a slot (preset, Browse,
 * drop) through SelectMovie. SelectMovie reads the camera model and asks the pipe for a probe,
 * passing the slot number, which OnMovieInfo reads back from the answer's tag. The answer comes
 * from the pipe thread through OnMediaEvent as a posted window message, then through OnAppMessage
 * to OnMovieInfo, which classifies the shape and fills the slot. UpdateOkButton re-runs CanStitch
 * after each change. The pipe callback is taken on the first show and given back on OK, Cancel or
 * destruction.
 */
#include "app/dialogs/OpenVideoDlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/FolderSettings.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/dialogs/CameraModel.h"
#include "app/dialogs/DialogLook.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "medialink/PipeManageThread.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/PathTexts.h"
#include "platform/ui/StringTable.h"

using dialog_look::Ltrb;

namespace {
// Layout rectangles in dialog coordinates; the two-element arrays are indexed by slot, 0 for A and
// 1 for B.
const QRect kOkRect = Ltrb(300, 370, 400, 398);
const QRect kPathRect[2] = {Ltrb(30, 90, 250, 118), Ltrb(30, 210, 250, 238)};
const QRect kBrowseRect[2] = {Ltrb(260, 90, 360, 118), Ltrb(260, 210, 360, 238)};
const QRect kHeaderRect[2] = {Ltrb(25, 50, 390, 80), Ltrb(25, 170, 390, 200)};
const QRect kInfoRect[2] = {Ltrb(30, 120, 360, 140), Ltrb(30, 240, 360, 260)};
const QRect kVerdictRect = Ltrb(15, 275, 400, 350);
const QRect kPictureRect = Ltrb(315, 285, 373, 341);
const QRect kMessageRect = Ltrb(20, 280, 310, 345);
const int kPathFieldId[2] = {IDC_PATH_A, IDC_PATH_B};
const int kBrowseId[2] = {IDC_BROWSE_A, IDC_BROWSE_B};
const char* const kHeaderText[2] = {"(A) Project Name", "(B) Project Name"};

// Reads up to the first zero unit, or all `units` when the field has none, so the result never
// runs past the array.
QString FromField(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return QString::fromUtf16(field, qsizetype(n));
}

// The path the answer was probed for, compared with the slot's current path in OnMovieInfo.
QString InfoPath(const MovieInfo& info) { return FromField(info.path, std::size(info.path)); }

bool IsMp4(const QString& path) {
  // The extension is compared case-insensitively, so "clip.MP4" counts as mp4.
  return platform::ui::SplitPathTexts(path).ext.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
}
}  // namespace

COpenVideoDlg::COpenVideoDlg(CPipeManageThread* pipe, QWidget* frame) : CBaseDlg(frame, kWidth, kHeight), pipe_(pipe) {
  setModal(true);
  setAcceptDrops(true);
  dialog_look::CreateTextButton(okButton, IDS_OK, kOkRect, this, kIdOk);
  // Stays disabled until UpdateOkButton finds a usable choice with no probe outstanding.
  okButton.setEnabled(false);
  for (int i = 0; i < 2; ++i) {
    pathField[i].setParent(this);
    pathField[i].setReadOnly(true);
    dialog_look::StyleTextField(pathField[i], kPathRect[i], kPathFieldId[i]);
  }
  dialog_look::CreateCloseButton(closeButton, this);
  for (int i = 0; i < 2; ++i)
    dialog_look::CreateTextButton(browseButton[i], IDS_PATH, kBrowseRect[i], this, kBrowseId[i]);
  // The order here fixes the indexes of statusPicture_ that paintEvent picks from.
  const int pictures[3] = {IDB_STATUS_OK, IDB_STATUS_INVALID, IDB_STATUS_WARNING};
  for (int i = 0; i < 3; ++i) {
    LoadPngResource(statusPicture_[i], pictures[i]);
    PremultiplyAlpha(statusPicture_[i]);
  }
}

// Covers a dialog destroyed without OK or Cancel; once the hook is gone, RestorePipeEvents does
// nothing.
COpenVideoDlg::~COpenVideoDlg() { RestorePipeEvents(); }

void COpenVideoDlg::SetPresetPath(int slot, const QString& path) {
  // `slot & 1` maps any index to 0 or 1 (2 becomes A, 3 becomes B). The path is only stored here;
  // showEvent checks it.
  slots_[slot & 1].path = path;
  preset_ = true;
}

const MovieInfo& COpenVideoDlg::SlotInfo(int slot) const { return slots_[slot & 1].info; }

bool COpenVideoDlg::CanStitch(int* reason) const { return ::CanStitch(slots_[0], slots_[1], reason); }

void COpenVideoDlg::showEvent(QShowEvent* e) {
  CBaseDlg::showEvent(e);
  // Only the first show does this work, so showing the dialog again neither retakes the callback
  // nor re-probes.
  if (opened_) return;
  opened_ = true;
  // Taken before the preset probes are sent, so their answers arrive here and not at the previous
  // owner.
  TakePipeEvents();
  if (preset_) {
    preset_ = false;
    for (int i = 0; i < 2; ++i)
      if (!slots_[i].path.isEmpty()) SelectMovie(slots_[i].path, i);
  }
  // B is filled first and A last, so A's field ends up with the focus, since SetEditText focuses
  // each field.
  SetEditText(slots_[1].path, pathField[1]);
  SetEditText(slots_[0].path, pathField[0]);
}

void COpenVideoDlg::TakePipeEvents() {
  // A second take would read back this dialog's own callback as the "previous" one, so an existing
  // hook ends it.
  if (!pipe_ || hook_) return;
  hook_ = std::make_unique<PipeHook>();
  hook_->dialog = Id();
  // Both are read and replaced under the client's lock, so no event is lost
  // between the two calls: the callback is only ever called on its thread.
  pipe_->GetCallback(&hook_->previous, &hook_->previousUser);
  pipe_->SetCallback(&COpenVideoDlg::OnMediaEvent, hook_.get());
}

void COpenVideoDlg::RestorePipeEvents() {
  if (!pipe_ || !hook_) return;
  // When SetCallback returns our callback is not running and never runs again.
  pipe_->SetCallback(hook_->previous, hook_->previousUser);
  // The hook is freed only after the previous callback is back, because the callback uses it as
  // its user pointer.
  hook_.reset();
}

void COpenVideoDlg::OnMediaEvent(unsigned type, void* data, void* user) {
  const auto* hook = static_cast<const PipeHook*>(user);
  if (type == PIPE_EV_MOVIE_INFO) {
    // A dialog already gone drops the message and frees the answer.
    platform::ui::PostWindowMessage(hook->dialog, WM_APP_MOVIE_INFO, 0, 0,
                                    platform::ui::MessageBlock::Own(TakePipeEventData<PIPE_EV_MOVIE_INFO>(data)));
    return;
  }
  // The replaced owner keeps hearing about everything else (a connection
  // change, a picture it asked for before the dialog opened).
  if (hook->previous)
    hook->previous(type, data, hook->previousUser);
  else
    DeletePipeEventData(type, data);
}

void COpenVideoDlg::SelectMovie(const QString& path, int slot) {
  // Normalised the same way as SetPresetPath.
  slot &= 1;
  MovieSlot& s = slots_[slot];
  s.path = path;
  // Drops any earlier request for this slot; only a request sent below sets pending again.
  s.pending = false;
  // A path longer than kMaxPathUnits skips the model read, so it ends as an unrecognised file and
  // is never copied into the probe buffer.
  s.model = path.size() <= kMaxPathUnits ? camera_model::ReadAcceptedModel(path.toStdString()) : std::string();
  bool asked = false;
  if (!s.model.empty()) {
    // Zero-filled, so whatever follows the copied path is zero; a non-empty model implies the path
    // is at most kMaxPathUnits units.
    char16_t wide[std::size(MovieInfo{}.path)] = {};
    std::copy(path.utf16(), path.utf16() + path.size(), wide);
    // With no pipe nothing is asked, and the slot becomes unusable below.
    asked = pipe_ != nullptr && pipe_->GetMovieInfo(wide, slot);
    s.pending = asked;
  }
  // When a probe is out, state, info and text keep their old values until OnMovieInfo, while
  // pending holds OK disabled.
  if (!asked) {
    s.state = MovieSlot::kUnusable;
    s.info = MovieSlot::EmptyInfo();
    // A camera file that could not be sent for probing reads as a failed probe.
    s.infoText = s.model.empty() ? platform::ui::LoadString(IDS_UNRECOGNIZED_FILE) : QStringLiteral("0x0 / ---");
  }
  SetEditText(path, pathField[slot]);
  UpdateOkButton();
  update();
}

void COpenVideoDlg::OnAppMessage(platform::ui::AppMessage& msg) {
  if (msg.id != WM_APP_MOVIE_INFO) return;
  // The block may hold no MovieInfo; OK is re-evaluated either way.
  if (const auto* info = msg.block.Get<MovieInfo>()) OnMovieInfo(*info);
  UpdateOkButton();
}

void COpenVideoDlg::OnMovieInfo(const MovieInfo& info) {
  // The tag indexes slots_, so any value other than 0 or 1 is ignored.
  if (info.tag != 0 && info.tag != 1) return;
  const int slot = info.tag;
  MovieSlot& s = slots_[slot];
  // An answer for a path the slot no longer holds (the user chose again, or
  // the slot was cleared) is stale.
  if (!s.pending || InfoPath(info) != s.path) return;
  s.pending = false;
  QString shape = QStringLiteral("---");
  // The default covers width 0, shown as "---"; a shape neither square nor 2:1 reads "Front" yet
  // stays unusable.
  s.state = MovieSlot::kUnusable;
  // Each answer re-enables both Browse buttons unless it is 2:1, which disables only the other
  // slot's.
  bool enableBrowse[2] = {true, true};
  if (info.width != 0) {
    if (info.width == info.height) {
      s.state = MovieSlot::kSquare;
      shape = QStringLiteral("Round");
    } else if (int64_t(info.width) == 2 * int64_t(info.height)) {
      s.state = MovieSlot::kWide;
      shape = QStringLiteral("YouTube");
      // A 2:1 movie is viewed alone, so the other slot is emptied.
      ClearSlot(1 - slot);
      enableBrowse[1 - slot] = false;
    } else {
      shape = QStringLiteral("Front");
    }
  }
  for (int i = 0; i < 2; ++i) browseButton[i].setEnabled(enableBrowse[i]);
  // The whole answer is kept, which is what SlotInfo returns after the dialog ends.
  s.info = info;
  // For example "1920x1920 / Round".
  s.infoText = QStringLiteral("%1x%2 / %3").arg(info.width).arg(info.height).arg(shape);
  update();
}

void COpenVideoDlg::ClearSlot(int slot) {
  // Clear also resets pending, so an answer still on its way for that slot is dropped.
  slots_[slot].Clear();
  SetEditText(QString(), pathField[slot]);
}

void COpenVideoDlg::UpdateOkButton() {
  // An outstanding probe on either slot blocks OK even when the old values would pass CanStitch.
  okButton.setEnabled(CanStitch(nullptr) && !slots_[0].pending && !slots_[1].pending);
}

void COpenVideoDlg::SetEditText(const QString& text, QLineEdit& field) {
  field.setText(text);
  field.setCursorPosition(int(text.size()));
  field.setFocus();
}

bool COpenVideoDlg::OnCommand(int id) {
  switch (id) {
    case kIdOk:
      // The Enter key reaches here too: only a usable choice ends the dialog.
      if (!okButton.isEnabled()) return true;
      RestorePipeEvents();
      Finish(QDialog::Accepted);
      return true;
    case kIdCancel:
      RestorePipeEvents();
      Finish(QDialog::Rejected);
      return true;
    case IDC_BROWSE_A: Browse(0); return true;
    case IDC_BROWSE_B: Browse(1); return true;
    // Every other id is treated as handled and does nothing.
    default: return true;
  }
}

void COpenVideoDlg::Browse(int slot) {
  // "All files" lets any file be chosen; SelectMovie rejects one without an accepted camera model.
  const std::vector<platform::ui::FileFilter> filters = {{QStringLiteral("mp4 file(*.mp4)"), QStringLiteral("*.mp4")},
                                                         {QStringLiteral("All files(*.*)"), QStringLiteral("*")}};
  // Only movie A starts in, and remembers, the last folder.
  const QString folder = slot == 0 ? InputFolder() : QString();
  const std::optional<QString> chosen = platform::ui::Choosers().Open(this, QString(), folder, filters);
  // Cancelling, or an empty choice, leaves both slots as they were.
  if (!chosen || chosen->isEmpty()) return;
  if (slot == 0) SetInputFolder(platform::ui::SplitPathTexts(*chosen).folder);
  SelectMovie(*chosen, slot);
}

void COpenVideoDlg::OnDropFiles(const QStringList& files) {
  QStringList movies;
  for (const QString& f : files) {
    // Too-long and non-mp4 files are skipped; only the first two that pass are used.
    if (f.size() > kMaxPathUnits || !IsMp4(f)) continue;
    movies.push_back(f);
    if (movies.size() == 2) break;
  }
  if (movies.size() == 2) {
    for (int i = 0; i < 2; ++i) slots_[i].path = movies[i];
    SetEditText(movies[1], pathField[1]);
    SetEditText(movies[0], pathField[0]);
    SelectMovie(movies[0], 0);
    SelectMovie(movies[1], 1);
  } else if (movies.size() == 1) {
    // One file: while the pair asks for videos it fills A when A is empty, else B. Otherwise, for
    // example when A holds a 2:1 movie (kCanView), B is cleared and the file goes into A.
    int reason = 0;
    CanStitch(&reason);
    if (reason == kSelectVideos) {
      SelectMovie(movies[0], slots_[0].path.isEmpty() ? 0 : 1);
    } else {
      ClearSlot(1);
      SelectMovie(movies[0], 0);
    }
  }
}

void COpenVideoDlg::dragEnterEvent(QDragEnterEvent* e) {
  // Any drag with URLs is accepted here; dropEvent and OnDropFiles do the filtering.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void COpenVideoDlg::dropEvent(QDropEvent* e) {
  const QStringList files = platform::ui::DroppedFiles(e->mimeData());
  // A drop that yields no local files is not accepted.
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  OnDropFiles(files);
}

void COpenVideoDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  dialog_look::PaintBackground(p, size(), platform::ui::LoadString(IDS_OPEN_MOVIES));
  dialog_look::PaintSeparator(p, kWidth, 40);
  dialog_look::PaintSeparator(p, kWidth, 160);
  const QString infoLabel = platform::ui::LoadString(IDS_INFORMATION);
  const std::optional<QFont> font = CreateFontPreset(0, false);
  // The info text starts after the label, measured with the preset font when one is given.
  const int labelWidth = QFontMetrics(font ? *font : p.font()).horizontalAdvance(infoLabel);
  for (int i = 0; i < 2; ++i) {
    // A slot's header is dimmed while the other slot holds a 2:1 movie, matching its disabled
    // Browse button.
    const bool dimmed = slots_[1 - i].state == MovieSlot::kWide;
    dialog_look::PaintGroupHeader(p, kHeaderRect[i], QString::fromLatin1(kHeaderText[i]),
                                  dimmed ? scheme::kBackPanel : scheme::kTextMuted);
    const QRect info = kInfoRect[i];
    // An unusable slot's label and text are drawn in the highlight colour.
    const QColor colour = slots_[i].state == MovieSlot::kUnusable ? scheme::kHighlight : QColor(Qt::white);
    dialog_look::PaintLabel(p, info, infoLabel, 0, DT_LEFT, scheme::kBackPanel, colour);
    p.setPen(colour);
    DrawTextWithFont(slots_[i].infoText, p, info.adjusted(labelWidth, 0, 0, 0), dialog_look::SingleLine(DT_LEFT), 0,
                     false);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::white);
  p.setBrush(Qt::black);
  // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres.
  p.drawRoundedRect(QRectF(kVerdictRect).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  p.restore();
  int reason = 0;
  CanStitch(&reason);
  const int picture = StitchPictureId(reason);
  // Maps the picture id back to its index in the constructor's order.
  const QImage& image = statusPicture_[picture == IDB_STATUS_OK ? 0 : picture == IDB_STATUS_INVALID ? 1 : 2];
  if (!image.isNull()) {
    // A plain copy: the premultiplied colours as they are.
    const QImage copy(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    p.drawImage(kPictureRect, copy);
  }
  p.setPen(Qt::white);
  // The message is word-wrapped inside kMessageRect.
  DrawTextWithFont(platform::ui::LoadString(StitchMessageId(reason)), p, kMessageRect, DT_LEFT | DT_WORDBREAK, 0,
                   false);
}
