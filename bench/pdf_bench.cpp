// PDF pages at 300 dpi: our image plug-in (the file read into memory, opened
// through FreeImage's I/O functions, every page locked as a 24-bit bitmap)
// against `mutool draw -r 300 file.pdf`, which renders every page and, with
// no output file named, writes nothing. Two documents, made once by
// `mutool create` in a temporary folder:
//   text:  12 letter pages of typed text (the friendly case, a transcript);
//   heavy: 4 letter pages, each a full-page 1,800 x 2,400 colour picture of
//          noise under 4,000 short filled and stroked curves (the worst case: a
//          drawing or a scanned exhibit with mark-up).
// mutool's time includes starting the process (a few milliseconds). The
// summary gives pages per second of both and the ratio ours / mutool: at
// least 0.9 is the aim.
#include "image/plugins.h"

#include "bench/bench_report.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Doc {
    std::string path;
    int pages = 0;
};

struct Workspace {
    std::string folder;
    Doc text, heavy;
    ~Workspace()
    {
        if (!folder.empty()) qvbench::RunQuietly({"rm", "-rf", folder});
    }
};

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

Doc Make(const std::string& folder, const std::string& name, const std::vector<std::string>& pages)
{
    std::vector<std::string> args{"mutool", "create", "-o", folder + "/" + name};
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string page = folder + "/" + name + std::to_string(i) + ".txt";
        Write(page, pages[i]);
        args.push_back(page);
    }
    if (qvbench::RunQuietly(args) != 0) {
        std::fprintf(stderr, "mutool create failed for %s\n", name.c_str());
        std::exit(1);
    }
    return Doc{folder + "/" + name, static_cast<int>(pages.size())};
}

const Workspace& Files()
{
    static Workspace w = [] {
        Workspace made;
        char folder[] = "/tmp/qvpdfbench-XXXXXX";
        if (!mkdtemp(folder)) std::exit(1);
        made.folder = folder;
        std::mt19937 rng(7);

        std::vector<std::string> textPages;
        for (int p = 0; p < 12; ++p) {
            std::ostringstream page;
            page << "%%MediaBox 0 0 612 792\n%%Font F1 Courier\nBT /F1 11 Tf 13 TL 72 740 Td\n";
            for (int line = 0; line < 50; ++line)
                page << "(" << (line % 25 + 1) << "   Q.  And did you see the witness at the office that morning?) '\n";
            page << "ET\n";
            textPages.push_back(page.str());
        }
        made.text = Make(made.folder, "text.pdf", textPages);

        std::vector<std::string> heavyPages;
        for (int p = 0; p < 4; ++p) {
            std::string noise = "P6\n1800 2400\n255\n";
            noise.reserve(noise.size() + 1800 * 2400 * 3);
            for (int i = 0; i < 1800 * 2400 * 3; ++i) noise += static_cast<char>(rng() & 0xff);
            std::string image = made.folder + "/noise" + std::to_string(p) + ".ppm";
            Write(image, noise);
            std::ostringstream page;
            page.setf(std::ios::fixed);
            page.precision(3);
            page << "%%MediaBox 0 0 612 792\n%%Image Im1 " << image << "\nq 612 0 0 792 0 0 cm /Im1 Do Q\n";
            // Short curves all over the page, as mark-up and drawings have.
            std::uniform_real_distribution<double> x(0, 572), y(0, 752), d(0, 40), c(0, 1);
            for (int i = 0; i < 4000; ++i) {
                double x0 = x(rng), y0 = y(rng);
                page << c(rng) << " " << c(rng) << " " << c(rng) << (i % 2 ? " rg " : " RG ") << "1.5 w " << x0
                     << " " << y0 << " m " << x0 + d(rng) << " " << y0 + d(rng) << " " << x0 + d(rng) << " "
                     << y0 + d(rng) << " " << x0 + d(rng) << " " << y0 + d(rng) << " c " << x0 + d(rng) << " "
                     << y0 + d(rng) << " l " << (i % 2 ? "f\n" : "S\n");
            }
            heavyPages.push_back(page.str());
        }
        made.heavy = Make(made.folder, "heavy.pdf", heavyPages);
        return made;
    }();
    return w;
}

const Doc& Pick(int which)
{
    return which == 0 ? Files().text : Files().heavy;
}

int PdfFormat()
{
    static int format = [] {
        FreeImage_Initialise(FALSE);
        return static_cast<int>(FreeImage_RegisterLocalPlugin(PDFInit, nullptr, nullptr, nullptr, nullptr));
    }();
    return format;
}

bool RenderAll(const Doc& doc)
{
    std::ifstream in(doc.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    FIMULTIBITMAP* multi =
        FreeImage_LoadMultiBitmapFromMemory(static_cast<FREE_IMAGE_FORMAT>(PdfFormat()), memory, 0);
    bool ok = multi && FreeImage_GetPageCount(multi) == doc.pages;
    for (int page = 0; ok && page < doc.pages; ++page) {
        FIBITMAP* dib = FreeImage_LockPage(multi, page);
        ok = dib && FreeImage_GetWidth(dib) == 2549;
        if (dib) FreeImage_UnlockPage(multi, dib, FALSE);
    }
    if (multi) FreeImage_CloseMultiBitmap(multi);
    FreeImage_CloseMemory(memory);
    return ok;
}

void BM_Ours(benchmark::State& state)
{
    const Doc& doc = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!RenderAll(doc)) {
            state.SkipWithError("rendering failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * doc.pages);
}

void BM_Mutool(benchmark::State& state)
{
    const Doc& doc = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (qvbench::RunQuietly({"mutool", "draw", "-q", "-r", "300", doc.path}) != 0) {
            state.SkipWithError("mutool draw failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * doc.pages);
}

// Arguments: 0 text, 1 heavy; ours and mutool alternate on each document.
BENCHMARK(BM_Ours)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Mutool)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ours)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Mutool)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / mutool draw -r 300 (pages per second; ratio at least 0.9 is the aim)\n");
    r.PrintPair(40, "text, 12 letter pages", "mutool", "BM_Ours/0", "BM_Mutool/0");
    r.PrintPair(40, "picture and 4,000 curves, 4 pages", "mutool", "BM_Ours/1", "BM_Mutool/1");
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::ItemsPerSecond, PrintSummary, [] { Files(); });
}
