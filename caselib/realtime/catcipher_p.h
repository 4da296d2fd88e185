// The internet feed cipher's sizes.
#pragma once

#include <cstdint>

namespace feedcipher {

inline constexpr int kRounds = 16;
inline constexpr int kPWords = kRounds + 2;
inline constexpr int kBoxes = 4;
inline constexpr int kBoxWords = 256;

}  // namespace feedcipher
