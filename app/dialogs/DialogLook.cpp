/*
 * Paints the shared dialog chrome and creates or styles controls so every dialog looks alike. The
 * painting helpers fill rectangles and draw single-line text through DrawTextWithFont with a
 * preset. The creation helpers pass the shared bitmap ids and colours to each control's Create and
 * return its result. Text fields get a common font, palette, object name and controlId property.
 */
#include "app/dialogs/DialogLook.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/controls/BmpButton.h"
#include "app/controls/RadioButton.h"
#include "app/controls/SeekBar.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"

namespace dialog_look {

namespace {
constexpr int kCloseWidth = 46;
constexpr int kCloseHeight = 18;

QFont FieldFont() {
  QFont font(QStringLiteral("Noto Sans CJK TC"));
  font.setPixelSize(16);  // 240 twips at 96 dots per inch
  font.setWeight(QFont::Normal);
  return font;
}

// Both background roles get kBackWindow and both text roles get white in every colour group, so a
// disabled or unfocused field keeps the same look.
QPalette FieldPalette(QPalette palette) {
  for (auto role : {QPalette::Base, QPalette::Window})
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, role, scheme::kBackWindow);
  for (auto role : {QPalette::Text, QPalette::WindowText})
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, role, Qt::white);
  return palette;
}

template <class Field>
void Style(Field& field, const QRect& r, int id) {
  // The object name and the controlId property both carry the id; id 7, for example, gives field7.
  field.setObjectName(QStringLiteral("field%1").arg(id));
  field.setGeometry(r);
  field.setFont(FieldFont());
  field.setAutoFillBackground(true);
  field.setPalette(FieldPalette(field.palette()));
  field.setProperty("controlId", id);
  field.show();
}
}  // namespace

// Any alignment flag passed in is kept and combined with the single-line, vertical-centring and
// ellipsis flags.
int SingleLine(int align) { return align | DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS; }

void PaintBackground(QPainter& p, const QSize& size, const QString& title) {
  const QRect client(QPoint(0, 0), size);
  p.fillRect(client, scheme::kBackDark);
  // The panel leaves a 5-pixel dark frame on the left, right and bottom, and a 30-pixel strip on
  // top for the title.
  p.fillRect(client.adjusted(5, 30, -5, -5), scheme::kBackPanel);
  p.setPen(Qt::white);
  DrawTextWithFont(title, p, QRect(0, 0, size.width(), 30), SingleLine(DT_CENTER), 6, false);
}

void PaintSeparator(QPainter& p, int width, int y) { p.fillRect(QRect(15, y, width - 30, 2), scheme::kFrame); }

void PaintGroupHeader(QPainter& p, const QRect& box, const QString& text, QColor textColour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(scheme::kBackWindow);
  // A radius of 5 on both axes gives the 10 x 10 corners. Save and restore keep the antialiasing
  // and the brush from carrying into later painting.
  p.drawRoundedRect(QRectF(box), 5, 5);
  p.restore();
  p.setPen(textColour);
  DrawTextWithFont(text, p, box.adjusted(10, 0, 0, 0), SingleLine(DT_LEFT), 0, false);
}

void PaintLabel(QPainter& p, const QRect& r, const QString& text, int preset, int align, QColor background,
                QColor colour) {
  // The background is filled first, so new text fully replaces old text on repaint.
  p.fillRect(r, background);
  p.setPen(colour);
  DrawTextWithFont(text, p, r, SingleLine(align), preset, false);
}

bool CreateCloseButton(controls::CBmpButton& button, QWidget* dialog) {
  // For a 418-pixel-wide dialog this covers x 367 to 413; the fixed id 2 matches
  // CBaseDlg::kIdCancel.
  const QRect r(dialog->width() - 5 - kCloseWidth, 5, kCloseWidth, kCloseHeight);
  return button.Create({QString(), IDB_CLOSE, IDB_CLOSE_HOT, IDB_CLOSE_HOT}, r, dialog, 2);
}

bool CreateTextButton(controls::CBmpButton& button, int stringId, const QRect& r, QWidget* dialog, int id) {
  return button.Create({platform::ui::LoadString(stringId), IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, r, dialog, id);
}

bool CreateRadioButton(controls::CRadioButton& button, const QString& caption, const QRect& r, QWidget* dialog, int id,
                       QColor background) {
  return button.Create({caption, background, IDB_RADIO_ON, IDB_RADIO_OFF}, r, dialog, id);
}

bool CreateCheckBox(controls::CRadioButton& button, const QRect& r, QWidget* dialog, int id, QColor background) {
  return button.Create({QString(), background, IDB_CHECK_ON, IDB_CHECK_OFF}, r, dialog, id);
}

bool CreateSlider(controls::CSeekBar& bar, const QRect& r, QWidget* dialog, int id, QColor background) {
  controls::SeekBarParams params;
  // No marks and no played fill; the thumb bitmap is the only image set here.
  params.marksEnabled = false;
  params.fillPlayed = false;
  params.thumbId = IDB_SLIDER_THUMB;
  params.background = background;
  return bar.Create(params, r, dialog, id);
}

void StyleTextField(QLineEdit& field, const QRect& r, int id) {
  field.setFrame(false);
  Style(field, r, id);
}

void StyleTextField(QPlainTextEdit& field, const QRect& r, int id) {
  field.setFrameShape(QFrame::NoFrame);
  // With no wrapping, no scroll bars and Tab moving focus, a multi-line field behaves like a
  // single line.
  field.setLineWrapMode(QPlainTextEdit::NoWrap);
  field.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field.setTabChangesFocus(true);
  Style(field, r, id);
}

void ShowPrivacy(controls::CRadioButton& publicRadio, controls::CRadioButton& privateRadio,
                 controls::CRadioButton& unlistedRadio, int32_t privacy) {
  // Exactly one radio is checked for 0, 1 or 2; any other value leaves all three cleared.
  publicRadio.SetCheck(privacy == 0);
  privateRadio.SetCheck(privacy == 1);
  unlistedRadio.SetCheck(privacy == 2);
}

void CreatePrivacyRadios(controls::CRadioButton& publicRadio, controls::CRadioButton& privateRadio,
                         controls::CRadioButton& unlistedRadio, int top, QWidget* dialog) {
  // The three radios sit in 100-pixel columns starting at x 30, each 16 pixels tall.
  CreateRadioButton(publicRadio, platform::ui::LoadString(IDS_PUBLIC), Ltrb(30, top, 130, top + 16), dialog,
                    IDC_PUBLIC);
  CreateRadioButton(privateRadio, platform::ui::LoadString(IDS_PRIVATE), Ltrb(130, top, 230, top + 16), dialog,
                    IDC_PRIVATE);
  CreateRadioButton(unlistedRadio, platform::ui::LoadString(IDS_UNLISTED), Ltrb(230, top, 330, top + 16), dialog,
                    IDC_UNLISTED);
}

}  // namespace dialog_look
