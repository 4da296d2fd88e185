// Extraction folders as their callers use them, without any help from the
// caller: every member of an archive extracted with the digest into a
// CZipTempDirEx (a folder of its own, and the worst case, a folder the
// caller gives, which must be read), and every page of an exhibit taken
// with CPEXFile::GetFile, as the image library's exhibit plug-in takes
// them one by one. Each for 2,000 and 8,000 members in one folder: the
// summary prints the times and the ratio of 8,000 to 2,000 (4 is linear;
// the target is at most 4.5). Every repetition extracts 8,000 members in
// all (four passes over the small archive, one over the large), and each
// time is the median of five repetitions. For reference, `unzip -qo`
// extracting the larger archive into a new folder.
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/ziptemp.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 2000;
constexpr int kLarge = 8000;
constexpr int kRepetitions = 5;

std::string g_root;                    // the benchmark's own folder
std::map<int, std::string> g_archive;  // member count -> archive path
std::map<int, std::string> g_exhibit;  // page count -> exhibit path

void WriteFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// `count` files of some 200 bytes in a new folder; their paths.
std::vector<std::string> MakeSources(const std::string& folder, int count, const char* extension)
{
    ::mkdir(folder.c_str(), 0700);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Page-%05d%s", i, extension);
        std::string text = "Page " + std::to_string(i) + ": ";
        while (text.size() < 200)
            text += "the witness identified the document as the signed contract. ";
        paths.push_back(folder + name);
        WriteFile(paths.back(), text);
    }
    return paths;
}

// An archive of `members` members in one folder ("Exhibits/...").
std::string MakeArchive(int members)
{
    const std::string sources = g_root + "/src" + std::to_string(members);
    const std::vector<std::string> paths = MakeSources(sources, members, ".txt");
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back("Exhibits" + path.substr(path.rfind('/')));
    std::vector<const char*> pathList;
    std::vector<const char*> nameList;
    for (size_t i = 0; i < paths.size(); ++i) {
        pathList.push_back(paths[i].c_str());
        nameList.push_back(names[i].c_str());
    }
    const std::string archive = g_root + "/a" + std::to_string(members) + ".zip";
    ZlibEngineEx engine;
    if (engine.CreateArchive(members, pathList.data(), nameList.data(), archive.c_str(), 6, nullptr) != kZipOk)
        return {};
    qvbench::RunQuietly({"rm", "-rf", sources});
    return archive;
}

// An image exhibit of `pages` pages, each its own member.
std::string MakeExhibit(int pages)
{
    const std::string sources = g_root + "/pages" + std::to_string(pages);
    const std::vector<std::string> paths = MakeSources(sources, pages, ".png");
    const std::string exhibit = g_root + "/e" + std::to_string(pages) + ".pex";
    CPexAuxData aux;
    if (CPEXFileFactory::ConstructImagePEXFile(exhibit, &paths, &aux, 1, "") != kPexBuildOk)
        return {};
    qvbench::RunQuietly({"rm", "-rf", sources});
    return exhibit;
}

// Every member with the digest into an extraction folder: the folder's own
// (range 1 = 0) or a new empty folder the caller gives (range 1 = 1).
void BM_ExtractHashed(benchmark::State& state)
{
    const std::string& path = g_archive[int(state.range(0))];
    const bool given = state.range(1) != 0;
    ZlibEngineEx engine;
    ZipArchive* archive = path.empty() ? nullptr : engine.OpenArchive(path.c_str(), "r");
    if (archive == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    const std::string givenFolder = g_root + "/given";
    for (auto _ : state) {
        state.PauseTiming();
        if (given)
            ::mkdir(givenFolder.c_str(), 0700);
        state.ResumeTiming();
        auto folder = std::make_unique<CZipTempDirEx>(&engine, archive, given ? givenFolder : std::string());
        Ripemd160State digest;
        Ripemd160Init(digest);
        uint8_t block[64] = {};
        const int32_t count = engine.GetEntryCount(archive);
        for (int32_t i = 0; i < count; ++i) {
            if (!folder->ExtractEntryHashed(i, digest, block)) {
                state.SkipWithError("extraction failed");
                break;
            }
        }
        state.PauseTiming();
        folder.reset();  // removes a folder of its own
        if (given)
            qvbench::RunQuietly({"rm", "-rf", givenFolder});
        state.ResumeTiming();
    }
    if (engine.CloseArchive(archive) != kZipOk)
        state.SkipWithError("the archive did not close");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every page of an open exhibit, one GetFile each.
void BM_ExhibitEveryPage(benchmark::State& state)
{
    const std::string& path = g_exhibit[int(state.range(0))];
    if (path.empty()) {
        state.SkipWithError("no exhibit");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CPEXFile> file = CPEXFileFactory::OpenPEXFile(path);
        const uint32_t pages = file->GetPageCount();
        state.ResumeTiming();
        std::string page;
        for (uint32_t i = 0; i < pages; ++i) {
            if (!file->GetFile(i, page)) {
                state.SkipWithError("page not extracted");
                break;
            }
        }
        state.PauseTiming();
        file.reset();  // removes its extraction folder
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Unzip(benchmark::State& state)
{
    const std::string& archive = g_archive[int(state.range(0))];
    qvbench::TimeUnzip(state, archive, g_root + "/unzipped");
}

BENCHMARK(BM_ExtractHashed)->Args({kSmall, 0})->Iterations(kLarge / kSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ExtractHashed)->Args({kLarge, 0})->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ExtractHashed)->Args({kSmall, 1})->Iterations(kLarge / kSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ExtractHashed)->Args({kLarge, 1})->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ExhibitEveryPage)->Arg(kSmall)->Iterations(kLarge / kSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ExhibitEveryPage)->Arg(kLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Unzip)->Arg(kLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

void PrintScaling(const qvbench::SummaryReporter& r, const char* title, const std::string& small,
                  const std::string& large)
{
    const auto a = r.Find(small);
    const auto b = r.Find(large);
    if (!a || !b) {
        std::printf("%s: (not run)\n", title);
        return;
    }
    std::printf("%s, median of %d: 2,000 %.1f ms (%s), 8,000 %.1f ms (%s), ratio %.2f (4 is linear; target <= 4.5)\n",
                title, kRepetitions, *a, qvbench::Spread(small).c_str(), *b, qvbench::Spread(large).c_str(), qvbench::Ratio(*b, *a));
}

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/qvbench-zipfolder-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    // The extraction folders go below the benchmark's own.
    const std::string tmp = g_root + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const std::string small = std::to_string(kSmall);
            const std::string large = std::to_string(kLarge);
            PrintScaling(r, "Extraction with digest, own folder", "BM_ExtractHashed/" + small + "/0",
                         "BM_ExtractHashed/" + large + "/0");
            PrintScaling(r, "Extraction with digest, given folder", "BM_ExtractHashed/" + small + "/1",
                         "BM_ExtractHashed/" + large + "/1");
            PrintScaling(r, "Every page of an exhibit", "BM_ExhibitEveryPage/" + small,
                         "BM_ExhibitEveryPage/" + large);
            r.PrintPair(44, "8,000 members, ms (ours: own folder + digest)", "unzip -qo",
                        "BM_ExtractHashed/" + large + "/0", "BM_Unzip/" + large);
        },
        [] {
            for (int members : {kSmall, kLarge}) {
                g_archive[members] = MakeArchive(members);
                g_exhibit[members] = MakeExhibit(members);
            }
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
