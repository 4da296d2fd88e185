#include "transcript/lh5.h"

#include <algorithm>
#include <cstring>

namespace {

// The method's parameters.
constexpr int kDicBits = 13;
constexpr uint32_t kDicSize = 1u << kDicBits;  // 8192
constexpr uint32_t kMaxMatch = 256;
constexpr uint32_t kThreshold = 3;
constexpr int kNC = 256 + kMaxMatch + 2 - kThreshold;  // 510 literal/length symbols
constexpr int kNP = kDicBits + 1;                      // 14 position classes
constexpr int kNT = 16 + 3;                            // 19 code-length symbols
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kMaxCodeLength = 16;

// ---------------------------------------------------------------------------
// Decoding tables. An entry's low 5 bits are the code length (0-16), or
// kLink (the entry names a sub-table for codes longer than the main table's
// index), or kBad (no code: an empty table or a symbol out of range). The
// bits above hold what the caller's payload function gave for the symbol,
// or the sub-table's number for a link.
constexpr uint32_t kLink = 17;
constexpr uint32_t kBad = 31;

// Calls used(i) for each symbol i of non-zero length, in order. Most
// symbols of a small block are unused: eight lengths at a time are skipped
// when all are 0.
template <typename Used>
void ForEachUsed(const uint8_t* lens, int n, Used used) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, lens + i, 8);
        if (eight == 0)
            continue;
        for (int k = i; k < i + 8; ++k) {
            if (lens[k] != 0)
                used(k);
        }
    }
    for (; i < n; ++i) {
        if (lens[i] != 0)
            used(i);
    }
}

template <typename T, typename Payload>
bool BuildTable(const uint8_t* lens, int n, int mainBits, T* mainTable, T* subTable, Payload payload) {
    uint32_t count[kMaxCodeLength + 1] = {};
    ForEachUsed(lens, n, [&](int i) { ++count[lens[i]]; });
    uint32_t kraft = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l)
        kraft += count[l] << (kMaxCodeLength - l);
    const uint32_t mainSize = 1u << mainBits;
    if (kraft == 0) {
        // No symbol at all: fine as long as the block never decodes one.
        std::fill(mainTable, mainTable + mainSize, static_cast<T>(kBad));
        return true;
    }
    if (kraft != (1u << kMaxCodeLength))
        return false;  // over-subscribed or incomplete: not a usable prefix code

    // Symbols in canonical order (by length, then by symbol): their codes
    // then increase, so the prefixes of long codes come in order too.
    uint16_t order[kNC];
    uint32_t offset[kMaxCodeLength + 2] = {};
    for (int l = 1; l <= kMaxCodeLength; ++l)
        offset[l + 1] = offset[l] + count[l];
    ForEachUsed(lens, n, [&](int i) { order[offset[lens[i]]++] = static_cast<uint16_t>(i); });
    const uint32_t used = offset[kMaxCodeLength + 1];
    const int subBits = kMaxCodeLength - mainBits;
    const uint32_t subMask = (1u << subBits) - 1;
    uint32_t code = 0;  // left-aligned to 16 bits
    int64_t currentPrefix = -1;
    uint32_t subCount = 0;
    for (uint32_t k = 0; k < used; ++k) {
        const int sym = order[k];
        const int l = lens[sym];
        const T entry = static_cast<T>(payload(sym) | static_cast<uint32_t>(l));
        if (l <= mainBits) {
            const uint32_t first = code >> subBits;
            std::fill(mainTable + first, mainTable + first + (1u << (mainBits - l)), entry);
        } else {
            const uint32_t prefix = code >> subBits;
            if (prefix != currentPrefix) {
                currentPrefix = prefix;
                mainTable[prefix] = static_cast<T>((subCount << 5) | kLink);
                ++subCount;
            }
            T* sub = subTable + ((subCount - 1) << subBits);
            const uint32_t first = code & subMask;
            std::fill(sub + first, sub + first + (1u << (kMaxCodeLength - l)), entry);
        }
        code += 1u << (kMaxCodeLength - l);
    }
    return true;
}

// A table of one symbol that takes no bits (the stream's short form).
template <typename T, typename Payload>
void FillSingle(int symbol, int n, int mainBits, T* mainTable, Payload payload) {
    const T entry = symbol < n ? static_cast<T>(payload(symbol)) : static_cast<T>(kBad);
    std::fill(mainTable, mainTable + (1u << mainBits), entry);
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline uint32_t CSymbolPayload(int sym) {
    return static_cast<uint32_t>(sym) << 5;
}

// Position classes: class j stands for distance - 1 = j (j < 2) or
// 2^(j-1) + the next j - 1 bits.
inline uint32_t PPayload(int j) {
    const uint32_t base = j < 2 ? static_cast<uint32_t>(j) : 1u << (j - 1);
    const uint32_t extra = j < 2 ? 0u : static_cast<uint32_t>(j - 1);
    return (base << 9) | (extra << 5);
}

constexpr int kCMainBits = 12;
constexpr int kPTMainBits = 8;

}  // namespace

// ===========================================================================
// Decoder

struct CDecompressionEngine::State {
    // Tables of the current block.
    // The literal/length table is indexed by cBits bits: the longest code
    // when it fits the main table, so that a small block (a page lump) fills
    // a table no larger than its codes need; kCMainBits with sub-tables
    // beyond.
    int cBits = kCMainBits;
    uint16_t cTable[1u << kCMainBits];
    uint16_t cSub[kNC << (kMaxCodeLength - kCMainBits)];
    uint32_t pTable[1u << kPTMainBits];
    uint32_t pSub[kNP << (kMaxCodeLength - kPTMainBits)];
    uint32_t tTable[1u << kPTMainBits];
    uint32_t tSub[kNT << (kMaxCodeLength - kPTMainBits)];
    uint8_t cLen[kNC];
    uint8_t ptLen[kNT];

    // Bits, most significant first: bc valid bits at the top of bb.
    uint64_t bb = 0;
    int bc = 0;
    // Zero bits added after the end of the input; once more of them have
    // been consumed than were added minus those still buffered, the stream
    // was too short.
    uint64_t padBits = 0;
    bool eof = false;

    const uint8_t* in = nullptr;
    const uint8_t* inEnd = nullptr;
    TXCodecReadFn read = nullptr;
    void* context = nullptr;
    static constexpr uint32_t kInputPiece = 1024;
    uint8_t inBuffer[kInputPiece + 8];

    uint32_t blockLeft = 0;

    // The dictionary of a streamed decode: 8192 bytes of history, 8192 of
    // new output and room for the longest match past the end.
    static constexpr size_t kWindowSize = 2 * kDicSize + 2 * kMaxMatch + 16;
    std::unique_ptr<uint8_t[]> window;

    void Start(const uint8_t* data, size_t length, TXCodecReadFn readFn, void* ctx) {
        bb = 0;
        bc = 0;
        padBits = 0;
        eof = false;
        in = data;
        inEnd = data + length;
        read = readFn;
        context = ctx;
        blockLeft = 0;
    }

    // More input from the callback; false at the end. Bytes not yet taken
    // (fewer than 8) move to the front of the buffer first.
    bool FillInput() {
        if (eof || read == nullptr) {
            eof = true;
            return false;
        }
        const size_t left = static_cast<size_t>(inEnd - in);
        std::memmove(inBuffer, in, left);
        const uint32_t got = read(inBuffer + left, kInputPiece, context);
        in = inBuffer;
        inEnd = inBuffer + left + std::min<uint32_t>(got, kInputPiece);
        if (got == 0) {
            eof = true;
            return left > 0;
        }
        return true;
    }

    // Fills bb to at least 56 bits (zero bits past the end of the input).
    // False when zero padding has been consumed: the input was too short.
    bool Refill() {
        if (bc >= 56)
            return true;
        if (inEnd - in >= 8) {
            bb |= LoadBigEndian64(in) >> bc;
            in += (63 - bc) >> 3;
            bc |= 56;
            return true;
        }
        while (bc <= 56) {
            if (in == inEnd && !FillInput()) {
                if (padBits > static_cast<uint64_t>(bc))
                    return false;
                padBits += 8;
                bc += 8;
                continue;
            }
            if (inEnd - in >= 8 && bc <= 56) {
                bb |= LoadBigEndian64(in) >> bc;
                in += (63 - bc) >> 3;
                bc |= 56;
                return true;
            }
            bb |= static_cast<uint64_t>(*in++) << (56 - bc);
            bc += 8;
        }
        return true;
    }

    bool Overrun() const { return padBits > static_cast<uint64_t>(bc); }

    // n bits (n <= 32) after a refill when needed.
    bool GetBits(int n, uint32_t& value) {
        if (bc < n && !Refill())
            return false;
        value = n == 0 ? 0 : static_cast<uint32_t>(bb >> (64 - n));
        bb <<= n;
        bc -= n;
        return true;
    }

    // The lengths of a code-length or position code.
    template <typename Payload>
    bool ReadPtLen(int nn, int nbit, int special, uint32_t* table, uint32_t* sub, Payload payload) {
        uint32_t n;
        if (!GetBits(nbit, n))
            return false;
        if (n == 0) {
            uint32_t c;
            if (!GetBits(nbit, c))
                return false;
            std::fill(ptLen, ptLen + nn, 0);
            FillSingle(static_cast<int>(c), nn, kPTMainBits, table, payload);
            return true;
        }
        if (n > static_cast<uint32_t>(nn))
            return false;
        int i = 0;
        while (i < static_cast<int>(n)) {
            if (!Refill())
                return false;
            int c = static_cast<int>(bb >> 61);
            if (c == 7) {
                // Seven and more: "111" then one more 1 bit per step, ended by a 0.
                const int ones = __builtin_clzll(~(bb << 3));
                c = 7 + ones;
                if (c > kMaxCodeLength)
                    return false;
                bb <<= c - 3;
                bc -= c - 3;
            } else {
                bb <<= 3;
                bc -= 3;
            }
            ptLen[i++] = static_cast<uint8_t>(c);
            if (i == special) {
                uint32_t zeros;
                if (!GetBits(2, zeros))
                    return false;
                for (uint32_t z = 0; z < zeros && i < nn; ++z)
                    ptLen[i++] = 0;
            }
        }
        std::fill(ptLen + i, ptLen + nn, 0);
        return BuildTable(ptLen, nn, kPTMainBits, table, sub, payload);
    }

    // One symbol through a code-length or position table.
    static bool Lookup32(uint64_t bits, const uint32_t* table, const uint32_t* sub, uint32_t& entry) {
        uint32_t e = table[bits >> (64 - kPTMainBits)];
        if ((e & 31) > kMaxCodeLength) {
            if ((e & 31) != kLink)
                return false;
            e = sub[((e >> 5) << (kMaxCodeLength - kPTMainBits)) +
                    ((bits >> 48) & ((1u << (kMaxCodeLength - kPTMainBits)) - 1))];
            if ((e & 31) > kMaxCodeLength)
                return false;
        }
        entry = e;
        return true;
    }

    bool ReadCLen() {
        uint32_t n;
        if (!GetBits(kCBits, n))
            return false;
        if (n == 0) {
            uint32_t c;
            if (!GetBits(kCBits, c))
                return false;
            std::fill(cLen, cLen + kNC, 0);
            cBits = 1;
            FillSingle(static_cast<int>(c), kNC, cBits, cTable, CSymbolPayload);
            return true;
        }
        if (n > static_cast<uint32_t>(kNC))
            return false;
        uint32_t i = 0;
        while (i < n) {
            if (!Refill())
                return false;
            uint32_t e;
            if (!Lookup32(bb, tTable, tSub, e))
                return false;
            const int len = static_cast<int>(e & 31);
            bb <<= len;
            bc -= len;
            const uint32_t c = e >> 5;
            if (c <= 2) {
                uint32_t run = 1;
                if (c == 1) {
                    if (!GetBits(4, run))
                        return false;
                    run += 3;
                } else if (c == 2) {
                    if (!GetBits(kCBits, run))
                        return false;
                    run += 20;
                }
                if (i + run > static_cast<uint32_t>(kNC))
                    return false;
                std::fill(cLen + i, cLen + i + run, 0);
                i += run;
            } else {
                cLen[i++] = static_cast<uint8_t>(c - 2);
            }
        }
        std::fill(cLen + i, cLen + kNC, 0);
        cBits = std::max<int>(1, std::min<int>(kCMainBits, *std::max_element(cLen, cLen + kNC)));
        return BuildTable(cLen, kNC, cBits, cTable, cSub, CSymbolPayload);
    }

    bool ReadBlockHeader() {
        uint32_t count;
        if (!GetBits(16, count) || count == 0)
            return false;
        if (!ReadPtLen(kNT, kTBits, 3, tTable, tSub, CSymbolPayload))
            return false;
        if (!ReadCLen())
            return false;
        if (!ReadPtLen(kNP, kPBits, -1, pTable, pSub, PPayload))
            return false;
        if (Overrun())
            return false;
        blockLeft = count;
        return true;
    }

    // Decodes into [pos, stop). base is the first byte a match may copy
    // from; matches are cut at clip; 8-byte copies may write up to
    // wideLimit. False on a damaged or short stream.
    bool Run(uint8_t* base, uint8_t*& posRef, uint8_t* stop, uint8_t* clip, uint8_t* wideLimit) {
        uint8_t* pos = posRef;
        while (pos < stop) {
            if (blockLeft == 0 && !ReadBlockHeader()) {
                posRef = pos;
                return false;
            }
            // Decode the rest of the block (or up to stop) with the bit
            // state in registers.
            uint64_t lbb = bb;
            int lbc = bc;
            const uint8_t* lin = in;
            uint32_t left = blockLeft;
            const int cShift = 64 - cBits;
            bool ok = true;
            while (left > 0 && pos < stop) {
                if (lbc < 44) {
                    if (inEnd - lin >= 8) {
                        lbb |= LoadBigEndian64(lin) >> lbc;
                        lin += (63 - lbc) >> 3;
                        lbc |= 56;
                    } else {
                        bb = lbb;
                        bc = lbc;
                        in = lin;
                        if (!Refill()) {
                            ok = false;
                            break;
                        }
                        lbb = bb;
                        lbc = bc;
                        lin = in;
                    }
                }
                uint32_t e = cTable[lbb >> cShift];
                if ((e & 31) > kMaxCodeLength) {
                    if ((e & 31) != kLink) {
                        ok = false;
                        break;
                    }
                    e = cSub[((e >> 5) << (kMaxCodeLength - kCMainBits)) +
                             ((lbb >> 48) & ((1u << (kMaxCodeLength - kCMainBits)) - 1))];
                }
                const int clen = static_cast<int>(e & 31);
                lbb <<= clen;
                lbc -= clen;
                --left;
                const uint32_t sym = e >> 5;
                if (sym < 256) {
                    *pos++ = static_cast<uint8_t>(sym);
                    continue;
                }
                const uint32_t matchLen = sym - (256 - kThreshold);
                uint32_t pe = pTable[lbb >> (64 - kPTMainBits)];
                if ((pe & 31) > kMaxCodeLength) {
                    if ((pe & 31) != kLink) {
                        ok = false;
                        break;
                    }
                    pe = pSub[((pe >> 5) << (kMaxCodeLength - kPTMainBits)) +
                              ((lbb >> 48) & ((1u << (kMaxCodeLength - kPTMainBits)) - 1))];
                }
                const int plen = static_cast<int>(pe & 31);
                const int extra = static_cast<int>((pe >> 5) & 15);
                lbb <<= plen;
                const uint32_t dist = (pe >> 9) + static_cast<uint32_t>((lbb >> 48) >> (16 - extra)) + 1;
                lbb <<= extra;
                lbc -= plen + extra;
                if (dist > static_cast<size_t>(pos - base)) {
                    ok = false;  // reaches before the first byte of output
                    break;
                }
                const uint32_t n = std::min<uint32_t>(matchLen, static_cast<uint32_t>(clip - pos));
                const uint8_t* src = pos - dist;
                if (dist >= 8 && wideLimit - pos >= static_cast<ptrdiff_t>(n + 8)) {
                    uint8_t* d = pos;
                    uint8_t* const end = pos + n;
                    do {
                        std::memcpy(d, src, 8);
                        d += 8;
                        src += 8;
                    } while (d < end);
                    pos = end;
                } else if (dist == 1) {
                    std::memset(pos, pos[-1], n);
                    pos += n;
                } else {
                    for (uint32_t k = 0; k < n; ++k)
                        pos[k] = src[k];
                    pos += n;
                }
            }
            bb = lbb;
            bc = lbc;
            in = lin;
            blockLeft = left;
            if (!ok || Overrun()) {
                posRef = pos;
                return false;
            }
        }
        posRef = pos;
        return true;
    }
};

CDecompressionEngine::CDecompressionEngine() = default;
CDecompressionEngine::~CDecompressionEngine() = default;

int CDecompressionEngine::DecompressMemory(const void* data, size_t compressedLength, void* out, uint32_t length) {
    if (length == 0)
        return 1;
    if (data == nullptr || out == nullptr)
        return 0;
    if (!m_state)
        m_state = std::make_unique<State>();
    State& s = *m_state;
    s.Start(static_cast<const uint8_t*>(data), compressedLength, nullptr, nullptr);
    auto* begin = static_cast<uint8_t*>(out);
    uint8_t* pos = begin;
    uint8_t* end = begin + length;
    return s.Run(begin, pos, end, end, end) && pos == end ? 1 : 0;
}

int CDecompressionEngine::Decompress(uint32_t length, TXCodecReadFn read, TXCodecWriteFn write, void* context) {
    if (length == 0)
        return 1;
    if (read == nullptr || write == nullptr)
        return 0;
    if (!m_state)
        m_state = std::make_unique<State>();
    State& s = *m_state;
    if (!s.window)
        s.window = std::make_unique<uint8_t[]>(State::kWindowSize);
    s.Start(s.inBuffer, 0, read, context);

    uint8_t* const w = s.window.get();
    uint8_t* const wEnd = w + State::kWindowSize;
    uint8_t* pos = w;
    uint8_t* chunk = w;  // the first chunk has no history before it
    uint64_t left = length;  // bytes not yet handed to write
    for (;;) {
        const uint64_t room = static_cast<uint64_t>(wEnd - chunk);
        uint8_t* const lengthEnd = left < room ? chunk + left : wEnd;
        uint8_t* const chunkEnd = chunk + kDicSize;
        uint8_t* const stop = std::min(chunkEnd, lengthEnd);
        if (!s.Run(w, pos, stop, lengthEnd, wEnd))
            return 0;
        if (left <= kDicSize) {
            const uint32_t n = static_cast<uint32_t>(left);
            return write(chunk, n, context) == n ? 1 : 0;
        }
        if (write(chunk, kDicSize, context) != kDicSize)
            return 0;
        left -= kDicSize;
        if (chunk == w) {
            chunk = w + kDicSize;
        } else {
            // Keep the last 8192 bytes (and a match's overflow) as history.
            std::memmove(w, w + kDicSize, static_cast<size_t>(pos - (w + kDicSize)));
            pos -= kDicSize;
        }
    }
}

// ===========================================================================
// Encoder

namespace {

// Code lengths of at most `limit` bits for the used symbols of freq (at
// least two of them); unused symbols get 0.
void MakeLengths(const uint32_t* freq, int n, int limit, uint8_t* lens) {
    uint16_t leaves[kNC];
    int used = 0;
    if (n > kNC)
        n = kNC;
    for (int i = 0; i < n; ++i) {
        lens[i] = 0;
        if (freq[i] != 0)
            leaves[used++] = static_cast<uint16_t>(i);
    }
    std::stable_sort(leaves, leaves + used, [&](uint16_t a, uint16_t b) { return freq[a] < freq[b]; });

    // Huffman's construction with two queues: sorted leaves, and internal
    // nodes, which are made in order of weight.
    uint64_t weight[2 * kNC];
    int32_t parent[2 * kNC];
    for (int i = 0; i < used; ++i)
        weight[i] = freq[leaves[i]];
    int nextLeaf = 0;
    int nextNode = used;
    int made = used;
    auto take = [&]() {
        if (nextLeaf < used && (nextNode >= made || weight[nextLeaf] <= weight[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    while (made < 2 * used - 1) {
        const int a = take();
        const int b = take();
        weight[made] = weight[a] + weight[b];
        parent[a] = made;
        parent[b] = made;
        ++made;
    }
    // Depths from the root down (parents are made after their children).
    uint8_t depth[2 * kNC];
    if (made < 1)
        return;
    depth[made - 1] = 0;
    for (int i = made - 2; i >= 0; --i)
        depth[i] = static_cast<uint8_t>(std::min(depth[parent[i]] + 1, 255));

    uint32_t count[256] = {};
    for (int i = 0; i < used; ++i)
        ++count[std::min<int>(depth[i], limit)];
    // Clamping made some codes too short; lengthen others until the code is
    // a complete prefix code again.
    uint64_t kraft = 0;
    for (int l = 1; l <= limit; ++l)
        kraft += static_cast<uint64_t>(count[l]) << (limit - l);
    while (kraft > (uint64_t{1} << limit)) {
        --count[limit];
        for (int l = limit - 1; l > 0; --l) {
            if (count[l] != 0) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The longest codes to the rarest symbols.
    int k = 0;
    for (int l = limit; l >= 1; --l) {
        for (uint32_t c = 0; c < count[l]; ++c)
            lens[leaves[k++]] = static_cast<uint8_t>(l);
    }
}

// Canonical codes for the lengths, as the decoder assigns them.
void MakeCodes(const uint8_t* lens, int n, uint16_t* codes) {
    uint32_t count[kMaxCodeLength + 1] = {};
    for (int i = 0; i < n; ++i)
        ++count[lens[i]];
    uint32_t next[kMaxCodeLength + 2];
    next[1] = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l)
        next[l + 1] = (next[l] + count[l]) << 1;
    for (int i = 0; i < n; ++i) {
        if (lens[i] != 0)
            codes[i] = static_cast<uint16_t>(next[lens[i]]++);
    }
}

inline int BitLength(uint32_t v) {
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

}  // namespace

struct CCompressionEngine::State {
    static constexpr uint32_t kWindowEnd = 2 * kDicSize;                  // slide when pos reaches it
    static constexpr uint32_t kTextSize = kDicSize + kDicSize + kMaxMatch;  // 8192 + 8448
    static constexpr uint32_t kFirstRead = kDicSize + kMaxMatch;          // 8448
    static constexpr int kHashBits = 15;
    static constexpr uint32_t kChainMask = 2 * kDicSize - 1;
    // One short of the dictionary, so any decoder with 8192 bytes of
    // history has the byte.
    static constexpr uint32_t kMaxDistance = kDicSize - 1;
    static constexpr uint32_t kMaxChain = 256;
    static constexpr uint32_t kBufferSize = 16384;
    static constexpr uint32_t kOutputSize = 1024;
    // Positions are absolute over the engine's life so that the hash tables
    // need no clearing between calls: anything below a stream's start is
    // stale. Restarted (with a clear) long before 32 bits run out.
    static constexpr uint32_t kFirstAbs = 1u << 16;
    static constexpr uint32_t kAbsLimit = 0xF0000000u;

    uint8_t text[kTextSize + 16] = {};
    uint32_t head[1u << kHashBits] = {};
    uint32_t prev[kChainMask + 1] = {};
    uint32_t nextAbs = kFirstAbs;
    uint32_t winAbs = 0;     // absolute position of text[0]
    uint32_t streamAbs = 0;  // absolute position of the stream's first byte
    uint32_t pos = 0;
    uint32_t end = 0;
    bool eof = false;

    std::unique_ptr<uint8_t[]> buf;  // the symbols of one block
    uint32_t bufPos = 0;
    uint32_t flagPos = 0;
    uint32_t flagMask = 0;
    uint32_t symbols = 0;
    uint32_t cFreq[kNC];
    uint32_t pFreq[kNP];
    uint32_t tFreq[kNT];
    uint8_t cLen[kNC];
    uint8_t pLen[kNP];
    uint8_t tLen[kNT];
    uint16_t cCode[kNC];
    uint16_t pCode[kNP];
    uint16_t tCode[kNT];

    uint8_t out[kOutputSize];
    uint32_t outPos = 0;
    uint64_t acc = 0;
    int accBits = 0;
    bool wroteAny = false;
    bool failed = false;

    TXCodecReadFn read = nullptr;
    TXCodecWriteFn write = nullptr;
    void* context = nullptr;

    uint32_t ReadInput(uint8_t* dst, uint32_t want) {
        uint32_t got = 0;
        while (got < want && !eof) {
            const uint32_t n = read(dst + got, want - got, context);
            if (n == 0)
                eof = true;
            got += std::min(n, want - got);
        }
        return got;
    }

    void Slide() {
        std::memmove(text, text + kDicSize, end - kDicSize);
        winAbs += kDicSize;
        pos -= kDicSize;
        end -= kDicSize;
        end += ReadInput(text + end, kDicSize);
    }

    static uint32_t Hash(const uint8_t* p) {
        const uint32_t v = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(uint32_t at) {
        const uint32_t h = Hash(text + at);
        const uint32_t abs = winAbs + at;
        prev[abs & kChainMask] = head[h];
        head[h] = abs;
    }

    static uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t maxLen) {
        uint32_t n = 0;
        while (n < maxLen) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            const uint64_t diff = x ^ y;
            if (diff != 0)
                return std::min(maxLen, n + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3));
            n += 8;
        }
        return maxLen;
    }

    // Inserts the position and answers its longest match (length 0 when
    // shorter than the threshold).
    uint32_t Find(uint32_t at, uint32_t& distance, uint32_t chainLimit) {
        const uint32_t h = Hash(text + at);
        const uint32_t cur = winAbs + at;
        uint32_t cand = head[h];
        prev[cur & kChainMask] = cand;
        head[h] = cur;
        const uint32_t maxLen = std::min(kMaxMatch, end - at);
        if (maxLen < kThreshold)
            return 0;
        const uint32_t low = std::max(streamAbs, cur - kMaxDistance);
        const uint8_t* const here = text + at;
        uint32_t best = kThreshold - 1;
        uint32_t chain = chainLimit;
        while (cand >= low && cand < cur && chain-- > 0) {
            const uint8_t* there = text + (cand - winAbs);
            if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
                const uint32_t l = MatchLength(there, here, maxLen);
                if (l > best) {
                    best = l;
                    distance = cur - cand;
                    if (l >= maxLen)
                        break;
                }
            }
            cand = prev[cand & kChainMask];
        }
        return best >= kThreshold ? best : 0;
    }

    // ---- bits out

    void FlushOut() {
        if (outPos == 0)
            return;
        wroteAny = true;
        if (!failed && write(out, outPos, context) != outPos)
            failed = true;  // nothing more is written
        outPos = 0;
    }

    void PutBits(int n, uint32_t value) {
        acc = (acc << n) | value;
        accBits += n;
        while (accBits >= 8) {
            accBits -= 8;
            out[outPos++] = static_cast<uint8_t>(acc >> accBits);
            if (outPos == kOutputSize)
                FlushOut();
        }
    }

    // ---- symbols

    void Output(uint32_t c, uint32_t p) {
        flagMask >>= 1;
        if (flagMask == 0) {
            flagMask = 0x80;
            if (bufPos >= kBufferSize - 3 * 8) {
                SendBlock();
                bufPos = 0;
            }
            flagPos = bufPos++;
            buf[flagPos] = 0;
        }
        buf[bufPos++] = static_cast<uint8_t>(c);
        ++cFreq[c];
        ++symbols;
        if (c >= 256) {
            buf[flagPos] |= static_cast<uint8_t>(flagMask);
            buf[bufPos++] = static_cast<uint8_t>(p >> 8);
            buf[bufPos++] = static_cast<uint8_t>(p);
            ++pFreq[BitLength(p)];
        }
    }

    static int Used(const uint32_t* freq, int n, int& only) {
        int used = 0;
        only = 0;
        for (int i = 0; i < n; ++i) {
            if (freq[i] != 0) {
                ++used;
                only = i;
            }
        }
        return used;
    }

    void CountTFreq(int n) {
        std::fill(tFreq, tFreq + kNT, 0);
        int i = 0;
        while (i < n) {
            const int k = cLen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2)
                    tFreq[0] += count;
                else if (count <= 18)
                    ++tFreq[1];
                else if (count == 19) {
                    ++tFreq[0];
                    ++tFreq[1];
                } else
                    ++tFreq[2];
            } else {
                ++tFreq[k + 2];
            }
        }
    }

    void WritePtLen(const uint8_t* lens, int n, int nbit, int special) {
        while (n > 0 && lens[n - 1] == 0)
            --n;
        PutBits(nbit, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            const int k = lens[i++];
            if (k <= 6)
                PutBits(3, static_cast<uint32_t>(k));
            else
                PutBits(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                while (i < 6 && lens[i] == 0)
                    ++i;
                PutBits(2, static_cast<uint32_t>(i - 3));
            }
        }
    }

    void WriteCLen(int n) {
        PutBits(kCBits, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            const int k = cLen[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) {
                    for (int j = 0; j < count; ++j)
                        PutBits(tLen[0], tCode[0]);
                } else if (count <= 18) {
                    PutBits(tLen[1], tCode[1]);
                    PutBits(4, static_cast<uint32_t>(count - 3));
                } else if (count == 19) {
                    PutBits(tLen[0], tCode[0]);
                    PutBits(tLen[1], tCode[1]);
                    PutBits(4, 15);
                } else {
                    PutBits(tLen[2], tCode[2]);
                    PutBits(kCBits, static_cast<uint32_t>(count - 20));
                }
            } else {
                PutBits(tLen[k + 2], tCode[k + 2]);
            }
        }
    }

    // A code of lengths for one of the small alphabets, or its one-symbol
    // short form.
    void WriteSmallCode(uint32_t* freq, uint8_t* lens, uint16_t* codes, int n, int nbit, int special) {
        int only;
        if (Used(freq, n, only) >= 2) {
            MakeLengths(freq, n, kMaxCodeLength, lens);
            MakeCodes(lens, n, codes);
            WritePtLen(lens, n, nbit, special);
        } else {
            std::fill(lens, lens + n, 0);
            std::fill(codes, codes + n, 0);
            PutBits(nbit, 0);
            PutBits(nbit, static_cast<uint32_t>(only));
        }
    }

    void SendBlock() {
        if (symbols == 0)
            return;
        PutBits(16, symbols);
        int onlyC;
        if (Used(cFreq, kNC, onlyC) >= 2) {
            MakeLengths(cFreq, kNC, kMaxCodeLength, cLen);
            MakeCodes(cLen, kNC, cCode);
            int n = kNC;
            while (n > 0 && cLen[n - 1] == 0)
                --n;
            CountTFreq(n);
            WriteSmallCode(tFreq, tLen, tCode, kNT, kTBits, 3);
            WriteCLen(n);
        } else {
            std::fill(cLen, cLen + kNC, 0);
            std::fill(cCode, cCode + kNC, 0);
            PutBits(kTBits, 0);
            PutBits(kTBits, 0);
            PutBits(kCBits, 0);
            PutBits(kCBits, static_cast<uint32_t>(onlyC));
        }
        WriteSmallCode(pFreq, pLen, pCode, kNP, kPBits, -1);

        uint32_t i = 0;
        uint32_t flags = 0;
        uint32_t mask = 0;
        for (uint32_t s = 0; s < symbols; ++s) {
            mask >>= 1;
            if (mask == 0) {
                mask = 0x80;
                flags = buf[i++];
            }
            if (flags & mask) {
                const uint32_t c = 256u + buf[i];
                const uint32_t p = (static_cast<uint32_t>(buf[i + 1]) << 8) | buf[i + 2];
                i += 3;
                PutBits(cLen[c], cCode[c]);
                const int j = BitLength(p);
                PutBits(pLen[j], pCode[j]);
                if (j > 1)
                    PutBits(j - 1, p & ((1u << (j - 1)) - 1));
            } else {
                const uint32_t c = buf[i++];
                PutBits(cLen[c], cCode[c]);
            }
        }
        std::fill(cFreq, cFreq + kNC, 0);
        std::fill(pFreq, pFreq + kNP, 0);
        symbols = 0;
    }

    void Begin(TXCodecReadFn readFn, TXCodecWriteFn writeFn, void* ctx) {
        if (!buf)
            buf = std::make_unique<uint8_t[]>(kBufferSize);
        if (nextAbs >= kAbsLimit) {
            std::fill(std::begin(head), std::end(head), 0);
            std::fill(std::begin(prev), std::end(prev), 0);
            nextAbs = kFirstAbs;
        }
        winAbs = nextAbs;
        streamAbs = winAbs + kDicSize;
        pos = 0;
        end = 0;
        eof = false;
        bufPos = 0;
        flagPos = 0;
        flagMask = 0;
        symbols = 0;
        std::fill(cFreq, cFreq + kNC, 0);
        std::fill(pFreq, pFreq + kNP, 0);
        outPos = 0;
        acc = 0;
        accBits = 0;
        wroteAny = false;
        failed = false;
        read = readFn;
        write = writeFn;
        context = ctx;
    }

    void Advance() {
        ++pos;
        if (pos >= kWindowEnd)
            Slide();
    }

    void Encode() {
        // The stream starts a dictionary's length into the window, so that
        // every slide keeps a whole dictionary behind the position.
        pos = kDicSize;
        end = kDicSize + ReadInput(text + kDicSize, kFirstRead);
        if (end > pos) {
            uint32_t dist = 0;
            uint32_t len = Find(pos, dist, kMaxChain);
            while (pos < end) {
                const uint32_t prevLen = len;
                const uint32_t prevDist = dist;
                const uint8_t literal = text[pos];
                Advance();
                len = 0;
                if (pos < end) {
                    if (prevLen >= kMaxMatch) {
                        Insert(pos);  // nothing can be longer
                    } else {
                        // A long match rarely loses to the next one: look less hard.
                        const uint32_t chain = prevLen >= 32 ? kMaxChain / 4 : kMaxChain;
                        len = Find(pos, dist, chain);
                    }
                }
                if (len > prevLen || prevLen < kThreshold) {
                    Output(literal, 0);
                    continue;
                }
                Output(prevLen + (256 - kThreshold), prevDist - 1);
                // The match covers the byte before pos and prevLen - 1 from pos.
                for (uint32_t k = 2; k < prevLen; ++k) {
                    Advance();
                    Insert(pos);
                }
                Advance();
                len = pos < end ? Find(pos, dist, kMaxChain) : 0;
            }
        }
        SendBlock();
        // Seven zero bits complete the last byte; the bits left over are
        // not written. An empty input still gives one byte, so that a
        // stream is never empty.
        if (accBits > 0 || (outPos == 0 && !wroteAny))
            PutBits(8 - accBits, 0);
        FlushOut();
        nextAbs = winAbs + kTextSize + 2 * kDicSize;
    }
};

CCompressionEngine::CCompressionEngine() = default;
CCompressionEngine::~CCompressionEngine() = default;

int CCompressionEngine::Compress(TXCodecReadFn read, TXCodecWriteFn write, void* context) {
    if (read == nullptr || write == nullptr)
        return 0;
    if (!m_state)
        m_state = std::make_unique<State>();
    m_state->Begin(read, write, context);
    m_state->Encode();
    return m_state->failed ? 0 : 1;
}

// ===========================================================================
// Memory compressor and decompressor

CMemoryCompressor::CMemoryCompressor(const void* data, uint32_t length)
    : m_data(static_cast<const uint8_t*>(data)), m_length(length) {}

CMemoryCompressor::~CMemoryCompressor() = default;

uint32_t CMemoryCompressor::Read(void* buffer, uint32_t count, void* context) {
    auto* self = static_cast<CMemoryCompressor*>(context);
    const uint32_t n = std::min(count, self->m_length - self->m_readPos);
    if (n > 0)
        std::memcpy(buffer, self->m_data + self->m_readPos, n);
    self->m_readPos += n;
    return n;
}

uint32_t CMemoryCompressor::Write(const void* buffer, uint32_t count, void* context) {
    auto* self = static_cast<CMemoryCompressor*>(context);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    self->m_output.insert(self->m_output.end(), bytes, bytes + count);
    return count;
}

uint32_t CMemoryCompressor::Compress() {
    m_readPos = 0;
    m_output.clear();
    if (m_data == nullptr && m_length > 0)
        return 0;
    m_output.reserve(m_length / 2 + 64);
    if (m_engine.Compress(Read, Write, this) != 1) {
        m_output.clear();
        return 0;
    }
    return static_cast<uint32_t>(m_output.size());
}

CMemoryDecompressor::CMemoryDecompressor(const void* data, uint32_t compressedLength, void* out, uint32_t length)
    : m_data(data), m_compressedLength(compressedLength), m_out(out), m_length(length) {}

CMemoryDecompressor::~CMemoryDecompressor() = default;

uint32_t CMemoryDecompressor::Decompress() {
    if (m_length == 0)
        return 0;
    return m_engine.DecompressMemory(m_data, m_compressedLength, m_out, m_length) == 1 ? m_length : 0;
}
