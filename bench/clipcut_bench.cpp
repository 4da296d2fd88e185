// A 10-minute clip (20:00 to 30:00) cut from a 60-minute source: the whole
// clip job (its private folder, the cutter, the cut put in place of the
// destination through the replacement primitive, flushed to the disk)
// against the same cutter run directly on the same range, its output and
// its folder flushed to the disk as well. The repetitions of the four are
// interleaved, so that load from elsewhere falls on each alike. Both kinds
// are cut by ffmpeg copying the streams: MPEG-2 into a program stream,
// WMV into ASF.
// The sources are made once per run by ffmpeg (64x48 test card and a tone,
// so that an hour is made in about a minute). The long-process dialog's
// 500 ms poll is not part of it: the job runs under the built-in runner.
#include "bench_report.h"

#include "video/videoclipcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kRepetitions = 9;
constexpr uint32_t kStart = 20 * 60 * 1000;
constexpr uint32_t kLength = 10 * 60 * 1000;

std::string g_root;

std::string Source(const char* extension)
{
    return g_root + "/source." + extension;
}

// The flushes the clip job makes: the file, then its folder.
void Flush(const std::string& path)
{
    for (const std::string& name : {path, g_root}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }
}

void BM_OursCut(benchmark::State& state, const char* extension)
{
    CVideoClip clip;
    clip.strSource = Source(extension);
    clip.bNoSource = false;
    clip.dwStart = kStart;
    clip.dwLength = kLength;
    const std::string target = g_root + "/ours." + extension;
    for (auto _ : state) {
        if (!clip.Cut(target)) {
            state.SkipWithError("the clip job failed");
            break;
        }
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
}

void BM_ToolCut(benchmark::State& state, const char* extension)
{
    const std::string target = g_root + "/theirs." + extension;
    const std::string source = Source(extension);
    const std::vector<std::string> command =
        std::string(extension) == "mpg"
            ? std::vector<std::string>{"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-ss", "1198.000", "-i",
                                       source, "-ss", "2.000", "-t", "600.000", "-c", "copy", "-f", "vob", target}
            : std::vector<std::string>{"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-ss", "1200.000", "-to",
                                       "1800.000", "-i", source, "-c", "copy", "-f", "asf", target};
    for (auto _ : state) {
        if (qvbench::RunQuietly(command) != 0) {
            state.SkipWithError("the cutter failed");
            break;
        }
        Flush(target);
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_OursCut, mpg, "mpg")->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK_CAPTURE(BM_ToolCut, mpg, "mpg")->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK_CAPTURE(BM_OursCut, wmv, "wmv")->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK_CAPTURE(BM_ToolCut, wmv, "wmv")->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);

bool MakeSources()
{
    const std::vector<std::string> card{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3600"};
    const auto make = [&](const std::vector<std::string>& codecs, const std::string& tone, const std::string& out) {
        std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
        args.insert(args.end(), card.begin(), card.end());
        for (const std::string& a : {std::string("-f"), std::string("lavfi"), std::string("-i"), tone})
            args.push_back(a);
        args.insert(args.end(), codecs.begin(), codecs.end());
        args.push_back(out);
        return qvbench::RunQuietly(args) == 0;
    };
    return make({"-c:v", "mpeg2video", "-g", "15", "-b:v", "100k", "-c:a", "mp2", "-b:a", "64k", "-f", "vob"},
                "sine=frequency=440:sample_rate=48000:duration=3600", Source("mpg")) &&
           make({"-c:v", "wmv2", "-g", "15", "-b:v", "100k", "-c:a", "wmav2", "-b:a", "64k", "-f", "asf"},
                "sine=frequency=440:sample_rate=44100:duration=3600", Source("wmv"));
}

}  // namespace

int main(int argc, char** argv)
{
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvbench-clipcut-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    g_root = folder;
    // The jobs' private folders go below the benchmark's own.
    const std::string tmp = g_root + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    bool made = false;
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [&](const qvbench::SummaryReporter& r) {
            if (!made)
                std::printf("The sources could not be made (ffmpeg).\n");
            std::printf("10-minute clip of a 60-minute source, ms per cut, median of %d (spread ours %s / %s, "
                        "theirs %s / %s):\n",
                        kRepetitions, qvbench::Spread("BM_OursCut/mpg").c_str(),
                        qvbench::Spread("BM_OursCut/wmv").c_str(), qvbench::Spread("BM_ToolCut/mpg").c_str(),
                        qvbench::Spread("BM_ToolCut/wmv").c_str());
            r.PrintPair(44, "MPEG-2, the clip job (bound 1.1)", "ffmpeg", "BM_OursCut/mpg", "BM_ToolCut/mpg");
            r.PrintPair(44, "WMV, the clip job (bound 1.1)", "ffmpeg", "BM_OursCut/wmv", "BM_ToolCut/wmv");
        },
        [&] { made = MakeSources(); });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
