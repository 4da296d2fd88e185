// The event with which the page-setup sheets announce an edited print setup:
// a bus event (util/eventbus.h) that carries the theme whose setup changed.
// The theme is not owned; it lives at least as long as the delivery.
//
// Five yes/no flags travel with it, all false when made. The sheets set the
// third (the sheet belongs to a preview window) and the fifth (the setup is
// about to change: sent before the pages store their values, not after);
// the other three are left to receivers that want them.
#pragma once

#include "util/eventbus.h"

class CThemeSD;

class CThemeEvent : public CDrxEvent {
public:
    static constexpr int kFlagCount = 5;
    // Indexes of the flags with a meaning of their own.
    static constexpr int kFromPreviewFlag = 2;
    static constexpr int kImminentChangeFlag = 4;

    CThemeEvent(int32_t type, int32_t code, CThemeSD* theme = nullptr) : CDrxEvent(type, code), m_pTheme(theme) {}
    CThemeEvent(const CThemeEvent& other) = default;
    CThemeEvent& operator=(const CThemeEvent& other) = default;
    ~CThemeEvent() override = default;

    CThemeSD* GetTheme() const { return m_pTheme; }
    void SetTheme(CThemeSD* theme) { m_pTheme = theme; }

    // index 0 to 4; any other index reads false and sets nothing.
    bool GetThemeFlag(int index) const { return index >= 0 && index < kFlagCount && m_flags[index]; }
    void SetThemeFlag(int index, bool value)
    {
        if (index >= 0 && index < kFlagCount)
            m_flags[index] = value;
    }
    bool IsFromPreview() const { return m_flags[kFromPreviewFlag]; }
    bool IsImminentChange() const { return m_flags[kImminentChangeFlag]; }

private:
    CThemeSD* m_pTheme;
    bool m_flags[kFlagCount] = {};
};
