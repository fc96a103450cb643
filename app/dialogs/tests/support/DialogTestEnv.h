// What the dialog tests share: the application with the program's pictures,
// strings and fonts, the user-interface test kit, a stand-in main window that
// keeps what is posted to it, and a recorder of render commands that copies
// out the lens-offset records.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/AppMessages.h"
#include "app/controls/PlaceHolder.h"
#include "app/core/ProjectData.h"
#include "app/views/tests/support/ViewTestEnv.h"
#include "platform/ui/WindowMessages.h"
#include "renderer/RenderCommands.h"
#include "renderer/RenderPosting.h"

namespace dialogs::test {

using platform::ui::test::Click;
using platform::ui::test::Pump;
using views::test::AppInit;

// What a dialog posts to the main window, with the effect settings the
// effect dialog hands over when it closes.
struct DialogPost : platform::ui::test::PostedMessage {
  std::optional<EffectSettings> effect;
};

// Registers itself as the main window and keeps what reaches it.
class MainWindow : public platform::ui::test::RecorderWindow<DialogPost> {
 public:
  MainWindow() : RecorderWindow(platform::ui::test::RecorderRole::MainWindow) { setGeometry(100, 100, 800, 600); }

 protected:
  DialogPost Record(platform::ui::AppMessage& msg) override {
    DialogPost p = RecorderWindow::Record(msg);
    if (msg.id == WM_APP_EFFECT_CLOSED && msg.block) p.effect = *msg.block.Take<EffectSettings>();
    return p;
  }
};

// One render command as the render thread would see it; RC_SET_LENS_OFFSET's
// record is copied out.
struct Command {
  int32_t id;
  int64_t a, b, c, d, e;
  bool sent;
  bool operator==(const Command&) const = default;
};

inline Command Cmd(int32_t id, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0, int64_t e = 0) {
  return {id, a, b, c, d, e, false};
}

inline Command Sent(int32_t id, int64_t a = 0, int64_t b = 0) { return {id, a, b, 0, 0, 0, true}; }

class RenderLog {
 public:
  // expMode: what RC_GET_EXP_MODE answers. The lens views' own requests for
  // a render on showing and resizing are not the dialog's and are left out.
  RenderLog() {
    controls::CPlaceHolder::SetRenderRequest([] {});
    SetRenderHook([this](const RenderCall& c) {
      Command cmd{c.id, int64_t(c.p1), int64_t(c.p2), int64_t(c.p3), int64_t(c.p4), 0, c.sent};
      if (c.id == RC_SET_LENS_OFFSET) {
        const auto* r = reinterpret_cast<const LensOffsetRecord*>(c.p1);
        cmd = {c.id, r->lens, r->xNum, r->xDen, r->yNum, r->yDen, c.sent};
      }
      if (c.id == RC_SET_ROLL || c.id == RC_SET_RADIUS_COEF) {
        // lens, num, den: the render thread reads the low 32 bits as signed
        cmd.b = ParamSigned(c.p2);
        cmd.c = ParamSigned(c.p3);
      }
      if (c.id == RC_GET_EXP_MODE && c.p1 != 0) *reinterpret_cast<int32_t*>(c.p1) = expMode;
      if (c.id == RC_INIT_CALIB_VIEWS || c.id == RC_GET_EXP_MODE) {
        cmd.a = c.p1 != 0;  // window handles and pointers differ from run to run
        cmd.b = c.p2 != 0;
      }
      all.push_back(cmd);
    });
  }
  ~RenderLog() {
    SetRenderHook({});
    controls::CPlaceHolder::SetRenderRequest({});
  }
  // Every command except RC_RENDER, and forgets them.
  std::vector<Command> TakeSettings() {
    std::vector<Command> out;
    for (const Command& c : all)
      if (c.id != RC_RENDER) out.push_back(c);
    all.clear();
    return out;
  }
  int Count(int32_t id) const {
    int n = 0;
    for (const Command& c : all) n += c.id == id;
    return n;
  }
  std::vector<Command> all;
  int32_t expMode = -1;
};

inline void PrintTo(const Command& c, std::ostream* os) {
  *os << "{" << c.id << ", " << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ", " << c.e
      << (c.sent ? ", sent}" : "}");
}

// A posted slider move as the slider posts it.
inline void SliderMoved(platform::ui::MessageTarget& dialog, int id, uint16_t position, uint16_t rangeMax) {
  platform::ui::PostWindowMessage(dialog.Id(), WM_APP_SEEK, uintptr_t(id), MakeLong(rangeMax, position));
  Pump();
}

}  // namespace dialogs::test
