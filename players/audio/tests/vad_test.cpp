// The voice activity detector on frames made up of their autocorrelation:
// its reset state, and flag and state sequences worked out by hand from its
// rules (threshold, floor, adaptation, decay and rise, hangover, lags).
#include "players/audio/vad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sonwell::SVadState;
using sonwell::VoiceActivity;

namespace {

// A flat spectrum of energy e: only the first autocorrelation value.
struct Frame {
    int32_t acf[9] = {};
    int16_t lags[4] = {47, 61, 83, 101};  // never near a multiple of the one before
};

Frame White(int32_t energy)
{
    Frame f;
    f.acf[0] = energy;
    return f;
}

Frame WithLags(Frame f, std::initializer_list<int16_t> lags)
{
    std::copy(lags.begin(), lags.end(), f.lags);
    return f;
}

std::string Flags(VoiceActivity& vad, const std::vector<Frame>& frames)
{
    std::string flags;
    for (const Frame& f : frames)
        flags += char('0' + vad.step(f.acf, 0, f.lags));
    return flags;
}

std::vector<Frame> Repeat(const Frame& f, int n) { return std::vector<Frame>(size_t(n), f); }

std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 200000: above the energy floor (19 / 18750 is 150000); through the reset
// filter (gain 6 on a flat spectrum) 1200000, above the first threshold
// (20 / 31250, 500000); through a flat filter 200000, below it. Values are
// mantissa * 2^(exponent - 16): the floor's level 20 / 25000 is 400000.
const Frame kLoud = White(200000);
const Frame kSilent = White(0);

}  // namespace

// A new detector and a reset one hold the state the detector starts from.
TEST(VoiceActivityDetector, ResetState)
{
    SVadState expected;
    const int16_t rvad[9] = {24576, -16384, 4096, 0, 0, 0, 0, 0, 0};
    std::copy(rvad, rvad + 9, expected.rvad);
    expected.scal_rvad = 7;
    expected.e_thvad = 20;
    expected.m_thvad = 31250;
    expected.hangcount = -1;
    expected.oldlag = 40;
    VoiceActivity vad;
    EXPECT_EQ(vad.state(), expected);
    (void)Flags(vad, Repeat(kLoud, 12) + Repeat(WithLags(kLoud, {40, 80, 40, 120}), 3));
    EXPECT_NE(vad.state(), expected);
    vad.reset();
    EXPECT_EQ(vad.state(), expected);
}

// Flag sequences: a burst of 3 starts 5 frames of hangover, a shorter one
// none; a frame under the energy floor takes the floor's level (400000) as
// threshold; on a steady flat spectrum the filter adapts at the 9th
// stationary frame after the first, the energy through it drops below the
// threshold and 5 frames of hangover follow; periodic lags keep it from
// adapting.
TEST(VoiceActivityDetector, FlagSequences)
{
    struct Row {
        const char* name;
        std::vector<Frame> frames;
        std::string flags;
    } rows[] = {
        {"three active frames, then five of hangover", Repeat(kLoud, 3) + Repeat(kSilent, 7), "1111111100"},
        {"two active frames have no hangover", Repeat(kLoud, 2) + Repeat(kSilent, 4), "110000"},
        // Under the floor: 450000 through the filter passes the floor's
        // level but not the first threshold; 360000 passes neither.
        {"under the floor the threshold drops to the floor's level", Repeat(White(75000), 2), "11"},
        {"and stays there", Repeat(White(60000), 4), "0000"},
        {"adapted at the tenth frame, then hangover", Repeat(kLoud, 20), std::string(15, '1') + "00000"},
        {"periodic lags hold the threshold", Repeat(WithLags(kLoud, {40, 40, 40, 40}), 20), std::string(20, '1')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceActivity vad;
        EXPECT_EQ(Flags(vad, row.frames), row.flags);
    }
}

// The threshold on a steady flat spectrum of 200000: the count of
// stationary frames rises from the second frame and stands at 9 once it
// passed 8; the threshold moves from the tenth frame: a 32nd down, then up
// by a 16th towards three times the filtered energy (3600000, then 600000
// through the adapted filter), renormalised when the mantissa leaves
// 16384 ... 32767.
TEST(VoiceActivityDetector, ThresholdAdaptation)
{
    struct Expect {
        int16_t adaptcount, e, m;
    } expected[] = {
        {0, 20, 31250}, {1, 20, 31250}, {2, 20, 31250}, {3, 20, 31250}, {4, 20, 31250}, {5, 20, 31250},
        {6, 20, 31250}, {7, 20, 31250}, {8, 20, 31250},
        {9, 20, 32166},  // 31250 - 976 = 30274, + 1892
        {9, 21, 16554},  // 32166 - 1005 = 31161, + 1947 = 33108, halved
        {9, 21, 17039},  // 16554 - 517 = 16037, doubled 32074 (20), + 2004 = 34078, halved
    };
    VoiceActivity vad;
    int frame = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE("frame " + std::to_string(++frame));
        (void)vad.step(kLoud.acf, 0, kLoud.lags);  // the state is what this test reads
        EXPECT_EQ(vad.state().adaptcount, e.adaptcount);
        EXPECT_EQ(vad.state().e_thvad, e.e);
        EXPECT_EQ(vad.state().m_thvad, e.m);
    }
    // The filter became the flat one (its autocorrelation 1.0, scaling 9).
    EXPECT_EQ(vad.state().rvad[0], 16384);
    EXPECT_EQ(vad.state().scal_rvad, 9);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(vad.state().rvad[i], 0);
}

// Periodicity: a subframe's lag counts when it lies within 1 of a multiple
// of the previous lag (or the other way round); the frame after two frames
// whose counts add up to 4 is periodic and starts the count of stationary
// frames again; 3 are not enough.
TEST(VoiceActivityDetector, Periodicity)
{
    const Frame aperiodic = kLoud;
    // From a last lag of 101: 101 (0 off), 50 (101 = 2 x 50 + 1): 2 count.
    const Frame twoA = WithLags(kLoud, {101, 50, 61, 83});
    // From 83: 83, 83 count; 61 and 101 do not.
    const Frame twoB = WithLags(kLoud, {83, 83, 61, 101});
    // From 101: three times 101, then 61 (40 off).
    const Frame three = WithLags(kLoud, {101, 101, 101, 61});
    struct Row {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int16_t> lagcounts;
        std::vector<int16_t> adaptcounts;
    } rows[] = {
        {"two and two", Repeat(aperiodic, 3) + std::vector<Frame>{twoA, twoB} + Repeat(aperiodic, 2),
         {0, 0, 0, 2, 2, 0, 0},
         {0, 1, 2, 3, 4, 0, 1}},
        {"three alone", Repeat(aperiodic, 3) + std::vector<Frame>{three} + Repeat(aperiodic, 2),
         {0, 0, 0, 3, 0, 0},
         {0, 1, 2, 3, 4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceActivity vad;
        for (size_t i = 0; i < row.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            (void)vad.step(row.frames[i].acf, 0, row.frames[i].lags);  // the state is what this test reads
            EXPECT_EQ(vad.state().oldlagcount, row.lagcounts[i]);
            EXPECT_EQ(vad.state().adaptcount, row.adaptcounts[i]);
        }
    }
}

// A negative scaling value is read as 0.
TEST(VoiceActivityDetector, NegativeScalingCountsAsZero)
{
    VoiceActivity a, b;
    const std::vector<Frame> frames = Repeat(kLoud, 12) + Repeat(White(90000), 3) + Repeat(kSilent, 6);
    for (const Frame& f : frames) {
        EXPECT_EQ(a.step(f.acf, -3, f.lags), b.step(f.acf, 0, f.lags));
        EXPECT_EQ(a.state(), b.state());
    }
}
