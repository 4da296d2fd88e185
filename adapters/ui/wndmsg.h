// Window message numbers the program's windows send each other through
// their message maps (SendMessage, PostMessage), with the platform's values.
// Arguments are the message's own: see each handler.
#pragma once

inline constexpr int WM_CLOSE = 0x0010;          // close the window (it may refuse)
inline constexpr int WM_GETTEXT = 0x000D;        // wParam: room in bytes, lParam: char buffer
inline constexpr int WM_GETTEXTLENGTH = 0x000E;
inline constexpr int WM_COMMAND = 0x0111;        // wParam: command id
inline constexpr int WM_MDIACTIVATE = 0x0222;    // to a tab page: wParam 1 activated, 0 deactivated
inline constexpr int WM_USER = 0x0400;

// System commands (WM_COMMAND ids from 0xF000 up).
inline constexpr int SC_FIRST = 0xF000;
inline constexpr int SC_MINIMIZE = 0xF020;
inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_CLOSE = 0xF060;
inline constexpr int SC_RESTORE = 0xF120;
