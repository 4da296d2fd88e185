/*
 * Feeds wheel deltas to a recorder that notes each step as 'u' or 'd', and checks how deltas add
 * up to steps across messages.
 */
#include "shellbase/mousewheel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records each step's direction.
class Recorder : public CDrxMouseWheel {
public:
    void OnWheelStep(QWidget*, int reserved, bool down, int reserved2) override
    {
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(reserved2, 0);
        steps.push_back(down ? 'd' : 'u');
    }
    std::string steps;
};

struct WheelRow {
    const char* name;
    std::vector<int> deltas;
    std::vector<std::string> stepsAfterEach;  // steps recorded after each message
};

TEST(MouseWheel, DeltasGiveWholeSteps)
{
    // The rows follow one step per 60 units, with the remainder carried over: 30 then -120 makes
    // -90, which is one step down. For -32768 that gives 546 steps with 8 units left.
    const WheelRow rows[] = {
        {"one notch up then down", {120, -120}, {"uu", "uudd"}},
        {"fine wheel of 30", {30, 30, 30, 30}, {"", "u", "u", "uu"}},
        {"fine wheel of 60", {60, 60}, {"u", "uu"}},
        {"opposite leftover spent first", {30, -120}, {"", "d"}},
        {"backward notch of 30 then forward", {-30, 90}, {"", "u"}},
        {"zero delta", {0}, {""}},
        {"largest delta", {-32768}, {std::string(546, 'd')}},
    };
    for (const WheelRow& row : rows) {
        SCOPED_TRACE(row.name);
        Recorder wheel;
        for (size_t i = 0; i < row.deltas.size(); ++i) {
            // A wheel message carries the delta as a signed 16-bit number, which makes -32768 the
            // largest one.
            wheel.OnMouseWheel(nullptr, CDrxMouseWheel::MakeWheelWParam(int16_t(row.deltas[i]), 0x0008), 0x00640032);
            EXPECT_EQ(wheel.steps, row.stepsAfterEach[i]) << "after message " << i;
            EXPECT_LT(std::abs(wheel.GetAccumulator()), 120);
        }
    }
}

// A Qt delta beyond what a wheel message carries is cut, not wrapped into the
// other direction.
TEST(MouseWheel, QtDeltaBeyondSixteenBitsKeepsItsDirection)
{
    Recorder wheel;
    // Cut to 16 bits without a limit, 40000 would become -25536 and scroll down.
    wheel.OnWheelDelta(nullptr, 40000);
    ASSERT_FALSE(wheel.steps.empty());
    EXPECT_EQ(wheel.steps.find('d'), std::string::npos);
}

}  // namespace
