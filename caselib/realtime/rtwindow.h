// A window of the program as the realtime pieces reach it: by the messages
// sent or posted to it (the main window's 2026, 2028 and 2032, a realtime
// file's 1034 to 1042). Windows are never owned by those who send to them.
#pragma once

#include <cstdint>

class IRtWindow {
public:
    virtual ~IRtWindow() = default;
    virtual intptr_t OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};
