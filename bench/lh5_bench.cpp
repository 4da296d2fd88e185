// The lump codec on about 100 MB of transcript page records (synthetic
// deposition text, 25 numbered lines a page), each page compressed on its
// own as the transcript writer does:
//   decoding: ours (from memory, and streamed through callbacks as the
//     reader does) against liblhasa's -lh5- decoder over a callback reading
//     the same bare streams;
//   encoding: our encoder against zlib's deflate at level 6 (raw deflate,
//     one stream a page), throughput and the total compressed size.
// The summary gives each pair and the ratio ours / theirs.
#include "transcript/lh5.h"

#include "bench/bench_report.h"

extern "C" {
#include <lhasa.h>
}
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Generates a fixed corpus of page records, compresses each page separately and times decoding and
// encoding of the whole set by different codecs. Prepare fills the one shared Corpus, which the
// benchmarks and the summary then only read, so it has to run before them. Source and Sink adapt
// memory buffers to the read and write callbacks the codecs expect. Every benchmark reports the
// uncompressed page bytes as its work, which makes the rates of encoders and decoders comparable.
constexpr size_t kTargetBytes = size_t(100) << 20;

// pages[i] and streams[i] belong together: the stream is our encoder's output for that page, and
// the decoders need the page's size as well as the stream. The byte totals cover all pages, and
// largestPage sizes output buffers that can hold any of them.
struct Corpus {
    std::vector<std::string> pages;
    std::vector<std::vector<uint8_t>> streams;
    size_t pageBytes = 0;
    size_t oursBytes = 0;
    size_t zlibBytes = 0;
    size_t largestPage = 0;
};

Corpus& TheCorpus() {
    // Constructed empty on the first call; the content comes from Prepare.
    static Corpus corpus;
    return corpus;
}

// Low byte first, whatever the machine's own order: 25 becomes 19 00 and 300 (0x012C) becomes 2C
// 01, in hex.
void PutU16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// One page record: line count, the lines (number, text, no second text),
// header and footer texts, flags, one speech class a line.
std::string PageRecord(std::mt19937& rng, uint32_t pageNumber) {
    static const char* const kWords[] = {
        "the", "a", "to", "of", "and", "that", "you", "I", "it", "was", "is", "in", "on", "at", "for", "with",
        "did", "do", "not", "what", "when", "where", "who", "why", "how", "yes", "no", "sir", "ma'am", "correct",
        "recall", "remember", "know", "think", "believe", "said", "told", "asked", "saw", "signed", "received",
        "document", "exhibit", "contract", "agreement", "letter", "e-mail", "meeting", "office", "company",
        "invoice", "payment", "account", "report", "record", "page", "paragraph", "line", "date", "time",
        "morning", "afternoon", "Monday", "Friday", "January", "March", "September", "2019", "2020", "$4,500",
        "Mr.", "Mrs.", "Smith", "Johnson", "Alvarez", "Chen", "Okafor", "Brennan", "plaintiff", "defendant",
        "counsel", "deposition", "testimony", "question", "answer", "objection", "form", "foundation",
        "speculation", "privileged", "understand", "describe", "explain", "identify", "review", "discuss",
        "before", "after", "during", "about", "approximately", "there", "then", "again", "just", "only",
        "have", "had", "were", "would", "could", "should", "may", "right", "okay", "well", "so", "because"};
    // Counted from the array, so words can be added freely, though any change alters the corpus
    // and thus the measured sizes.
    constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
    static const char* const kSpeakers[] = {"MR. SMITH:", "MS. ALVAREZ:", "THE WITNESS:", "THE COURT REPORTER:",
                                            "MR. BRENNAN:", "THE VIDEOGRAPHER:"};
    std::string record;
    constexpr int kLines = 25;
    PutU16(record, kLines);
    std::vector<int16_t> classes;
    int kind = 0;  // 0 question, 1 answer, 2 colloquy
    for (int line = 1; line <= kLines; ++line) {
        std::string text;
        const bool start = rng() % 3 == 0 || line == 1;
        if (start) {
            // Draws of 3 and 4 are drawn again as 0 or 1. Questions and answers therefore come up
            // in two fifths of the cases each (1/5 + 2/5 * 1/2), colloquy in one fifth.
            kind = static_cast<int>(rng() % 5);
            if (kind >= 3)
                kind = static_cast<int>(rng() % 2);
            if (kind == 0)
                text = "     Q.   ";
            else if (kind == 1)
                text = "     A.   ";
            else
                text = std::string("          ") + kSpeakers[rng() % 6] + "  ";
        } else {
            text = "";
        }
        static const char* const kPhrases[] = {
            "Did you have any conversation with him about that?", "I don't recall.", "Yes.", "No.",
            "Objection to form.", "Can you repeat the question?", "Let me show you what has been marked as",
            "Do you recognize this document?", "I believe so.", "What did you do next?",
            "Is that your signature on the last page?", "Not that I remember.", "That's correct.",
            "And who else was present at the meeting?", "You can answer.", "Go ahead.",
            "I'm not sure what you mean by that.", "Let's go off the record.", "Back on the record.",
            "Approximately how long did that take?", "I would have to look at my notes.",
            "When was the first time you saw this e-mail?", "Sometime in March, I think."};
        constexpr size_t kPhraseCount = sizeof kPhrases / sizeof kPhrases[0];
        if (rng() % 2 == 0) {
            // The product of two draws divided by the count favours low indexes and stays in
            // range. With 23 phrases, draws of 10 and 10 give 100 / 23 = 4, and the largest, 22
            // and 22, give 21. Both draws have the same range, so the order in which they are
            // evaluated makes no difference.
            const size_t pick = (rng() % kPhraseCount) * (rng() % kPhraseCount) / kPhraseCount;
            text += kPhrases[pick];
            text += ' ';
        }
        // Between 52 and 61 characters. A speaker label followed by a long phrase can already
        // exceed this, and then no words are added.
        const size_t width = 52 + rng() % 10;
        while (text.size() < width) {
            // Common words far more often than rare ones, as in speech.
            const size_t pick = (rng() % kWordCount) * (rng() % kWordCount) / kWordCount;
            const char* w = kWords[pick];
            // The 1 is for the space after the word. The first word that does not fit ends the
            // line; no shorter one is tried.
            if (text.size() + std::strlen(w) + 1 > width)
                break;
            text += w;
            text += ' ';
        }
        // Labels, phrases and words all end in a space, so the character replaced here is that
        // space. It becomes a question mark in a quarter of the lines, a full stop in another
        // quarter (3/4 * 1/3) and stays a space in the rest.
        if (!text.empty())
            text.back() = rng() % 4 == 0 ? '?' : (rng() % 3 == 0 ? '.' : ' ');
        PutU16(record, static_cast<uint16_t>(line));
        // The length prefix has 16 bits, far above what a generated line can reach.
        PutU16(record, static_cast<uint16_t>(text.size()));
        record += text;
        record += '\0';  // no second text
        // A line that starts a speech gets 1 for question, 2 for answer or 3 for colloquy; a
        // continuing line gets 0. The classes are collected here because they are written after
        // the footer and flags, not beside their lines.
        classes.push_back(static_cast<int16_t>(start ? kind + 1 : 0));
    }
    const std::string header = "Page " + std::to_string(pageNumber);
    const std::string footer = "Quovella Reporting Services, Inc.  (555) 010-0199";
    PutU16(record, static_cast<uint16_t>(header.size()));
    record += header;
    PutU16(record, static_cast<uint16_t>(footer.size()));
    record += footer;
    record.append(4, '\0');  // flags
    for (int16_t c : classes)
        PutU16(record, static_cast<uint16_t>(c));
    return record;
}

// Appends to a vector it does not own, which must outlive the codec call. The full count is always
// reported as written.
struct Sink {
    std::vector<uint8_t>* out;
    static uint32_t Write(const void* buffer, uint32_t count, void* context) {
        auto* s = static_cast<Sink*>(context);
        const auto* b = static_cast<const uint8_t*>(buffer);
        s->out->insert(s->out->end(), b, b + count);
        return count;
    }
};

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
    static uint32_t Read(void* buffer, uint32_t count, void* context) {
        auto* s = static_cast<Source*>(context);
        // At the end of the data this gives 0, the signal for end of input. With size 10 and pos
        // 8, a request for 4 returns 2 bytes and the next one returns 0.
        const size_t n = std::min<size_t>(count, s->size - s->pos);
        std::memcpy(buffer, s->data + s->pos, n);
        s->pos += n;
        return static_cast<uint32_t>(n);
    }
    static size_t LhasaRead(void* buffer, size_t count, void* context) {
        // liblhasa asks with a size_t, so the request is capped before it is narrowed to 32 bits;
        // a short read is a valid answer.
        return Read(buffer, static_cast<uint32_t>(std::min<size_t>(count, 0xFFFFFFFFu)), context);
    }
};

// A raw deflate stream of each page at level 6, one stream kept for all.
size_t DeflatePages(const Corpus& c, std::vector<uint8_t>& out) {
    z_stream z{};
    // The negative window size selects raw deflate with a 32 KB window, without the zlib header
    // and checksum.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    size_t total = 0;
    for (const std::string& page : c.pages) {
        // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
        // the page. The buffer is reused, and after the loop it holds only the last page.
        out.resize(deflateBound(&z, page.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(page.data()));
        z.avail_in = static_cast<uInt>(page.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // avail_out is what deflate left unused, so the difference is the compressed size of this
        // page.
        total += out.size() - z.avail_out;
        // Drops the history but keeps the allocated memory and the settings, so each page is
        // compressed independently without a new set-up.
        deflateReset(&z);
    }
    deflateEnd(&z);
    return total;
}

void Prepare() {
    Corpus& c = TheCorpus();
    // The fixed seed and the use of raw generator values, with no library distributions, give the
    // same pages on every run.
    std::mt19937 rng(2024);
    // Stops with the first page that reaches the target, so the total is slightly above 100 MB.
    for (uint32_t page = 1; c.pageBytes < kTargetBytes; ++page) {
        c.pages.push_back(PageRecord(rng, page));
        c.pageBytes += c.pages.back().size();
        c.largestPage = std::max(c.largestPage, c.pages.back().size());
    }
    CCompressionEngine encoder;
    std::vector<uint8_t> out;
    for (const std::string& page : c.pages) {
        out.clear();
        Source src{reinterpret_cast<const uint8_t*>(page.data()), page.size(), 0};
        Sink sink{&out};
        // The encoder hands one context pointer to both callbacks, so source and sink travel
        // together in this struct.
        struct Both {
            Source* s;
            Sink* k;
        } both{&src, &sink};
        encoder.Compress([](void* b, uint32_t n, void* ctx) { return Source::Read(b, n, static_cast<Both*>(ctx)->s); },
                         [](const void* b, uint32_t n, void* ctx) { return Sink::Write(b, n, static_cast<Both*>(ctx)->k); },
                         &both);
        c.oursBytes += out.size();
        // The copy is needed because the next page clears and refills the same buffer.
        c.streams.push_back(out);
    }
    std::vector<uint8_t> scratch;
    // The size is taken once here, outside the timed runs, for the summary line on compression.
    c.zlibBytes = DeflatePages(c, scratch);

    // Every stream must decode back, with ours and with liblhasa.
    CDecompressionEngine decoder;
    std::vector<uint8_t> back(c.largestPage);
    LHADecoderType* type = lha_decoder_for_name(const_cast<char*>("-lh5-"));
    // Counts failed decodings rather than pages: a page that fails with both decoders adds 2. The
    // number is printed and does not stop the run.
    size_t bad = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
        const std::string& page = c.pages[i];
        if (decoder.DecompressMemory(c.streams[i].data(), c.streams[i].size(), back.data(),
                                     static_cast<uint32_t>(page.size())) != 1 ||
            std::memcmp(back.data(), page.data(), page.size()) != 0)
            ++bad;
        Source src{c.streams[i].data(), c.streams[i].size(), 0};
        // An LHADecoder is tied to one input stream, so each page needs its own; src has to live
        // until the decoder is freed.
        LHADecoder* d = lha_decoder_new(type, Source::LhasaRead, &src, page.size());
        if (lha_decoder_read(d, back.data(), page.size()) != page.size() ||
            std::memcmp(back.data(), page.data(), page.size()) != 0)
            ++bad;
        lha_decoder_free(d);
    }
    std::printf("%zu pages, %.1f MB of page records; %zu decoding mismatches\n", c.pages.size(),
                c.pageBytes / 1048576.0, bad);
}

void BM_Lh5Decode_Ours(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    CDecompressionEngine decoder;
    // Sized once for the largest page, so the timed loop allocates no output memory itself.
    std::vector<uint8_t> out(c.largestPage);
    for (auto _ : state) {
        for (size_t i = 0; i < c.pages.size(); ++i) {
            if (decoder.DecompressMemory(c.streams[i].data(), c.streams[i].size(), out.data(),
                                         static_cast<uint32_t>(c.pages[i].size())) != 1)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the decoded size, not the compressed size, as the other benchmarks do.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

void BM_Lh5DecodeStreamed_Ours(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    CDecompressionEngine decoder;
    std::vector<uint8_t> out;
    out.reserve(c.largestPage);
    for (auto _ : state) {
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // Clearing keeps the capacity reserved above, so the sink appends without growing the
            // vector.
            out.clear();
            Source src{c.streams[i].data(), c.streams[i].size(), 0};
            // Unlike in Prepare, the sink is held by value here, and the write callback passes its
            // address.
            struct Both {
                Source* s;
                Sink k;
            } both{&src, Sink{&out}};
            if (decoder.Decompress(
                    static_cast<uint32_t>(c.pages[i].size()),
                    [](void* b, uint32_t n, void* ctx) { return Source::Read(b, n, static_cast<Both*>(ctx)->s); },
                    [](const void* b, uint32_t n, void* ctx) { return Sink::Write(b, n, &static_cast<Both*>(ctx)->k); },
                    &both) != 1)
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

void BM_Lh5Decode_Lhasa(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    LHADecoderType* type = lha_decoder_for_name(const_cast<char*>("-lh5-"));
    std::vector<uint8_t> out(c.largestPage);
    for (auto _ : state) {
        for (size_t i = 0; i < c.pages.size(); ++i) {
            Source src{c.streams[i].data(), c.streams[i].size(), 0};
            // Creating and freeing a decoder for each page is part of the measured time, while our
            // benchmarks keep one engine for all pages.
            LHADecoder* d = lha_decoder_new(type, Source::LhasaRead, &src, c.pages[i].size());
            size_t got = 0;
            // A read may return less than asked for, so it is repeated until the page is complete;
            // a return of 0 ends the loop, which would otherwise never finish on a stream that is
            // too short.
            while (got < c.pages[i].size()) {
                const size_t n = lha_decoder_read(d, out.data() + got, c.pages[i].size() - got);
                if (n == 0)
                    break;
                got += n;
            }
            lha_decoder_free(d);
            if (got != c.pages[i].size())
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

void BM_Lh5Encode_Ours(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& page : c.pages) {
            // A new compressor for each page puts its construction into the time;
            // BM_Lh5EncodeEngine_Ours measures the same pages with one engine kept throughout.
            CMemoryCompressor compressor(page.data(), static_cast<uint32_t>(page.size()));
            // The results are added up and passed to DoNotOptimize, so the compiler has to keep
            // the work.
            total += compressor.Compress();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

void BM_Lh5EncodeEngine_Ours(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    CCompressionEngine encoder;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        for (const std::string& page : c.pages) {
            out.clear();
            Source src{reinterpret_cast<const uint8_t*>(page.data()), page.size(), 0};
            struct Both {
                Source* s;
                Sink k;
            } both{&src, Sink{&out}};
            encoder.Compress(
                [](void* b, uint32_t n, void* ctx) { return Source::Read(b, n, static_cast<Both*>(ctx)->s); },
                [](const void* b, uint32_t n, void* ctx) { return Sink::Write(b, n, &static_cast<Both*>(ctx)->k); },
                &both);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

void BM_Deflate6_Zlib(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    std::vector<uint8_t> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DeflatePages(c, out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pageBytes));
}

// The library picks the number of passes needed for at least two seconds. PrintSummary refers to
// these benchmarks by name.
BENCHMARK(BM_Lh5Decode_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lh5DecodeStreamed_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lh5Decode_Lhasa)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lh5Encode_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lh5EncodeEngine_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Deflate6_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrintSummary(const qvbench::SummaryReporter& r) {
    constexpr double kMB = 1024.0 * 1024.0;
    const Corpus& c = TheCorpus();
    std::printf("\nours / theirs (MB/s of page records, 1 MB = 2^20 bytes)\n");
    // The liblhasa result is the peer of both decoding rows, and the deflate result of both
    // encoding rows.
    r.PrintPair(40, "decode from memory vs liblhasa", "liblhasa", "BM_Lh5Decode_Ours", "BM_Lh5Decode_Lhasa", kMB);
    r.PrintPair(40, "decode through callbacks vs liblhasa", "liblhasa", "BM_Lh5DecodeStreamed_Ours",
                "BM_Lh5Decode_Lhasa", kMB);
    r.PrintPair(40, "encode (memory compressor) vs deflate 6", "zlib", "BM_Lh5Encode_Ours", "BM_Deflate6_Zlib", kMB);
    r.PrintPair(40, "encode (engine kept) vs deflate 6", "zlib", "BM_Lh5EncodeEngine_Ours", "BM_Deflate6_Zlib", kMB);
    // Below 1 means our streams are smaller: 45 MB against 50 MB would print 0.900.
    std::printf("compressed size: ours %zu bytes, deflate 6 %zu bytes, ratio %.3f (%zu pages, %zu bytes)\n",
                c.oursBytes, c.zlibBytes, qvbench::Ratio(static_cast<double>(c.oursBytes), static_cast<double>(c.zlibBytes)),
                c.pages.size(), c.pageBytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Prepare is handed over as the set-up step; without it the corpus has no pages and the loops
    // have nothing to do.
    return qvbench::RunWithSummary(argc, argv, qvbench::BytesPerSecond, PrintSummary, Prepare);
}
