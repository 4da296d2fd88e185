// The per-frame stages around the speech coder: silence descriptors and
// discontinuous transmission on the sending side, comfort noise and the
// repetition, muting and silencing of lost frames on the receiving side.
#pragma once

#include "players/audio/gsmframe.h"

#include <cstdint>

namespace sonwell {

// Averages the unquantised parameters of the last four non-speech frames
// into the silence-descriptor (SID) parameter set.
struct SidAverager {
    int16_t lar[4][8] = {};
    int16_t xmax[4][4] = {};
    int index = 0;
    int count = 0;
    int16_t sidLARc[8] = {};
    int16_t sidXmaxc = 0;
    void step(int vad, const int16_t* LAR, const int16_t* xmaxRaw, GsmFrame& sid);
};

struct TxDtx {
    int16_t hangover = 0;
    int16_t sinceDtx = 24;
    int16_t sidCount = 0;
    int16_t active = 0;
    // Gives the transmit flag and the speech-parameter flag of the frame.
    void step(int vad, int& speech, int& transmit);
};

struct RxDtx {
    int counter = 0;
    int state = 0;
    int16_t sidLARc[8] = {};
    int16_t sidXmaxc = 0;
    // Classification 0 speech, 1 valid SID, 2 comfort noise at a missed SID
    // update, 3 bad frame outside comfort noise, 4 comfort noise, 5 comfort
    // noise given up; may change bad.
    int step(int transmit, int speech, bool& bad, const GsmFrame& frame);
};

struct ComfortNoise {
    int index = 0;
    int16_t prevXmaxc[4] = {};
    int interp = 0;
    void step(bool inNoise, bool sid, const int16_t* sidLARc, int16_t sidXmaxc, GsmFrame& frame);
};

struct LostFrames {
    GsmFrame last;
    int badCount = 0;
    int index = 0;
    void step(GsmFrame& frame, bool bad);
};

} // namespace sonwell
