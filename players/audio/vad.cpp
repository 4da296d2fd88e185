#include "players/audio/vad.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace sonwell {

namespace {

// ---- the detector's saturating 16- and 32-bit operations

constexpr int32_t kMax32 = INT32_MAX;
constexpr int32_t kMin32 = INT32_MIN;
constexpr int16_t kMax16 = INT16_MAX;
constexpr int16_t kMin16 = INT16_MIN;

int16_t sat16(int32_t v) { return int16_t(std::clamp<int32_t>(v, kMin16, kMax16)); }
int32_t sat32(int64_t v) { return int32_t(std::clamp<int64_t>(v, kMin32, kMax32)); }

int16_t add(int16_t a, int16_t b) { return sat16(int32_t(a) + b); }
int16_t sub(int16_t a, int16_t b) { return sat16(int32_t(a) - b); }
int16_t abs_s(int16_t a) { return a == kMin16 ? kMax16 : int16_t(a < 0 ? -a : a); }
int16_t negate(int16_t a) { return a == kMin16 ? kMax16 : int16_t(-a); }
int16_t shr(int16_t a, int n);
int16_t shl(int16_t a, int n)
{
    if (n < 0)
        return shr(a, -n);
    return sat16(int32_t(a) * (int32_t(1) << std::min(n, 16)));
}
int16_t shr(int16_t a, int n)
{
    if (n < 0)
        return shl(a, -n);
    return n >= 15 ? int16_t(a < 0 ? -1 : 0) : int16_t(a >> n);
}
int16_t mult_r(int16_t a, int16_t b) { return sat16((int32_t(a) * b + 16384) >> 15); }
int32_t L_mult(int16_t a, int16_t b) { return sat32(int64_t(a) * b * 2); }
int32_t L_add(int32_t a, int32_t b) { return sat32(int64_t(a) + b); }
int32_t L_sub(int32_t a, int32_t b) { return sat32(int64_t(a) - b); }
int32_t L_mac(int32_t acc, int16_t a, int16_t b) { return L_add(acc, L_mult(a, b)); }
int32_t L_negate(int32_t a) { return a == kMin32 ? kMax32 : -a; }
int32_t L_shr(int32_t a, int n);
int32_t L_shl(int32_t a, int n)
{
    if (n < 0)
        return L_shr(a, -n);
    return sat32(int64_t(a) * (int64_t(1) << std::min(n, 32)));
}
int32_t L_shr(int32_t a, int n)
{
    if (n < 0)
        return L_shl(a, -n);
    return n >= 31 ? (a < 0 ? -1 : 0) : a >> n;
}
int16_t extract_h(int32_t a) { return int16_t(a >> 16); }
int16_t extract_l(int32_t a) { return int16_t(a); }
// The left shifts that bring a to 0x40000000 ... 0x7FFFFFFF (or the
// negative range); 0 for 0.
int16_t norm_l(int32_t a)
{
    if (a == 0)
        return 0;
    if (a == -1)
        return 31;
    uint32_t v = uint32_t(a < 0 ? ~a : a);
    int16_t n = 0;
    while (v < 0x40000000u) {
        v <<= 1;
        ++n;
    }
    return n;
}
// num / den in Q15 for 0 <= num <= den.
int16_t div_s(int16_t num, int16_t den)
{
    if (num <= 0 || den <= 0)
        return 0;
    if (num >= den)
        return kMax16;
    int32_t n = num;
    int16_t q = 0;
    for (int i = 0; i < 15; ++i) {
        q = int16_t(q << 1);
        n <<= 1;
        if (n >= den) {
            n -= den;
            q = int16_t(q + 1);
        }
    }
    return q;
}

// a < b for pseudo-floating values.
bool below(int16_t ea, int16_t ma, int16_t eb, int16_t mb) { return ea < eb || (ea == eb && ma < mb); }

// ---- the constants

// Energy floor: a frame below it sets the threshold to the floor's level.
constexpr int16_t E_PTH = 19;
constexpr int16_t M_PTH = 18750;
constexpr int16_t E_PLEV = 20;
constexpr int16_t M_PLEV = 25000;
// How far the threshold may lie above the filtered energy.
constexpr int16_t E_MARGIN = 27;
constexpr int16_t M_MARGIN = 19531;
// The threshold at reset.
constexpr int16_t E_THVAD = 20;
constexpr int16_t M_THVAD = 31250;
// Frames of stationary, aperiodic signal before the threshold adapts.
constexpr int16_t ADP = 8;
// The threshold rises towards this many times the filtered energy.
constexpr int16_t FAC = 3;
// Decay 1/32 and rise at most 1/16 a frame, as shifts.
constexpr int kDecayShift = 5;
constexpr int kRiseShift = 4;
constexpr int16_t BURSTCONST = 3;
constexpr int16_t HANGCONST = 5;
// A lag this close to a multiple of the previous one counts.
constexpr int16_t LTHRESH = 2;
// Lag counts of the last two frames that make the signal periodic.
constexpr int16_t NTHRESH = 4;
// The spectral distortion (Q16) may change by less than this in a
// stationary spectrum.
constexpr int32_t STAT_THRESH = 3670;

}  // namespace

void VoiceActivity::reset()
{
    m_s = SVadState();
    m_s.rvad[0] = 24576;
    m_s.rvad[1] = -16384;
    m_s.rvad[2] = 4096;
    m_s.scal_rvad = 7;
    m_s.e_thvad = E_THVAD;
    m_s.m_thvad = M_THVAD;
    m_s.hangcount = -1;
    m_s.oldlag = 40;
}

void VoiceActivity::energy(const int32_t* L_ACF, int16_t scalauto, int16_t& e_acf0, int16_t& m_acf0,
                           int16_t& e_pvad, int16_t& m_pvad) const
{
    // The frame's energy, back at the signal's own scale.
    int16_t normacf = 0;
    if (L_ACF[0] == 0) {
        e_acf0 = 0;
        m_acf0 = 0;
    } else {
        normacf = norm_l(L_ACF[0]);
        e_acf0 = sub(add(32, shl(scalauto, 1)), normacf);
        m_acf0 = extract_h(L_shl(L_ACF[0], normacf));
    }
    // Through the adaptive filter: rvad[0] acf[0] + 2 (rvad[1] acf[1] + ...),
    // the normalised values taken down 3 bits for headroom.
    int32_t L_temp = 0;
    for (int i = 1; i <= 8; ++i)
        L_temp = L_mac(L_temp, shr(extract_h(L_shl(L_ACF[i], normacf)), 3), m_s.rvad[i]);
    L_temp = L_add(L_temp, L_shr(L_mult(shr(m_acf0, 3), m_s.rvad[0]), 1));
    if (L_temp <= 0)
        L_temp = 1;
    const int16_t normprod = norm_l(L_temp);
    e_pvad = sub(sub(add(e_acf0, 14), m_s.scal_rvad), normprod);
    m_pvad = extract_h(L_shl(L_temp, normprod));
}

void VoiceActivity::averageAcf(const int32_t* L_ACF, int16_t scalauto, int32_t* L_av0, int32_t* L_av1)
{
    // Every frame at one scale, whatever its own.
    const int scal = 10 - 2 * scalauto;
    for (int i = 0; i <= 8; ++i) {
        const int32_t L_temp = L_shr(L_ACF[i], scal);
        L_av0[i] = L_add(L_add(L_add(m_s.L_sacf[i], m_s.L_sacf[i + 9]), m_s.L_sacf[i + 18]), L_temp);
        m_s.L_sacf[m_s.pt_sacf + i] = L_temp;
        L_av1[i] = m_s.L_sav0[m_s.pt_sav0 + i];
        m_s.L_sav0[m_s.pt_sav0 + i] = L_av0[i];
    }
    m_s.pt_sacf = m_s.pt_sacf == 18 ? 0 : int16_t(m_s.pt_sacf + 9);
    m_s.pt_sav0 = m_s.pt_sav0 == 27 ? 0 : int16_t(m_s.pt_sav0 + 9);
}

void VoiceActivity::predictor(const int32_t* L_av1, int16_t* rav1, int16_t& scal_rav1)
{
    // Reflection coefficients of the older average by the Schur recursion.
    int16_t vpar[8] = {};
    if (L_av1[0] != 0) {
        const int16_t temp = norm_l(L_av1[0]);
        int16_t pp[9], kk[9] = {};
        for (int k = 0; k <= 8; ++k)
            pp[k] = extract_h(L_shl(L_av1[k], temp));
        for (int i = 1; i <= 7; ++i)
            kk[9 - i] = pp[i];
        for (int n = 0; n < 8; ++n) {
            if (pp[0] == 0 || pp[0] < abs_s(pp[1]))
                break;  // the rest stay 0
            vpar[n] = div_s(abs_s(pp[1]), pp[0]);
            if (pp[1] > 0)
                vpar[n] = negate(vpar[n]);
            if (n == 7)
                break;
            pp[0] = add(pp[0], mult_r(pp[1], vpar[n]));
            for (int m = 1; m <= 7 - n; ++m) {
                pp[m] = add(pp[m + 1], mult_r(kk[9 - m], vpar[n]));
                kk[9 - m] = add(kk[9 - m], mult_r(pp[m + 1], vpar[n]));
            }
        }
    }
    // The predictor's coefficients (Q29 while stepping up, Q10 after).
    int32_t L_coef[9] = {0x20000000};
    L_coef[1] = L_shl(vpar[0], 14);
    for (int m = 2; m <= 8; ++m) {
        int32_t L_work[9];
        for (int i = 1; i < m; ++i)
            L_work[i] = L_mac(L_coef[i], vpar[m - 1], extract_h(L_coef[m - i]));
        for (int i = 1; i < m; ++i)
            L_coef[i] = L_work[i];
        L_coef[m] = L_shl(vpar[m - 1], 14);
    }
    int16_t aav1[9];
    for (int i = 0; i <= 8; ++i)
        aav1[i] = extract_h(L_shr(L_coef[i], 3));
    // The inverse filter's autocorrelation, normalised.
    int32_t L_work[9];
    for (int i = 0; i <= 8; ++i) {
        L_work[i] = 0;
        for (int k = 0; k <= 8 - i; ++k)
            L_work[i] = L_mac(L_work[i], aav1[k], aav1[k + i]);
    }
    scal_rav1 = L_work[0] == 0 ? 0 : norm_l(L_work[0]);
    for (int i = 0; i <= 8; ++i)
        rav1[i] = extract_h(L_shl(L_work[i], scal_rav1));
}

bool VoiceActivity::spectralComparison(const int16_t* rav1, int16_t scal_rav1, const int32_t* L_av0)
{
    int16_t sav0[9];
    if (L_av0[0] == 0) {
        std::fill(sav0, sav0 + 9, int16_t(0x0FFF));
    } else {
        const int16_t shift = norm_l(L_av0[0]);
        for (int i = 0; i <= 8; ++i)
            sav0[i] = extract_h(L_shl(L_av0[i], shift - 3));
    }
    // dm = (rav1[0] av0[0] + 2 (rav1[1] av0[1] + ...)) / av0[0], in Q16.
    int32_t L_sump = 0;
    for (int i = 1; i <= 8; ++i)
        L_sump = L_mac(L_sump, rav1[i], sav0[i]);
    const int32_t L_abs = L_sump < 0 ? L_negate(L_sump) : L_sump;
    int32_t L_dm = 0;
    int16_t shift = 0;
    if (L_abs != 0) {
        const int16_t den = shl(sav0[0], 3);
        shift = norm_l(L_abs);
        int16_t temp = extract_h(L_shl(L_abs, shift));
        // The quotient lies below 2: its integer bit apart.
        const bool twice = den < temp;
        temp = twice ? div_s(sub(temp, den), den) : div_s(temp, den);
        L_dm = L_shl(L_add(twice ? 0x8000 : 0, temp), 1);
        if (L_sump < 0)
            L_dm = L_negate(L_dm);
    }
    L_dm = L_shr(L_shl(L_dm, 14), shift);
    L_dm = L_shr(L_add(L_dm, L_shl(rav1[0], 11)), scal_rav1);
    int32_t L_temp = L_sub(L_dm, m_s.L_lastdm);
    m_s.L_lastdm = L_dm;
    if (L_temp < 0)
        L_temp = L_negate(L_temp);
    return L_sub(L_temp, STAT_THRESH) < 0;
}

void VoiceActivity::adaptThreshold(bool stat, bool ptch, const int16_t* rav1, int16_t scal_rav1, int16_t e_pvad,
                                   int16_t m_pvad, int16_t e_acf0, int16_t m_acf0)
{
    // A frame below the energy floor sets the threshold to its level.
    if (below(e_acf0, m_acf0, E_PTH, M_PTH)) {
        m_s.e_thvad = E_PLEV;
        m_s.m_thvad = M_PLEV;
        return;
    }
    // Only a stationary, aperiodic signal moves it, and only after a while.
    if (ptch || !stat) {
        m_s.adaptcount = 0;
        return;
    }
    m_s.adaptcount = add(m_s.adaptcount, 1);
    if (m_s.adaptcount <= ADP)
        return;

    // Decay.
    m_s.m_thvad = sub(m_s.m_thvad, shr(m_s.m_thvad, kDecayShift));
    if (m_s.m_thvad < 0x4000) {
        m_s.m_thvad = shl(m_s.m_thvad, 1);
        m_s.e_thvad = sub(m_s.e_thvad, 1);
    }
    // Three times the filtered energy, normalised again (up to 17 bits).
    int32_t L_temp = L_shr(L_mult(m_pvad, FAC), 1);
    int16_t e_temp = e_pvad;
    while (L_temp > 0x7FFF) {
        L_temp = L_shr(L_temp, 1);
        e_temp = add(e_temp, 1);
    }
    int16_t m_temp = extract_l(L_temp);
    // Rise by a sixteenth at most, and not beyond it.
    if (below(m_s.e_thvad, m_s.m_thvad, e_temp, m_temp)) {
        L_temp = L_add(m_s.m_thvad, shr(m_s.m_thvad, kRiseShift));
        if (L_temp > 0x7FFF) {
            m_s.m_thvad = extract_l(L_shr(L_temp, 1));
            m_s.e_thvad = add(m_s.e_thvad, 1);
        } else {
            m_s.m_thvad = extract_l(L_temp);
        }
        if (below(e_temp, m_temp, m_s.e_thvad, m_s.m_thvad)) {
            m_s.e_thvad = e_temp;
            m_s.m_thvad = m_temp;
        }
    }
    // No higher than the filtered energy plus the margin.
    if (e_pvad == E_MARGIN) {
        L_temp = L_add(m_pvad, M_MARGIN);
        m_temp = extract_l(L_shr(L_temp, 1));
        e_temp = add(e_pvad, 1);
    } else {
        const bool above = e_pvad > E_MARGIN;
        const int16_t big = above ? e_pvad : E_MARGIN;
        const int16_t mBig = above ? m_pvad : M_MARGIN;
        const int16_t mSmall = above ? shr(M_MARGIN, sub(e_pvad, E_MARGIN)) : shr(m_pvad, sub(E_MARGIN, e_pvad));
        L_temp = L_add(mBig, mSmall);
        if (L_temp > 0x7FFF) {
            e_temp = add(big, 1);
            m_temp = extract_l(L_shr(L_temp, 1));
        } else {
            e_temp = big;
            m_temp = extract_l(L_temp);
        }
    }
    if (below(e_temp, m_temp, m_s.e_thvad, m_s.m_thvad)) {
        m_s.e_thvad = e_temp;
        m_s.m_thvad = m_temp;
    }
    // The filter follows the noise.
    std::copy(rav1, rav1 + 9, m_s.rvad);
    m_s.scal_rvad = scal_rav1;
    m_s.adaptcount = ADP + 1;
}

int VoiceActivity::hangover(int vvad)
{
    m_s.burstcount = vvad ? add(m_s.burstcount, 1) : int16_t(0);
    if (m_s.burstcount >= BURSTCONST) {
        m_s.hangcount = HANGCONST;
        m_s.burstcount = BURSTCONST;
    }
    int vad = vvad;
    if (m_s.hangcount >= 0) {
        vad = 1;
        m_s.hangcount = sub(m_s.hangcount, 1);
    }
    return vad;
}

void VoiceActivity::updatePeriodicity(const int16_t* lags)
{
    int16_t lagcount = 0;
    for (int i = 0; i < 4; ++i) {
        const int16_t minlag = std::min(m_s.oldlag, lags[i]);
        const int16_t maxlag = std::max(m_s.oldlag, lags[i]);
        // The distance of the larger lag to the nearest multiple of the
        // smaller (lags lie within a factor of 3 of each other).
        int16_t smallag = maxlag;
        for (int j = 0; j < 3; ++j)
            if (smallag >= minlag)
                smallag = sub(smallag, minlag);
        const int16_t temp = sub(minlag, smallag);
        if (temp < smallag)
            smallag = temp;
        if (smallag < LTHRESH)
            lagcount = add(lagcount, 1);
        m_s.oldlag = lags[i];
    }
    m_s.veryoldlagcount = m_s.oldlagcount;
    m_s.oldlagcount = lagcount;
}

int VoiceActivity::step(const int32_t* L_ACF, int scalauto, const int16_t* lags)
{
    const int16_t scal = int16_t(std::clamp(scalauto, 0, 15));
    int16_t e_acf0, m_acf0, e_pvad, m_pvad;
    energy(L_ACF, scal, e_acf0, m_acf0, e_pvad, m_pvad);
    int32_t L_av0[9], L_av1[9];
    averageAcf(L_ACF, scal, L_av0, L_av1);
    int16_t rav1[9], scal_rav1 = 0;
    predictor(L_av1, rav1, scal_rav1);
    const bool stat = spectralComparison(rav1, scal_rav1, L_av0);
    const bool ptch = add(m_s.oldlagcount, m_s.veryoldlagcount) >= NTHRESH;
    adaptThreshold(stat, ptch, rav1, scal_rav1, e_pvad, m_pvad, e_acf0, m_acf0);
    const int vvad = below(m_s.e_thvad, m_s.m_thvad, e_pvad, m_pvad) ? 1 : 0;
    const int vad = hangover(vvad);
    updatePeriodicity(lags);
    return vad;
}

}  // namespace sonwell
