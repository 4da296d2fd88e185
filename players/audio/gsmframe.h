// One 20 ms frame of the full-rate speech coder: 160 samples of 8 kHz,
// 16-bit audio to 76 parameters (260 bits) and back, in the coder's
// fixed-point arithmetic so that every implementation agrees bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonwell {

// The 76 parameters of a frame, each as its transmitted unsigned code.
struct GsmFrame {
    int16_t LARc[8] = {};
    int16_t Nc[4] = {};
    int16_t bc[4] = {};
    int16_t Mc[4] = {};
    int16_t xmaxc[4] = {};
    int16_t xMc[52] = {};
    bool operator==(const GsmFrame&) const = default;
};

// What the encoder works out on the way that the voice activity detector
// and the silence-descriptor averager take.
struct GsmAnalysis {
    int32_t L_ACF[9] = {};
    int16_t scalauto = 0;
    int16_t LAR[8] = {};   // log-area ratios before quantisation
    int16_t xmax[4] = {};  // block maxima before quantisation
};

struct GsmEncoderState {
    int16_t dp0[280] = {};
    int16_t z1 = 0;
    int32_t L_z2 = 0;
    int16_t mp = 0;
    int16_t u[8] = {};
    int16_t LARpp[2][8] = {};
    int j = 0;
};

struct GsmDecoderState {
    int16_t dp0[160] = {};
    int16_t LARpp[2][8] = {};
    int j = 0;
    int16_t nrp = 40;
    int16_t v[9] = {};
    int16_t msr = 0;
};

void gsmEncodeFrame(GsmEncoderState& st, const int16_t* samples, GsmFrame& out, GsmAnalysis* analysis);
void gsmDecodeFrame(GsmDecoderState& st, const GsmFrame& in, int16_t* samples);

// The frame's 260 bits, least significant first, at bit 260 * index of the
// packet (index 0 or 1). Packing frame 0 clears the high half of byte 32;
// packing frame 1 keeps its low half.
void gsmPackFrame(const GsmFrame& frame, uint8_t* packet, int index);
void gsmUnpackFrame(const uint8_t* packet, int index, GsmFrame& frame);

// The coder's quantisation of log-area ratios and of a block maximum, which
// the silence-descriptor averager uses as well.
int16_t gsmQuantiseLAR(int i, int16_t lar);
int16_t gsmQuantiseXmax(int16_t xmax);

} // namespace sonwell
