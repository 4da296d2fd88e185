// Page flips in a 1,000-page bitonal TIFF (300-dpi letter pages of text-like
// lines, CCITT Group 4) and in a portable exhibit holding that TIFF: the
// time to make page 1 and page 999 current, coming from page 0, through
// the multi-page image, against libtiff reading the same page whole
// (TIFFSetDirectory and TIFFReadEncodedStrip on a file kept open). Printed:
// page 999 / page 1 for each (at most 3 is the goal), and ours / libtiff.
#include "bench/bench_report.h"
#include "bench/textpage.h"
#include "bundle/pexfile.h"
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two fixture files are built once in a temporary folder and shared read-only by the three
// benchmarks through TheFiles. Each benchmark opens its file once, goes back to page 0 off the
// clock in every iteration, then times the move to the target page and reports it with
// SetIterationTime. This works only with UseManualTime on the registrations. PrintSummary then
// finds the results by benchmark name and argument, so function names, Arg values and its strings
// have to change together.
constexpr int kPages = 1000;
constexpr int kWidth = 2550, kHeight = 3300;

// Owns the temporary folder and both files in it for the life of the object. The constructor
// writes the TIFF first because the package is built from that file on disk.
struct Files {
    std::string folder, tiff, pex;
    Files()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char t[] = "/tmp/qvflipXXXXXX";
        folder = mkdtemp(t);
        tiff = folder + "/pages.tif";
        pex = folder + "/pages.pex";
        WriteTiff();
        CAddFilePEX member("", "pages.tif", tiff, kPages);
        CPexAuxData aux;
        aux.IsImage = true;
        CWriterPEX writer;
        if (!writer.BuildPackage(pex, &aux, &member, nullptr, nullptr, nullptr))
            std::abort();
    }
    ~Files()
    {
        std::remove(tiff.c_str());
        std::remove(pex.c_str());
        // rmdir removes only an empty folder, so both files go first.
        rmdir(folder.c_str());
    }
    // Text-like pages: lines of words of ink at 300 dpi, margins, a few
    // distinct pages repeated.
    void WriteTiff()
    {
        // The fixed seed gives the generator the same sequence in every run, which keeps runs
        // comparable.
        std::mt19937 random(7);
        std::vector<std::vector<uint8_t>> pages;
        for (int p = 0; p < 4; ++p)
            pages.push_back(qvbench::TextPageBits(kWidth, kHeight, random));
        TIFF* tif = TIFFOpen(tiff.c_str(), "w");
        for (int p = 0; p < kPages; ++p) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(kPages));
            // Pages repeat every four, so page 1 shows pattern 1 and page 999 shows pattern 3 (999
            // = 4 * 249 + 3). BM_Tiff_Libtiff reads strip 0 as the whole page, so a page must stay
            // in one strip.
            qvbench::WriteG4Page(tif, pages[size_t(p) % pages.size()], kWidth, kHeight, uint32_t(kHeight));
            TIFFWriteDirectory(tif);
        }
        TIFFClose(tif);
    }
};

const Files& TheFiles()
{
    // Built on the first call and destroyed at normal program exit, which deletes the files.
    static Files files;
    return files;
}

using Clock = std::chrono::steady_clock;

void FlipOurs(benchmark::State& state, const std::string& path)
{
    const int target = int(state.range(0));
    CQvImageFIImpl image(true);
    if (!image.Load(path, 0) || image.GetPageCount() != kPages) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        image.SetPage(0);
        const auto start = Clock::now();
        image.SetPage(target);
        const auto end = Clock::now();
        // Checked after the end time is taken, so the check adds nothing to the measured flip.
        if (!image.IsLoaded()) {
            state.SkipWithError("page not loaded");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_Tiff_Ours(benchmark::State& state) { FlipOurs(state, TheFiles().tiff); }
void BM_Pex_Ours(benchmark::State& state) { FlipOurs(state, TheFiles().pex); }

void BM_Tiff_Libtiff(benchmark::State& state)
{
    const auto target = uint16_t(state.range(0));
    TIFF* tif = TIFFOpen(TheFiles().tiff.c_str(), "r");
    // Rows are padded to whole bytes: (2550 + 7) / 8 = 319 bytes, times 3300 rows = 1,052,700
    // bytes for a page.
    std::vector<uint8_t> buffer(size_t((kWidth + 7) / 8) * kHeight);
    for (auto _ : state) {
        // Selects and decodes page 0 before the clock starts, matching the untimed SetPage(0) in
        // FlipOurs.
        TIFFSetDirectory(tif, 0);
        TIFFReadEncodedStrip(tif, 0, buffer.data(), tmsize_t(buffer.size()));
        const auto start = Clock::now();
        if (!TIFFSetDirectory(tif, target) ||
            TIFFReadEncodedStrip(tif, 0, buffer.data(), tmsize_t(buffer.size())) < 0) {
            // Leaves the loop with break, not return, so that TIFFClose still runs.
            state.SkipWithError("libtiff failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    TIFFClose(tif);
}

BENCHMARK(BM_Tiff_Ours)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pex_Ours)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tiff_Libtiff)->Arg(1)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\npage flips, 1,000-page G4 TIFF of %dx%d text pages (manual ms per flip from page 0)\n", kWidth,
                kHeight);
    const char* rows[][2] = {{"TIFF, ours", "BM_Tiff_Ours"}, {"exhibit, ours", "BM_Pex_Ours"},
                             {"TIFF, libtiff", "BM_Tiff_Libtiff"}};
    for (const auto& row : rows) {
        const auto one = r.Find(std::string(row[1]) + "/1");
        const auto last = r.Find(std::string(row[1]) + "/999");
        // A row is printed only when both results exist, so a filtered run leaves it out. With 4
        // ms for page 1 and 6 ms for page 999 the last column reads 1.50.
        if (one && last)
            std::printf("%-16s page 1 %7.2f  page 999 %7.2f  page 999 / page 1 %5.2f\n", row[0], *one, *last,
                        *last / *one);
    }
    r.PrintPair(24, "page 999 vs libtiff", "libtiff", "BM_Tiff_Ours/999", "BM_Tiff_Libtiff/999");
    r.PrintPair(24, "page 1 vs libtiff", "libtiff", "BM_Tiff_Ours/1", "BM_Tiff_Libtiff/1");
}

}  // namespace

int main(int argc, char** argv)
{
    QvImage::InstallImageLibrary();
    // Google Benchmark reports manual times in its real-time field, hence RealTime here.
    return qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary, [] { TheFiles(); });
}
