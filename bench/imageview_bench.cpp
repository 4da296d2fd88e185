// The exhibit image view's hot paths on a 2550 x 3300 bitonal G4 page
// (300 dpi text-like lines):
//
// - a repaint after scrolling (the cached picture drawn again) against the
//   first paint (the page scaled into the picture), fitted to the width of
//   a 1024 x 768 window; printed: repaint / first paint (at most 0.2 is
//   the goal);
// - a whole process that opens the page through the image library and
//   makes the selection's picture, against ImageMagick's convert cutting
//   and resizing the same region to the same size (-crop WxH+X+Y -resize
//   P% null:): the full page at zoom 1.0 (816 x 1056) and the worst case, a
//   200 x 200 region at zoom 10 (640 x 640); printed: ours / convert (at
//   most 1.0 is the goal).
//
// The selection processes are this program run again with --select.
#include "bench/bench_report.h"
#include "bench/textpage.h"
#include "image/imagedefaults.h"
#include "image/qvimagefi.h"
#include "image/ui/imagedocview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 2550, kHeight = 3300;

struct Page {
    std::string folder, tiff;
    Page()
    {
        char t[] = "/tmp/qvviewbenchXXXXXX";
        folder = mkdtemp(t);
        tiff = folder + "/page.tif";
        std::mt19937 random(11);
        const std::vector<uint8_t> bits = qvbench::TextPageBits(kWidth, kHeight, random);
        TIFF* tif = TIFFOpen(tiff.c_str(), "w");
        qvbench::WriteG4Page(tif, bits, kWidth, kHeight, uint32_t(kHeight));
        TIFFClose(tif);
    }
    ~Page()
    {
        std::remove(tiff.c_str());
        rmdir(folder.c_str());
    }
};

const Page& ThePage()
{
    static const Page page;
    return page;
}

// A view of the page in a window of w x h.
struct Window {
    std::shared_ptr<CQvImage> image{std::make_shared<CQvImageFIImpl>(true)};
    std::unique_ptr<CQvImageDoc> doc;
    std::unique_ptr<CQvImageView> view;
    Window(const std::string& path, int w, int h)
    {
        if (image->Load(path, 0) != 1)
            std::abort();
        doc = std::make_unique<CQvImageDoc>(image);
        view = std::make_unique<CQvImageView>();
        view->resize(w, h);
        view->show();
        view->SetDocument(doc.get());
        view->OnInitialUpdate();
    }
    ~Window() { view.reset(); }
};

// The selection process: opens the page and makes the selection's picture.
int SelectProcess(const char* path, const char* which)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "bench_imageview";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QvImage::InstallImageLibrary();
    Window w(path, 1024, 768);
    const bool deep = std::strcmp(which, "zoom10") == 0;
    w.view->SetZoomScale(deep ? 10.0f : 1.0f);
    w.view->CreateTracker(deep ? QvImage::RectF{1000, 1500, 200, 200} : QvImage::RectF{0, 0, kWidth, kHeight});
    const QImage picture = w.view->GetSelectionBitmap();
    const QSize expected = deep ? QSize(640, 640) : QSize(816, 1056);
    return picture.size() == expected ? 0 : 1;
}

std::string Self()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void BM_Paint(benchmark::State& state)
{
    const bool scrolled = state.range(0) == 1;
    Window w(ThePage().tiff, 1024, 768);
    w.view->FitToWidth();
    QImage target(w.view->viewport()->size(), QImage::Format_RGB32);
    {
        QPainter p(&target);
        w.view->OnDraw(p);  // the picture is cached from here on
    }
    int step = 0;
    for (auto _ : state) {
        if (scrolled)
            w.view->ScrollToPosition({0, (++step % 2) * 300});
        else
            w.view->OnUpdate(CQvImageDoc::kHintViewProperties, nullptr);  // the picture made again
        QPainter p(&target);
        w.view->OnDraw(p);
    }
}

void BM_Select_Ours(benchmark::State& state)
{
    const std::string self = Self();
    const char* which = state.range(0) == 10 ? "zoom10" : "full";
    for (auto _ : state)
        if (qvbench::RunQuietly({self, "--select", ThePage().tiff, which}) != 0) {
            state.SkipWithError("the selection process failed");
            break;
        }
}

void BM_Select_Convert(benchmark::State& state)
{
    const bool deep = state.range(0) == 10;
    // ImageMagick's own program, not whatever stands first on the path.
    const std::string convert = access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    const std::vector<std::string> args = {convert, ThePage().tiff,
                                           "-crop", deep ? "200x200+1000+1500" : "2550x3300+0+0",
                                           "-resize", deep ? "320%" : "32%",
                                           "null:"};
    for (auto _ : state)
        if (qvbench::RunQuietly(args) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
}

BENCHMARK(BM_Paint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Select_Ours)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Select_Convert)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nimage view, %dx%d bitonal G4 page (ms)\n", kWidth, kHeight);
    r.PrintPair(34, "repaint after scroll / first paint", "first", "BM_Paint/1", "BM_Paint/0");
    r.PrintPair(34, "selection, full page at zoom 1", "convert", "BM_Select_Ours/1", "BM_Select_Convert/1");
    r.PrintPair(34, "selection, 200x200 at zoom 10", "convert", "BM_Select_Ours/10", "BM_Select_Convert/10");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--select") == 0)
        return SelectProcess(argv[2], argv[3]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QvImage::InstallImageLibrary();
    return qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary, [] { ThePage(); });
}
