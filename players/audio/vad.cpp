#include "players/audio/vad.h"

#include <cmath>
#include <cstring>

namespace sonwell {

namespace {

// An exponent and mantissa pair as a value: mantissa * 2^(exponent - 15).
constexpr double pfloat(int e, int m) { return m * static_cast<double>(1LL << (e - 5)) / 1024.0; }

const double kPth = pfloat(19, 18750);
const double kPlev = pfloat(20, 25000);
const double kMargin = pfloat(27, 19531);
constexpr int kAdapt = 8;
constexpr int kBurst = 3;
constexpr int kHang = 5;
constexpr int kLagThreshold = 2;
constexpr int kPeriodThreshold = 4;
constexpr double kStatThreshold = 0.1;

// Weighted product of a filter's autocorrelation with a signal's.
double filtered(const double* r, const double* acf)
{
    double s = r[0] * acf[0];
    for (int i = 1; i < 9; ++i)
        s += 2 * r[i] * acf[i];
    return s;
}

} // namespace

void VoiceActivity::predictor(const double* av, double* rav) const
{
    // Levinson recursion for the eighth-order predictor of av, then the
    // autocorrelation of its inverse filter.
    double a[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    double err = av[0];
    for (int n = 1; n <= 8 && err > 0; ++n) {
        double acc = av[n];
        for (int k = 1; k < n; ++k)
            acc += a[k] * av[n - k];
        const double k = -acc / err;
        if (std::fabs(k) >= 1)
            break;
        double next[9];
        std::memcpy(next, a, sizeof a);
        for (int i = 1; i < n; ++i)
            next[i] = a[i] + k * a[n - i];
        next[n] = k;
        std::memcpy(a, next, sizeof a);
        err *= 1 - k * k;
    }
    for (int i = 0; i < 9; ++i) {
        double s = 0;
        for (int k = 0; k + i < 9; ++k)
            s += a[k] * a[k + i];
        rav[i] = s;
    }
}

int VoiceActivity::step(const int32_t* L_ACF, int scalauto, const int16_t* lags)
{
    if (scalauto < 0)
        scalauto = 0;
    const double scale = std::ldexp(1.0, 2 * scalauto);
    double acf[9];
    for (int i = 0; i < 9; ++i)
        acf[i] = L_ACF[i] * scale;

    // Energy through the adaptive filter.
    const double pvad = filtered(m_rvad, acf);

    // Averages over the last four frames, and the same four frames before.
    double av0[9], av1[9];
    for (int i = 0; i < 9; ++i) {
        av0[i] = m_sacf[0][i] + m_sacf[1][i] + m_sacf[2][i] + acf[i];
        m_sacf[m_ptSacf][i] = acf[i];
        av1[i] = m_sav0[m_ptSav0][i];
        m_sav0[m_ptSav0][i] = av0[i];
    }
    m_ptSacf = (m_ptSacf + 1) % 3;
    m_ptSav0 = (m_ptSav0 + 1) % 4;

    double rav1[9];
    predictor(av1, rav1);

    // Spectral comparison: a stationary spectrum keeps the distortion of
    // the averaged signal through the older predictor steady.
    const double dm = av0[0] > 0 && rav1[0] > 0 ? filtered(rav1, av0) / (av0[0] * rav1[0]) : 0;
    const bool stat = std::fabs(dm - m_lastdm) < kStatThreshold;
    m_lastdm = dm;

    const bool ptch = m_oldlagcount + m_veryoldlagcount >= kPeriodThreshold;

    // Threshold adaptation.
    if (pvad < kPth) {
        m_thvad = kPlev;
    } else if (ptch || !stat) {
        m_adaptcount = 0;
    } else if (++m_adaptcount > kAdapt) {
        m_thvad -= m_thvad / 32;
        if (m_thvad < 3 * pvad)
            m_thvad = std::fmin(m_thvad + m_thvad / 16, 3 * pvad);
        if (m_thvad > pvad + kMargin)
            m_thvad = pvad + kMargin;
        std::memcpy(m_rvad, rav1, sizeof rav1);
        m_adaptcount = kAdapt + 1;
    }

    const int vvad = pvad > m_thvad;

    int vad = vvad;
    if (vvad)
        ++m_burstcount;
    else
        m_burstcount = 0;
    if (m_burstcount >= kBurst) {
        m_hangcount = kHang;
        m_burstcount = kBurst;
    }
    if (m_hangcount >= 0) {
        vad = 1;
        --m_hangcount;
    }

    // Periodicity: a lag close to a multiple of the previous one (or the
    // other way round) counts.
    int lagcount = 0;
    for (int i = 0; i < 4; ++i) {
        const int lag = lags[i];
        const int minlag = lag < m_oldlag ? lag : m_oldlag;
        const int maxlag = lag < m_oldlag ? m_oldlag : lag;
        if (minlag > 0) {
            const int small = maxlag % minlag;
            if (small < kLagThreshold || minlag - small < kLagThreshold)
                ++lagcount;
        }
        m_oldlag = lag;
    }
    m_veryoldlagcount = m_oldlagcount;
    m_oldlagcount = lagcount;
    return vad;
}

} // namespace sonwell
