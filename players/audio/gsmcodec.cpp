#include "players/audio/gsmcodec.h"

#include <new>

namespace sonwell {

GSMCodec::GSMCodec(int mode)
    : m_mode(mode), m_dtx(mode == 2)
{
}

int GSMCodec::Encode(const int16_t* samples, uint8_t* packet)
{
    encodeFrame(samples, packet, 0);
    encodeFrame(samples + 160, packet, 1);
    return PacketSize();
}

void GSMCodec::encodeFrame(const int16_t* samples, uint8_t* packet, int index)
{
    GsmFrame frame;
    GsmAnalysis analysis;
    gsmEncodeFrame(m_enc, samples, frame, &analysis);
    if (m_dtx) {
        const int vad = m_vad.step(analysis.L_ACF, analysis.scalauto, frame.Nc);
        GsmFrame sid;
        m_sid.step(vad, analysis.LAR, analysis.xmax, sid);
        int speech = 1;
        int transmit = 1;
        m_tx.step(vad, speech, transmit);
        if (!speech)
            frame = sid;
        const uint8_t flags = static_cast<uint8_t>(speech | transmit << 1 | vad << 2);
        if (index == 0)
            packet[65] = flags;
        else
            packet[65] = static_cast<uint8_t>(packet[65] | flags << 4);
    }
    gsmPackFrame(frame, packet, index);
}

int GSMCodec::Decode(const uint8_t* packet, std::size_t length, int16_t* samples, bool noPacket)
{
    if (!packet || !samples || length != static_cast<std::size_t>(PacketSize()))
        return 0;
    decodeFrame(packet, 0, samples, noPacket);
    decodeFrame(packet, 1, samples + 160, noPacket);
    return PacketSize();
}

void GSMCodec::decodeFrame(const uint8_t* packet, int index, int16_t* samples, bool bad)
{
    GsmFrame frame;
    gsmUnpackFrame(packet, index, frame);
    if (m_dtx) {
        const int flags = packet[65] >> (4 * index);
        const int kind = m_rx.step(flags >> 1 & 1, flags & 1, bad, frame);
        const bool noise = kind == 1 || kind == 2 || kind == 4 || kind == 5;
        m_cng.step(noise, kind == 1, m_rx.sidLARc, m_rx.sidXmaxc, frame);
    }
    m_lost.step(frame, bad);
    gsmDecodeFrame(m_dec, frame, samples);
}

bool GSMCodec::ShouldSend(const uint8_t* packet, std::size_t length) const
{
    if (m_mode != 2)
        return true;
    if (!packet || length < 66)
        return false;
    return (packet[65] & 0x22) != 0;
}

std::unique_ptr<LCodec> CreateCodec(int mode)
{
    if (mode != 1 && mode != 2)
        return nullptr;
    return std::unique_ptr<LCodec>(new (std::nothrow) GSMCodec(mode));
}

} // namespace sonwell
