// Turning pages in an exhibit tab: the image window as the program opens it
// on a 1,000-page Group 4 TIFF made by tiffcp (300-dpi letter pages, 132
// strips each), fitted to its width, from making page 999 (and page 1)
// current to the end of the repaint that shows it, coming from page 0.
// Three runs of several turns; the medians, their spread and page 999 /
// page 1 (at most 3 is the goal).
#include "bench/bench_report.h"
#include "bench/tiff1000.h"
#include "image/imagedefaults.h"
#include "adapters/ui/modal.h"
#include "util/storedpath.h"
#include "views/imagecontentui.h"
#include "views/imagedoc.h"
#include "views/imageview.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Tab {
    QWidget parent;
    CDocumentImageWnd* wnd = nullptr;
    Tab()
    {
        parent.resize(1024, 768);
        wnd = new CDocumentImageWnd(nullptr);
        if (!wnd->Create(&parent))
            std::abort();
        parent.show();
        wnd->Open(NativePath::FromNative(qvbench::ThousandPageTiff()), "Exhibit 1");
        wnd->GetImageView()->OnCmdMsg(CQvImageView::kCmdFitWidth, nullptr);
        QApplication::processEvents();
    }
    CQvImage* Image() const { return wnd->GetImageDoc()->Image(); }
    // The window interface's page numbers count from 1.
    void Show(int page)
    {
        wnd->GetImageView()->SetPageAt(uint32_t(page) + 1);
        wnd->GetImageView()->viewport()->repaint();
    }
};

// Kept to the end: its widgets must not outlive the application.
Tab& TheTab()
{
    static Tab* tab = new Tab;
    return *tab;
}

void BM_TurnTo(benchmark::State& state)
{
    Tab& tab = TheTab();
    const int target = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        tab.Show(0);
        state.ResumeTiming();
        tab.Show(target);
    }
    if (tab.Image()->GetPage() != target || !tab.Image()->IsLoaded())
        state.SkipWithError("page not shown");
}

constexpr int kRuns = 3;
BENCHMARK(BM_TurnTo)->Arg(1)->Arg(999)->Iterations(10)->Apply(qvbench::Repeated<kRuns>);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char folder[] = "/tmp/qvexhibitpageXXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    setenv("QUOVELLA_REGISTRY_DIR", folder, 1);
    static int qtArgc = 1;
    static char program[] = "bench_exhibitpage";
    static char* qtArgv[] = {program, nullptr};
    QApplication app(qtArgc, qtArgv);
    SetModalHook([](QDialog&) { return 1; });
    QvImage::InstallImageLibrary();
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const auto one = r.Find("BM_TurnTo/1");
            const auto last = r.Find("BM_TurnTo/999");
            std::printf("\nexhibit tab, 1,000-page G4 TIFF by tiffcp, fit width, page made current to end of paint, "
                        "median of %d runs (ms a turn)\n",
                        kRuns);
            if (!one || !last) {
                std::printf("(not run)\n");
                return;
            }
            std::printf("page 1 %.2f (%s)  page 999 %.2f (%s)  page 999 / page 1 %.2f (goal <= 3)\n", *one,
                        qvbench::Spread("BM_TurnTo/1").c_str(), *last, qvbench::Spread("BM_TurnTo/999").c_str(),
                        qvbench::Ratio(*last, *one));
        },
        [] { TheTab(); });
    QvImage::ShutdownImageLibrary();
    qvbench::RunQuietly({"rm", "-rf", folder});
    return rc;
}
