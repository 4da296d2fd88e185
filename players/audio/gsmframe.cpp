#include "players/audio/gsmframe.h"

#include <cstring>

namespace sonwell {

namespace {

constexpr int16_t kMinWord = -32768;
constexpr int16_t kMaxWord = 32767;

int16_t sat16(int32_t v)
{
    return v < kMinWord ? kMinWord : (v > kMaxWord ? kMaxWord : static_cast<int16_t>(v));
}

int16_t gadd(int16_t a, int16_t b) { return sat16(int32_t(a) + b); }
int16_t gsub(int16_t a, int16_t b) { return sat16(int32_t(a) - b); }

int16_t gmult(int16_t a, int16_t b)
{
    if (a == kMinWord && b == kMinWord)
        return kMaxWord;
    return static_cast<int16_t>((int32_t(a) * b) >> 15);
}

int16_t gmultR(int16_t a, int16_t b)
{
    if (a == kMinWord && b == kMinWord)
        return kMaxWord;
    return static_cast<int16_t>((int32_t(a) * b + 16384) >> 15);
}

int16_t gabs(int16_t a) { return a < 0 ? (a == kMinWord ? kMaxWord : static_cast<int16_t>(-a)) : a; }

int32_t gLadd(int32_t a, int32_t b)
{
    const int64_t s = int64_t(a) + b;
    return s < INT32_MIN ? INT32_MIN : (s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s));
}

// Left shifts that bring a 32-bit value to its normalised form.
int gnorm(int32_t a)
{
    if (a < 0) {
        if (a <= -1073741824)
            return 0;
        a = ~a;
    }
    if (a == 0)
        return 31;
    return __builtin_clz(static_cast<uint32_t>(a)) - 1;
}

int32_t lshl(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }
int16_t wshl(int32_t v, int n) { return static_cast<int16_t>(lshl(v, n)); }

int16_t gasr(int16_t a, int n);
int16_t gasl(int16_t a, int n)
{
    if (n >= 16) return 0;
    if (n <= -16) return a < 0 ? -1 : 0;
    if (n < 0) return gasr(a, -n);
    return wshl(a, n);
}
int16_t gasr(int16_t a, int n)
{
    if (n >= 16) return a < 0 ? -1 : 0;
    if (n <= -16) return 0;
    if (n < 0) return wshl(a, -n);
    return static_cast<int16_t>(a >> n);
}

// Restoring division of two positive values, num <= denum, to 15 bits.
int16_t gdiv(int16_t num, int16_t denum)
{
    if (num == 0)
        return 0;
    int32_t L_num = num;
    const int32_t L_denum = denum;
    int16_t div = 0;
    for (int k = 0; k < 15; ++k) {
        div = static_cast<int16_t>(div << 1);
        L_num <<= 1;
        if (L_num >= L_denum) {
            L_num -= L_denum;
            ++div;
        }
    }
    return div;
}

constexpr int16_t kLarA[8] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
constexpr int16_t kLarB[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
constexpr int16_t kLarMic[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr int16_t kLarMac[8] = {31, 31, 15, 15, 7, 7, 3, 3};
constexpr int16_t kLarInvA[8] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};
constexpr int16_t kQlb[4] = {3277, 11469, 21299, 32767};
constexpr int16_t kDlb[4] = {6554, 16384, 26214, 32767};
constexpr int16_t kH[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};
constexpr int16_t kNrFac[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
constexpr int16_t kFac[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};
constexpr int kWidths[17] = {7, 2, 2, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr int kLarWidths[8] = {6, 6, 5, 5, 4, 4, 3, 3};

void preprocess(GsmEncoderState& st, const int16_t* s, int16_t* so)
{
    int16_t z1 = st.z1;
    int32_t L_z2 = st.L_z2;
    int16_t mp = st.mp;
    for (int k = 0; k < 160; ++k) {
        // Downscaling and offset compensation.
        const int16_t SO = wshl(s[k] >> 3, 2);
        const int16_t s1 = static_cast<int16_t>(SO - z1);
        z1 = SO;
        int32_t L_s2 = lshl(s1, 15);
        int16_t msp = static_cast<int16_t>(L_z2 >> 15);
        const int16_t lsp = static_cast<int16_t>(L_z2 - lshl(msp, 15));
        L_s2 += gmultR(lsp, 32735);
        L_z2 = gLadd(int32_t(msp) * 32735, L_s2);
        // Pre-emphasis.
        const int32_t L_temp = gLadd(L_z2, 16384);
        msp = gmultR(mp, -28180);
        mp = static_cast<int16_t>(L_temp >> 15);
        so[k] = gadd(mp, msp);
    }
    st.z1 = z1;
    st.L_z2 = L_z2;
    st.mp = mp;
}

void autocorrelation(int16_t* s, int32_t* L_ACF, int16_t& scalauto)
{
    int16_t smax = 0;
    for (int k = 0; k < 160; ++k) {
        const int16_t t = gabs(s[k]);
        if (t > smax)
            smax = t;
    }
    scalauto = smax == 0 ? 0 : static_cast<int16_t>(4 - gnorm(lshl(smax, 16)));
    if (scalauto > 0) {
        const int16_t f = static_cast<int16_t>(16384 >> (scalauto - 1));
        for (int k = 0; k < 160; ++k)
            s[k] = gmultR(s[k], f);
    }
    for (int k = 0; k < 9; ++k) {
        int32_t sum = 0;
        for (int i = k; i < 160; ++i)
            sum += int32_t(s[i]) * s[i - k];
        L_ACF[k] = lshl(sum, 1);
    }
    if (scalauto > 0)
        for (int k = 0; k < 160; ++k)
            s[k] = wshl(s[k], scalauto);
}

void reflection(const int32_t* L_ACF, int16_t* r)
{
    if (L_ACF[0] == 0) {
        std::memset(r, 0, 8 * sizeof(int16_t));
        return;
    }
    const int temp0 = gnorm(L_ACF[0]);
    int16_t ACF[9], P[9], K[9];
    for (int k = 0; k < 9; ++k)
        ACF[k] = static_cast<int16_t>(lshl(L_ACF[k], temp0) >> 16);
    for (int i = 1; i <= 7; ++i)
        K[i] = ACF[i];
    K[0] = K[8] = 0;
    for (int i = 0; i <= 8; ++i)
        P[i] = ACF[i];
    for (int n = 1; n <= 8; ++n) {
        const int16_t t = gabs(P[1]);
        if (P[0] < t) {
            for (int i = n; i <= 8; ++i)
                r[i - 1] = 0;
            return;
        }
        int16_t rn = gdiv(t, P[0]);
        if (P[1] > 0)
            rn = static_cast<int16_t>(-rn);
        r[n - 1] = rn;
        if (n == 8)
            return;
        P[0] = gadd(P[0], gmultR(P[1], rn));
        for (int m = 1; m <= 8 - n; ++m) {
            P[m] = gadd(P[m + 1], gmultR(K[m], rn));
            K[m] = gadd(K[m], gmultR(P[m + 1], rn));
        }
    }
}

void toLAR(int16_t* r)
{
    for (int i = 0; i < 8; ++i) {
        int16_t t = gabs(r[i]);
        if (t < 22118)
            t = static_cast<int16_t>(t >> 1);
        else if (t < 31130)
            t = static_cast<int16_t>(t - 11059);
        else
            t = wshl(t - 26112, 2);
        r[i] = r[i] < 0 ? static_cast<int16_t>(-t) : t;
    }
}

void decodeLAR(const int16_t* LARc, int16_t* LARpp)
{
    for (int i = 0; i < 8; ++i) {
        int16_t t = wshl(gadd(LARc[i], kLarMic[i]), 10);
        t = gsub(t, static_cast<int16_t>(kLarB[i] * 2));
        t = gmultR(kLarInvA[i], t);
        LARpp[i] = gadd(t, t);
    }
}

void interpolate(int part, const int16_t* prev, const int16_t* cur, int16_t* LARp)
{
    for (int i = 0; i < 8; ++i) {
        switch (part) {
        case 0:
            LARp[i] = gadd(gadd(static_cast<int16_t>(prev[i] >> 2), static_cast<int16_t>(cur[i] >> 2)),
                           static_cast<int16_t>(prev[i] >> 1));
            break;
        case 1:
            LARp[i] = gadd(static_cast<int16_t>(prev[i] >> 1), static_cast<int16_t>(cur[i] >> 1));
            break;
        case 2:
            LARp[i] = gadd(gadd(static_cast<int16_t>(prev[i] >> 2), static_cast<int16_t>(cur[i] >> 2)),
                           static_cast<int16_t>(cur[i] >> 1));
            break;
        default:
            LARp[i] = cur[i];
        }
    }
}

void larToRp(int16_t* LARp)
{
    for (int i = 0; i < 8; ++i) {
        const bool neg = LARp[i] < 0;
        const int16_t t = gabs(LARp[i]);
        int16_t v;
        if (t < 11059)
            v = static_cast<int16_t>(t << 1);
        else if (t < 20070)
            v = static_cast<int16_t>(t + 11059);
        else
            v = gadd(static_cast<int16_t>(t >> 2), 26112);
        LARp[i] = neg ? static_cast<int16_t>(-v) : v;
    }
}

constexpr int kPartStart[5] = {0, 13, 27, 40, 160};

void shortTermAnalysis(GsmEncoderState& st, const int16_t* LARc, int16_t* s)
{
    int16_t* cur = st.LARpp[st.j];
    int16_t* prev = st.LARpp[st.j ^ 1];
    decodeLAR(LARc, cur);
    for (int part = 0; part < 4; ++part) {
        int16_t rp[8];
        interpolate(part, prev, cur, rp);
        larToRp(rp);
        for (int k = kPartStart[part]; k < kPartStart[part + 1]; ++k) {
            int16_t di = s[k];
            int16_t sav = di;
            for (int i = 0; i < 8; ++i) {
                const int16_t ui = st.u[i];
                st.u[i] = sav;
                sav = gadd(ui, gmultR(rp[i], di));
                di = gadd(di, gmultR(rp[i], ui));
            }
            s[k] = di;
        }
    }
    st.j ^= 1;
}

void ltpParameters(const int16_t* d, const int16_t* dp, int16_t& bcOut, int16_t& NcOut)
{
    int16_t dmax = 0;
    for (int k = 0; k < 40; ++k) {
        const int16_t t = gabs(d[k]);
        if (t > dmax)
            dmax = t;
    }
    const int temp = dmax == 0 ? 0 : gnorm(lshl(dmax, 16));
    const int scal = temp > 6 ? 0 : 6 - temp;
    int16_t wt[40];
    for (int k = 0; k < 40; ++k)
        wt[k] = static_cast<int16_t>(d[k] >> scal);
    int32_t L_max = 0;
    int16_t Nc = 40;
    for (int lambda = 40; lambda <= 120; ++lambda) {
        int32_t L_result = 0;
        for (int k = 0; k < 40; ++k)
            L_result += int32_t(wt[k]) * dp[k - lambda];
        if (L_result > L_max) {
            Nc = static_cast<int16_t>(lambda);
            L_max = L_result;
        }
    }
    NcOut = Nc;
    L_max = lshl(L_max, 1);
    L_max >>= (6 - scal);
    int32_t L_power = 0;
    for (int k = 0; k < 40; ++k) {
        const int32_t t = dp[k - Nc] >> 3;
        L_power += t * t;
    }
    L_power = lshl(L_power, 1);
    if (L_max <= 0) {
        bcOut = 0;
        return;
    }
    if (L_max >= L_power) {
        bcOut = 3;
        return;
    }
    const int n = gnorm(L_power);
    const int16_t R = static_cast<int16_t>(lshl(L_max, n) >> 16);
    const int16_t S = static_cast<int16_t>(lshl(L_power, n) >> 16);
    int16_t bc = 0;
    for (; bc <= 2; ++bc)
        if (R <= gmult(S, kDlb[bc]))
            break;
    bcOut = bc;
}

void xmaxcToExpMant(int16_t xmaxc, int16_t& expOut, int16_t& mantOut)
{
    int16_t exp = 0;
    if (xmaxc > 15)
        exp = static_cast<int16_t>((xmaxc >> 3) - 1);
    int16_t mant = static_cast<int16_t>(xmaxc - (exp << 3));
    if (mant == 0) {
        exp = -4;
        mant = 7;
    } else {
        while (mant <= 7) {
            mant = static_cast<int16_t>(mant << 1 | 1);
            --exp;
        }
        mant = static_cast<int16_t>(mant - 8);
    }
    expOut = exp;
    mantOut = mant;
}

void inverseQuantise(const int16_t* xMc, int16_t mant, int16_t exp, int16_t* xMp)
{
    const int16_t temp1 = kFac[mant];
    const int16_t temp2 = gsub(6, exp);
    const int16_t temp3 = gasl(1, gsub(temp2, 1));
    for (int i = 0; i < 13; ++i) {
        int16_t t = static_cast<int16_t>((xMc[i] << 1) - 7);
        t = wshl(t, 12);
        t = gmultR(temp1, t);
        t = gadd(t, temp3);
        xMp[i] = gasr(t, temp2);
    }
}

void gridPosition(int16_t Mc, const int16_t* xMp, int16_t* ep)
{
    for (int i = 0; i < 40; ++i)
        ep[i] = 0;
    for (int i = 0; i < 13; ++i)
        ep[(Mc & 3) + 3 * i] = xMp[i];
}

// Weighting, grid selection and quantisation of the subframe's residual e
// (e[-5 .. 44], zero outside 0 .. 39); e[0 .. 39] becomes the quantised
// excitation.
void rpeEncode(int16_t* e, int16_t& xmaxcOut, int16_t& McOut, int16_t* xMc, int16_t& xmaxRaw)
{
    int16_t x[40];
    for (int k = 0; k < 40; ++k) {
        int32_t L_result = 4096;
        for (int i = 0; i < 11; ++i)
            L_result += int32_t(e[k + i - 5]) * kH[i];
        x[k] = sat16(L_result >> 13);
    }
    int32_t EM = 0;
    int16_t Mc = 0;
    for (int m = 0; m < 4; ++m) {
        int32_t L_result = 0;
        for (int i = 0; i < 13 && m + 3 * i < 40; ++i) {
            const int32_t t = x[m + 3 * i] >> 2;
            L_result += t * t;
        }
        L_result = lshl(L_result, 1);
        if (m == 0 || L_result > EM) {
            Mc = static_cast<int16_t>(m);
            EM = L_result;
        }
    }
    int16_t xM[13];
    for (int i = 0; i < 13; ++i)
        xM[i] = x[Mc + 3 * i];
    int16_t xmax = 0;
    for (int i = 0; i < 13; ++i) {
        const int16_t t = gabs(xM[i]);
        if (t > xmax)
            xmax = t;
    }
    xmaxRaw = xmax;
    const int16_t xmaxc = gsmQuantiseXmax(xmax);
    int16_t exp, mant;
    xmaxcToExpMant(xmaxc, exp, mant);
    const int temp1 = 6 - exp;
    const int16_t temp2 = kNrFac[mant];
    for (int i = 0; i < 13; ++i) {
        int16_t t = wshl(xM[i], temp1);
        t = gmult(t, temp2);
        t = static_cast<int16_t>(t >> 12);
        xMc[i] = static_cast<int16_t>(t + 4);
    }
    int16_t xMp[13];
    inverseQuantise(xMc, mant, exp, xMp);
    gridPosition(Mc, xMp, e);
    xmaxcOut = xmaxc;
    McOut = Mc;
}

} // namespace

int16_t gsmQuantiseLAR(int i, int16_t lar)
{
    int16_t t = gmult(kLarA[i], lar);
    t = gadd(t, kLarB[i]);
    t = gadd(t, 256);
    t = static_cast<int16_t>(t >> 9);
    return static_cast<int16_t>(t > kLarMac[i] ? kLarMac[i] - kLarMic[i] : (t < kLarMic[i] ? 0 : t - kLarMic[i]));
}

int16_t gsmQuantiseXmax(int16_t xmax)
{
    int16_t exp = 0;
    int16_t t = static_cast<int16_t>(xmax >> 9);
    bool itest = false;
    for (int i = 0; i <= 5; ++i) {
        itest |= t <= 0;
        t = static_cast<int16_t>(t >> 1);
        if (!itest)
            ++exp;
    }
    return gadd(static_cast<int16_t>(xmax >> (exp + 5)), static_cast<int16_t>(exp << 3));
}

void gsmEncodeFrame(GsmEncoderState& st, const int16_t* samples, GsmFrame& out, GsmAnalysis* analysis)
{
    int16_t so[160];
    preprocess(st, samples, so);

    int32_t L_ACF[9];
    int16_t scalauto;
    autocorrelation(so, L_ACF, scalauto);
    int16_t lar[8];
    reflection(L_ACF, lar);
    toLAR(lar);
    for (int i = 0; i < 8; ++i)
        out.LARc[i] = gsmQuantiseLAR(i, lar[i]);
    if (analysis) {
        std::memcpy(analysis->L_ACF, L_ACF, sizeof L_ACF);
        analysis->scalauto = scalauto;
        std::memcpy(analysis->LAR, lar, sizeof lar);
    }
    shortTermAnalysis(st, out.LARc, so);

    int16_t* dp = st.dp0 + 120;
    for (int k = 0; k < 4; ++k) {
        const int16_t* d = so + 40 * k;
        ltpParameters(d, dp, out.bc[k], out.Nc[k]);
        const int16_t bp = kQlb[out.bc[k]];
        int16_t ebuf[50] = {};
        int16_t* e = ebuf + 5;
        int16_t dpp[40];
        for (int i = 0; i < 40; ++i) {
            dpp[i] = gmultR(bp, dp[i - out.Nc[k]]);
            e[i] = gsub(d[i], dpp[i]);
        }
        int16_t xmax;
        rpeEncode(e, out.xmaxc[k], out.Mc[k], out.xMc + 13 * k, xmax);
        if (analysis)
            analysis->xmax[k] = xmax;
        for (int i = 0; i < 40; ++i)
            dp[i] = gadd(e[i], dpp[i]);
        dp += 40;
    }
    std::memmove(st.dp0, st.dp0 + 160, 120 * sizeof(int16_t));
}

void gsmDecodeFrame(GsmDecoderState& st, const GsmFrame& in, int16_t* samples)
{
    int16_t wt[160];
    int16_t* drp = st.dp0 + 120;
    for (int j = 0; j < 4; ++j) {
        int16_t exp, mant, xMp[13], erp[40];
        xmaxcToExpMant(static_cast<int16_t>(in.xmaxc[j] & 63), exp, mant);
        int16_t xMc[13];
        for (int i = 0; i < 13; ++i)
            xMc[i] = static_cast<int16_t>(in.xMc[13 * j + i] & 7);
        inverseQuantise(xMc, mant, exp, xMp);
        gridPosition(in.Mc[j], xMp, erp);

        const int16_t Ncr = in.Nc[j];
        const int16_t Nr = (Ncr < 40 || Ncr > 120) ? st.nrp : Ncr;
        st.nrp = Nr;
        const int16_t brp = kQlb[in.bc[j] & 3];
        for (int k = 0; k < 40; ++k)
            drp[k] = gadd(erp[k], gmultR(brp, drp[k - Nr]));
        for (int k = 0; k < 40; ++k)
            wt[40 * j + k] = drp[k];
        std::memmove(st.dp0, st.dp0 + 40, 120 * sizeof(int16_t));
    }

    int16_t* cur = st.LARpp[st.j];
    int16_t* prev = st.LARpp[st.j ^ 1];
    decodeLAR(in.LARc, cur);
    for (int part = 0; part < 4; ++part) {
        int16_t rrp[8];
        interpolate(part, prev, cur, rrp);
        larToRp(rrp);
        for (int k = kPartStart[part]; k < kPartStart[part + 1]; ++k) {
            int16_t sri = wt[k];
            for (int i = 7; i >= 0; --i) {
                sri = gsub(sri, gmultR(rrp[i], st.v[i]));
                st.v[i + 1] = gadd(st.v[i], gmultR(rrp[i], sri));
            }
            st.v[0] = sri;
            samples[k] = sri;
        }
    }
    st.j ^= 1;

    int16_t msr = st.msr;
    for (int k = 0; k < 160; ++k) {
        msr = gadd(samples[k], gmultR(msr, 28180));
        samples[k] = static_cast<int16_t>(gadd(msr, msr) & 0xFFF8);
    }
    st.msr = msr;
}

namespace {

struct BitWriter {
    uint8_t* p;
    int bit;
    void put(int value, int width)
    {
        for (int i = 0; i < width; ++i, ++bit) {
            const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
            if ((value >> i) & 1)
                p[bit >> 3] |= mask;
            else
                p[bit >> 3] &= static_cast<uint8_t>(~mask);
        }
    }
};

struct BitReader {
    const uint8_t* p;
    int bit;
    int16_t get(int width)
    {
        int v = 0;
        for (int i = 0; i < width; ++i, ++bit)
            v |= ((p[bit >> 3] >> (bit & 7)) & 1) << i;
        return static_cast<int16_t>(v);
    }
};

} // namespace

void gsmPackFrame(const GsmFrame& f, uint8_t* packet, int index)
{
    BitWriter w{packet, 260 * index};
    for (int i = 0; i < 8; ++i)
        w.put(f.LARc[i], kLarWidths[i]);
    for (int k = 0; k < 4; ++k) {
        const int16_t head[4] = {f.Nc[k], f.bc[k], f.Mc[k], f.xmaxc[k]};
        for (int i = 0; i < 17; ++i)
            w.put(i < 4 ? head[i] : f.xMc[13 * k + i - 4], kWidths[i]);
    }
    if (index == 0)
        packet[32] &= 0x0F;
}

void gsmUnpackFrame(const uint8_t* packet, int index, GsmFrame& f)
{
    BitReader r{packet, 260 * index};
    for (int i = 0; i < 8; ++i)
        f.LARc[i] = r.get(kLarWidths[i]);
    for (int k = 0; k < 4; ++k) {
        f.Nc[k] = r.get(7);
        f.bc[k] = r.get(2);
        f.Mc[k] = r.get(2);
        f.xmaxc[k] = r.get(6);
        for (int i = 0; i < 13; ++i)
            f.xMc[13 * k + i] = r.get(3);
    }
}

} // namespace sonwell
