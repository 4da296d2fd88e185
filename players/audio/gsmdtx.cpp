#include "players/audio/gsmdtx.h"

#include <array>
#include <cstring>

namespace sonwell {

namespace {

// Fixed pseudo-random sequences: the given first entries, then a linear
// congruential generator folded into the range.
template <std::size_t N>
constexpr std::array<int16_t, N> sequence(std::initializer_list<int16_t> head, int lo, int span, uint32_t seed)
{
    std::array<int16_t, N> t{};
    std::size_t i = 0;
    for (int16_t v : head)
        t[i++] = v;
    uint32_t x = seed;
    for (; i < N; ++i) {
        x = x * 1103515245u + 12345u;
        t[i] = static_cast<int16_t>(lo + static_cast<int>((x >> 16) % static_cast<uint32_t>(span)));
    }
    return t;
}

constexpr auto kNoisePulses = sequence<120>({5, 6, 2, 1, 2, 1, 5, 4}, 1, 6, 7u);
constexpr auto kNoiseGrids = sequence<120>({0, 1, 3, 2, 1, 0, 2, 1}, 0, 4, 11u);
constexpr auto kLostTable = sequence<128>({6, 5, 4, 4, 2, 7, 4, 7, 4, 5, 1, 2, 6}, 0, 8, 3u);

constexpr int16_t kSilenceLARc[8] = {42, 39, 21, 10, 9, 4, 3, 2};
constexpr int16_t kSilencePulses[13] = {3, 4, 3, 4, 4, 3, 3, 3, 3, 4, 4, 3, 3};

int32_t satAdd(int32_t a, int32_t b)
{
    const int64_t s = int64_t(a) + b;
    return s < INT32_MIN ? INT32_MIN : (s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s));
}

} // namespace

void SidAverager::step(int vad, const int16_t* LAR, const int16_t* xmaxRaw, GsmFrame& sid)
{
    if (vad) {
        index = 0;
        count = 0;
    } else {
        if (count == 4) {
            for (int i = 0; i < 8; ++i) {
                int32_t sum = 2;
                for (int n = 0; n < 4; ++n)
                    sum = satAdd(sum, lar[n][i]);
                sidLARc[i] = gsmQuantiseLAR(i, static_cast<int16_t>(sum >> 2));
            }
            int32_t sum = 8;
            for (int n = 0; n < 4; ++n)
                for (int k = 0; k < 4; ++k)
                    sum = satAdd(sum, xmax[n][k]);
            sidXmaxc = gsmQuantiseXmax(static_cast<int16_t>(sum >> 4));
        }
        std::memcpy(lar[index], LAR, sizeof lar[index]);
        std::memcpy(xmax[index], xmaxRaw, sizeof xmax[index]);
        index = (index + 1) % 4;
        if (count < 4)
            ++count;
    }
    sid = GsmFrame{};
    std::memcpy(sid.LARc, sidLARc, sizeof sidLARc);
    for (int16_t& x : sid.xmaxc)
        x = sidXmaxc;
}

void TxDtx::step(int vad, int& speech, int& transmit)
{
    if (vad) {
        speech = 1;
        transmit = 1;
        if (sinceDtx < 24)
            ++sinceDtx;
        hangover = 0;
        sidCount = 0;
        active = 0;
    } else if (hangover >= 4) {
        speech = 0;
        transmit = sidCount == 0;
        sidCount = static_cast<int16_t>((sidCount + 1) % 24);
        active = 1;
        sinceDtx = 0;
    } else if (active == 0 && sinceDtx < 24) {
        // After a short burst the last SID set goes out at once.
        speech = 0;
        transmit = 1;
        ++sinceDtx;
        sidCount = 1;
        active = 1;
        hangover = 4;
    } else {
        speech = 1;
        transmit = 1;
        ++hangover;
        sidCount = 0;
    }
}

int RxDtx::step(int transmit, int speech, bool& bad, const GsmFrame& frame)
{
    if (!bad && transmit && speech) {
        counter = 0;
        state = 0;
        return 0;
    }
    if (!bad && transmit) {
        counter = 0;
        state = 1;
        std::memcpy(sidLARc, frame.LARc, sizeof sidLARc);
        sidXmaxc = frame.xmaxc[0];
        return 1;
    }
    if (state == 1 || state == 2) {
        counter = (counter + 1) % 24;
        if (counter != 0) {
            bad = false;
            return 4;
        }
        bad = state == 2;
        state = state == 1 ? 2 : 3;
        return 2;
    }
    bad = true;
    return state == 3 ? 5 : 3;
}

void ComfortNoise::step(bool inNoise, bool sid, const int16_t* sidLARc, int16_t sidXmaxc, GsmFrame& frame)
{
    if (!inNoise) {
        std::memcpy(prevXmaxc, frame.xmaxc, sizeof prevXmaxc);
        interp = 0;
        return;
    }
    if (sid)
        interp = 0;
    for (int16_t& p : frame.xMc) {
        p = kNoisePulses[static_cast<std::size_t>(index)];
        index = (index + 1) % 120;
    }
    for (int16_t& m : frame.Mc) {
        m = kNoiseGrids[static_cast<std::size_t>(index)];
        index = (index + 1) % 120;
    }
    static constexpr int16_t kLags[4] = {40, 120, 40, 120};
    for (int k = 0; k < 4; ++k) {
        frame.Nc[k] = kLags[k];
        frame.bc[k] = 0;
        int16_t x = sidXmaxc;
        if (interp < 3) {
            x = static_cast<int16_t>(((3 - interp) * prevXmaxc[k] + (interp + 1) * sidXmaxc) / 4);
            ++interp;
        }
        frame.xmaxc[k] = x;
        prevXmaxc[k] = x;
    }
    std::memcpy(frame.LARc, sidLARc, sizeof frame.LARc);
}

void LostFrames::step(GsmFrame& frame, bool bad)
{
    if (!bad) {
        badCount = 0;
        last = frame;
        return;
    }
    if (badCount < 5)
        ++badCount;
    if (badCount == 1) {
        frame = last;
    } else if (badCount <= 4) {
        std::memcpy(frame.LARc, last.LARc, sizeof frame.LARc);
        std::memcpy(frame.Nc, last.Nc, sizeof frame.Nc);
        for (int k = 0; k < 4; ++k) {
            frame.Mc[k] = static_cast<int16_t>(kLostTable[static_cast<std::size_t>(index)] >> 1);
            index = (index + 1) % 128;
            for (int i = 0; i < 13; ++i) {
                frame.xMc[13 * k + i] = kLostTable[static_cast<std::size_t>(index)];
                index = (index + 1) % 128;
            }
            frame.bc[k] = static_cast<int16_t>(frame.bc[k] * (5 - badCount) / 4);
            frame.xmaxc[k] = static_cast<int16_t>(frame.xmaxc[k] * (5 - badCount) / 4);
        }
    } else {
        frame = GsmFrame{};
        std::memcpy(frame.LARc, kSilenceLARc, sizeof frame.LARc);
        for (int k = 0; k < 4; ++k) {
            frame.Nc[k] = 40;
            frame.Mc[k] = 1;
            std::memcpy(frame.xMc + 13 * k, kSilencePulses, sizeof kSilencePulses);
        }
    }
}

} // namespace sonwell
