// Find of a word that stands only on the last of 5,000 pages, from the top,
// with every page decoded again first: the display control's Find (the
// selection moved to the match) and the viewer's Find (the word index's
// search client over the transcript, the hits handed to the window and the
// view moved to the first). Against CTXFile::WriteText of every page to a
// file, then `LC_ALL=C grep -c -i -F` on it (process start included).
// Target: the control's Find at most 1.5 times that. Beside it: grep alone
// on the export, and the word on page 1. Real time: grep runs in a child.
#include "quorant_bench_fixture.h"

#include "txcontrol/txui.h"

namespace {

// Takes the hits as the window does.
class Hits : public IBaseContentDisplayRequest {
public:
    const CContentId& GetContentId() const override { return m_id; }
    bool DisplayLocation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void ClearSearchHits() override { points.clear(); }
    bool AddSearchHitPoints(const std::vector<CTranscriptPoint>& p, int32_t) override
    {
        points.insert(points.end(), p.begin(), p.end());
        return true;
    }
    std::vector<CTranscriptPoint> points;

private:
    CContentId m_id;
};

std::string g_export;

void Find(benchmark::State& state, bool onFirst)
{
    const std::string& path = qvbench::Transcript(5000, "zebracorn", onFirst);
    QWidget parent;
    parent.resize(800, 600);
    Hits hits;
    qvbench::ViewerTab tab(path, parent, nullptr, &hits);
    tab.Paint();
    for (auto _ : state) {
        // Every page decoded again, as a search of a transcript not yet read.
        tab.file->FreePageCache();
        tab.ui->SearchFor("zebracorn");
        if (hits.points.size() != 1) {
            state.SkipWithError("not found");
            break;
        }
    }
}

void BM_FindOnLastPage(benchmark::State& state) { Find(state, false); }
void BM_FindOnFirstPage(benchmark::State& state) { Find(state, true); }

// The display control alone, as its Find command runs.
void ControlFind(benchmark::State& state, bool onFirst)
{
    // Through the session manager: the control gives its transcript back there.
    CTXFile* file = GetSessionManager()->OpenSession(qvbench::Transcript(5000, "zebracorn", onFirst));
    if (file == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    QWidget parent;
    parent.resize(800, 600);
    CTranscriptUI ui(std::make_shared<CTXOptions>());
    ui.Create(&parent, file, "", QRect(0, 0, 800, 600), 0, 0, 0);
    for (auto _ : state) {
        file->FreePageCache();
        ui.ClearSelection();
        ui.Find("ZEBRACORN", true, false, false, false);
        if (!ui.HasSelection()) {
            state.SkipWithError("not found");
            break;
        }
    }
    ui.Destroy();
}

void BM_ControlFindOnLastPage(benchmark::State& state) { ControlFind(state, false); }
void BM_ControlFindOnFirstPage(benchmark::State& state) { ControlFind(state, true); }

bool Export(CTXFile& file)
{
    CTXStringTextSink sink;
    if (!file.WriteText(sink, false, 0, 0, false, false, false, false, 0, 1, false, false))
        return false;
    FILE* out = std::fopen(g_export.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(sink.Text().data(), 1, sink.Text().size(), out) == sink.Text().size();
    return std::fclose(out) == 0 && ok;
}

int Grep()
{
    return qvbench::RunQuietly({"env", "LC_ALL=C", "grep", "-c", "-i", "-F", "zebracorn", g_export});
}

void BM_ExportAndGrep(benchmark::State& state)
{
    CTXFile file;
    if (!file.Open(qvbench::Transcript(5000, "zebracorn", false), "")) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        file.FreePageCache();
        if (!Export(file) || Grep() != 0) {
            state.SkipWithError("export or grep failed");
            break;
        }
    }
}

void BM_GrepAlone(benchmark::State& state)
{
    CTXFile file;
    if (!file.Open(qvbench::Transcript(5000, "zebracorn", false), "") || !Export(file)) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state)
        if (Grep() != 0) {
            state.SkipWithError("grep failed");
            break;
        }
}

BENCHMARK(BM_ControlFindOnLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ControlFindOnFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindOnLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindOnFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAndGrep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::RealTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nFind of a word on the last of 5,000 pages, from the top (real ms)\n");
            r.PrintPair(40, "control: find vs export + grep (<= 1.5)", "export+grep", "BM_ControlFindOnLastPage",
                        "BM_ExportAndGrep");
            r.PrintPair(40, "control: find vs grep alone", "grep", "BM_ControlFindOnLastPage", "BM_GrepAlone");
            r.PrintPair(40, "control: word on page 1 vs last (us)", "last page", "BM_ControlFindOnFirstPage",
                        "BM_ControlFindOnLastPage", 0.001);
            r.PrintPair(40, "viewer: find vs export + grep", "export+grep", "BM_FindOnLastPage", "BM_ExportAndGrep");
            r.PrintPair(40, "viewer: find vs grep alone", "grep", "BM_FindOnLastPage", "BM_GrepAlone");
            r.PrintPair(40, "viewer: word on page 1 vs last page", "last page", "BM_FindOnFirstPage",
                        "BM_FindOnLastPage");
        },
        [] {
            qvbench::PrepareApplication("bench_quorant_find");
            g_export = qvbench::Folder() + "/export.txt";
        });
    qvbench::RemoveFolder();
    return rc;
}
