/*
 * Adds the full lengths of finished phases to a clamped offset in the current one, so a phase
 * needs its length from SetPhase before SetPosition can move off 0. The message pump is a single
 * global pointer, shared by all callers.
 */
#include "import/converters/phasedprogress.h"

#include <algorithm>
#include <numeric>

void CPhasedProgressRange::SetPhase(int32_t index, int64_t length)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_lengths.size())
        m_lengths.resize(static_cast<size_t>(index) + 1, 0);
    m_lengths[static_cast<size_t>(index)] = std::max<int64_t>(length, 0);
}

// The lengths set by SetPhase stay, so the same phases can be run again.
void CPhasedProgressRange::Reset()
{
    m_current = 0;
    m_finished = 0;
    m_position = 0;
}

int64_t CPhasedProgressRange::GetTotal() const
{
    return std::accumulate(m_lengths.begin(), m_lengths.end(), int64_t{0});
}

int64_t CPhasedProgressRange::CurrentLength() const
{
    return static_cast<size_t>(m_current) < m_lengths.size() ? m_lengths[static_cast<size_t>(m_current)] : 0;
}

// The phase counts in full even if its position stopped short: at 30 of 100, 100 is added.
void CPhasedProgressRange::NextPhase()
{
    m_finished += CurrentLength();
    ++m_current;
    m_position = 0;
}

void CPhasedProgressRange::SetPosition(int64_t position)
{
    m_position = std::clamp<int64_t>(position, 0, CurrentLength());
}

namespace {
TXMessagePump g_pump = nullptr;
}  // namespace

void PumpDialogMessages(void* window)
{
    if (g_pump != nullptr)
        g_pump(window);
}

TXMessagePump SetDialogMessagePump(TXMessagePump pump)
{
    const TXMessagePump before = g_pump;
    g_pump = pump;
    return before;
}
