// JBIG2 pages against the outside tools, in one run.
// (a) Page flip in a 1,000-page file of 300-dpi text pages (both file
//     organisations): opening the file through FreeImage's multi-page
//     functions and locking page 999 against page 1. Target: at most 3x.
// (b) Encoding 300-dpi text pages made by `pdftoppm -mono` from a PDF made
//     with `mutool create`: our plug-in's save (page read from PBM, file
//     written) against `tiffcp -c g4` over the same pages in one
//     uncompressed TIFF. Targets: size at most 0.95 of G4; pages per second
//     at least 0.2 of tiffcp's. The friendly case is 11-point text; the
//     worst is 6-point text, where nearly every row is new.
// (c) A 17-page file of 300-dpi text pages (made by our encoder: Debian has
//     no JBIG2 encoder of its own) decoded in a process of ours (bench's
//     image_decode_process: FreeImage's multi-page functions over our
//     plug-in, every page locked) against `jbig2dec -t pbm -o /dev/null`,
//     whole processes each, three repetitions: median and spread. Target:
//     at most 1.3.
#include "bench/bench_report.h"

#include "image/plugins.h"
#include "platform/jbig2/jb2encoder.h"

#include <FreeImage.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFlipPages = 1000;
constexpr int kEncodePages = 10;

std::string g_folder;
// FreeImage hands out this number when Prepare registers the plug-in, so it cannot be a constant,
// and neither saving nor opening JBIG2 works before that.
FREE_IMAGE_FORMAT g_fif = FIF_UNKNOWN;
// One text size to encode. Prepare fills in the paths and sizes, the encoding benchmarks read the
// paths and the summary reads the sizes.
struct Kind {
    const char* name;
    std::string pbm;        // one 300-dpi page
    std::string tiff;       // kEncodePages copies, uncompressed
    double ourBytes = 0;    // per page
    double g4Bytes = 0;
};
// The index is the "kind" argument of the encoding benchmarks: 0 is the 11-point page and 1 the
// 6-point page.
Kind g_kinds[2] = {{"text", {}, {}}, {"dense", {}, {}}};
// The index is the "org" argument of BM_Flip, so the order here and in Prepare's loop must agree.
std::string g_flipFile[2];  // sequential, random access
constexpr int kDecodePages = 17;
std::string g_decodeFile;    // kDecodePages text pages, sequential
std::string g_helper;        // image_decode_process, beside this program

// Ends the program and does not return. Callers depend on that: they go on to use the file or
// bitmap they have just checked.
void Die(const char* what) {
    std::fprintf(stderr, "jbig2_bench: %s\n", what);
    std::exit(2);
}

off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// A page of transcript-like text for mutool create.
std::string PageContent(int points, int leading, unsigned seed) {
    static const char* words[] = {"the", "court", "witness", "counsel", "exhibit", "deposition", "transcript",
                                  "answer", "question", "objection", "sustained", "record", "page", "line",
                                  "testimony", "recess", "honor", "jury", "plaintiff", "defendant", "Q.", "A."};
    std::mt19937 rng(seed);
    std::string s = "%%MediaBox 0 0 612 792\n%%Font Tm Times-Roman\nBT\n/Tm " + std::to_string(points) + " Tf\n" +
                    std::to_string(leading) + " TL\n72 740 Td\n";
    // Integer steps from left to right. 11 points: 140 / 11 = 12, times 6 is 72, over 5 is 14,
    // plus 2 is 16 words. 6 points: 23, 138, 27, then 29 words.
    const int perLine = 140 / points * 6 / 5 + 2;
    // A leading of 14 gives 49 rows and a leading of 7 gives 98.
    for (int y = 740; y > 60; y -= leading) {
        s += "(";
        for (int w = 0; w < perLine; ++w)
            s += std::string(words[rng() % (sizeof words / sizeof *words)]) + " ";
        // The ' operator moves down by the leading before it shows the string, so the first row
        // lands one leading below 740. The words hold no bracket or backslash and therefore need
        // no escaping inside the PDF string.
        s += ") '\n";
    }
    return s + "ET\n";
}

// These four let FreeImage work on a FILE* passed as its handle. They keep the C library's
// results: item counts for reading and writing, 0 for a successful seek.
unsigned DLL_CALLCONV ReadProc(void* b, unsigned s, unsigned c, fi_handle h) { return unsigned(std::fread(b, s, c, (FILE*)h)); }
unsigned DLL_CALLCONV WriteProc(void* b, unsigned s, unsigned c, fi_handle h) { return unsigned(std::fwrite(b, s, c, (FILE*)h)); }
int DLL_CALLCONV SeekProc(fi_handle h, long o, int w) { return std::fseek((FILE*)h, o, w); }
long DLL_CALLCONV TellProc(fi_handle h) { return std::ftell((FILE*)h); }
FreeImageIO g_io = {ReadProc, WriteProc, SeekProc, TellProc};

bool SaveJbig2(FIBITMAP* b, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = FreeImage_SaveToHandle(g_fif, b, &g_io, f, 0);
    // fclose stands first so that the file is closed even when the save failed. Its result counts
    // too, because buffered data may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// A 300-dpi PBM page encoded as our encoder does, resolution included.
qvjb2::EncodedPage EncodePbm(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    unsigned w = 0, h = 0;
    // The fgetc takes the single whitespace byte between the header and the pixels. Left unread,
    // it would shift the whole image by one byte.
    if (!f || std::fscanf(f, "P4 %u %u", &w, &h) != 2 || std::fgetc(f) == EOF)
        Die("PBM unreadable");
    // PBM rows are padded to whole bytes: a width of 2550 gives (2550 + 7) / 8 = 319 bytes, with
    // two unused bits at the end.
    const size_t stride = (w + 7) / 8;
    std::vector<uint8_t> bits(stride * h);
    if (std::fread(bits.data(), 1, bits.size(), f) != bits.size())
        Die("PBM short");
    std::fclose(f);
    qvjb2::EncodedPage page = qvjb2::EncodePage(bits.data(), stride, w, h);
    // JBIG2 stores its resolution in pixels per metre: 300 / 0.0254 is about 11811.
    page.xResolution = page.yResolution = 11811;
    return page;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    // The close is part of the check, so a write error that shows up only on flushing also ends
    // the run.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        Die("file not written");
}

// The 17-page file: transcript pages of their own text each.
void PrepareDecodeFile() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        Die("cannot find this program");
    // readlink does not end its result with a zero byte, so the string is built from the returned
    // length.
    g_helper = std::string(self, size_t(n));
    // Keeps everything up to and including the last slash and puts the helper's name after it, so
    // the helper is found whatever the current directory is.
    g_helper = g_helper.substr(0, g_helper.rfind('/') + 1) + "image_decode_process";
    std::vector<std::string> args = {"mutool", "create", "-o", g_folder + "/pages17.pdf"};
    for (int i = 0; i < kDecodePages; ++i) {
        const std::string text = g_folder + "/p17-" + std::to_string(i) + ".txt";
        if (FILE* f = std::fopen(text.c_str(), "w")) {
            // Seeds 100 to 116 give each page its own words, so the decoder does not meet the same
            // page 17 times.
            std::fputs(PageContent(11, 14, 100 + unsigned(i)).c_str(), f);
            std::fclose(f);
        }
        args.push_back(text);
    }
    if (qvbench::RunQuietly(args) != 0)
        Die("mutool create failed (17 pages)");
    if (qvbench::RunQuietly({"pdftoppm", "-mono", "-r", "300", g_folder + "/pages17.pdf", g_folder + "/p17"}) != 0)
        Die("pdftoppm failed (17 pages)");
    std::vector<qvjb2::EncodedPage> pages;
    for (int i = 1; i <= kDecodePages; ++i) {
        char name[32];
        // pdftoppm pads page numbers to the width of the highest one, so 17 pages run from p17-01
        // to p17-17. A kDecodePages below 10 or above 99 would need another format here.
        std::snprintf(name, sizeof name, "/p17-%02d.pbm", i);
        pages.push_back(EncodePbm(g_folder + name));
    }
    g_decodeFile = g_folder + "/pages17.jb2";
    WriteBytes(g_decodeFile, qvjb2::WriteFile(pages));
}

void Prepare() {
    char folder[] = "/tmp/jbig2_bench.XXXXXX";
    if (!::mkdtemp(folder))
        Die("no temporary folder");
    g_folder = folder;
    FreeImage_Initialise();
    // Registration needs an initialised library and returns a negative number on failure. It has
    // to come before SaveJbig2, which uses the result.
    g_fif = FreeImage_RegisterLocalPlugin(JBig2Init);
    if (g_fif < 0)
        Die("plug-in not registered");

    // The pages: PDF text rendered bitonal at 300 dpi.
    const std::string pdf = g_folder + "/pages.pdf";
    const std::string p1 = g_folder + "/text.txt", p2 = g_folder + "/dense.txt";
    if (FILE* f = std::fopen(p1.c_str(), "w")) {
        std::fputs(PageContent(11, 14, 1).c_str(), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(p2.c_str(), "w")) {
        std::fputs(PageContent(6, 7, 2).c_str(), f);
        std::fclose(f);
    }
    // The order of the inputs sets the page order: the 11-point text becomes pg-1 and the 6-point
    // text pg-2. With two pages the numbers carry no leading zero.
    if (qvbench::RunQuietly({"mutool", "create", "-o", pdf, p1, p2}) != 0)
        Die("mutool create failed");
    if (qvbench::RunQuietly({"pdftoppm", "-mono", "-r", "300", pdf, g_folder + "/pg"}) != 0)
        Die("pdftoppm failed");
    g_kinds[0].pbm = g_folder + "/pg-1.pbm";
    g_kinds[1].pbm = g_folder + "/pg-2.pbm";

    for (Kind& k : g_kinds) {
        FIBITMAP* b = FreeImage_Load(FIF_PBMRAW, k.pbm.c_str(), 0);
        // One bit per pixel is required, because Group 4 compresses only bilevel images.
        if (!b || FreeImage_GetBPP(b) != 1)
            Die("page not loaded");
        const std::string single = g_folder + "/" + k.name + "-1.tif";
        if (!FreeImage_Save(FIF_TIFF, b, single.c_str(), TIFF_NONE))
            Die("TIFF not written");
        // tiffcp appends its inputs as pages and takes the last argument as the output, so naming
        // the single page ten times makes a ten-page file.
        std::vector<std::string> args = {"tiffcp", "-c", "none"};
        for (int i = 0; i < kEncodePages; ++i)
            args.push_back(single);
        k.tiff = g_folder + "/" + k.name + ".tif";
        args.push_back(k.tiff);
        if (qvbench::RunQuietly(args) != 0)
            Die("tiffcp failed");
        // Both sizes are taken from single-page files, so each includes its own container and can
        // be compared as bytes per page.
        const std::string g4 = g_folder + "/" + k.name + "-g4.tif";
        if (qvbench::RunQuietly({"tiffcp", "-c", "g4", single, g4}) != 0)
            Die("tiffcp g4 failed");
        k.g4Bytes = double(SizeOf(g4));
        const std::string jb2 = g_folder + "/" + k.name + ".jb2";
        if (!SaveJbig2(b, jb2))
            Die("JBIG2 not written");
        k.ourBytes = double(SizeOf(jb2));
        FreeImage_Unload(b);
    }

    // 1,000 pages of the text page, in both organisations.
    const qvjb2::EncodedPage page = EncodePbm(g_kinds[0].pbm);
    const std::vector<qvjb2::EncodedPage> pages(kFlipPages, page);
    for (int org = 0; org < 2; ++org) {
        qvjb2::FileOptions options;
        options.sequential = org == 0;
        const std::vector<uint8_t> file = qvjb2::WriteFile(pages, options);
        g_flipFile[org] = g_folder + (org == 0 ? "/flip-seq.jb2" : "/flip-ra.jb2");
        WriteBytes(g_flipFile[org], file);
    }
    PrepareDecodeFile();
}

// Times the whole round from opening to closing, because a flip on a freshly opened file includes
// whatever the library must read to find the page.
void BM_Flip(benchmark::State& state) {
    const std::string& path = g_flipFile[state.range(0)];
    const int page = int(state.range(1));
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmapFromHandle(g_fif, &g_io, f, 0);
        // A failed open leads to the same null bitmap as a failed lock, so one check covers both.
        FIBITMAP* b = multi ? FreeImage_LockPage(multi, page) : nullptr;
        if (!b) {
            state.SkipWithError("page not loaded");
            break;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(b));
        // FALSE says that the page was not changed, so nothing is written back.
        FreeImage_UnlockPage(multi, b, FALSE);
        FreeImage_CloseMultiBitmap(multi);
        // The library reads through this handle until the multi-page bitmap is closed, so the file
        // must be closed last.
        std::fclose(f);
    }
}
// Pages count from 0 here: the arguments 0 and 999 are the first and last pages, and the summary
// calls page 0 "page 1".
BENCHMARK(BM_Flip)->ArgNames({"org", "page"})->Args({0, 0})->Args({0, kFlipPages - 1})->Args({1, 0})
    ->Args({1, kFlipPages - 1})->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    const Kind& k = g_kinds[state.range(0)];
    const std::string out = g_folder + "/out.jb2";
    for (auto _ : state) {
        // Reads and saves the same page ten times over one output file, to match the ten pages
        // that tiffcp copies per run. Reading the PBM is part of the time.
        for (int i = 0; i < kEncodePages; ++i) {
            FIBITMAP* b = FreeImage_Load(FIF_PBMRAW, k.pbm.c_str(), 0);
            if (!b || !SaveJbig2(b, out)) {
                state.SkipWithError("encode failed");
                return;
            }
            FreeImage_Unload(b);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEncodePages);
}
// Wall time is used because tiffcp works in a child process, whose processor time does not count
// towards this one.
BENCHMARK(BM_Encode)->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpG4(benchmark::State& state) {
    const Kind& k = g_kinds[state.range(0)];
    const std::string out = g_folder + "/out-g4.tif";
    for (auto _ : state) {
        if (qvbench::RunQuietly({"tiffcp", "-c", "g4", k.tiff, out}) != 0) {
            state.SkipWithError("tiffcp failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEncodePages);
}
BENCHMARK(BM_TiffcpG4)->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeProcess(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state)
        if (qvbench::RunQuietly(command) != 0) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
}
// g_helper and g_decodeFile are read when the benchmark runs, not when it is registered, so
// Prepare has filled them by then.
void BM_Decode17Ours(benchmark::State& state) { DecodeProcess(state, {g_helper, "jbig2", g_decodeFile}); }
void BM_Decode17Jbig2dec(benchmark::State& state) {
    DecodeProcess(state, {"jbig2dec", "-t", "pbm", "-o", "/dev/null", g_decodeFile});
}
constexpr int kDecodeRepetitions = 3;
// Each repetition averages three process runs, and the median is then taken over the repetitions.
BENCHMARK(BM_Decode17Ours)->Iterations(3)->Apply(qvbench::Repeated<kDecodeRepetitions>);
BENCHMARK(BM_Decode17Jbig2dec)->Iterations(3)->Apply(qvbench::Repeated<kDecodeRepetitions>);

// The repeated process runs give their median (and keep their spread); the
// others their time.
std::optional<double> Figure(const qvbench::Run& run) {
    return run.aggregate_name.empty() ? qvbench::RealTime(run) : qvbench::Median(run);
}

}  // namespace

int main(int argc, char** argv) {
    const int rc = qvbench::RunWithSummary(
        argc, argv, Figure,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nPage flip, 1,000-page JBIG2 file of 300-dpi text (ms per open and lock; target <= 3)\n");
            // These names are put together from the function, its ArgNames and its values, so a
            // change to the registration of BM_Flip must be repeated here.
            r.PrintPair(40, "sequential: page 999 vs page 1", "page 1", "BM_Flip/org:0/page:999",
                        "BM_Flip/org:0/page:0");
            r.PrintPair(40, "random access: page 999 vs page 1", "page 1", "BM_Flip/org:1/page:999",
                        "BM_Flip/org:1/page:0");
            std::printf("\nEncoding 300-dpi pages against tiffcp -c g4 (ms per %d pages)\n", kEncodePages);
            for (int i = 0; i < 2; ++i) {
                const Kind& k = g_kinds[i];
                const std::string ours = "BM_Encode/kind:" + std::to_string(i);
                const std::string theirs = "BM_TiffcpG4/kind:" + std::to_string(i);
                r.PrintPair(40, (std::string(k.name) + ": time, ours vs tiffcp").c_str(), "tiffcp", ours, theirs);
                const auto a = r.Find(ours), b = r.Find(theirs);
                // Both sides handle ten pages per iteration, so the ratio of pages per second is
                // the inverse ratio of the times. Ours at 500 ms and tiffcp at 150 ms are 20 and
                // 66.7 pages a second, printed as 0.300.
                if (a && b && *a > 0)
                    std::printf("%-40s %.3f (target >= 0.2)\n", (std::string(k.name) + ": pages/s ratio").c_str(),
                                *b / *a);
                // The sizes come from Prepare and not from a timed run, so this line is printed
                // even when the encoding benchmarks were filtered out.
                std::printf("%-40s ours %.0f  G4 %.0f  ratio %.3f (target <= 0.95)\n",
                            (std::string(k.name) + ": bytes per page").c_str(), k.ourBytes, k.g4Bytes,
                            qvbench::Ratio(k.ourBytes, k.g4Bytes));
            }
            std::printf("\n%d-page file of 300-dpi text decoded, whole processes (ms, median of %d, spread "
                        "fastest-slowest; target <= 1.3)\n",
                        kDecodePages, kDecodeRepetitions);
            const auto ours = r.Find("BM_Decode17Ours"), theirs = r.Find("BM_Decode17Jbig2dec");
            if (ours && theirs && *theirs > 0)
                std::printf("%-40s ours %.1f (%s)  jbig2dec %.1f (%s)  ratio %.3f\n", "image library vs jbig2dec",
                            *ours, qvbench::Spread("BM_Decode17Ours").c_str(), *theirs,
                            qvbench::Spread("BM_Decode17Jbig2dec").c_str(), *ours / *theirs);
            else
                std::printf("%-40s (not run)\n", "image library vs jbig2dec");
        },
        Prepare);
    // An empty name means that no folder was made, and rm is then not called.
    if (!g_folder.empty())
        qvbench::RunQuietly({"rm", "-rf", g_folder});
    return rc;
}
