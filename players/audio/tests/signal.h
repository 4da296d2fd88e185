// A generated test signal of 320-sample blocks: tones, noise, silence,
// clipping extremes and level jumps.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace sonwelltest {

// The seed is fixed, so every call in a build returns the same 12800 samples, 40 whole blocks. The
// noise segments draw from one generator in turn; adding or moving one changes those after it.
inline std::vector<int16_t> testSignal()
{
    std::vector<int16_t> s;
    std::mt19937 rng(1234);
    auto put = [&](int n, auto f) { for (int i = 0; i < n; ++i) s.push_back(static_cast<int16_t>(f(i))); };
    // Limits before the cast in put, because converting a double outside the range of int16_t is
    // undefined.
    auto clip = [](double v) { return v > 32767 ? 32767.0 : (v < -32768 ? -32768.0 : v); };
    put(1600, [&](int i) { return clip(8000 * std::sin(i * 2 * M_PI * 440 / 8000)); });
    put(1600, [&](int i) { return clip(3000 * std::sin(i * 2 * M_PI * 300 / 8000) + 2000 * std::sin(i * 2 * M_PI * 2100 / 8000)); });
    put(960, [](int) { return 0; });
    std::uniform_int_distribution<int> full(-32768, 32767);
    put(1600, [&](int) { return full(rng); });
    std::normal_distribution<double> quiet(0, 60);
    put(1600, [&](int) { return clip(quiet(rng)); });
    put(640, [](int i) { return (i / 4) % 2 ? 32767 : -32768; });
    put(640, [](int) { return -32768; });
    put(640, [](int i) { return i % 2 ? 32767 : -32768; });
    // The swell peaks at 40000, so its middle is clipped.
    put(1600, [&](int i) { return clip(40000 * std::sin(i * 2 * M_PI * 150 / 8000) * std::sin(i * M_PI / 1600)); });
    put(640, [](int i) { return i % 160 == 0 ? 30000 : 0; });
    // The level switches every 240 samples, one and a half frames, so some jumps fall inside a
    // frame.
    put(960, [&](int i) { return clip((i % 480 < 240 ? 12000 : 200) * std::sin(i * 0.37) + quiet(rng)); });
    put(320, [](int) { return 1; });
    s.resize(s.size() / 320 * 320);
    return s;
}

} // namespace sonwelltest
