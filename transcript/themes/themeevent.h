// The event with which the page-setup sheets announce an edited print setup:
// a bus event (util/eventbus.h) that carries the theme whose setup changed.
// The theme is not owned; it lives at least as long as the delivery.
#pragma once

#include "util/eventbus.h"

class CThemeSD;

class CThemeEvent : public CDrxEvent {
public:
    CThemeEvent(int32_t type, int32_t code, CThemeSD* theme = nullptr) : CDrxEvent(type, code), m_pTheme(theme) {}
    CThemeEvent(const CThemeEvent& other) = default;
    CThemeEvent& operator=(const CThemeEvent& other) = default;
    ~CThemeEvent() override = default;

    CThemeSD* GetTheme() const { return m_pTheme; }
    void SetTheme(CThemeSD* theme) { m_pTheme = theme; }

private:
    CThemeSD* m_pTheme;
};
