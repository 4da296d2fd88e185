// Pages drawn at 300 dpi through the viewer window's draw-page message (the
// bitmaps bundle export makes of a native exhibit) against `mutool draw -q
// -r 300` of the same PDF with no output file (it renders every page and
// writes nothing). The PDFs are made here by `mutool create`:
//   text:    12 letter pages of text in Helvetica with a few ruled and
//            filled shapes;
//   picture: 4 letter pages, each a 1,200 x 1,500 colour picture under a
//            line of text (a scanned exhibit's kind of page).
// Ours draws every
// page of the file already shown in a window (offscreen), each into a
// 24-bit bottom-up bitmap of the page's size at 300 dpi; mutool's is a whole
// process. Three repetitions: the median and the spread (fastest-slowest).
// The summary gives pages per second of both and the ratio ours / mutool: at
// least 0.9 is the aim.
#include "adapters/docview/docviewkit.h"
#include "adapters/docview/viewerkit.h"
#include "adapters/docview/viewerrecords.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Used both as the repetition count of each registered benchmark and as the number printed in the
// summary heading, so the two cannot drift apart.
constexpr int kRepetitions = 3;

// For failures during set-up, where there is no benchmark state to report an error to. std::exit
// still destroys finished statics, so a failure after Files() has returned removes the temporary
// folder.
[[noreturn]] void Die(const std::string& why)
{
    std::fprintf(stderr, "viewerkit_bench: %s\n", why.c_str());
    std::exit(2);
}

// The page count is the number of page descriptions handed to Make, not read back from the PDF.
// The window stays null until Show fills it, and main destroys it.
struct Doc {
    std::string pdf;
    int pages = 0;
    SccVwWindow* window = nullptr;
};

struct Workspace {
    std::string folder;
    // The index doubles as the benchmarks' argument and as the index into the names in Summary, so
    // the order must agree in all three.
    Doc docs[2];  // text, picture
    ~Workspace()
    {
        // Without a folder there is nothing to remove, and rm is not started with an empty
        // argument.
        if (!folder.empty())
            qvbench::RunQuietly({"rm", "-rf", folder});
    }
};

// Builds one page in the input format of mutool create: the %% lines declare the page box and
// fonts, the rest is plain PDF content operators. The text depends only on the page number, so
// each run draws the same document.
std::string PageText(int page)
{
    static const char* const kWords[] = {"agreement", "witness", "the", "exhibit", "of", "counsel", "dated",
                                         "and", "signed", "record", "in", "court", "a", "party", "notice"};
    std::ostringstream s;
    s << "%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n%%Font F2 Helvetica-Bold\n";
    s << "BT /F2 16 Tf 72 730 Td (Exhibit page " << page + 1 << ") Tj ET\n";
    for (int line = 0; line < 44; ++line) {
        s << "BT /F1 11 Tf 72 " << 700 - line * 14 << " Td (";
        for (int w = 0; w < 12; ++w)
            s << kWords[(page * 7 + line * 3 + w * 5) % 15] << ' ';
        s << ") Tj ET\n";
    }
    s << "0.8 0.1 0.1 RG 1.5 w 72 80 m 540 80 l S\n0.9 0.9 0.6 rg 400 740 140 30 re f\n";
    return s.str();
}

// A picture of gradients and bands, as a binary PPM.
void WritePicture(const std::string& path, int seed)
{
    const int w = 1200, h = 1500;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only the red channel depends on the seed, which makes the pictures differ from page
            // to page. The XOR can exceed a byte (seed 7 gives 259 at x = 0) and the cast keeps
            // the low eight bits, here 3.
            row[x * 3] = static_cast<unsigned char>(((x * 255) / w) ^ (seed * 37));
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255) / h);
            // A checkerboard of 40-pixel squares: x = 40, y = 0 sums to 1 and gives 200, while x =
            // 40, y = 40 sums to 2 and gives 60.
            row[x * 3 + 2] = static_cast<unsigned char>(((x / 40 + y / 40) % 2) ? 200 : 60);
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
}

// Writes each description to a file of its own and names them to mutool in order, which sets the
// page order of the PDF.
Doc Make(const std::string& folder, const std::string& name, const std::vector<std::string>& pages)
{
    Doc doc;
    doc.pdf = folder + "/" + name + ".pdf";
    doc.pages = static_cast<int>(pages.size());
    std::vector<std::string> args{"mutool", "create", "-o", doc.pdf};
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string page = folder + "/" + name + std::to_string(p) + ".txt";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // mutool reads it.
        std::ofstream(page) << pages[p];
        args.push_back(page);
    }
    if (qvbench::RunQuietly(args) != 0)
        Die("mutool create failed");
    return doc;
}

// Built on the first call and shared from then on. The set-up step in main makes that call, which
// keeps the making of the PDFs out of the timed loops.
Workspace& Files()
{
    static Workspace w = [] {
        Workspace made;
        char folder[] = "/tmp/qvviewerkit-bench-XXXXXX";
        if (!mkdtemp(folder))
            Die("no temporary folder");
        made.folder = folder;
        std::vector<std::string> text, pictures;
        for (int p = 0; p < 40; ++p)
            text.push_back(PageText(p));
        for (int p = 0; p < 8; ++p) {
            const std::string image = made.folder + "/scan" + std::to_string(p) + ".ppm";
            WritePicture(image, p);
            // The cm matrix scales the picture to 540 x 675 points with its lower left corner at
            // (36, 80). That keeps the 4:5 shape of 1,200 x 1,500 pixels and comes to 160 pixels
            // an inch, so drawing at 300 dpi enlarges it. The q and Q pair keeps the scaling off
            // the text below.
            pictures.push_back("%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n%%Image Im0 " + image +
                               "\nq 540 0 0 675 36 80 cm /Im0 Do Q\nBT /F1 11 Tf 72 40 Td (Scanned page " +
                               std::to_string(p + 1) + ") Tj ET\n");
        }
        made.docs[0] = Make(made.folder, "text", text);
        made.docs[1] = Make(made.folder, "picture", pictures);
        return made;
    }();
    return w;
}

// The record travels as an untyped pointer, so the caller must pair each message with its own
// record type; the compiler cannot check it.
intptr_t Send(const Doc& doc, uint32_t message, void* record)
{
    return SccVwSendMessage(doc.window, message, 0, reinterpret_cast<intptr_t>(record));
}

// Runs once per document before timing, so the drawing benchmark leaves out loading, whereas every
// mutool pass opens the PDF again.
void Show(Doc& doc)
{
    if (SccVwCreateWindow("SCCVIEWER", nullptr, kSccVwStyleChild, nullptr, nullptr, &doc.window) != kKitOk)
        Die("no viewer window");
    SViewerViewFile view{};
    view.size = sizeof view;
    view.specType = kDASpecAnsiPath;
    view.spec = doc.pdf.c_str();
    if (Send(doc, kVwViewFile, &view) != kKitOk)
        Die("the viewer cannot show " + doc.pdf);
    Send(doc, kVwBeginPageDraw, nullptr);
}

// One iteration draws the whole document, to match one mutool process over all its pages.
void BM_OursDrawPage(benchmark::State& state)
{
    const Doc& doc = Files().docs[state.range(0)];
    std::vector<uint8_t> bits;
    for (auto _ : state) {
        for (uint32_t page = 0; page < static_cast<uint32_t>(doc.pages); ++page) {
            SViewerPageInformation info{};
            info.size = sizeof info;
            info.page = page;
            info.unitsPerInch = 1440;
            if (Send(doc, kVwPageInformation, &info) != kKitOk) {
                state.SkipWithError("no page information");
                return;
            }
            // The window's bitmap: twips at 300 dpi, truncated.
            SViewerDrawTarget target{};
            target.width = static_cast<int32_t>(info.width * 300.0 / 1440);
            target.height = static_cast<int32_t>(info.height * 300.0 / 1440);
            // Rows are padded to a multiple of four bytes: a width of 2,550 pixels needs 7,650
            // bytes and gets 7,652.
            target.stride = (target.width * 3 + 3) & ~3;
            // The buffer is kept across pages and iterations, so pages of equal size allocate only
            // once. Its address is taken after the resize, which may move the block.
            bits.resize(static_cast<size_t>(target.stride) * target.height);
            target.bits = bits.data();
            SViewerDrawPage draw{};
            draw.size = sizeof draw;
            draw.page = page;
            draw.format = 10;
            draw.unitsPerInch = 1440;
            draw.pageWidth = info.width;
            draw.pageHeight = info.height;
            draw.outputWidth = target.width;
            draw.outputHeight = target.height;
            draw.target = &target;
            const intptr_t code = Send(doc, kVwDrawPage, &draw);
            // The last page may answer with a code of its own, which counts as drawn.
            if (code != kKitOk && code != kKitAtLastPage) {
                state.SkipWithError("a page was not drawn");
                return;
            }
        }
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["pages"] = doc.pages;
}

// Page numbers follow the file name on the command line; an empty list draws every page.
void Mutool(benchmark::State& state, const std::vector<std::string>& pages)
{
    const Doc& doc = Files().docs[state.range(0)];
    std::vector<std::string> command{"mutool", "draw", "-q", "-r", "300", doc.pdf};
    command.insert(command.end(), pages.begin(), pages.end());
    for (auto _ : state)
        if (qvbench::RunQuietly(command) != 0) {
            state.SkipWithError("mutool draw failed");
            break;
        }
}

void BM_MutoolDraw(benchmark::State& state)
{
    Mutool(state, {});
}

// Start-up plus one page, which Summary subtracts from the full run to leave out mutool's start.
void BM_MutoolFirstPage(benchmark::State& state)
{
    Mutool(state, {"1"});
}

// Arguments: 0 text, 1 picture.
BENCHMARK(BM_OursDrawPage)->Arg(0)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_MutoolDraw)->Arg(0)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_MutoolFirstPage)->Arg(0)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_OursDrawPage)->Arg(1)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_MutoolDraw)->Arg(1)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_MutoolFirstPage)->Arg(1)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nPages at 300 dpi: the viewer's draw page / mutool draw -r 300 (ms per document, median of %d, "
                "spread fastest-slowest; pages per second; mutool's without its start: the other pages over the "
                "difference to the first page alone; target: that ratio at least 0.9)\n",
                kRepetitions);
    const char* names[] = {"text, 40 pages", "picture, 8 pages"};
    for (int i = 0; i < 2; ++i) {
        const std::string arg = "/" + std::to_string(i);
        const std::string ours = "BM_OursDrawPage" + arg, all = "BM_MutoolDraw" + arg, first = "BM_MutoolFirstPage" + arg;
        const auto a = r.Find(ours), b = r.Find(all), c = r.Find(first);
        // A filtered run may lack a result, and a full run no slower than the first page alone
        // would make the rate below negative or divide by zero.
        if (!a || !b || !c || *a <= 0 || *b <= *c) {
            std::printf("%-18s (not run)\n", names[i]);
            continue;
        }
        const int pages = Files().docs[i].pages;
        // The subtraction removes one page along with the start, hence pages - 1: 40 pages in
        // 2,000 ms with a first page of 50 ms give 39,000 / 1,950 = 20 pages a second.
        const double oursRate = pages * 1000.0 / *a, theirRate = (pages - 1) * 1000.0 / (*b - *c);
        std::printf("%-18s ours %7.1f ms (%s) %6.1f pages/s   mutool %7.1f ms (%s), first page %6.1f ms (%s): "
                    "%6.1f pages/s without its start\n",
                    names[i], *a, qvbench::Spread(ours).c_str(), oursRate, *b, qvbench::Spread(all).c_str(), *c,
                    qvbench::Spread(first).c_str(), theirRate);
        // Both sides draw the same number of pages, so with the start included the ratio of rates
        // reduces to mutool's time over ours. Above 1 means ours is faster.
        std::printf("%-18s ratio %.3f without mutool's start, %.3f with it\n", "", oursRate / theirRate, *b / *a);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt gets arguments of its own, apart from the benchmark's flags. QApplication keeps
    // references to them, so they must outlive it.
    int qtArgc = 1;
    char name[] = "bench_viewerkit";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(count, args.data(), qvbench::Median, Summary, [] {
        // The kit is initialised before the first window is created.
        DAInit();
        for (Doc& doc : Files().docs)
            Show(doc);
    });
    // The windows go before DADeInit and while the QApplication still lives; the folder with the
    // PDFs is removed later, when the static Workspace is destroyed at exit.
    for (Doc& doc : Files().docs) {
        SccVwDestroyWindow(doc.window);
        doc.window = nullptr;
    }
    DADeInit();
    return rc;
}
