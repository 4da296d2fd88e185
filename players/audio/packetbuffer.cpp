/*
 * Keeps packets in a ring indexed by the low seven bits of the sequence, with a presence flag in
 * the byte after each slot's data and m_count tracking the flags set. Put fills a slot and trims
 * on overflow. Get scans round from the oldest position and returns to prefilling once nothing is
 * left.
 */
#include "players/audio/packetbuffer.h"

#include <cstring>

namespace sonwell {

namespace {
// The % operator keeps the sign, so a negative slot needs the second step: -3 becomes 125.
int Wrap(int slot) { return ((slot % LSimpleBuffer::kSlots) + LSimpleBuffer::kSlots) % LSimpleBuffer::kSlots; }
} // namespace

int LSimpleBuffer::GetCounter(int number) { return number == 3 ? m_overflow : -1; }

void LSimpleBuffer::ResetCounter(int number)
{
    if (number == 3)
        m_overflow = 0;
}

// The caller holds m_lock, which is not recursive. The overflow count survives.
void LSimpleBuffer::Clear()
{
    std::memset(m_slots, 0, sizeof m_slots);
    m_count = 0;
    m_lastWritten = kNone;
    m_prefilling = true;
}

bool LSimpleBuffer::Init(int prefill, int half, int packetSize)
{
    // A half size below 1 would trim nothing; a packet must fit its slot.
    if (prefill > 127 || half > 128 || prefill < 0 || half < 1 || packetSize < 0 || packetSize > kSlotBytes)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_prefill = prefill;
    m_half = half;
    m_packetSize = packetSize;
    Clear();
    m_overflow = 0;
    m_ready = true;
    return true;
}

bool LSimpleBuffer::Term() { return true; }

bool LSimpleBuffer::Put(int sequence, int length, const uint8_t* bytes)
{
    if (length > kSlotBytes || length < 0 || !m_ready || (length > 0 && !bytes))
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    const int slot = sequence & (kSlots - 1);
    m_lastWritten = slot;
    uint8_t* s = m_slots[slot];
    // A repeated sequence overwrites its slot without being counted twice.
    if (!s[kSlotBytes])
        ++m_count;
    if (length > 0)
        std::memcpy(s, bytes, size_t(length));
    s[kSlotBytes] = 1;
    // With m_half 16 and packets 0 to 32, the 33rd leaves 17 to 32 and m_count 16.
    if (m_count > 2 * m_half) {
        int kept = 1;
        for (int k = 1; k < m_half; ++k)
            kept += m_slots[Wrap(slot - k)][kSlotBytes];
        for (int k = m_half; k < kSlots; ++k)
            m_slots[Wrap(slot - k)][kSlotBytes] = 0;
        m_count = kept;
        ++m_overflow;
    }
    return true;
}

bool LSimpleBuffer::Get(uint8_t* bytes)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_prefilling && m_count <= m_prefill)
        return true;
    m_prefilling = false;
    // Slots up to 16 past the last written one count as newer: after 20, the scan runs 37 to 127,
    // then 0 to 36.
    int read = Wrap(m_lastWritten + 17);
    for (int step = 0; step < kSlots && !m_slots[read][kSlotBytes]; ++step)
        read = Wrap(read + 1);
    if (!m_slots[read][kSlotBytes])
        read = Wrap(m_lastWritten + 16);
    for (int k = 1; k <= 8; ++k) {
        uint8_t& present = m_slots[Wrap(read - k)][kSlotBytes];
        if (present) {
            present = 0;
            if (m_count > 0)
                --m_count;
        }
    }
    uint8_t* s = m_slots[read];
    if (s[kSlotBytes]) {
        std::memcpy(bytes, s, size_t(m_packetSize));
        s[kSlotBytes] = 0;
        if (m_count > 0)
            --m_count;
        return false;
    }
    Clear();
    return true;
}

} // namespace sonwell
