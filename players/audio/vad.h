// Voice activity detection for discontinuous transmission, in the
// detector's 16- and 32-bit fixed-point arithmetic: the frame's energy
// through an adaptive inverse filter against a threshold that follows the
// background noise while the spectrum is stationary and the signal not
// periodic, with a hangover after bursts.
//
// Energies and the threshold are pseudo-floating values: an exponent e and
// a 16-bit mantissa m normalised to 16384 ... 32767, worth m * 2^(e - 16) in
// units of the coder's autocorrelation of the unscaled signal.
//
// Threads: one detector per coder state, used by one thread at a time.
#pragma once

#include <cstdint>

namespace sonwell {

// Everything the detector keeps from frame to frame.
struct SVadState {
    int16_t rvad[9] = {};      // the adaptive filter's autocorrelation
    int16_t scal_rvad = 0;     // ... and its scaling
    int32_t L_sacf[27] = {};   // the last 3 frames' autocorrelations
    int32_t L_sav0[36] = {};   // the last 4 averages
    int16_t pt_sacf = 0;       // ring positions: 0, 9, 18 and 0, 9, 18, 27
    int16_t pt_sav0 = 0;
    int32_t L_lastdm = 0;      // the last spectral distortion
    int16_t adaptcount = 0;    // stationary, aperiodic frames in a row
    int16_t e_thvad = 0;       // the threshold
    int16_t m_thvad = 0;
    int16_t burstcount = 0;
    int16_t hangcount = 0;
    int16_t oldlagcount = 0;   // lags that counted in the last frame
    int16_t veryoldlagcount = 0;  // ... and the one before
    int16_t oldlag = 0;        // the last subframe's lag
    bool operator==(const SVadState&) const = default;
};

class VoiceActivity {
public:
    VoiceActivity() { reset(); }

    // The state of a new detector: the filter of a second difference
    // (24576, -16384, 4096 with scaling 7), the threshold 20 / 31250, no
    // hangover running (-1), the last lag 40, all else 0.
    void reset();

    // The frame's 9 autocorrelation values and their scaling value (the
    // samples were scaled down by that many bits; negative counts as 0) and
    // its 4 long-term lags. Gives 1 for speech.
    int step(const int32_t* L_ACF, int scalauto, const int16_t* lags);

    const SVadState& state() const { return m_s; }

private:
    // The steps of a frame, in their order.
    void energy(const int32_t* L_ACF, int16_t scalauto, int16_t& e_acf0, int16_t& m_acf0, int16_t& e_pvad,
                int16_t& m_pvad) const;
    void averageAcf(const int32_t* L_ACF, int16_t scalauto, int32_t* L_av0, int32_t* L_av1);
    static void predictor(const int32_t* L_av1, int16_t* rav1, int16_t& scal_rav1);
    bool spectralComparison(const int16_t* rav1, int16_t scal_rav1, const int32_t* L_av0);
    void adaptThreshold(bool stat, bool ptch, const int16_t* rav1, int16_t scal_rav1, int16_t e_pvad,
                        int16_t m_pvad, int16_t e_acf0, int16_t m_acf0);
    int hangover(int vvad);
    void updatePeriodicity(const int16_t* lags);

    SVadState m_s;
};

}  // namespace sonwell
