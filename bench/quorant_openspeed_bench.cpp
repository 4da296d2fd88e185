// Opening a very large transcript and moving about in it. Two halves:
//
// - The quorant binary as a user starts it on a lone transcript of 50,000
//   pages (and of 500 beside it): from the start to the end of the
//   transcript view's first paint (the probe watches the view, not the main
//   window), the program's CPU time and its peak resident memory until then.
//   Target: at most 300 ms at either size. Beside it, how long the program
//   takes to close right after that paint (its index build cancelled), and
//   the peak memory once it is at rest (its word index built on its own
//   thread).
// - In this process, over the viewer's controller on the same 50,000 pages:
//   a page turn, Go To (a printed page number), F3 (the next word-index hit)
//   and a zoom step, each at the first, the middle and the last page, each
//   timed to the end of the paint that shows it, with the page cache emptied
//   first so that every step decodes what it shows. Targets: turns, Go To
//   and F3 under 11 ms, zoom under 16 ms, at the worst of the three places.
//
// The word "lantern" stands on the first two, the middle two and the last
// two pages, so the hits F3 steps through lie at those places.
#include "bench/bench_report.h"
#include "bench/quorant_bench_fixture.h"
#include "bench/quorant_program.h"

#include "search/wordindexmanager.h"
#include "txcontrol/txui.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPages = 50000;
constexpr uint32_t kMiddle = kPages / 2;
constexpr auto kPaintBound = std::chrono::seconds(60);

qvbench::ProgramHome& Home()
{
    static qvbench::ProgramHome home;
    return home;
}

std::map<uint32_t, std::string>& Files()
{
    static std::map<uint32_t, std::string> files;
    return files;
}

const std::string& LargeTranscript(uint32_t pages)
{
    std::string& path = Files()[pages];
    if (path.empty()) {
        const uint32_t middle = pages / 2;
        ptxfixture::Spec spec;
        for (uint32_t i = 0; i < pages; ++i) {
            const bool marked = i <= 1 || i + 1 == middle || i == middle || i + 2 >= pages;
            spec.pages.push_back(qvbench::TestimonyPage(i + 1, marked ? "lantern" : std::string()));
        }
        path = Home().Files() + "/testimony-" + std::to_string(pages) + ".ptx";
        if (!ptxfixture::WriteFile(path, ptxfixture::Build(spec, Home().Files())))
            std::abort();
    }
    return path;
}

// Samples per figure, in milliseconds (or MB for memory), for the summary.
std::map<std::string, std::vector<double>>& Samples()
{
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

double MedianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// --- the program ---

void ProgramFirstPaint(benchmark::State& state, uint32_t pages)
{
    const std::string& file = LargeTranscript(pages);
    const std::string name = std::to_string(pages);
    for (auto _ : state) {
        qvbench::QuorantProcess run(Home(), {file}, {"QV_PROBE_OBJECT=TranscriptView"});
        const auto painted = run.Started() ? run.WaitPainted(kPaintBound) : std::nullopt;
        if (!painted) {
            state.SkipWithError("the transcript view was not painted");
            break;
        }
        const double ms = double(painted->wallNs) / 1e6;
        Samples()["program first paint " + name].push_back(ms);
        Samples()["program CPU to paint " + name].push_back(double(painted->cpuNs) / 1e6);
        Samples()["program peak MB at paint " + name].push_back(double(run.PeakRssBytes()) / 1048576.0);
        // Closed at once, its word index still building: the build is
        // cancelled, not waited for.
        const int64_t closing = qvbench::MonotonicNs();
        if (!run.Stop()) {
            state.SkipWithError("the program did not end by itself");
            break;
        }
        Samples()["program close after paint " + name].push_back(double(qvbench::MonotonicNs() - closing) / 1e6);
        state.SetIterationTime(ms / 1000.0);
    }
}

// After the paint, until the program is idle (its word index built): the
// time from the start and the peak memory then.
void ProgramUntilIdle(benchmark::State& state, uint32_t pages)
{
    const std::string& file = LargeTranscript(pages);
    const std::string name = std::to_string(pages);
    for (auto _ : state) {
        qvbench::QuorantProcess run(Home(), {file}, {"QV_PROBE_OBJECT=TranscriptView"});
        if (!run.Started() || !run.WaitPainted(kPaintBound)) {
            state.SkipWithError("the transcript view was not painted");
            break;
        }
        // Idle: less than 20 ms of CPU in a 500 ms window.
        const int64_t start = qvbench::MonotonicNs();
        uint64_t cpu = run.CpuNs();
        int64_t idleAt = 0;
        while (qvbench::MonotonicNs() - start < int64_t(60) * 1000000000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const uint64_t now = run.CpuNs();
            if (now - cpu < 20000000) {
                idleAt = qvbench::MonotonicNs() - 500000000;
                break;
            }
            cpu = now;
        }
        if (idleAt == 0) {
            state.SkipWithError("the program did not come to rest");
            break;
        }
        Samples()["program peak MB once idle " + name].push_back(double(run.PeakRssBytes()) / 1048576.0);
        state.SetIterationTime(double(idleAt - start) / 1e9);
    }
}

void BM_ProgramFirstPaint50000(benchmark::State& state) { ProgramFirstPaint(state, kPages); }
void BM_ProgramUntilIdle50000(benchmark::State& state) { ProgramUntilIdle(state, kPages); }
BENCHMARK(BM_ProgramUntilIdle50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_ProgramFirstPaint500(benchmark::State& state) { ProgramFirstPaint(state, 500); }
BENCHMARK(BM_ProgramFirstPaint50000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramFirstPaint500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// --- in this process ---

// Takes the hits as the window does.
class Hits : public IBaseContentDisplayRequest {
public:
    const CContentId& GetContentId() const override { return m_id; }
    bool DisplayLocation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void ClearSearchHits() override {}
    bool AddSearchHitPoints(const std::vector<CTranscriptPoint>&, int32_t) override { return true; }

private:
    CContentId m_id;
};

struct Tab {
    QWidget parent;
    Hits hits;
    std::unique_ptr<qvbench::ViewerTab> tab;
};

std::unique_ptr<Tab>& TheTab()
{
    static std::unique_ptr<Tab> tab;
    return tab;
}

Tab& OpenTab()
{
    std::unique_ptr<Tab>& made = TheTab();
    if (!made) {
        made = std::make_unique<Tab>();
        Tab* t = made.get();
        t->parent.resize(800, 600);
        t->tab = std::make_unique<qvbench::ViewerTab>(LargeTranscript(kPages), t->parent, nullptr, &t->hits);
        t->tab->Paint();
        // The index built whole before F3 is timed.
        if (CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance())
            manager->GetSearchClientForItem(t->tab->ui->GetSearchFilesFolder(), "TX", 1,
                                            NativePath::FromNative(t->tab->ui->GetTranscriptPath()));
    }
    return *made;
}

uint32_t PlaceIndex(int place)
{
    return place == 0 ? 0 : place == 1 ? kMiddle : kPages - 1;
}
const char* PlaceName(int place)
{
    return place == 0 ? "first" : place == 1 ? "middle" : "last";
}

// Whether page index is on the screen.
bool Shows(Tab& t, uint32_t index)
{
    uint32_t top = 0, bottom = 0, line = 0;
    t.tab->ui->GetTopLine(top, line, 0);
    t.tab->ui->GetBottomLine(bottom, line, 0);
    return top <= index && index <= bottom;
}

// Times step (with its paint) after setup, the page cache emptied between.
void Timed(benchmark::State& state, const std::string& figure, const std::function<void(Tab&)>& setup,
           const std::function<bool(Tab&)>& step)
{
    Tab& t = OpenTab();
    for (auto _ : state) {
        setup(t);
        t.tab->Paint();
        t.tab->file->FreePageCache();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = step(t);
        t.tab->Paint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the step did not happen");
            break;
        }
        Samples()[figure].push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_PageTurn(benchmark::State& state)
{
    const int place = int(state.range(0));
    // Onto the page: the first from the second, the others from the one before.
    const uint32_t to = PlaceIndex(place);
    const uint32_t from = place == 0 ? 1 : to - 1;
    Timed(
        state, std::string("page turn at ") + PlaceName(place),
        [from](Tab& t) { t.tab->ui->GoToPageLine(from, 0, true, true); },
        [from, to](Tab& t) {
            if (to < from)
                t.tab->ui->PrevPage();
            else
                t.tab->ui->NextPage();
            return Shows(t, to);
        });
}

void BM_GoTo(benchmark::State& state)
{
    const int place = int(state.range(0));
    const uint32_t to = PlaceIndex(place);
    // From the far end of the file.
    const uint32_t from = place == 2 ? 0 : kPages - 1;
    Timed(
        state, std::string("Go To at ") + PlaceName(place),
        [from](Tab& t) { t.tab->ui->GoToPageLine(from, 0, true, true); },
        [to](Tab& t) {
            t.tab->ui->SetPageAt(t.tab->file->GetPageNumber(to));
            return Shows(t, to);
        });
}

void BM_F3(benchmark::State& state)
{
    const int place = int(state.range(0));
    // Hits 0 to 5 lie on the first two, the middle two and the last two
    // pages; F3 steps from the first of a pair to the second.
    const int before = place * 2;
    Timed(
        state, std::string("F3 at ") + PlaceName(place),
        [before](Tab& t) {
            t.tab->ui->SearchFor("lantern");
            for (int i = 0; i < before; ++i)
                t.tab->ui->FindNext();
        },
        [before](Tab& t) {
            t.tab->ui->FindNext();
            return t.tab->ui->GetCurrentHit() == uint32_t(before + 1);
        });
}

void BM_Zoom(benchmark::State& state)
{
    const int place = int(state.range(0));
    const uint32_t at = PlaceIndex(place);
    int step = 0;
    Timed(
        state, std::string("zoom at ") + PlaceName(place),
        [at](Tab& t) { t.tab->ui->GoToPageLine(at, 0, true, true); },
        [&step](Tab& t) {
            t.tab->ui->SetZoom(++step % 2 ? 150 : 100);
            return true;
        });
    OpenTab().tab->ui->SetZoom(100);
}

BENCHMARK(BM_PageTurn)->DenseRange(0, 2)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoTo)->DenseRange(0, 2)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_F3)->DenseRange(0, 2)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->DenseRange(0, 2)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void PrintSummary(const qvbench::SummaryReporter&)
{
    std::printf("\nA 50,000-page transcript: median and worst of each figure\n");
    for (const auto& [name, values] : Samples()) {
        if (values.empty())
            continue;
        const double worst = *std::max_element(values.begin(), values.end());
        std::printf("%-34s median %9.2f   worst %9.2f   (%zu runs)\n", name.c_str(), MedianOf(values), worst,
                    values.size());
    }
    std::printf("targets: first paint <= 300 ms; turn, Go To, F3 < 11 ms; zoom < 16 ms (worst)\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::RealTime, PrintSummary, [] {
            qvbench::PrepareApplication("bench_quorant_openspeed");
            LargeTranscript(500);
            LargeTranscript(kPages);
        });
    TheTab().reset();
    CSimpleWordIndexManager::DestroyInstance();
    qvbench::RemoveFolder();
    return rc;
}
