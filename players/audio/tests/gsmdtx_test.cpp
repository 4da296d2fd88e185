/*
 * Tests the parts of discontinuous transmission one by one, then the codec built with them. TxDtx
 * turns voice activity flags into speech and transmit flags, and SidAverager forms the noise
 * description sent in a pause. On the receiving side RxDtx classifies each frame and keeps the
 * last SID parameters, which ComfortNoise takes to fill the pause, while LostFrames replaces bad
 * frames. These objects carry state from one step to the next, so the number and order of the
 * calls decide each expected value.
 */
#include "players/audio/gsmcodec.h"
#include "players/audio/gsmdtx.h"

#include "players/audio/tests/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace sonwell;

namespace {

// One letter a frame: S speech, D transmitted SID, - not transmitted.
std::string txRun(TxDtx& tx, int vad, int frames)
{
    std::string out;
    for (int i = 0; i < frames; ++i) {
        int speech = -1, transmit = -1;
        tx.step(vad, speech, transmit);
        // The '?' stands for a speech frame that is not transmitted. No expected string contains
        // it, so that combination fails the comparison.
        out += speech ? (transmit ? 'S' : '?') : (transmit ? 'D' : '-');
    }
    return out;
}

} // namespace

TEST(TxDtx, HangoverThenSidRepeatedEvery24Frames)
{
    TxDtx tx;
    EXPECT_EQ(txRun(tx, 1, 30), std::string(30, 'S'));
    // 53 frames without voice: four still go out as speech, then SIDs fall on frames 5, 29 and 53,
    // each 24 after the one before.
    EXPECT_EQ(txRun(tx, 0, 4 + 1 + 23 + 1 + 23 + 1),
              "SSSS" "D" + std::string(23, '-') + "D" + std::string(23, '-') + "D");
}

TEST(TxDtx, ShortBurstSendsSidAtOnce)
{
    TxDtx tx;
    txRun(tx, 1, 30);
    // Ten frames of pause are enough to use up the hangover and send a SID at the fifth. The burst
    // of ten that follows is too short to earn a new hangover.
    txRun(tx, 0, 10);
    EXPECT_EQ(txRun(tx, 1, 10), std::string(10, 'S'));
    EXPECT_EQ(txRun(tx, 0, 3), "D--");
}

TEST(SidAverager, SidSetAveragesTheFourFramesBefore)
{
    SidAverager avg;
    GsmFrame sid;
    const int16_t lars[4][8] = {{1000, 2000, 0, -500, 100, 200, 300, 400},
                                {1004, 2000, 0, -500, 100, 200, 300, 400},
                                {1008, 2000, 0, -500, 100, 200, 300, 400},
                                {1012, 2000, 0, -500, 100, 200, 300, 400}};
    const int16_t xmax[4][4] = {{100, 100, 100, 100}, {200, 200, 200, 200}, {300, 300, 300, 300}, {400, 400, 400, 400}};
    for (int n = 0; n < 4; ++n) {
        // The first four steps just fill the history and must leave sid untouched.
        avg.step(0, lars[n], xmax[n], sid);
        EXPECT_EQ(sid, GsmFrame{}) << "no average before four frames";
    }
    // The fifth frame is far from the others, so any share of it in the average would show. The
    // step that delivers the average must leave out its own input.
    const int16_t other[8] = {-9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000};
    const int16_t big[4] = {30000, 30000, 30000, 30000};
    avg.step(0, other, big, sid);
    for (int i = 0; i < 8; ++i) {
        // Rounded mean: for the first coefficient (4024 + 2) >> 2 = 1006. The shift rounds down
        // for negatives too, so -500 gives -1998 >> 2 = -500.
        const int16_t mean = static_cast<int16_t>((lars[0][i] + lars[1][i] + lars[2][i] + lars[3][i] + 2) >> 2);
        EXPECT_EQ(sid.LARc[i], gsmQuantiseLAR(i, mean)) << i;
    }
    for (int k = 0; k < 4; ++k) {
        // One mean over all sixteen block maxima, 4 * (100 + 200 + 300 + 400) / 16 = 250, goes
        // into all four subframes.
        EXPECT_EQ(sid.xmaxc[k], gsmQuantiseXmax(250));
        EXPECT_EQ(sid.Nc[k], 0);
        EXPECT_EQ(sid.bc[k], 0);
        EXPECT_EQ(sid.Mc[k], 0);
    }
    for (int16_t p : sid.xMc)
        EXPECT_EQ(p, 0);
}

namespace {

// A valid frame with recognisable values. bc is at its highest code and xmaxc at 40, which leaves
// room for three visible steps of muting.
GsmFrame speechFrame()
{
    GsmFrame f;
    for (int i = 0; i < 8; ++i)
        f.LARc[i] = static_cast<int16_t>(i + 1);
    for (int k = 0; k < 4; ++k) {
        f.Nc[k] = static_cast<int16_t>(50 + k);
        f.bc[k] = 3;
        f.Mc[k] = 2;
        f.xmaxc[k] = 40;
    }
    for (int i = 0; i < 52; ++i)
        f.xMc[i] = static_cast<int16_t>(i % 8);
    return f;
}

} // namespace

TEST(LostFrames, RepeatMuteThenSilence)
{
    LostFrames lost;
    GsmFrame good = speechFrame();
    GsmFrame f = good;
    lost.step(f, false);
    EXPECT_EQ(f, good);

    f = speechFrame();
    lost.step(f, true);
    EXPECT_EQ(f, good) << "the first bad frame repeats the last good one";
    // Scaled from bc 3 and xmaxc 40 and rounded down: 3 * 0.75 = 2.25 gives 2, 3 * 0.25 gives 0.
    // Each row is one more bad frame in a run, the second to the fourth.
    const int16_t muted[3][2] = {{2, 30}, {1, 20}, {0, 10}};  // bc, xmaxc at 0.75, 0.5, 0.25
    for (const auto& m : muted) {
        f = speechFrame();
        lost.step(f, true);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.bc[k], m[0]);
            EXPECT_EQ(f.xmaxc[k], m[1]);
            EXPECT_EQ(f.Nc[k], good.Nc[k]);
            // Mc need not match the good frame's, it just has to stay within its two bits.
            EXPECT_LE(f.Mc[k], 3);
        }
        EXPECT_EQ(std::memcmp(f.LARc, good.LARc, sizeof f.LARc), 0);
    }
    // From the fifth bad frame on the output no longer depends on the last good frame: a fixed
    // silence frame comes out, and keeps coming.
    for (int n = 0; n < 3; ++n) {
        f = speechFrame();
        lost.step(f, true);
        const int16_t lar[8] = {42, 39, 21, 10, 9, 4, 3, 2};
        EXPECT_EQ(std::memcmp(f.LARc, lar, sizeof lar), 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.Nc[k], 40);
            EXPECT_EQ(f.bc[k], 0);
            EXPECT_EQ(f.Mc[k], 1);
            EXPECT_EQ(f.xmaxc[k], 0);
        }
        EXPECT_EQ(f.xMc[0], 3);
        EXPECT_EQ(f.xMc[1], 4);
    }
    // A good frame resets the count: the next bad one is a repeat again.
    GsmFrame again = speechFrame();
    // Makes the stored frame differ from the bad one passed in below (9 against 1), so the
    // comparison shows that the result comes from memory and not from the input.
    again.LARc[0] = 9;
    f = again;
    lost.step(f, false);
    f = speechFrame();
    lost.step(f, true);
    EXPECT_EQ(f, again);
}

TEST(RxDtx, ComfortNoiseAfterSidThenGivenUp)
{
    RxDtx rx;
    ComfortNoise cng;
    GsmFrame sid;
    for (int i = 0; i < 8; ++i)
        sid.LARc[i] = static_cast<int16_t>(10 + i);
    sid.xmaxc[0] = 20;
    bool bad = false;
    // In these calls flags 1, 1 give kind 0 for speech, and 1, 0 give kind 1 for a SID, which
    // opens the pause.
    EXPECT_EQ(rx.step(1, 1, bad, speechFrame()), 0);
    bad = false;
    EXPECT_EQ(rx.step(1, 0, bad, sid), 1);
    EXPECT_FALSE(bad);

    std::vector<int> kinds;
    std::vector<bool> bads;
    for (int n = 0; n < 60; ++n) {
        // The flag goes in true for n = 0, 3, 6 and so on, and step overwrites it: within the
        // first 24 frames it comes out false either way.
        bool b = n % 3 == 0;  // lost or merely not transmitted: the same in a pause
        GsmFrame f = speechFrame();
        const int kind = rx.step(0, 0, b, f);
        kinds.push_back(kind);
        bads.push_back(b);
        // No frame in this loop is a new SID, so the noise is built from the parameters rx kept
        // from the one before the loop.
        cng.step(true, kind == 1, rx.sidLARc, rx.sidXmaxc, f);
        if (kind == 4) {
            EXPECT_EQ(f.Nc[0], 40);
            EXPECT_EQ(f.Nc[1], 120);
            EXPECT_EQ(f.Nc[2], 40);
            EXPECT_EQ(f.Nc[3], 120);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(f.bc[k], 0);
                // Each subframe has 13 pulses, so 13 * k is the first of subframe k. The noise
                // pulses stay within 1 .. 6, short of the extreme codes 0 and 7.
                EXPECT_GE(f.xMc[13 * k], 1);
                EXPECT_LE(f.xMc[13 * k], 6);
            }
            EXPECT_EQ(std::memcmp(f.LARc, sid.LARc, sizeof f.LARc), 0);
        }
    }
    for (int n = 0; n < 23; ++n) {
        EXPECT_EQ(kinds[n], 4) << n;
        EXPECT_FALSE(bads[n]) << n;
    }
    // The 24th frame after the SID is where an update was due. One missing update is tolerated;
    // the second, at n = 47, marks the frame bad, and from then on the frames are kind 5 and bad.
    EXPECT_EQ(kinds[23], 2);
    EXPECT_FALSE(bads[23]);
    for (int n = 24; n < 47; ++n)
        EXPECT_EQ(kinds[n], 4) << n;
    EXPECT_EQ(kinds[47], 2);
    EXPECT_TRUE(bads[47]);
    for (int n = 48; n < 60; ++n) {
        EXPECT_EQ(kinds[n], 5) << n;
        EXPECT_TRUE(bads[n]);
    }
}

TEST(RxDtx, BadFrameOutsideComfortNoise)
{
    RxDtx rx;
    bool bad = true;
    EXPECT_EQ(rx.step(1, 1, bad, speechFrame()), 3) << "flags of a lost packet's stale bytes are ignored";
    EXPECT_TRUE(bad);
    bad = false;
    // The packet arrived, but these flags make no valid frame here, so step itself turns bad from
    // false to true.
    EXPECT_EQ(rx.step(0, 1, bad, speechFrame()), 3);
    EXPECT_TRUE(bad);
}

TEST(ComfortNoise, BlockMaximumMovesToTheSidLevel)
{
    ComfortNoise cng;
    GsmFrame f;
    for (int16_t& x : f.xmaxc)
        x = 40;
    // An ordinary frame first, to give the noise generator a previous level of 40 to start from.
    cng.step(false, false, nullptr, 0, f);
    const int16_t sidLARc[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    cng.step(true, true, sidLARc, 8, f);
    // ((3 - step) * previous + (step + 1) * SID) / 4, step 0 .. 3 over the subframes.
    EXPECT_EQ(f.xmaxc[0], (3 * 40 + 8) / 4);
    EXPECT_EQ(f.xmaxc[1], (2 * 40 + 2 * 8) / 4);
    EXPECT_EQ(f.xmaxc[2], (1 * 40 + 3 * 8) / 4);
    EXPECT_EQ(f.xmaxc[3], 8);
    for (int16_t m : f.Mc)
        EXPECT_LE(m, 3);
}

namespace {

// Mean square, so values over 160 and 320 samples compare directly; n must not be 0. The sum is
// kept in double because a few full-scale squares would overflow an int.
double energy(const int16_t* s, int n)
{
    double e = 0;
    for (int i = 0; i < n; ++i)
        e += double(s[i]) * s[i];
    return e / n;
}

} // namespace

// Mode 2 end to end: speech goes out, a long silence stops transmission
// after the hangover, and the receiver fills the pause with comfort noise
// from the packets it did get.
TEST(GsmDtxCodec, SilenceStopsTransmissionAndDecodesAsComfortNoise)
{
    const std::vector<int16_t> signal = sonwelltest::testSignal();
    auto tx = CreateCodec(2);
    auto rx = CreateCodec(2);
    std::vector<int16_t> speech(signal.begin(), signal.begin() + 3200);
    std::vector<int16_t> pause(320 * 40, 0);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 3);
    for (int16_t& s : pause)
        s = static_cast<int16_t>(std::lround(noise(rng)));

    uint8_t packet[66];
    // The last packet that got through. It is passed again for the held blocks with the lost flag
    // set, so the decoder must not play its bytes as new speech.
    uint8_t last[66] = {};
    int16_t out[320];
    for (std::size_t at = 0; at < speech.size(); at += 320) {
        ASSERT_EQ(tx->Encode(&speech[at], packet), 66);
        EXPECT_TRUE(tx->ShouldSend(packet, 66));
        // Byte 65 holds flags for the two frames, one half-byte each; the top bit of each half
        // stays clear.
        EXPECT_EQ(packet[65] & 0x88, 0);
        EXPECT_EQ(packet[65] & 0x11, 0x11) << "speech parameters in both frames";
        ASSERT_EQ(rx->Decode(packet, 66, out, false), 66);
        std::memcpy(last, packet, 66);
    }
    int sent = 0, held = 0;
    for (std::size_t at = 0; at < pause.size(); at += 320) {
        ASSERT_EQ(tx->Encode(&pause[at], packet), 66);
        if (tx->ShouldSend(packet, 66)) {
            ++sent;
            std::memcpy(last, packet, 66);
            ASSERT_EQ(rx->Decode(packet, 66, out, false), 66);
        } else {
            ++held;
            ASSERT_EQ(rx->Decode(last, 66, out, true), 66);
        }
    }
    // Forty blocks are either sent or held, so more than half of the pause must have been held
    // back.
    EXPECT_GT(held, 20);
    EXPECT_GE(sent, 1);
    EXPECT_LT(energy(out, 320), 1e6) << "comfort noise, not the speech repeated";
}

// Mode 1 without packets: repeat, three muted frames, then the silence frame.
TEST(GsmCodec, MissingPacketsEndInSilence)
{
    const std::vector<int16_t> signal = sonwelltest::testSignal();
    auto enc = CreateCodec(1);
    auto dec = CreateCodec(1);
    uint8_t packet[65];
    int16_t out[320];
    for (std::size_t at = 0; at < 1600; at += 320) {
        enc->Encode(&signal[at], packet);
        dec->Decode(packet, 65, out, false);
    }
    const double speech = energy(out, 320);
    std::vector<double> levels;
    for (int n = 0; n < 8; ++n) {
        ASSERT_EQ(dec->Decode(packet, 65, out, true), 65);
        // Measures the second frame of each packet. Packet 0 covers bad frames 1 and 2, packet 2
        // covers 5 and 6, so by packet 7 twelve silence frames have run through the decoder and
        // its filters have died down.
        levels.push_back(energy(out + 160, 160));
    }
    EXPECT_GT(speech, 1e5);
    EXPECT_LT(levels[7], 1e3) << "silence frames after the fifth bad frame";
    EXPECT_LT(levels[7], levels[0]);
}

// The detector on the encoder's analysis: steady background noise is learnt
// and reads as no speech, a speech-like burst over it (changing spectrum)
// reads as speech, digital silence as none.
TEST(VoiceActivity, LearnsTheNoiseAndFindsTheBurst)
{
    auto codec = CreateCodec(2);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 500);
    const double pitches[3] = {300, 1100, 650};
    std::string flags;
    for (int f = 0; f < 300; ++f) {
        int16_t s[320];
        for (int i = 0; i < 320; ++i) {
            double v = noise(rng);
            // The tone changes every two blocks: 1100 Hz at block 200, 650 at 202, 300 at 204. A
            // constant tone would be a steady spectrum, which the detector could take for
            // background.
            if (f >= 200 && f < 215)
                v += 8000 * std::sin((f * 320 + i) * 2 * M_PI * pitches[(f / 2) % 3] / 8000);
            s[i] = f >= 250 ? 0 : static_cast<int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, v))));
        }
        uint8_t p[66];
        codec->Encode(s, p);
        // Adds the voice flags of the block's two frames, so '2' means both are speech and '0'
        // neither.
        flags += static_cast<char>('0' + ((p[65] >> 2) & 1) + ((p[65] >> 6) & 1));
    }
    EXPECT_EQ(flags.substr(0, 20), std::string(20, '2')) << "the threshold starts below the noise";
    // Blocks 20 to 149 are left unchecked as learning time. The ten blocks after silence begins at
    // 250 are skipped likewise.
    EXPECT_EQ(flags.substr(150, 50), std::string(50, '0')) << flags;
    EXPECT_EQ(flags.substr(200, 15), std::string(15, '2')) << flags;
    EXPECT_EQ(flags.substr(260, 40), std::string(40, '0')) << flags;
}
