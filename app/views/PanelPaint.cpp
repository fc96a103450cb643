/*
 * Paints a panel's two-pixel frame in the frame colour, fills the inside black, centres the title
 * string at its top in font preset 7 and returns the inside rectangle.
 */
#include "app/views/PanelPaint.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"
#include "platform/ui/StringTable.h"

namespace views {

QRect PaintPanelFrame(QPainter& p, const QRect& client, int titleStringId) {
  p.fillRect(client, scheme::kFrame);
  const QRect inner = client.adjusted(2, 2, -2, -2);
  p.fillRect(inner, Qt::black);
  p.setPen(Qt::white);
  DrawTextWithFont(platform::ui::LoadString(titleStringId), p, inner, DT_CENTER | DT_SINGLELINE | DT_TOP, 7, false);
  return inner;
}

}  // namespace views
