// PDF pages at 300 dpi: a process of ours (bench's image_decode_process:
// the file opened by the image core as an exhibit is, every page turned to
// as a 24-bit bitmap) against `mutool draw -r 300
// file.pdf` (the same renderer; with no output file named it renders every
// page and writes nothing). Whole processes each, three repetitions run
// interleaved in random order (load from elsewhere falls on both sides
// alike), the median and the spread (fastest-slowest) printed. The PDFs are made by
// ghostscript (`ps2pdf`) from PostScript written here, not by our code:
//   text:    12 letter pages of transcript text in Courier, numbered lines;
//   picture: 4 letter pages, each a 1,200 x 1,500 colour picture (stored
//            as JPEG by ghostscript, as scanned exhibits are) under a few
//            lines of text.
// The summary gives pages per second of both and the ratio ours / mutool:
// at least 0.9 is the aim.
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <climits>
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
    std::string folder, helper;
    Doc docs[2];  // text, picture
    ~Workspace()
    {
        if (!folder.empty()) qvbench::RunQuietly({"rm", "-rf", folder});
    }
};

[[noreturn]] void Die(const std::string& why)
{
    std::fprintf(stderr, "pdf_bench: %s\n", why.c_str());
    std::exit(2);
}

// The helper program beside this one.
std::string Helper()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) Die("cannot find this program");
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "image_decode_process";
}

std::string TextLines(int count, int firstLine, double top, double leading)
{
    static const char* const kSpeech[] = {
        "Q.  And did you see the witness at the office that morning?",
        "A.  I did. She came in at about a quarter past nine.",
        "Q.  Was anyone else present when the documents were signed?",
        "A.  Only the notary and Mr. Hale, as far as I can recall.",
        "MR. PRICE:  Objection, Your Honor. Calls for speculation.",
        "THE COURT:  Overruled. You may answer the question.",
    };
    std::ostringstream ps;
    for (int i = 0; i < count; ++i) {
        ps << "72 " << top - i * leading << " moveto (" << (firstLine + i) % 25 + 1 << ") show 108 "
           << top - i * leading << " moveto (" << kSpeech[(firstLine + i) % 6] << ") show\n";
    }
    return ps.str();
}

Doc MakeText(const std::string& folder)
{
    std::ofstream ps(folder + "/text.ps");
    ps << "%!PS-Adobe-3.0\n<< /PageSize [612 792] >> setpagedevice\n/Courier findfont 12 scalefont setfont\n";
    for (int page = 0; page < 12; ++page) ps << TextLines(46, page * 46, 740, 14.5) << "showpage\n";
    ps.close();
    if (qvbench::RunQuietly({"ps2pdf", folder + "/text.ps", folder + "/text.pdf"}) != 0) Die("ps2pdf failed (text)");
    return Doc{folder + "/text.pdf", 12};
}

Doc MakePicture(const std::string& folder)
{
    constexpr int kW = 1200, kH = 1500;
    std::ofstream ps(folder + "/picture.ps");
    ps << "%!PS-Adobe-3.0\n<< /PageSize [612 792] >> setpagedevice\n/Helvetica findfont 11 scalefont setfont\n";
    std::mt19937 rng(7);
    static const char kHex[] = "0123456789abcdef";
    std::string row;
    for (int page = 0; page < 4; ++page) {
        ps << "gsave 18 36 translate 576 720 scale /DeviceRGB setcolorspace\n"
              "<< /ImageType 1 /Width "
           << kW << " /Height " << kH
           << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << kW << " 0 0 -" << kH << " 0 " << kH
           << "] /DataSource currentfile /ASCIIHexDecode filter >> image\n";
        for (int y = 0; y < kH; ++y) {
            row.clear();
            for (int x = 0; x < kW; ++x) {
                // A photograph-like picture: smooth shapes with grain.
                const int grain = static_cast<int>(rng() % 24);
                const int rgb[3] = {(x * 255 / kW + grain + page * 40) & 0xff, (y * 255 / kH + grain) & 0xff,
                                    ((x ^ y) / 6 + grain) & 0xff};
                for (int v : rgb) {
                    row += kHex[v >> 4];
                    row += kHex[v & 15];
                }
            }
            ps << row << '\n';
        }
        ps << ">\ngrestore\n" << TextLines(4, page, 770, 13) << "showpage\n";
    }
    ps.close();
    if (qvbench::RunQuietly({"ps2pdf", folder + "/picture.ps", folder + "/picture.pdf"}) != 0)
        Die("ps2pdf failed (picture)");
    return Doc{folder + "/picture.pdf", 4};
}

const Workspace& Files()
{
    static Workspace w = [] {
        Workspace made;
        char folder[] = "/tmp/qvpdfbench-XXXXXX";
        if (!mkdtemp(folder)) Die("no temporary folder");
        made.folder = folder;
        made.helper = Helper();
        made.docs[0] = MakeText(made.folder);
        made.docs[1] = MakePicture(made.folder);
        return made;
    }();
    return w;
}

void Time(benchmark::State& state, const std::vector<std::string>& command, const Doc& doc)
{
    for (auto _ : state)
        if (qvbench::RunQuietly(command) != 0) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
    state.counters["pages"] = doc.pages;
}

void BM_Ours(benchmark::State& state)
{
    const Doc& doc = Files().docs[state.range(0)];
    Time(state, {Files().helper, "pdf", doc.path}, doc);
}

void BM_Mutool(benchmark::State& state)
{
    const Doc& doc = Files().docs[state.range(0)];
    Time(state, {"mutool", "draw", "-q", "-r", "300", doc.path}, doc);
}

constexpr int kRepetitions = 3;
// Arguments: 0 text, 1 picture.
BENCHMARK(BM_Ours)->Arg(0)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Mutool)->Arg(0)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Ours)->Arg(1)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Mutool)->Arg(1)->Iterations(3)->Apply(qvbench::Repeated<kRepetitions>);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / mutool draw -r 300, whole processes (ms per document, median of %d, spread "
                "fastest-slowest; pages per second; target: ratio at least 0.9)\n",
                kRepetitions);
    const char* names[] = {"text, 12 pages", "picture, 4 pages"};
    for (int i = 0; i < 2; ++i) {
        const std::string ours = "BM_Ours/" + std::to_string(i), theirs = "BM_Mutool/" + std::to_string(i);
        const auto a = r.Find(ours), b = r.Find(theirs);
        if (!a || !b || *a <= 0) {
            std::printf("%-18s (not run)\n", names[i]);
            continue;
        }
        const int pages = Files().docs[i].pages;
        std::printf("%-18s ours %7.1f ms (%s) %5.1f pages/s   mutool %7.1f ms (%s) %5.1f pages/s   ratio %.3f\n",
                    names[i], *a, qvbench::Spread(ours).c_str(), pages * 1000.0 / *a, *b,
                    qvbench::Spread(theirs).c_str(), pages * 1000.0 / *b, *b / *a);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, PrintSummary, [] { Files(); });
}
