// Find in the transcript view against exporting the transcript and letting
// grep count the word: a 5,000-page transcript (25 lines a page) whose one
// rare word stands only on its last page. Ours: the display control's Find
// from the top, as the Find command runs it (page cache dropped first, so
// every page is decoded). Theirs: CTXFile::WriteText of every page to a
// file, then `LC_ALL=C grep -c -i -F` on it (process start included); and
// grep alone on the export. The word on page 1 shows the friendly case.
// Target: Find at most 1.5 times export plus grep. Real time: grep runs in
// a child process.
#include "bench/bench_report.h"

#include "platform/ui/modal.h"
#include "ptxfixture.h"
#include "shell/txoptions.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "views/txui.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kPages = 5000;

std::string g_folder;
std::string g_path;
std::string g_export;
std::unique_ptr<QApplication> g_app;

// A page record of 25 lines of ordinary testimony, one of them carrying
// the word.
ptxfixture::Page PageWith(uint32_t number, const std::string& word)
{
    ptxfixture::Bytes record;
    const int lines = 25;
    ptxfixture::PutU16(record, lines);
    for (int i = 1; i <= lines; ++i) {
        std::string text = i % 2 ? "  Q.  And where were you on the night of the fourteenth?"
                                  : "  A.  I was at home with my family, as I said before.";
        if (i == 12)
            text = "  A.  I saw the " + word + " by the door.";
        ptxfixture::PutU16(record, uint16_t(i));
        ptxfixture::PutU16(record, uint16_t(text.size()));
        record.insert(record.end(), text.begin(), text.end());
        record.push_back(0);
    }
    ptxfixture::Page page;
    page.pageNumber = number;
    page.record = record;
    return page;
}

void Prepare()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_txfind";
    static char* argv[] = {name, nullptr};
    g_app = std::make_unique<QApplication>(argc, argv);
    SetSessionManager(nullptr);
    // A miss would show a message box: answered at once.
    SetModalHook([](QDialog&) { return 1; });

    char folder[] = "/tmp/txfind_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    g_path = g_folder + "/long.ptx";
    g_export = g_folder + "/long.txt";
    ptxfixture::Spec spec;
    spec.pages.push_back(PageWith(1, "aardvarkish"));
    for (uint32_t i = 1; i + 1 < kPages; ++i)
        spec.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
    spec.pages.push_back(PageWith(kPages, "zebracorn"));
    if (!ptxfixture::WriteFile(g_path, ptxfixture::Build(spec, g_folder)))
        std::abort();
}

void FindWord(benchmark::State& state, const char* word)
{
    CTXFile file;
    if (!file.Open(g_path, "")) {
        state.SkipWithError("open failed");
        return;
    }
    QWidget parent;
    parent.resize(800, 600);
    CTranscriptUI ui(std::make_shared<CTXOptions>());
    ui.Create(&parent, &file, "", QRect(0, 0, 800, 600), 0, 0, 0);
    for (auto _ : state) {
        file.FreePageCache();
        ui.ClearSelection();
        ui.Find(word, true, false, false, false);
        if (!ui.HasSelection()) {
            state.SkipWithError("not found");
            break;
        }
    }
    ui.Destroy();
}

void BM_FindOnLastPage(benchmark::State& state)
{
    FindWord(state, "ZEBRACORN");
}

void BM_FindOnFirstPage(benchmark::State& state)
{
    FindWord(state, "AARDVARKISH");
}

bool Export(CTXFile& file)
{
    CTXStringTextSink sink;
    file.WriteText(sink, false, 0, 0, false, false, false, false, 0, 1, false, false);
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
    if (!file.Open(g_path, "")) {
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
    if (!file.Open(g_path, "") || !Export(file)) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        if (Grep() != 0) {
            state.SkipWithError("grep failed");
            break;
        }
    }
}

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
            r.PrintPair(34, "find vs export + grep (<= 1.5)", "export+grep", "BM_FindOnLastPage", "BM_ExportAndGrep");
            r.PrintPair(34, "find vs grep alone", "grep", "BM_FindOnLastPage", "BM_GrepAlone");
            r.PrintPair(34, "word on page 1 vs last page (us)", "last page", "BM_FindOnFirstPage", "BM_FindOnLastPage",
                        0.001);
        },
        Prepare);
    g_app.reset();
    if (!g_path.empty()) {
        ::unlink(g_path.c_str());
        ::unlink(g_export.c_str());
        ::rmdir(g_folder.c_str());
    }
    return rc;
}
