// The content wizards' TIFF page reader: CTiffPageInfo::Read over 1,000
// ten-page TIFFs against `tiffinfo` over the same 1,000 files in one call
// (its report thrown away). libtiff writes the first file, ten bilevel
// PackBits pages of 1,700 x 2,200 pixels with their resolutions and libtiff's
// default strips, so that each directory lies behind its page's data; the
// others are copies of it. Each time is the median of three repetitions;
// the summary prints both, their spread and the ratio (target at most 1).
#include "contentwizard/core/tiffpageinfo.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times an in-process reader and an external program on one shared set of generated files. main
// makes a scratch folder, puts its path in g_root and hands Prepare to the runner; Prepare fills
// g_files, which both benchmarks then only read. Failed preparation reaches them as a short list:
// each compares its size with kFiles and skips rather than time a smaller set. The folder is
// removed once the run has returned.
constexpr int kRepetitions = 3;
constexpr int kFiles = 1000;
constexpr int kPages = 10;
constexpr uint32_t kWidth = 1700, kHeight = 2200;

std::string g_root;
std::vector<std::string> g_files;

bool WritePages(const std::string& path, int first, int count)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    std::vector<unsigned char> line(kWidth / 8);
    for (int p = first; p < first + count; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        // TIFFSetField takes variable arguments and reads this one as a double, so the decimal
        // point matters: a plain 200 would be passed as an int and misread.
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, kPages);
        for (uint32_t y = 0; y < kHeight; ++y) {
            // One byte in nine is black, and the pattern moves a byte to the left every 20 rows
            // and on every page. On page 0, rows 0 to 19 blacken bytes 0, 9, 18 and so on; rows 20
            // to 39 blacken 8, 17, 26.
            for (size_t x = 0; x < line.size(); ++x)
                line[x] = (y / 20 + x + size_t(p)) % 9 == 0 ? 0xff : 0x00;
            if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) {
                TIFFClose(tif);
                return false;
            }
        }
        // Ends the current page; the fields set in the next pass go into a new directory.
        if (!TIFFWriteDirectory(tif)) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

// Must run just once, before the benchmarks: a second call would append another 1,000 names and
// fail their size check.
void Prepare()
{
    const std::string first = g_root + "/first.tif";
    if (!WritePages(first, 0, kPages))
        return;
    for (int i = 0; i < kFiles; ++i) {
        const std::string copy = g_root + "/f" + std::to_string(i) + ".tif";
        if (qvbench::RunTool({"cat", first}, "", copy) != 0)
            return;
        g_files.push_back(copy);
    }
}

void BM_TiffPageInfo(benchmark::State& state)
{
    const std::vector<std::string>& files = g_files;
    if (files.size() != size_t(kFiles)) {
        state.SkipWithError("no files");
        return;
    }
    for (auto _ : state) {
        // Read's own result is not looked at; the total, 1,000 x 10 = 10,000 pages, stands in for
        // it.
        long pages = 0;
        for (const std::string& file : files) {
            CTiffPageInfo info;
            info.Read(file.c_str(), false);
            pages += info.m_pageCount;
        }
        if (pages != long(kFiles) * kPages) {
            state.SkipWithError("wrong page count");
            break;
        }
    }
}

void BM_Tiffinfo(benchmark::State& state)
{
    const std::vector<std::string>& files = g_files;
    if (files.size() != size_t(kFiles)) {
        state.SkipWithError("no files");
        return;
    }
    // Built before the loop so that only the run of the program, its start included, is timed.
    std::vector<std::string> args{"tiffinfo"};
    args.insert(args.end(), files.begin(), files.end());
    for (auto _ : state) {
        if (qvbench::RunQuietly(args) != 0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("tiffinfo failed");
            break;
        }
    }
}

BENCHMARK(BM_TiffPageInfo)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Tiffinfo)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/qvbench-wiztiff-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    // Silences libtiff's warnings in this process only; tiffinfo runs in its own.
    TIFFSetWarningHandler(nullptr);
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const auto a = r.Find("BM_TiffPageInfo");
            const auto b = r.Find("BM_Tiffinfo");
            if (!a || !b) {
                std::printf("1,000 ten-page TIFFs: (not run)\n");
                return;
            }
            std::printf("1,000 ten-page TIFFs, ms (median of %d): ours %.1f (%s)  tiffinfo %.1f (%s)  ratio %.2f "
                        "(target <= 1)\n",
                        kRepetitions, *a, qvbench::Spread("BM_TiffPageInfo").c_str(), *b,
                        qvbench::Spread("BM_Tiffinfo").c_str(), qvbench::Ratio(*a, *b));
        },
        Prepare);
    qvbench::RunQuietly({"rm", "-rf", g_root});
    // The benchmarks' result, whatever became of the removal.
    return rc;
}
