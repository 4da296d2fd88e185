// CDrxMouseWheel: a mix-in that turns wheel messages into whole scroll
// steps. Twice the wheel delta is gathered, and every 120 units gathered
// make one step, so one notch of a standard wheel (120) scrolls two steps,
// a fine wheel sending 60 one step per message, and a leftover of the other
// direction is spent first.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

class QWidget;

class CDrxMouseWheel {
public:
    CDrxMouseWheel() = default;
    virtual ~CDrxMouseWheel() = default;

    // One step: down when the wheel turned backwards (a negative delta).
    // The base does nothing.
    virtual void OnWheelStep(QWidget* window, int reserved, bool down, int reserved2);

    // The owner's wheel-message handling: delta is the signed high word of
    // wParam; lParam (the pointer position) is not used.
    void OnMouseWheel(QWidget* window, uintptr_t wParam, intptr_t lParam);
    // The same for a delta in wheel units (a Qt wheel event's angleDelta().y(),
    // cut to the 16 bits a wheel message carries).
    void OnWheelDelta(QWidget* window, int delta);

    int32_t GetAccumulator() const { return m_nAccumulator; }

    // wParam of a wheel message with that delta and key state.
    static uintptr_t MakeWheelWParam(int16_t delta, uint16_t keys = 0);

protected:
    int32_t m_nAccumulator = 0;
};
