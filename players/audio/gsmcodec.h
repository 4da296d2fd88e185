// The audio packet codec: 320 samples (40 ms of 8 kHz, 16-bit mono) to one
// packet of two coded 20 ms frames and back. Mode 1 ("GSM") packets are 65
// bytes; mode 2 ("GSM_DTX") adds a byte of per-frame flags and runs
// discontinuous transmission and comfort noise.
#pragma once

#include "players/audio/gsmdtx.h"
#include "players/audio/gsmframe.h"
#include "players/audio/vad.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sonwell {

class LCodec {
public:
    virtual ~LCodec() = default;
    // samples: 320; packet: at least PacketSize() bytes. Gives PacketSize().
    virtual int Encode(const int16_t* samples, uint8_t* packet) = 0;
    // A packet of any other length than PacketSize() is refused (0, the
    // samples untouched). With noPacket the bytes are the last packet's,
    // decoded as two lost frames. Gives PacketSize().
    virtual int Decode(const uint8_t* packet, std::size_t length, int16_t* samples, bool noPacket) = 0;
    virtual int PacketSize() const = 0;
    virtual bool ShouldSend(const uint8_t* packet, std::size_t length) const = 0;
};

class GSMCodec final : public LCodec {
public:
    explicit GSMCodec(int mode);
    int Encode(const int16_t* samples, uint8_t* packet) override;
    int Decode(const uint8_t* packet, std::size_t length, int16_t* samples, bool noPacket) override;
    int PacketSize() const override { return 65 + (m_mode == 2); }
    bool ShouldSend(const uint8_t* packet, std::size_t length) const override;

private:
    void encodeFrame(const int16_t* samples, uint8_t* packet, int index);
    void decodeFrame(const uint8_t* packet, int index, int16_t* samples, bool bad);

    // Each codec keeps its own coder state: constructing a second codec
    // never disturbs one that is running.
    int m_mode;
    bool m_dtx;
    GsmEncoderState m_enc;
    GsmDecoderState m_dec;
    VoiceActivity m_vad;
    SidAverager m_sid;
    TxDtx m_tx;
    RxDtx m_rx;
    ComfortNoise m_cng;
    LostFrames m_lost;
};

// Mode 1 or 2; anything else gives nothing.
std::unique_ptr<LCodec> CreateCodec(int mode);

} // namespace sonwell
