// Reading zip archives back: our zip engine against `bsdtar -xOf archive`
// (standard output to /dev/null), on three archives made once by our own
// writer in a temporary folder and removed at exit:
//   text:   2,000 members of deflated deposition text, 200 MB in all (the
//           friendly case, a bundle's documents);
//   stored: 2,000 members of incompressible bytes, stored, 200 MB (images
//           kept as they are: no inflate to hide the reading behind);
//   tiny:   50,000 members of 512 bytes of deflated text (per-member cost).
// Ours opens the archive and reads every member whole into memory
// (ReadEntryToBuffer, CRC-32 and sizes checked as always); for the text
// archive also streamed in 64 KiB pieces (ReadEntry). bsdtar extracts every
// member to its standard output, checking the CRC-32 too; its time includes
// starting the process, a few milliseconds. The summary gives each pair's
// wall-clock time per pass and the ratio ours / bsdtar: below 1, ours is
// faster.
#include "bundle/zipengine.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTotalBytes = size_t(200) << 20;
constexpr uint32_t kMembers = 2000;
constexpr uint32_t kTinyMembers = 50000;
constexpr uint32_t kTinyBytes = 512;
constexpr uint32_t kStreamPiece = 64 * 1024;

const char* const kWords[] = {
    "the", "witness", "said", "that", "he", "was", "at", "home", "on", "night", "of", "March", "and", "did",
    "not", "see", "anyone", "car", "door", "office", "counsel", "objection", "sustained", "document",
    "exhibit", "page", "signed", "letter", "contract", "meeting", "Tuesday", "morning", "phone", "called",
    "plaintiff", "defendant", "recall", "remember", "invoice", "payment", "account", "approximately"};

// Deposition-like text: numbered lines of question and answer.
std::string Text(std::mt19937& rng, size_t bytes)
{
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> length(4, 11);
    std::string text;
    text.reserve(bytes + 128);
    for (unsigned line = 1; text.size() < bytes; ++line) {
        text += std::to_string(line % 25 + 1) + (line % 2 ? "     Q.  " : "     A.  ");
        const int n = length(rng);
        for (int w = 0; w < n; ++w)
            text += std::string(w ? " " : "") + kWords[word(rng)];
        text += line % 2 ? "?\n" : ".\n";
    }
    text.resize(bytes);
    return text;
}

std::string Incompressible(std::mt19937_64& rng, size_t bytes)
{
    std::string data(bytes, '\0');
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        const uint64_t v = rng();
        for (int b = 0; b < 8; ++b)
            data[i + size_t(b)] = static_cast<char>(v >> (8 * b));
    }
    return data;
}

struct Archive {
    std::string path;
    uint32_t members = 0;
    uint64_t bytes = 0;     // uncompressed, all members
    uint64_t fileSize = 0;  // the archive file
};

struct Workspace {
    Workspace()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-zipbench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        std::mt19937 rng(2000);
        std::mt19937_64 noise(2001);
        text = Make("text.zip", kMembers, false, [&](uint32_t) { return Text(rng, kTotalBytes / kMembers); });
        stored = Make("stored.zip", kMembers, true,
                      [&](uint32_t) { return Incompressible(noise, kTotalBytes / kMembers); });
        tiny = Make("tiny.zip", kTinyMembers, false, [&](uint32_t) { return Text(rng, kTinyBytes); });
    }
    ~Workspace()
    {
        for (const Archive* a : {&text, &stored, &tiny})
            ::unlink(a->path.c_str());
        ::rmdir(folder.c_str());
    }

    // Writes `count` members made by `content` through the zip engine (level
    // 6, as the packages are written), the sources in a folder of their own
    // removed afterwards.
    template <class Content>
    Archive Make(const char* name, uint32_t count, bool store, Content content)
    {
        const std::string sources = folder + "/src";
        if (::mkdir(sources.c_str(), 0700) != 0)
            std::abort();
        std::vector<std::string> paths, names;
        Archive archive;
        for (uint32_t i = 0; i < count; ++i) {
            char member[64];
            std::snprintf(member, sizeof member, "Documents/%05u.%s", i, store ? "tif" : "txt");
            names.push_back(member);
            paths.push_back(sources + "/" + std::to_string(i));
            const std::string data = content(i);
            FILE* f = std::fopen(paths.back().c_str(), "wb");
            if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
                std::abort();
            archive.bytes += data.size();
        }
        std::vector<const char*> pathList, nameList;
        for (uint32_t i = 0; i < count; ++i) {
            pathList.push_back(paths[i].c_str());
            nameList.push_back(names[i].c_str());
        }
        const std::vector<uint8_t> flags(count, store ? 1 : 0);
        archive.path = folder + "/" + name;
        archive.members = count;
        ZlibEngineEx engine;
        if (engine.CreateArchive(static_cast<int32_t>(count), pathList.data(), nameList.data(),
                                 archive.path.c_str(), 6, flags.data()) != kZipOk)
            std::abort();
        for (const std::string& p : paths)
            ::unlink(p.c_str());
        ::rmdir(sources.c_str());
        struct stat st;
        if (::stat(archive.path.c_str(), &st) != 0)
            std::abort();
        archive.fileSize = static_cast<uint64_t>(st.st_size);
        return archive;
    }

    std::string folder;
    Archive text, stored, tiny;
};

Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

const Archive& Pick(int which)
{
    Workspace& w = Files();
    return which == 0 ? w.text : which == 1 ? w.stored : w.tiny;
}

// Every member whole into memory, as the packages read their members.
bool ReadAllToMemory(const Archive& a)
{
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(a.path.c_str(), "r");
    if (archive == nullptr || engine.GetEntryCount(archive) != int32_t(a.members))
        return false;
    bool ok = true;
    uint64_t total = 0;
    for (int32_t i = 0; ok && i < int32_t(a.members); ++i) {
        void* block = nullptr;
        uint32_t size = 0;
        ok = engine.ReadEntryToBuffer(archive, i, &block, &size);
        benchmark::DoNotOptimize(block);
        total += size;
        std::free(block);
    }
    return engine.CloseArchive(archive) == 0 && ok && total == a.bytes;
}

// Every member streamed through one reused piece, as a copy to a file does.
bool StreamAll(const Archive& a)
{
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(a.path.c_str(), "r");
    if (archive == nullptr)
        return false;
    std::vector<uint8_t> piece(kStreamPiece);
    bool ok = true;
    uint64_t total = 0;
    for (int32_t i = 0; ok && i < int32_t(a.members); ++i) {
        ok = engine.OpenEntry(archive, i) != nullptr;
        while (ok) {
            const uint32_t got = engine.ReadEntry(piece.data(), kStreamPiece, archive);
            if (got == 0)
                break;
            benchmark::DoNotOptimize(piece.data());
            total += got;
        }
        if (ok && engine.CloseEntry(archive) != 0)
            ok = false;
    }
    return engine.CloseArchive(archive) == 0 && ok && total == a.bytes;
}

void BM_Ours(benchmark::State& state)
{
    const Archive& a = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!ReadAllToMemory(a)) {
            state.SkipWithError("reading the archive failed");
            break;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

void BM_OursStreamed(benchmark::State& state)
{
    const Archive& a = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!StreamAll(a)) {
            state.SkipWithError("streaming the archive failed");
            break;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

void BM_Bsdtar(benchmark::State& state)
{
    const Archive& a = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (qvbench::RunQuietly({"bsdtar", "-xOf", a.path}) != 0) {
            state.SkipWithError("bsdtar -xOf failed");
            break;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

// Arguments: 0 text, 1 stored, 2 tiny. Ours and bsdtar alternate on each
// archive, so that a noisy spell falls on both.
BENCHMARK(BM_Ours)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Bsdtar)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_OursStreamed)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ours)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Bsdtar)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Ours)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Bsdtar)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    const Workspace& w = Files();
    std::printf("\nours / bsdtar -xOf (wall-clock ms per pass; ratio of times, below 1: ours faster)\n");
    auto describe = [](const char* what, const Archive& a) {
        std::printf("%-8s %u members, %.1f MB in, archive %.1f MB (1 MB = 2^20 bytes)\n", what, a.members,
                    double(a.bytes) / (1 << 20), double(a.fileSize) / (1 << 20));
    };
    describe("text:", w.text);
    describe("stored:", w.stored);
    describe("tiny:", w.tiny);
    r.PrintPair(40, "text, deflated, to memory", "bsdtar", "BM_Ours/0", "BM_Bsdtar/0");
    r.PrintPair(40, "text, deflated, streamed 64 KiB", "bsdtar", "BM_OursStreamed/0", "BM_Bsdtar/0");
    r.PrintPair(40, "incompressible, stored, to memory", "bsdtar", "BM_Ours/1", "BM_Bsdtar/1");
    r.PrintPair(40, "50,000 tiny members, to memory", "bsdtar", "BM_Ours/2", "BM_Bsdtar/2");
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary, [] { Files(); });
}
