// The internet feed cipher's initial tables (catciphertables.cpp).
#pragma once

#include <cstdint>

namespace feedcipher {

inline constexpr int kRounds = 16;
inline constexpr int kPWords = kRounds + 2;
inline constexpr int kBoxes = 4;
inline constexpr int kBoxWords = 256;

extern const uint32_t kInitialP[kPWords];
extern const uint32_t kInitialS[kBoxes][kBoxWords];

}  // namespace feedcipher
