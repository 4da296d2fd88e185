// Byte helpers that several tests share: hexadecimal texts written apart
// from the code under test, and reproducible random data.
// Plain functions without state; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qvtest {

// Lower-case hexadecimal of the bytes.
std::string Hex(const uint8_t* bytes, size_t length);
// The bytes of a hexadecimal text (either case), two digits each; a trailing
// odd digit is ignored. Throws std::invalid_argument for a pair that does
// not start with a digit.
std::vector<uint8_t> FromHex(const std::string& text);
// n bytes from the generator, one draw each.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n);

}  // namespace qvtest
