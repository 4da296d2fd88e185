// The player's jitter buffer: packets kept by sequence number (modulo 128),
// played oldest first once more than the prefill threshold are held,
// trimmed to the latest half-size packets when more than twice that many
// pile up, and prefilled again when it runs dry.
//
// Threads: Put and Get may come from different threads (one lock orders
// them); counters are read without locking.
#pragma once

#include "players/audio/sonwell.h"

#include <cstdint>
#include <mutex>

namespace sonwell {

class LPacketBuffer : public IAudioCounter {
public:
    virtual ~LPacketBuffer() = default;
    virtual bool Init(int prefill, int half, int packetSize) = 0;
    virtual bool Term() = 0;
    // true when nothing was delivered, false when a packet was copied out.
    virtual bool Get(uint8_t* bytes) = 0;
    // false when the packet is refused.
    virtual bool Put(int sequence, int length, const uint8_t* bytes) = 0;
};

class LSimpleBuffer final : public LPacketBuffer {
public:
    static constexpr int kSlots = 128;
    static constexpr int kSlotBytes = 66;

    // Counter 3: the overflow trims.
    int GetCounter(int number) override;
    void ResetCounter(int number) override;

    // false when prefill > 127, half > 128, or a size is out of range.
    bool Init(int prefill, int half, int packetSize) override;
    bool Term() override;
    bool Get(uint8_t* bytes) override;
    // Refused: a length above 66 or below 0, or a buffer never initialised.
    bool Put(int sequence, int length, const uint8_t* bytes) override;

    int Count() const { return m_count; }
    bool Prefilling() const { return m_prefilling; }

private:
    static constexpr int kNone = 65535;

    void Clear();

    uint8_t m_slots[kSlots][kSlotBytes + 1] = {};
    std::mutex m_lock;
    int m_prefill = 0;
    int m_half = 0;
    int m_count = 0;
    bool m_prefilling = true;
    bool m_ready = false;
    int m_packetSize = 0;
    int m_lastWritten = kNone;
    int m_overflow = 0;
};

} // namespace sonwell
