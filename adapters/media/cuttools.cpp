#include "adapters/media/cuttools.h"

#include "platform/spawn/spawn.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace mediacut {

std::string FindOnPath(std::string_view name, std::string_view searchPath)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    size_t begin = 0;
    for (;;) {
        const size_t colon = searchPath.find(':', begin);
        std::string folder(searchPath.substr(begin, colon == std::string_view::npos ? std::string_view::npos
                                                                                   : colon - begin));
        if (folder.empty() || folder[0] != '/') {
            // A relative entry names a folder below the current one.
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) != nullptr)
                folder = folder.empty() ? std::string(cwd) : std::string(cwd) + "/" + folder;
            else
                folder.clear();
        }
        if (!folder.empty()) {
            std::string candidate = folder;
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        begin = colon + 1;
    }
}

std::string FindOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    return FindOnPath(name, path != nullptr ? std::string_view(path) : std::string_view("/usr/bin:/bin"));
}

std::string FindFfmpegProgram()
{
    return FindOnPath("ffmpeg");
}

std::string SecondsText(int64_t ms)
{
    // A media time is never before the start of the file.
    const uint64_t t = ms < 0 ? 0 : uint64_t(ms);
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64, t / 1000, t % 1000);
    return text;
}

std::vector<std::string> FfmpegAsfArguments(const std::string& source, int64_t startMs, int64_t endMs,
                                            const std::string& output)
{
    return {"-nostdin", "-y", "-ss", SecondsText(startMs), "-to", SecondsText(endMs), "-i", source,
            "-c", "copy", "-f", "asf", output};
}

std::string MpegMuxerFor(const std::string& source)
{
    // A pack header: 00 00 01 BA, then the system clock, whose first bits
    // are 0010 in an MPEG-1 system stream and 01 in an MPEG-2 one.
    unsigned char head[5] = {};
    bool mpeg1 = false;
    if (std::FILE* file = std::fopen(source.c_str(), "rb")) {
        mpeg1 = std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 0 && head[1] == 0 &&
                head[2] == 1 && head[3] == 0xBA && (head[4] & 0xF0) == 0x20;
        std::fclose(file);
    }
    return mpeg1 ? "mpeg" : "vob";
}

std::vector<std::string> FfmpegMpegArguments(const std::string& source, int64_t startMs, int64_t endMs,
                                             const std::string& output, const std::string& muxer)
{
    const int64_t start = startMs < 0 ? 0 : startMs;
    const int64_t lead = start < kMpegSeekLeadMs ? start : kMpegSeekLeadMs;
    std::vector<std::string> args{"-nostdin", "-y", "-loglevel", "error"};
    // Near the file's start it is read from its first byte, which is whole.
    if (start > lead)
        args.insert(args.end(), {"-ss", SecondsText(start - lead)});
    args.insert(args.end(), {"-i", source});
    // A clip from the file's start keeps its first picture group, whose
    // decoding time lies before the start.
    if (lead > 0)
        args.insert(args.end(), {"-ss", SecondsText(lead)});
    args.insert(args.end(),
                {"-t", SecondsText(endMs > start ? endMs - start : 0), "-c", "copy", "-f", muxer, output});
    return args;
}

bool FfmpegHasAsfMuxer(const std::string& program)
{
    if (program.empty())
        return false;
    spawn::Options options;
    options.searchPath = false;
    options.out = spawn::Output::Capture;
    options.err = spawn::Output::Discard;
    const spawn::Result result = spawn::Run({program, "-hide_banner", "-h", "muxer=asf"}, options);
    // ffmpeg answers 0 for an unknown muxer too; only the help tells.
    return result.ExitedZero() && result.captured.rfind("Muxer asf ", 0) == 0;
}

}  // namespace mediacut
