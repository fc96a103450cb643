// Control and command ids of the panels and the caption bar, and the string
// ids their menus draw.
#pragma once

// The caption row turns this id into WM_CLOSE, not WM_COMMAND.
constexpr int IDC_CAPTION_CLOSE = 1002;
// These ids are case labels together in the panels' HandleCommand switches, so each must keep its
// own value or the switch will not compile.
constexpr int ID_EFFECT = 1006;
constexpr int ID_EXPORT = 1008;
constexpr int IDC_MENU_FILE = 1011;
constexpr int IDC_MENU_HELP = 1012;
constexpr int IDC_CAPTION_MAXIMIZE = 1013;
constexpr int IDC_CAPTION_MINIMIZE = 1014;
// The preview panel sets its maximised state from which of these two ids arrived.
constexpr int IDC_PANEL_MAXIMIZE = 1019;
constexpr int IDC_PANEL_RESTORE = 1020;
constexpr int IDC_PAUSE = 1023;
constexpr int IDC_PLAY = 1024;
constexpr int ID_AUDIO_SYNC = 1032;
constexpr int ID_OPEN_MOVIES = 1035;
// The preview panel checks the radio whose id arrived and unchecks the other.
constexpr int ID_LAYOUT_FRONT_BACK = 1051;
constexpr int ID_LAYOUT_UP_DOWN = 1052;
constexpr int IDC_PREVIEW_SEEKBAR = 1061;
constexpr int IDC_PREVIEW_A = 1070;
constexpr int IDC_PREVIEW = 1075;
constexpr int IDC_PREVIEW_B = 1077;
constexpr int IDC_WEB_LINK = 1089;
constexpr int ID_CALIBRATION = 1090;
constexpr int ID_UPLOAD = 1091;
constexpr int ID_RESET_VIEW = 1092;
// The caption row posts nothing for this id.
constexpr int ID_DUMMY_FILE = 32771;
constexpr int ID_DUMMY_HELP = 32772;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
