// The lump codec (-lh5- bare streams) and the CRC-32 checksum: round trips
// through both engines and the memory forms, the callback piece sizes,
// damaged streams that must fail (hand-built bit streams), and streams
// checked against outside LHA tools in both directions.
#include "transcript/lh5.h"
#include "transcript/txcrc.h"

#include "platform/fs/faultfs.h"
#include "testsupport/bytes.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qvtest::Bytes;

// Deposition-like text: question and answer lines, speaker lines, numbers.
Bytes TranscriptText(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the", "witness", "document", "exhibit", "counsel", "did", "you",
                                         "see", "on", "that", "day", "correct", "yes", "no", "I", "don't",
                                         "recall", "Mr.", "Smith", "objection", "form", "contract", "meeting"};
    std::mt19937 rng(seed);
    std::string text;
    int line = 1;
    while (text.size() < size) {
        const uint32_t kind = rng() % 4;
        text += std::to_string(line) + (line < 10 ? "   " : "  ");
        text += kind == 0 ? "Q.  " : kind == 1 ? "A.  " : kind == 2 ? "MR. JONES:  " : "     ";
        const int words = 3 + static_cast<int>(rng() % 9);
        for (int w = 0; w < words; ++w)
            text += std::string(kWords[rng() % (sizeof kWords / sizeof kWords[0])]) + (w + 1 < words ? " " : "");
        text += rng() % 3 == 0 ? "?\r\n" : ".\r\n";
        line = line % 25 + 1;
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

Bytes Compress(const Bytes& data) {
    CMemoryCompressor c(data.data(), static_cast<uint32_t>(data.size()));
    const uint32_t n = c.Compress();
    return Bytes(c.GetData(), c.GetData() + n);
}

// 0 on failure, else the decoded bytes in out.
uint32_t Decompress(const Bytes& stream, uint32_t length, Bytes& out) {
    out.assign(length, 0xEE);
    CMemoryDecompressor d(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), length);
    return d.Decompress();
}

// Callbacks over memory that hand out or take at most `piece` bytes a call
// and record what each call asked for.
struct Streams {
    const Bytes* input = nullptr;
    size_t readPos = 0;
    uint32_t piece = 0xFFFFFFFF;
    Bytes output;
    std::vector<uint32_t> reads;
    std::vector<uint32_t> writes;
    uint32_t writeRoom = 0xFFFFFFFF;

    static uint32_t Read(void* buffer, uint32_t count, void* context) {
        auto* s = static_cast<Streams*>(context);
        s->reads.push_back(count);
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>({count, s->piece, s->input->size() - s->readPos}));
        std::memcpy(buffer, s->input->data() + s->readPos, n);
        s->readPos += n;
        return n;
    }
    static uint32_t Write(const void* buffer, uint32_t count, void* context) {
        auto* s = static_cast<Streams*>(context);
        s->writes.push_back(count);
        const uint32_t n = std::min(count, s->writeRoom);
        s->writeRoom -= n;
        const auto* b = static_cast<const uint8_t*>(buffer);
        s->output.insert(s->output.end(), b, b + n);
        return n;
    }
};

// Guards the whole codec: every kind of input survives both engines, the
// memory forms and the streaming forms, with callbacks that deliver a few
// bytes at a time.
TEST(Lh5Codec, RoundTripsThroughMemoryAndStreamingForms) {
    std::mt19937 rng(7);
    struct Case {
        const char* name;
        Bytes data;
    };
    Bytes ab(70000);
    for (auto& b : ab)
        b = "ab"[rng() % 2];
    const std::vector<Case> cases = {
        {"one byte", {'x'}},
        {"two bytes", {'x', 'y'}},
        {"short text", TranscriptText(100, 1)},
        {"one page", TranscriptText(1800, 2)},
        {"dictionary size", TranscriptText(8192, 3)},
        {"first read plus one", TranscriptText(8449, 4)},
        {"window end", TranscriptText(16384, 5)},
        {"many slides and blocks", TranscriptText(300000, 6)},
        {"one repeated byte", Bytes(100000, ' ')},
        {"two letters", ab},
        {"random", qvtest::RandomBytes(rng, 100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = Compress(c.data);
        ASSERT_FALSE(stream.empty());
        Bytes out;
        ASSERT_EQ(c.data.size(), Decompress(stream, static_cast<uint32_t>(c.data.size()), out));
        EXPECT_EQ(c.data, out);

        // The streaming forms, fed 1 to 7 bytes a call.
        Streams enc;
        enc.input = &c.data;
        enc.piece = 1 + static_cast<uint32_t>(c.data.size() % 7);
        CCompressionEngine encoder;
        ASSERT_EQ(1, encoder.Compress(Streams::Read, Streams::Write, &enc));
        EXPECT_EQ(stream, enc.output);
        Streams dec;
        dec.input = &stream;
        dec.piece = 3;
        CDecompressionEngine decoder;
        ASSERT_EQ(1, decoder.Decompress(static_cast<uint32_t>(c.data.size()), Streams::Read, Streams::Write, &dec));
        EXPECT_EQ(c.data, dec.output);
    }
}

// The engines keep their tables between calls: what one stream left in
// the match tables must never leak into the next.
TEST(Lh5Codec, OneEngineCompressesManyStreamsIndependently) {
    CCompressionEngine encoder;
    CDecompressionEngine decoder;
    for (uint32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Bytes data = TranscriptText(500 + i * 997, i % 3);  // similar texts: stale matches would be found
        Streams enc;
        enc.input = &data;
        ASSERT_EQ(1, encoder.Compress(Streams::Read, Streams::Write, &enc));
        Bytes out(data.size());
        ASSERT_EQ(1, decoder.DecompressMemory(enc.output.data(), enc.output.size(), out.data(),
                                              static_cast<uint32_t>(out.size())));
        EXPECT_EQ(data, out);
    }
}

// The callback contract: the encoder reads 8448 bytes first and 8192 after,
// writes at most 1024 at a time; the decoder reads at most 1024 and writes
// 8192-byte pieces and one smaller last piece.
TEST(Lh5Codec, CallbacksSeeTheDocumentedPieceSizes) {
    const Bytes data = TranscriptText(40000, 9);
    Streams enc;
    enc.input = &data;
    CCompressionEngine encoder;
    ASSERT_EQ(1, encoder.Compress(Streams::Read, Streams::Write, &enc));
    ASSERT_GE(enc.reads.size(), 2u);
    EXPECT_EQ(8448u, enc.reads[0]);
    EXPECT_EQ(8192u, enc.reads[1]);
    for (size_t i = 1; i < enc.reads.size(); ++i)
        EXPECT_LE(enc.reads[i], 8192u);  // after a short answer: the rest of the piece
    for (uint32_t w : enc.writes)
        EXPECT_LE(w, 1024u);

    Streams dec;
    dec.input = &enc.output;
    CDecompressionEngine decoder;
    ASSERT_EQ(1, decoder.Decompress(static_cast<uint32_t>(data.size()), Streams::Read, Streams::Write, &dec));
    for (uint32_t r : dec.reads)
        EXPECT_LE(r, 1024u);
    EXPECT_EQ((std::vector<uint32_t>{8192, 8192, 8192, 8192, 40000 - 4 * 8192}), dec.writes);
}

// A write that takes fewer bytes than given fails the call, on either side.
TEST(Lh5Codec, ShortWriteFails) {
    const Bytes data = TranscriptText(30000, 10);
    Streams enc;
    enc.input = &data;
    enc.writeRoom = 100;
    CCompressionEngine encoder;
    EXPECT_EQ(0, encoder.Compress(Streams::Read, Streams::Write, &enc));

    const Bytes stream = Compress(data);
    Streams dec;
    dec.input = &stream;
    dec.writeRoom = 9000;
    CDecompressionEngine decoder;
    EXPECT_EQ(0, decoder.Decompress(static_cast<uint32_t>(data.size()), Streams::Read, Streams::Write, &dec));
}

// Regression for lost objects: with room of length x 1.1 a small object
// did not fit and was stored without its data. Every input compresses now.
TEST(Lh5Codec, MemoryCompressorFitsEveryInput) {
    std::mt19937 rng(3);
    const std::vector<Bytes> inputs = {{'q'}, qvtest::RandomBytes(rng, 5), qvtest::RandomBytes(rng, 3000),
                                       TranscriptText(100000, 11)};
    for (const Bytes& data : inputs) {
        SCOPED_TRACE(data.size());
        CMemoryCompressor c(data.data(), static_cast<uint32_t>(data.size()));
        const uint32_t n = c.Compress();
        ASSERT_GT(n, 0u);
        Bytes out;
        EXPECT_EQ(data.size(), Decompress(Bytes(c.GetData(), c.GetData() + n), static_cast<uint32_t>(data.size()), out));
        EXPECT_EQ(data, out);
    }
    // Ordinary text does compress.
    EXPECT_LT(Compress(TranscriptText(100000, 12)).size(), 100000u / 3);
    // Nothing to compress: a one-byte stream, and nothing to produce.
    CMemoryCompressor empty(nullptr, 0);
    EXPECT_EQ(1u, empty.Compress());
    Bytes out;
    EXPECT_EQ(0u, Decompress({0}, 0, out));
}

// ---------------------------------------------------------------------------
// Damaged streams

// Bits most significant first, as the stream carries them.
class BitWriter {
public:
    BitWriter& Put(int n, uint32_t value) {
        for (int i = n - 1; i >= 0; --i) {
            m_acc = static_cast<uint8_t>((m_acc << 1) | ((value >> i) & 1));
            if (++m_bits == 8) {
                m_bytes.push_back(m_acc);
                m_bits = 0;
            }
        }
        return *this;
    }
    // The short form of a code-length or position code: one symbol, no bits.
    BitWriter& Single(int nbit, uint32_t symbol) { return Put(nbit, 0).Put(nbit, symbol); }
    // A block header with one-symbol literal/length and position codes.
    BitWriter& SingleBlock(uint32_t count, uint32_t cSymbol, uint32_t pSymbol) {
        return Put(16, count).Single(5, 0).Single(9, cSymbol).Single(4, pSymbol);
    }
    Bytes Done() const {
        Bytes b = m_bytes;
        if (m_bits > 0)
            b.push_back(static_cast<uint8_t>(m_acc << (8 - m_bits)));
        return b;
    }

private:
    Bytes m_bytes;
    uint8_t m_acc = 0;
    int m_bits = 0;
};

// A code-length code of symbols 2 (long zero run) and 3 (length 1), one bit
// each: lengths 0, 0, 1, then no extra zeros, then 1.
BitWriter& TwoSymbolTCode(BitWriter& w) {
    return w.Put(5, 4).Put(3, 0).Put(3, 0).Put(3, 1).Put(2, 0).Put(3, 1);
}

// Each damaged stream fails (0, never zero-filled output); each control row
// beside it shows the hand-built form is otherwise sound.
TEST(Lh5Codec, DamagedStreamsFail) {
    struct Case {
        const char* name;
        Bytes stream;
        uint32_t length;
        const char* expect;  // null: must fail
    };
    BitWriter zeroRunTooLong;
    TwoSymbolTCode(zeroRunTooLong.Put(16, 1)).Put(9, 510).Put(1, 0).Put(9, 511).Single(4, 0);
    BitWriter zeroRunControl;  // 65 zeros, then 'A' and 'B' with one bit each; data "0" "1"
    TwoSymbolTCode(zeroRunControl.Put(16, 2)).Put(9, 67).Put(1, 0).Put(9, 45).Put(1, 1).Put(1, 1);
    zeroRunControl.Single(4, 0).Put(1, 0).Put(1, 1);
    const std::vector<Case> cases = {
        {"control: one literal", BitWriter().SingleBlock(1, 'A', 0).Done(), 1, "A"},
        {"block of no symbols", BitWriter().SingleBlock(0, 'A', 0).Done(), 1, nullptr},
        {"literal/length symbol out of range", BitWriter().SingleBlock(1, 510, 0).Done(), 1, nullptr},
        {"match before the start of output", BitWriter().SingleBlock(1, 256, 0).Done(), 3, nullptr},
        {"control: literal then match", BitWriter().SingleBlock(1, 'A', 0).SingleBlock(1, 256, 0).Done(), 4,
         "AAAA"},
        {"position symbol out of range, used",
         BitWriter().SingleBlock(1, 'A', 0).SingleBlock(1, 256, 14).Done(), 4, nullptr},
        // Encoders leave a stale symbol in a position code no match uses.
        {"position symbol out of range, unused", BitWriter().SingleBlock(1, 'A', 15).Done(), 1, "A"},
        {"code-length code of 20 symbols", BitWriter().Put(16, 1).Put(5, 20).Done(), 1, nullptr},
        {"position code of 15 symbols",
         BitWriter().Put(16, 1).Single(5, 0).Single(9, 'A').Put(4, 15).Done(), 1, nullptr},
        {"over-subscribed code", BitWriter().Put(16, 1).Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0).Done(), 1,
         nullptr},
        {"incomplete code", BitWriter().Put(16, 1).Put(5, 1).Put(3, 1).Single(9, 'A').Single(4, 0).Done(), 1,
         nullptr},
        {"code length 17", BitWriter().Put(16, 1).Put(5, 1).Put(13, 0x1FFE).Done(), 1, nullptr},
        {"zero run past the last symbol", zeroRunTooLong.Done(), 1, nullptr},
        {"control: zero run", zeroRunControl.Done(), 2, "AB"},
        {"stream shorter than the length", BitWriter().SingleBlock(1, 'A', 0).Done(), 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        const uint32_t got = Decompress(c.stream, c.length, out);
        if (c.expect == nullptr) {
            EXPECT_EQ(0u, got);
        } else {
            ASSERT_EQ(c.length, got);
            EXPECT_EQ(std::string(c.expect), std::string(out.begin(), out.end()));
        }
        // The streaming decoder agrees.
        Streams dec;
        dec.input = &c.stream;
        CDecompressionEngine decoder;
        EXPECT_EQ(c.expect == nullptr ? 0 : 1, decoder.Decompress(c.length, Streams::Read, Streams::Write, &dec));
    }
}

// Regression for the zero padding of a short stream: every cut-off stream
// fails instead of giving bytes of no use, and so does a length beyond the
// stream's content.
TEST(Lh5Codec, TruncatedStreamFails) {
    const Bytes data = TranscriptText(3000, 13);
    const Bytes stream = Compress(data);
    Bytes out;
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        const Bytes prefix(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
        ASSERT_EQ(0u, Decompress(prefix, static_cast<uint32_t>(data.size()), out)) << "cut at " << cut;
    }
    EXPECT_EQ(0u, Decompress(stream, static_cast<uint32_t>(data.size() + 1), out));
    EXPECT_EQ(data.size(), Decompress(stream, static_cast<uint32_t>(data.size()), out));
}

// Damaged bytes anywhere never take the decoder outside its buffers (the
// sanitizer build checks that); the result is a failure or length bytes.
TEST(Lh5Codec, RandomDamageStaysInBounds) {
    std::mt19937 rng(21);
    const Bytes data = TranscriptText(20000, 14);
    const Bytes stream = Compress(data);
    CDecompressionEngine decoder;
    Bytes out(data.size());
    for (int i = 0; i < 3000; ++i) {
        Bytes damaged = stream;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        const int r = decoder.DecompressMemory(damaged.data(), damaged.size(), out.data(),
                                               static_cast<uint32_t>(out.size()));
        ASSERT_TRUE(r == 0 || r == 1);
    }
}

// ---------------------------------------------------------------------------
// Outside tools

uint16_t Crc16(const Bytes& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void PutLe(Bytes& b, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An archive of one member "data.bin" around a bare stream: header level 0
// or 1, then the end mark.
Bytes LhaArchive(const Bytes& stream, const Bytes& original, int level) {
    const std::string name = "data.bin";
    Bytes h = {0, 0, '-', 'l', 'h', '5', '-'};
    PutLe(h, static_cast<uint32_t>(stream.size()), 4);  // level 1: no extension headers to add
    PutLe(h, static_cast<uint32_t>(original.size()), 4);
    PutLe(h, 0x5A210000, 4);  // a DOS date and time
    h.push_back(0x20);
    h.push_back(static_cast<uint8_t>(level));
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    PutLe(h, Crc16(original), 2);
    if (level == 1) {
        h.push_back('U');  // system
        PutLe(h, 0, 2);    // no extension header follows
    }
    h[0] = static_cast<uint8_t>(h.size() - 2);
    uint8_t sum = 0;
    for (size_t i = 2; i < h.size(); ++i)
        sum = static_cast<uint8_t>(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), stream.begin(), stream.end());
    h.push_back(0);
    return h;
}

TEST(Lh5Outside, Crc16OfTheArchiveHeaderIsTheStandardOne) {
    const std::string check = "123456789";
    EXPECT_EQ(0xBB3D, Crc16(Bytes(check.begin(), check.end())));
}

// Our streams, wrapped in an archive header, decode with lhasa and 7-Zip.
TEST(Lh5Outside, OurStreamsDecodeWithLhasaAnd7Zip) {
    std::string sevenZip;
    for (const char* name : {"7z", "7zz"}) {
        if (sevenZip.empty() && qvtest::ToolAvailable(name))
            sevenZip = name;
    }
    if (!qvtest::ToolAvailable("lhasa") && sevenZip.empty())
        GTEST_SKIP() << "neither lhasa nor 7-Zip is installed";
    // With one of the two only, the test runs and still says what it left out.
    const bool lhasa = qvtest::ToolOrSkip("lhasa");
    if (sevenZip.empty())
        qvtest::ToolOrSkip("7zz");
    std::mt19937 rng(5);
    const std::vector<Bytes> inputs = {{'x'}, TranscriptText(1800, 15), TranscriptText(250000, 16),
                                       Bytes(40000, ' '), qvtest::RandomBytes(rng, 30000)};
    qvtest::TempDir dir("qvlh5-");
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (int level : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "input " << i << " level " << level);
            qvtest::TempFile archive("a", dir.Path());
            ASSERT_TRUE(archive.Write(LhaArchive(Compress(inputs[i]), inputs[i], level)));
            if (lhasa) {
                const auto out = qvtest::RunTool({"lhasa", "-pq", archive.Path()});
                ASSERT_TRUE(out.has_value());
                EXPECT_EQ(inputs[i], *out);
            }
            if (!sevenZip.empty()) {
                const auto out = qvtest::RunTool({sevenZip, "x", "-so", "-tlzh", archive.Path()});
                ASSERT_TRUE(out.has_value());
                EXPECT_EQ(inputs[i], *out);
            }
        }
    }
}

uint32_t GetLe(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}

// Streams of another encoder (the Java LHA tool) decode here to the same
// bytes. The bare stream is taken out of the archive's first header.
TEST(Lh5Outside, ForeignStreamsDecodeHere) {
    if (!qvtest::ToolAvailable("jlha") || !qvtest::ToolAvailable("java"))
        GTEST_SKIP() << "jlha is not installed";
    qvtest::TempDir dir("qvjlha-");
    const std::vector<Bytes> inputs = {TranscriptText(2000, 17), TranscriptText(200000, 18), Bytes(50000, 'z')};
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string file = dir.Path() + "/in" + std::to_string(i) + ".txt";
        const std::string archivePath = dir.Path() + "/out" + std::to_string(i) + ".lzh";
        XFile f;
        ASSERT_TRUE(f.Open(file, kXFileModeWrite));
        ASSERT_TRUE(f.Write(inputs[i].data(), static_cast<uint32_t>(inputs[i].size())));
        ASSERT_TRUE(f.Close());
        ASSERT_TRUE(qvtest::RunTool({"jlha", "ao5", archivePath, file}).has_value());
        qvtest::Bytes archive;
        {
            XFile a;
            ASSERT_TRUE(a.Open(archivePath, kXFileModeRead));
            archive.resize(static_cast<size_t>(a.GetLength()));
            ASSERT_EQ(static_cast<int32_t>(archive.size()), a.Read(archive.data(), static_cast<uint32_t>(archive.size())));
        }
        ASSERT_GT(archive.size(), 24u);
        ASSERT_EQ("-lh5-", std::string(archive.begin() + 2, archive.begin() + 7));
        const int level = archive[20];
        uint32_t packed = GetLe(archive, 7, 4);
        const uint32_t original = GetLe(archive, 11, 4);
        size_t start = 0;
        if (level == 2) {
            start = GetLe(archive, 0, 2);
        } else {
            start = 2u + archive[0];
            if (level == 1) {  // extension headers count in the packed size
                uint32_t next = GetLe(archive, start - 2, 2);
                while (next != 0) {
                    const uint32_t following = GetLe(archive, start + next - 2, 2);
                    start += next;
                    packed -= next;
                    next = following;
                }
            }
        }
        ASSERT_EQ(inputs[i].size(), original);
        ASSERT_LE(start + packed, archive.size());
        const Bytes stream(archive.begin() + static_cast<ptrdiff_t>(start),
                           archive.begin() + static_cast<ptrdiff_t>(start + packed));
        Bytes out;
        ASSERT_EQ(original, Decompress(stream, original, out));
        EXPECT_EQ(inputs[i], out);
    }
}

// ---------------------------------------------------------------------------
// CRC-32

TEST(TxCrc, MatchesTheStandardCheckValueInAnyPieces) {
    const std::string check = "123456789";
    EXPECT_EQ(0xCBF43926u, TXCrc32(check.data(), check.size()));
    EXPECT_EQ(0u, TXCrc32(nullptr, 0));
    EXPECT_EQ(0u, TXCrcFinish(TXCrcStart()));
    uint32_t reg = TXCrcStart();
    reg = TXCrcUpdate(reg, 4, check.data());
    reg = TXCrcUpdate(reg, 0, nullptr);
    reg = TXCrcUpdate(reg, 5, check.data() + 4);
    EXPECT_EQ(0xCBF43926u, TXCrcFinish(reg));
}

TEST(TxCrc, ComputeFileCrcCoversTheRangeOrFails) {
    std::mt19937 rng(8);
    const Bytes content = qvtest::RandomBytes(rng, 20000);  // more than two 8192-byte pieces
    qvtest::TempFile temp("crc");
    ASSERT_TRUE(temp.Write(content));
    XFile file;
    ASSERT_TRUE(file.Open(temp.Path(), kXFileModeRead));
    struct Range {
        int64_t start, end;
    };
    for (const Range r : {Range{0, 20000}, Range{13, 19999}, Range{8192, 16385}}) {
        uint32_t crc = 1;
        ASSERT_TRUE(ComputeFileCrc(file, r.start, r.end, crc));
        EXPECT_EQ(TXCrc32(content.data() + r.start, static_cast<size_t>(r.end - r.start)), crc);
    }
    uint32_t crc = 1;
    ASSERT_TRUE(ComputeFileCrc(file, 500, 500, crc));
    EXPECT_EQ(0u, crc);

    // Bytes that cannot be read give no checksum: past the end, or a read error.
    crc = 77;
    EXPECT_FALSE(ComputeFileCrc(file, 100, 20001, crc));
    EXPECT_EQ(77u, crc);
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
            // The whole range may be one read: the first one fails.
            return op == platform::fs::Op::Read && position >= 0 ? EIO : 0;
        });
        EXPECT_FALSE(ComputeFileCrc(file, 0, 20000, crc));
    }
    EXPECT_EQ(77u, crc);
}

}  // namespace
