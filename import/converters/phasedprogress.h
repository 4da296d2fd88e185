// Progress over phases of known length, and the message pump that a
// progress update runs (the user interface installs it; without one the
// pump does nothing).
#pragma once

#include <cstdint>
#include <vector>

class CPhasedProgressRange {
public:
    // Sets the length of phase index (the list grows to hold it).
    void SetPhase(int32_t index, int64_t length);
    // Phase 0, position 0, nothing finished.
    void Reset();
    // The sum of all phase lengths.
    int64_t GetTotal() const;
    // Finished phases plus the position inside the current one.
    int64_t GetPosition() const { return m_finished + m_position; }
    // The current phase counts as finished; the position goes back to 0.
    void NextPhase();
    // Capped at the current phase's length (and at 0).
    void SetPosition(int64_t position);
    int32_t GetCurrentPhase() const { return m_current; }

private:
    int64_t CurrentLength() const;

    std::vector<int64_t> m_lengths;
    int32_t m_current = 0;
    int64_t m_finished = 0;
    int64_t m_position = 0;
};

// Dispatches the thread's pending messages that are not dialog messages of
// window (an opaque handle), through the installed pump.
void PumpDialogMessages(void* window);
using TXMessagePump = void (*)(void* window);
// Installs the pump (null: none) and returns the one before.
TXMessagePump SetDialogMessagePump(TXMessagePump pump);
