// The program's posted window messages (WM_APP = 0x8000) and the two system
// messages the views post to the main window: a command and a close request.
#pragma once

#include <cstdint>

#include "medialink/MediaOwner.h"

#include "platform/os/Types.h"  // WM_APP
#include "protocol/BodyFileMap.h"

inline constexpr uint32_t WM_CLOSE = 0x0010;
// wParam: low 16 bits the command id, high 16 bits the notification code
// (0 = a click); lParam: the sending control's window id, or 0 for a menu item.
inline constexpr uint32_t WM_COMMAND = 0x0111;

inline constexpr uint32_t WM_APP_SERVER_STATUS = 0x8001;
inline constexpr uint32_t WM_APP_MOVIE_INFO = 0x8002;
inline constexpr uint32_t WM_APP_OPEN_SOURCES = 0x8003;
inline constexpr uint32_t WM_APP_MEDIA_OPENED = 0x8004;
inline constexpr uint32_t WM_APP_REQUEST_FRAME = 0x8005;
// WM_APP_FRAME_READY (0x8006) comes from the playback engine, which posts it too.
inline constexpr uint32_t WM_APP_EXPORT_STARTED = 0x8007;
inline constexpr uint32_t WM_APP_EXPORT_STEP = 0x8008;
inline constexpr uint32_t WM_APP_EXPORT_END = 0x8009;
inline constexpr uint32_t WM_APP_EFFECT_CLOSED = 0x800A;
inline constexpr uint32_t WM_APP_CALIBRATION_CLOSED = 0x800B;
inline constexpr uint32_t WM_APP_AUDIO_SYNC = 0x800C;
inline constexpr uint32_t WM_APP_SYNC_RESULT = 0x800D;
inline constexpr uint32_t WM_APP_SEEK = 0x800E;
inline constexpr uint32_t WM_APP_SEEK_START_MARK = 0x800F;
inline constexpr uint32_t WM_APP_SEEK_END_MARK = 0x8010;
inline constexpr uint32_t WM_APP_PANEL_MAXIMIZE = 0x8011;
inline constexpr uint32_t WM_APP_PLAY_PAUSE = 0x8012;
// WM_APP_PLAYBACK_NOTIFY (0x8013) likewise.
// The media server dropped its pipes without being asked (it ended or was
// killed); sent by the frame's pipe callback, no parameters.
inline constexpr uint32_t WM_APP_SERVER_LOST = 0x8014;

// Notification codes of a button's WM_COMMAND.
inline constexpr int BN_CLICKED = 0;
inline constexpr int BN_DOUBLECLICKED = 5;

inline constexpr uintptr_t MakeCommandParam(int id, int code) {
  return (static_cast<uintptr_t>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}
inline constexpr int CommandIdOf(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
inline constexpr int CommandCodeOf(uintptr_t wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }

static_assert(WM_APP_FRAME_READY == 0x8006 && WM_APP_PLAYBACK_NOTIFY == 0x8013);

// MAKELONG(low, high), as the seek messages pack their values.
inline constexpr uintptr_t MakeLong(uint16_t low, uint16_t high) { return uintptr_t(low) | (uintptr_t(high) << 16); }
inline constexpr uint16_t LowWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline constexpr uint16_t HighWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }

// WM_APP_MEDIA_OPENED and WM_APP_FRAME_READY carry the mapped BodyFileMap (not
// owned) in wParam.
inline BodyView BodyViewParam(uintptr_t wParam) { return BodyView(reinterpret_cast<const void*>(wParam)); }
