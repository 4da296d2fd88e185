// Voice activity detection for discontinuous transmission: the energy of
// each frame through an adaptive inverse filter against a threshold that
// follows the background noise while the spectrum is stationary and the
// signal not periodic, with a hangover after bursts.
#pragma once

#include <cstdint>

namespace sonwell {

class VoiceActivity {
public:
    // The frame's 9 autocorrelation values and their scaling value (the
    // samples were scaled down by that many bits; negative counts as 0) and
    // its 4 long-term lags. Gives 1 for speech.
    int step(const int32_t* L_ACF, int scalauto, const int16_t* lags);

private:
    void predictor(const double* av, double* rav) const;

    // The filter's autocorrelation, as scaled values (reset 24576, -16384,
    // 4096 with scaling 7: 6, -4, 1).
    double m_rvad[9] = {24576.0 / 4096, -16384.0 / 4096, 4096.0 / 4096, 0, 0, 0, 0, 0, 0};
    double m_sacf[3][9] = {};
    double m_sav0[4][9] = {};
    int m_ptSacf = 0;
    int m_ptSav0 = 0;
    double m_lastdm = 0;
    int m_adaptcount = 0;
    double m_thvad = 31250.0 * 32;  // exponent 20, mantissa 31250
    int m_burstcount = 0;
    int m_hangcount = -1;
    int m_oldlagcount = 0;
    int m_veryoldlagcount = 0;
    int m_oldlag = 40;
};

} // namespace sonwell
