// Stand-in for the shell's wheel accumulator until it lands: wheel deltas
// become whole scroll steps (SB_LINEUP for the wheel turned forward,
// SB_LINEDOWN backward), twice the delta per 120 units.
#pragma once

#include <cstdint>

class QWidget;

class CDrxMouseWheel {
public:
    virtual ~CDrxMouseWheel() = default;
    // One step: down 0 (up) or 1 (down).
    virtual void OnVScroll(QWidget* /*window*/, int /*ignored*/, int /*down*/, int /*ignored*/) {}
    // Adds 2 x delta (positive: forward) and steps once per 120 units.
    void OnMouseWheel(QWidget* window, int delta)
    {
        m_accumulator += 2 * delta;
        while (m_accumulator >= 120) {
            m_accumulator -= 120;
            OnVScroll(window, 0, 0, 0);
        }
        while (m_accumulator <= -120) {
            m_accumulator += 120;
            OnVScroll(window, 0, 1, 0);
        }
    }

protected:
    int32_t m_accumulator = 0;
};
