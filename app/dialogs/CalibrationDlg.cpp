/*
 * Keeps working copies of roll, pan, tilt and distance for two lenses, seeded from the document,
 * and edits them from button commands (OnCommand) and slider reports (OnAppMessage). Each change
 * updates the working value, posts it to the renderer, keeps the matching slider in step and
 * repaints the affected text. The pan, tilt and distance sliders show only the selected lens, so
 * selecting a lens reloads them. The renderer's views are attached in the constructor and detached
 * once by ReleaseViews, which OK, Cancel and the destructor all call.
 */
#include "app/dialogs/CalibrationDlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/dialogs/CalibrationMapping.h"
#include "app/dialogs/DialogLook.h"
#include "app/dialogs/SettingsPosting.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderPosting.h"

using dialog_look::Ltrb;

namespace {
// Per-lens geometry: index 0 is lens A, the left view, and index 1 is lens B, 190 pixels to its
// right.
const QRect kRollMinusRect[2] = {Ltrb(127, 250, 155, 278), Ltrb(317, 250, 345, 278)};
const QRect kRollPlusRect[2] = {Ltrb(162, 250, 190, 278), Ltrb(352, 250, 380, 278)};
const QRect kRollSliderRect[2] = {Ltrb(30, 225, 155, 241), Ltrb(220, 225, 345, 241)};
const QRect kRollValueRect[2] = {Ltrb(155, 225, 200, 241), Ltrb(345, 225, 390, 241)};
const QRect kRollLabelRect[2] = {Ltrb(40, 250, 122, 278), Ltrb(230, 250, 312, 278)};
const QRect kViewRect[2] = {Ltrb(40, 75, 185, 220), Ltrb(230, 75, 375, 220)};
const QRect kFileNameRect[2] = {Ltrb(40, 50, 185, 75), Ltrb(230, 50, 375, 75)};
// Shared by linkedButton and unlinkedButton, which overlap between the two views; ShowLinked keeps
// just one of them visible.
const QRect kLinkRect = Ltrb(193, 135, 221, 163);
// Black backdrop behind the file names, both views and the roll rows; it is painted before any of
// them.
const QRect kPreviewArea = Ltrb(20, 50, 398, 290);
const int kRollMinusId[2] = {IDC_ROLL_A_MINUS, IDC_ROLL_B_MINUS};
const int kRollPlusId[2] = {IDC_ROLL_A_PLUS, IDC_ROLL_B_PLUS};
const int kRollSliderId[2] = {IDC_ROLL_A_SLIDER, IDC_ROLL_B_SLIDER};
// Pan, tilt and distance rows: label, minus, plus, slider, value.
struct Row {
  const char* label;
  QRect labelRect, minusRect, plusRect, sliderRect, valueRect;
};
const Row kRows[3] = {
    {"Pan", Ltrb(45, 300, 105, 328), Ltrb(110, 300, 138, 328), Ltrb(145, 300, 173, 328), Ltrb(175, 306, 340, 322),
     Ltrb(345, 306, 400, 322)},
    {"Tilt", Ltrb(45, 340, 105, 368), Ltrb(110, 340, 138, 368), Ltrb(145, 340, 173, 368), Ltrb(175, 346, 340, 362),
     Ltrb(345, 346, 400, 362)},
    {"Distance", Ltrb(45, 380, 105, 408), Ltrb(110, 380, 138, 408), Ltrb(145, 380, 173, 408), Ltrb(175, 386, 340, 402),
     Ltrb(345, 386, 400, 402)},
};

// A zero denominator shows as 0.0 instead of dividing by zero; {-25, 10} gives -2.5.
double Value(const Rational64& r) { return r.den != 0 ? double(r.num) / double(r.den) : 0.0; }

// Without a usable split, the text after the last '/' is kept; a path with no '/' gives
// lastIndexOf -1, so mid(0) returns the whole path.
QString FileName(const QString& path) {
  QString folder, name, ext;
  if (SplitPath(path, folder, name, ext)) return name + QLatin1Char('.') + ext;
  // No extension: the name as it is.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The hot bitmap fills both of the last two image slots, and the caption is left empty.
bool MakeButton(controls::CBmpButton& b, int normal, int hot, const QRect& r, QWidget* parent, int id) {
  return b.Create({QString(), normal, hot, hot}, r, parent, id);
}
}  // namespace

CCalibrationDlg::CCalibrationDlg(CQuorvanDoc* doc, QWidget* frame) : CBaseDlg(frame, kWidth, kHeight), doc_(doc) {
  setAttribute(Qt::WA_DeleteOnClose);
  // With no document, the dialog starts from default settings and empty source paths, and OK and
  // Cancel skip the document.
  const CalibrationSettings settings = doc ? doc->projectData.calibration : CalibrationSettings{};
  for (int i = 0; i < 2; ++i) {
    if (doc) sourcePath_[i] = QString::fromStdString(doc->projectData.source[i].path);
    roll_[i] = settings.lens[i].roll;
    pan_[i] = settings.lens[i].pan;
    tilt_[i] = settings.lens[i].tilt;
    distance_[i] = settings.lens[i].distance;
  }
  // Centring needs only the fixed size that CBaseDlg has already set, so it can come before the
  // controls are created.
  CentreOn(frame);

  for (int i = 0; i < 2; ++i) {
    MakeButton(rollMinus[i], IDB_ROLL_MINUS, IDB_ROLL_MINUS_HOT, kRollMinusRect[i], this, kRollMinusId[i]);
    MakeButton(rollPlus[i], IDB_ROLL_PLUS, IDB_ROLL_PLUS_HOT, kRollPlusRect[i], this, kRollPlusId[i]);
  }
  MakeButton(panMinus, IDB_PAN_MINUS, IDB_PAN_MINUS_HOT, kRows[0].minusRect, this, IDC_PAN_MINUS);
  MakeButton(panPlus, IDB_PAN_PLUS, IDB_PAN_PLUS_HOT, kRows[0].plusRect, this, IDC_PAN_PLUS);
  MakeButton(tiltMinus, IDB_TILT_MINUS, IDB_TILT_MINUS_HOT, kRows[1].minusRect, this, IDC_TILT_MINUS);
  MakeButton(tiltPlus, IDB_TILT_PLUS, IDB_TILT_PLUS_HOT, kRows[1].plusRect, this, IDC_TILT_PLUS);
  MakeButton(distanceMinus, IDB_DISTANCE_MINUS, IDB_DISTANCE_MINUS_HOT, kRows[2].minusRect, this, IDC_DISTANCE_MINUS);
  MakeButton(distancePlus, IDB_DISTANCE_PLUS, IDB_DISTANCE_PLUS_HOT, kRows[2].plusRect, this, IDC_DISTANCE_PLUS);
  MakeButton(linkedButton, IDB_LINKED, IDB_LINKED_HOT, kLinkRect, this, IDC_ROLL_LINK);
  MakeButton(unlinkedButton, IDB_UNLINKED, IDB_UNLINKED_HOT, kLinkRect, this, IDC_ROLL_LINK);
  // Both link buttons share IDC_ROLL_LINK and one rectangle; showing the unlinked one matches
  // rollsLinked_ starting at 0.
  ShowLinked(false);
  dialog_look::CreateTextButton(resetButton, IDS_RESET, Ltrb(20, 440, 120, 468), this, IDC_CALIB_RESET);
  dialog_look::CreateTextButton(okButton, IDS_OK, Ltrb(295, 440, 395, 468), this, kIdOk);
  // Created with id 2, which is kIdCancel, so the close button takes the Cancel path.
  dialog_look::CreateCloseButton(closeButton, this);

  for (int i = 0; i < 2; ++i) {
    dialog_look::CreateSlider(rollSlider[i], kRollSliderRect[i], this, kRollSliderId[i], Qt::black);
    // Roll positions run 0..360, one per whole degree: roll {-25, 10} truncates to -2 degrees and
    // sits at 178.
    rollSlider[i].SetRange(0, calibration::kRollMax);
    rollSlider[i].SetPos(calibration::RollPosition(roll_[i]));
  }
  const int sliderIds[3] = {IDC_PAN_SLIDER, IDC_TILT_SLIDER, IDC_DISTANCE_SLIDER};
  controls::CSeekBar* sliders[3] = {&panSlider, &tiltSlider, &distanceSlider};
  const uint16_t maxima[3] = {calibration::kOffsetMax, calibration::kOffsetMax, calibration::kDistanceMax};
  for (int i = 0; i < 3; ++i) {
    dialog_look::CreateSlider(*sliders[i], kRows[i].sliderRect, this, sliderIds[i], dialog_look::kPanelColour);
    sliders[i]->SetRange(0, maxima[i]);
  }
  // selectedLens_ is still 0 here, so the shared sliders start on lens A.
  ShowSelectedLensSliders();

  const int viewIds[2] = {IDC_PREVIEW_A, IDC_PREVIEW_B};
  for (int i = 0; i < 2; ++i) lensView[i].Create(QString(), kViewRect[i], this, viewIds[i]);
  // Waited for, so the renderer draws into both views from now on.
  SendInitCalibViews(lensView[0].ViewHandle(), lensView[1].ViewHandle());
  // Marks that ReleaseViews still has to detach the views from the renderer.
  viewsAttached_ = true;
  show();
}

CCalibrationDlg::~CCalibrationDlg() { ReleaseViews(); }

void CCalibrationDlg::ReleaseViews() {
  // OK and Cancel release the views before Finish, and the destructor calls this again; the flag
  // makes the second call send nothing.
  if (!viewsAttached_) return;
  viewsAttached_ = false;
  // Waited for: the renderer never draws into the views once they are gone.
  SendInitCalibViews(0, 0);
}

CalibrationSettings CCalibrationDlg::WorkingValues() const {
  CalibrationSettings s;
  for (int i = 0; i < 2; ++i) s.lens[i] = {roll_[i], pan_[i], tilt_[i], distance_[i]};
  return s;
}

// Pan and tilt travel together, so changing either one reposts both for that lens.
void CCalibrationDlg::SendOffset(int lens) const { PostSetLensOffset(pan_[lens], tilt_[lens], uint8_t(lens)); }
void CCalibrationDlg::SendRadius(int lens) const { PostSetRadiusCoef(distance_[lens], uint8_t(lens)); }

void CCalibrationDlg::ShowSelectedLensSliders() {
  const int l = selectedLens_;
  panSlider.SetPos(calibration::OffsetPosition(pan_[l]));
  tiltSlider.SetPos(calibration::OffsetPosition(tilt_[l]));
  distanceSlider.SetPos(calibration::DistancePosition(distance_[l]));
}

void CCalibrationDlg::ShowLinked(bool linked) {
  linkedButton.setVisible(linked);
  unlinkedButton.setVisible(!linked);
}

void CCalibrationDlg::SelectLens(int lens) {
  // Only the low bit counts, so any lens number maps to 0 or 1; 3, for example, selects lens B.
  selectedLens_ = uint8_t(lens & 1);
  ShowSelectedLensSliders();
  update();
}

void CCalibrationDlg::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    for (int i = 0; i < 2; ++i) {
      // A left click on a lens view selects that lens and is consumed, so it never reaches
      // CBaseDlg and cannot arm a drag.
      if (kViewRect[i].contains(pos)) {
        SelectLens(i);
        return;
      }
    }
  }
  CBaseDlg::mousePressEvent(e);
}

void CCalibrationDlg::SetRoll(int lens, const Rational64& value) {
  // Stores and posts the roll and repaints only its value text; callers keep the slider in place
  // themselves.
  roll_[lens] = value;
  PostSetRoll(value, uint8_t(lens));
  update(kRollValueRect[lens]);
}

void CCalibrationDlg::OnRollSlider(int lens, int32_t position) {
  const int other = 1 - lens;
  int32_t moved = position;
  // Linked rolls keep their slider positions summing to linkBase_[0] + linkBase_[1]. With bases
  // 180 and 200 (sum 380), moving A to 150 puts B at 230. Moving A to 10 would need B at 370, so
  // LinkRolls gives B 360, pushes A back to 20 and A's slider is reset.
  if (rollsLinked_) {
    const calibration::LinkedRolls r = calibration::LinkRolls(position, linkBase_[0] + linkBase_[1]);
    moved = r.moved;
    if (moved != position) rollSlider[lens].SetPos(uint16_t(moved));
    rollSlider[other].SetPos(uint16_t(r.other));
    // The other lens is updated first; the moved lens's roll is then set from the possibly
    // corrected position.
    SetRoll(other, calibration::RollFromPosition(r.other));
  }
  SetRoll(lens, calibration::RollFromPosition(moved));
}

void CCalibrationDlg::OnAppMessage(platform::ui::AppMessage& msg) {
  // Only slider reports matter here; any other message returns without repainting or rendering.
  if (msg.id != WM_APP_SEEK) return;
  // wParam names the reporting slider, and the high word of lParam carries its position.
  const int32_t p = HighWord(msg.lParam);
  const int l = selectedLens_;
  switch (int(msg.wParam)) {
    case IDC_PAN_SLIDER:
      // Pan and tilt position p gives (10p - 100)/1000, so p 13 is 0.03 and p 10 is 0.
      pan_[l] = calibration::OffsetFromPosition(p);
      SendOffset(l);
      break;
    case IDC_TILT_SLIDER:
      tilt_[l] = calibration::OffsetFromPosition(p);
      SendOffset(l);
      break;
    case IDC_DISTANCE_SLIDER:
      // Distance position p gives (10p + 50)/100, so p 7 is 1.2.
      distance_[l] = calibration::DistanceFromPosition(p);
      SendRadius(l);
      break;
    // Roll reports carry their own lens and ignore the selection.
    case IDC_ROLL_A_SLIDER: OnRollSlider(0, p); break;
    case IDC_ROLL_B_SLIDER: OnRollSlider(1, p); break;
    default: break;
  }
  // Every seek report repaints the whole dialog and requests a render, even one whose id matched
  // no case.
  update();
  PostRender();
}

void CCalibrationDlg::RollStep(int lens, bool decrease) {
  lens &= 1;
  // Moves one numerator unit, which is 0.1 degree with denominator 10, clamped to plus or minus
  // 180 times the denominator; unlike SetRoll, this also moves the slider.
  calibration::RollStep(roll_[lens], decrease);
  PostSetRoll(roll_[lens], uint8_t(lens));
  rollSlider[lens].SetPos(calibration::RollPosition(roll_[lens]));
  update(kRollValueRect[lens]);
}

void CCalibrationDlg::PanStep(bool decrease) {
  const int l = selectedLens_;
  // Steps act on the selected lens, and only that row's value text repaints.
  calibration::OffsetStep(pan_[l], decrease);
  SendOffset(l);
  panSlider.SetPos(calibration::OffsetPosition(pan_[l]));
  update(kRows[0].valueRect);
}

void CCalibrationDlg::TiltStep(bool decrease) {
  const int l = selectedLens_;
  calibration::OffsetStep(tilt_[l], decrease);
  SendOffset(l);
  tiltSlider.SetPos(calibration::OffsetPosition(tilt_[l]));
  update(kRows[1].valueRect);
}

void CCalibrationDlg::DistanceStep(bool decrease) {
  const int l = selectedLens_;
  calibration::DistanceStep(distance_[l], decrease);
  SendRadius(l);
  distanceSlider.SetPos(calibration::DistancePosition(distance_[l]));
  update(kRows[2].valueRect);
}

void CCalibrationDlg::Reset() {
  // Defaults come from a default-constructed LensCalibration. The slider positions 180, 10, 10 and
  // 5 are set directly rather than computed; by the mappings they stand for roll 0, offset 0 and
  // distance 1.0.
  const LensCalibration defaults;
  for (int i = 0; i < 2; ++i) {
    roll_[i] = defaults.roll;
    pan_[i] = defaults.pan;
    tilt_[i] = defaults.tilt;
    distance_[i] = defaults.distance;
  }
  selectedLens_ = 0;
  for (auto& s : rollSlider) s.SetPos(180);
  panSlider.SetPos(10);
  tiltSlider.SetPos(10);
  distanceSlider.SetPos(5);
  // All working values go to the renderer at once; then the roll link is dropped and its bases
  // cleared.
  PostCalibration(WorkingValues());
  rollsLinked_ = 0;
  linkBase_[0] = linkBase_[1] = 0;
  ShowLinked(false);
  update();
}

bool CCalibrationDlg::OnCommand(int id) {
  switch (id) {
    case IDC_ROLL_A_MINUS:
    case IDC_ROLL_A_PLUS:
    case IDC_ROLL_B_MINUS:
    case IDC_ROLL_B_PLUS: {
      // A ids belong to lens 0 and B ids to lens 1; Minus ids decrease.
      const int lens = (id == IDC_ROLL_A_MINUS || id == IDC_ROLL_A_PLUS) ? 0 : 1;
      const bool decrease = id == IDC_ROLL_A_MINUS || id == IDC_ROLL_B_MINUS;
      RollStep(lens, decrease);
      // When linked, the other lens steps the opposite way. Each step is clamped on its own, so at
      // a bound one lens may move while the other does not.
      if (rollsLinked_) RollStep(1 - lens, !decrease);
      break;
    }
    case IDC_PAN_MINUS: PanStep(true); break;
    case IDC_PAN_PLUS: PanStep(false); break;
    case IDC_TILT_MINUS: TiltStep(true); break;
    case IDC_TILT_PLUS: TiltStep(false); break;
    case IDC_DISTANCE_MINUS: DistanceStep(true); break;
    case IDC_DISTANCE_PLUS: DistanceStep(false); break;
    case IDC_ROLL_LINK:
      // Turning the link on snapshots both roll slider positions as the sum to keep; turning it
      // off zeroes them.
      rollsLinked_ = rollsLinked_ ? 0 : 1;
      ShowLinked(rollsLinked_ != 0);
      for (int i = 0; i < 2; ++i) linkBase_[i] = rollsLinked_ ? rollSlider[i].GetPos() : 0;
      break;
    case IDC_CALIB_RESET: Reset(); break;
    case kIdOk: {
      // OK commits the working values to the document, when there is one, and tells the main
      // window with wParam 1; a main window id of 0 means nothing is posted.
      if (doc_) doc_->SetCalibration(WorkingValues());
      const platform::ui::WindowId main = platform::ui::MainWindowId();
      if (main != 0) platform::ui::PostWindowMessage(main, WM_APP_CALIBRATION_CLOSED, 1, 0);
      PostRender();
      // Views are detached before Finish, because WA_DeleteOnClose lets closing delete the dialog.
      // The early return skips the trailing PostRender, which has already been done.
      ReleaseViews();
      Finish(QDialog::Accepted);
      return true;
    }
    case kIdCancel: {
      // Cancel puts the document's stored calibration back on the renderer, undoing every live
      // change, and posts wParam 0; without a document, nothing is restored.
      if (doc_) PostCalibration(doc_->projectData.calibration);
      const platform::ui::WindowId main = platform::ui::MainWindowId();
      if (main != 0) platform::ui::PostWindowMessage(main, WM_APP_CALIBRATION_CLOSED, 0, 0);
      PostRender();
      ReleaseViews();
      Finish(QDialog::Rejected);
      return true;
    }
    // Unknown ids are swallowed without a render.
    default: return true;
  }
  // Every step, link toggle and reset ends with one render request.
  PostRender();
  return true;
}

void CCalibrationDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  dialog_look::PaintBackground(p, size(), platform::ui::LoadString(IDS_CALIBRATION));
  p.fillRect(Ltrb(15, 40, 403, 42), dialog_look::kSeparatorColour);
  p.fillRect(kPreviewArea, Qt::black);
  const QColor black(Qt::black);
  for (int i = 0; i < 2; ++i) {
    // File names and roll values are shown for both lenses on the black backdrop; a roll of {-25,
    // 10} reads -2.5.
    dialog_look::PaintLabel(p, kFileNameRect[i], FileName(sourcePath_[i]), 0, DT_CENTER, black);
    dialog_look::PaintLabel(p, kRollValueRect[i], QString::asprintf("%+.1f", Value(roll_[i])), 1, DT_LEFT, black);
    dialog_look::PaintLabel(p, kRollLabelRect[i], QStringLiteral("Roll"), 0, DT_RIGHT, black);
  }
  const int l = selectedLens_;
  // Shows the selected lens only, with signs: pan {30, 1000} reads +0.030 and distance {120, 100}
  // reads +1.20.
  const QString values[3] = {QString::asprintf("%+.3f", Value(pan_[l])), QString::asprintf("%+.3f", Value(tilt_[l])),
                             QString::asprintf("%+.2f", Value(distance_[l]))};
  for (int i = 0; i < 3; ++i) {
    dialog_look::PaintLabel(p, kRows[i].labelRect, QString::fromLatin1(kRows[i].label), 0, DT_LEFT);
    dialog_look::PaintLabel(p, kRows[i].valueRect, values[i], 1, DT_LEFT);
  }
  // The selected lens: a 1-pixel yellow frame just outside its view.
  p.setPen(QColor(255, 255, 0));
  p.setBrush(Qt::NoBrush);
  const QRect frame = kViewRect[l].adjusted(-1, -1, 1, 1);
  // drawRect with a 1-pixel pen covers one pixel beyond the rectangle's right and bottom edges, so
  // shrinking by one keeps the outline on the frame's own edges.
  p.drawRect(frame.adjusted(0, 0, -1, -1));
}
