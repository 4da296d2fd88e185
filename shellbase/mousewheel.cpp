/*
 * Gathers wheel deltas across calls and reports whole steps through OnWheelStep; Qt deltas are
 * packed into a wParam first, so both entries share one path.
 */
#include "shellbase/mousewheel.h"

#include <algorithm>
#include <cstdlib>

void CDrxMouseWheel::OnWheelStep(QWidget*, int, bool, int) {}

uintptr_t CDrxMouseWheel::MakeWheelWParam(int16_t delta, uint16_t keys)
{
    return (uintptr_t(uint16_t(delta)) << 16) | keys;
}

void CDrxMouseWheel::OnMouseWheel(QWidget* window, uintptr_t wParam, intptr_t)
{
    const int delta = int16_t(uint16_t((wParam >> 16) & 0xFFFF));
    m_nAccumulator += 2 * delta;
    // delta 0 cannot leave 120 or more behind: the loop below ended below it.
    while (std::abs(m_nAccumulator) >= 120) {
        OnWheelStep(window, 0, delta < 0, 0);
        // A delta of 90 gathers 180: one step is made and 60 stays for the next message.
        m_nAccumulator += delta > 0 ? -120 : 120;
    }
}

void CDrxMouseWheel::OnWheelDelta(QWidget* window, int delta)
{
    // Without the cut, 40000 would wrap to -25536 and scroll the other way.
    const int cut = std::clamp(delta, -32768, 32767);
    OnMouseWheel(window, MakeWheelWParam(int16_t(cut)), 0);
}
