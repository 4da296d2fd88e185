// The standard codec's reference library as an outside peer: it packs two
// frames into the same 65-byte block layout.
#pragma once

extern "C" {
#include <gsm.h>
}

#include <cstdint>

namespace sonwelltest {

class GsmPeer {
public:
    GsmPeer()
    {
        int one = 1;
        m_enc = gsm_create();
        m_dec = gsm_create();
        gsm_option(m_enc, GSM_OPT_WAV49, &one);
        gsm_option(m_dec, GSM_OPT_WAV49, &one);
    }
    ~GsmPeer()
    {
        gsm_destroy(m_enc);
        gsm_destroy(m_dec);
    }
    GsmPeer(const GsmPeer&) = delete;
    GsmPeer& operator=(const GsmPeer&) = delete;

    void encode(const int16_t* samples, uint8_t* packet)
    {
        gsm_encode(m_enc, const_cast<gsm_signal*>(samples), packet);
        gsm_encode(m_enc, const_cast<gsm_signal*>(samples + 160), packet + 32);
    }
    void decode(const uint8_t* packet, int16_t* samples)
    {
        gsm_decode(m_dec, const_cast<gsm_byte*>(packet), samples);
        gsm_decode(m_dec, const_cast<gsm_byte*>(packet + 33), samples + 160);
    }

private:
    gsm m_enc;
    gsm m_dec;
};

} // namespace sonwelltest
