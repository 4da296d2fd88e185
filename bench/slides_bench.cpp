// The clips' presentation against what a competent user runs for the same
// file: ten video slides (title, transcript lines, the clip linked in the
// media object's place) written by CPptVideoClipFile from the program's
// template, the cuts excluded (the clip files are made beforehand), against
// `soffice --headless --convert-to ppt` of a ten-slide .odp holding the same
// titles, lines and media links (a private profile prepared as ours, warm).
// Worst case: the ten slides appended to a 200-slide presentation, against
// the same conversion of a 210-slide .odp. Each pass of ours starts
// LibreOffice on a fresh private profile, as every save does. Target: at
// most 1.5 each. Medians of three, with the spread.
#include "platform/office/officestart.h"
#include "platform/slides/slides.h"
#include "video/pptclipfile.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both the clip files made in SFiles and the index loop in SaveOurs run to this bound, so
// Files().clips[c] stays in range for whatever value is set here.
constexpr int kClips = 10;
// Used for large.fodp and for existing.fodp alike, so both sides carry the same number of earlier
// slides in the worst case.
constexpr int kExisting = 200;

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before a tool started afterwards opens it.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Six transcript lines, each closed by CRLF, the last one too; FlatPresentation splits on that.
// Clip 0 gives 12:01 to 12:06, clip 9 gives 21:01 to 21:06. The "0" before the line number keeps
// two digits only while there are at most nine lines.
std::string Lines(int clip)
{
    std::string text;
    for (int line = 1; line <= 6; ++line)
        text += std::to_string(12 + clip) + ":0" + std::to_string(line) + "  Q.  Where were you on the evening of the "
                "fourteenth?\r\n";
    return text;
}

// Covers what element text needs, so "a<b & c" becomes "a&lt;b &amp; c". Quotes pass unchanged,
// which rules it out for attribute values.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// A flat presentation: `plain` slides with a title each, then one slide a
// clip like ours (title, lines, the clip's media).
std::string FlatPresentation(int plain, const std::vector<std::string>& clips)
{
    std::ostringstream pages;
    for (int i = 0; i < plain; ++i)
        pages << "<draw:page draw:name=\"p" << i << "\" draw:master-page-name=\"Default\"><draw:frame svg:x=\"1cm\" "
                 "svg:y=\"1cm\" svg:width=\"23cm\" svg:height=\"2cm\"><draw:text-box><text:p>Slide "
              << i + 1 << "</text:p></draw:text-box></draw:frame></draw:page>\n";
    // Page names start with c here and with p above, so c0 and p0 stay distinct when one document
    // holds both kinds.
    for (size_t c = 0; c < clips.size(); ++c) {
        pages << "<draw:page draw:name=\"c" << c << "\" draw:master-page-name=\"Default\">"
              << "<draw:frame svg:x=\"1cm\" svg:y=\"0.8cm\" svg:width=\"23.4cm\" svg:height=\"2cm\"><draw:text-box>"
                 "<text:p>Clip "
              << c + 1 << "</text:p></draw:text-box></draw:frame>"
              << "<draw:frame svg:x=\"1cm\" svg:y=\"3.2cm\" svg:width=\"11cm\" svg:height=\"15cm\"><draw:text-box>";
        std::string lines = Lines(static_cast<int>(c));
        size_t start = 0;
        // The search must succeed on each turn, which holds because Lines ends its last line with
        // CRLF as well. Without that ending, find would give npos, end + 2 would wrap round to 1
        // and the loop would never finish.
        while (start < lines.size()) {
            const size_t end = lines.find("\r\n", start);
            pages << "<text:p>" << Escaped(lines.substr(start, end - start)) << "</text:p>";
            start = end + 2;
        }
        pages << "</draw:text-box></draw:frame>"
              << "<draw:frame svg:x=\"12.8cm\" svg:y=\"3.2cm\" svg:width=\"11.6cm\" svg:height=\"8.7cm\"><draw:plugin "
                 "xlink:href=\"file://"
              << clips[c]
              << "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" "
                 "draw:mime-type=\"application/vnd.sun.star.media\"/></draw:frame></draw:page>\n";
    }
    // The master page has to be called "Default", the name the slides above refer to. The page is
    // 25.4 cm wide, and the frames fit in it: the media frame ends at 12.8 + 11.6 = 24.4 cm.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.presentation\">\n<office:automatic-styles>"
           "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"25.4cm\" "
           "fo:page-height=\"19.05cm\"/></style:page-layout></office:automatic-styles><office:master-styles>"
           "<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/></office:master-styles>\n"
           "<office:body><office:presentation>\n" +
           pages.str() + "</office:presentation></office:body></office:document>\n";
}

// Inputs shared by both benchmarks, made once in the constructor and removed with the folder by
// the destructor. The members build on each other: the folder first, then the profile and clips in
// it, then the documents that link the clips.
struct SFiles {
    std::string folder;
    std::string profile;
    std::vector<std::string> clips;
    std::string odpSmall;  // the ten clip slides
    std::string odpLarge;  // 200 slides, then the ten
    std::string existing;  // the 200-slide .ppt appended to
    int serial = 0;

    SFiles()
    {
        const char* tmp = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both lead to /tmp. mkdtemp replaces the X's inside the
        // string's own buffer, so folder holds the real name afterwards and the paths below must
        // be built after this call.
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvslides-bench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        profile = folder + "/profile";
        ::mkdir(profile.c_str(), 0700);
        // Has to come before the conversions below, which run soffice on this profile.
        if (platform::office::PrepareProfile(profile) != 0)
            std::abort();
        for (int c = 0; c < kClips; ++c) {
            // For c = 0 the name is "dep-12_1 - 12_6.mpg", in step with the numbers that Lines
            // prints for that clip. The content is 64 KiB of filler, not video.
            clips.push_back(folder + "/dep-" + std::to_string(12 + c) + "_1 - " + std::to_string(12 + c) + "_6.mpg");
            Write(clips.back(), std::string(64 * 1024, 'v'));
        }
        Write(folder + "/small.fodp", FlatPresentation(0, clips));
        Write(folder + "/large.fodp", FlatPresentation(kExisting, clips));
        // An empty clip list leaves the 200 title slides alone, the starting point for appending.
        Write(folder + "/existing.fodp", FlatPresentation(kExisting, {}));
        // Two runs, since one --convert-to names one target format: the first makes both .odp
        // files, the second the .ppt. The private UserInstallation keeps them apart from a
        // LibreOffice already open under the user's own profile.
        if (qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                                 "--convert-to", "odp", "--outdir", folder, folder + "/small.fodp",
                                 folder + "/large.fodp"}) != 0 ||
            qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                                 "--convert-to", "ppt", "--outdir", folder, folder + "/existing.fodp"}) != 0)
            std::abort();
        // soffice names its output after the input's stem, so small.fodp turns into small.odp in
        // the same folder.
        odpSmall = folder + "/small.odp";
        odpLarge = folder + "/large.odp";
        existing = folder + "/existing.ppt";
    }
    ~SFiles() { qvbench::RunQuietly({"rm", "-rf", folder}); }

    // One counter serves all stems, giving for example warm1, then ours2, so no path comes up
    // twice in a run. The caller adds an extension or makes a directory of it.
    std::string Next(const char* stem)
    {
        return folder + "/" + stem + std::to_string(++serial);
    }
};

// Built on the first call and destroyed at normal program exit, which is when the folder goes.
// Whoever calls first pays for the whole set-up, so that call must not fall into a timed section.
SFiles& Files()
{
    static SFiles files;
    return files;
}

// Titles, lines and clips are the ones FlatPresentation puts on its clip slides, so both sides
// write the same content. With append set, path must already hold the presentation to extend.
bool SaveOurs(const std::string& path, bool append)
{
    CPptVideoClipFile file(QV_CLIP_TEMPLATE, false);
    for (int c = 0; c < kClips; ++c)
        file.AddSlide(std::make_shared<CQvPPTVideoSlide>("Clip " + std::to_string(c + 1), Lines(c), Files().clips[c]));
    // The second argument is the inverse of append: true for a new file, false when slides are
    // added to an existing one.
    return file.SaveAs(path, !append);
}

// range(0): 0 a new file, 1 appended to the 200-slide presentation.
void BM_OursSaveAs(benchmark::State& state)
{
    const bool append = state.range(0) == 1;
    for (auto _ : state) {
        // Naming the file and copying the 200-slide presentation stay off the clock. Appending
        // changes the file, so each pass needs a fresh copy of it.
        state.PauseTiming();
        const std::string path = Files().Next("ours") + ".ppt";
        if (append)
            qvbench::RunQuietly({"cp", Files().existing, path});
        state.ResumeTiming();
        if (!SaveOurs(path, append)) {
            state.SkipWithError("the presentation was not written");
            break;
        }
    }
}
// One save per repetition, so each of the three repetitions is a single measured save.
BENCHMARK(BM_OursSaveAs)->Arg(0)->Arg(1)->Apply(qvbench::Repeated<3>)->Iterations(1);

void BM_SofficeConvertToPpt(benchmark::State& state)
{
    // Touching Files() here, ahead of the loop, also means the set-up can never run inside the
    // timed part.
    const std::string& odp = state.range(0) == 1 ? Files().odpLarge : Files().odpSmall;
    for (auto _ : state) {
        state.PauseTiming();
        // The output name follows the input, small.ppt for instance, so a directory per pass keeps
        // one result from overwriting another.
        const std::string out = Files().Next("peer");
        ::mkdir(out.c_str(), 0700);
        state.ResumeTiming();
        if (qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                                 "--norestore", "--convert-to", "ppt", "--outdir", out, odp}) != 0) {
            state.SkipWithError("soffice failed");
            break;
        }
    }
}
BENCHMARK(BM_SofficeConvertToPpt)->Arg(0)->Arg(1)->Apply(qvbench::Repeated<3>)->Iterations(1);

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nTen clip slides written (medians in ms; spread fastest-slowest)\n");
    for (const int arg : {0, 1}) {
        // The suffix is the benchmark's Arg, "/0" for a new file and "/1" for appending, and pairs
        // the two sides on the same case. The names here must follow the function names registered
        // above.
        const std::string suffix = "/" + std::to_string(arg);
        const char* title = arg == 0 ? "new file: ours / soffice odp->ppt" : "onto 200 slides: ours / soffice";
        r.PrintPair(44, title, "peer", "BM_OursSaveAs" + suffix, "BM_SofficeConvertToPpt" + suffix);
        std::printf("  spread ours %s  peer %s\n", qvbench::Spread("BM_OursSaveAs" + suffix).c_str(),
                    qvbench::Spread("BM_SofficeConvertToPpt" + suffix).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the first save, which already happens in the warm-up callback below.
    platform::slides::SetScriptPath(QV_SLIDES_SCRIPT);
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, Summary, [] {
        // Both sides warm: a first save and a first conversion each.
        if (!SaveOurs(Files().Next("warm") + ".ppt", false))
            std::abort();
        qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                             "--norestore", "--convert-to", "ppt", "--outdir", Files().Next("warm"),
                             Files().odpSmall});
    });
}
