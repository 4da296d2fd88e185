// The outside program that cuts clips out of media files, and its command
// lines: ffmpeg, copying the streams of the range unchanged, into an MPEG
// program stream for an MPEG source and into ASF for WMV and ASF.
//
// The program comes from the system (Debian's ffmpeg) and is found on PATH;
// it is started elsewhere (util/process.h) from the argument vectors built
// here, never through a shell, so a path reaches the program exactly as
// given.
//
// Times are milliseconds of the source file; ffmpeg takes seconds with
// decimals. No Qt. Stateless and safe on any thread; FfmpegHasAsfMuxer
// runs ffmpeg once per call, MpegMuxerFor reads the source's first bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mediacut {

// The absolute path of the first executable regular file called name in
// the folders of searchPath (PATH's form: folders joined by ':'; an empty
// entry is the current folder, made absolute); empty when there is none or
// name holds a '/'.
std::string FindOnPath(std::string_view name, std::string_view searchPath);
// The same on the process's PATH.
std::string FindOnPath(std::string_view name);

// ffmpeg on PATH; empty when missing.
std::string FindFfmpegProgram();

// Seconds with three decimals ("61.000", "125.500"); below 0 counts as 0.
std::string SecondsText(int64_t ms);
// -nostdin -y -ss <start> -to <end> -i <source> -c copy -f asf <output>:
// the streams copied unchanged into an ASF file, from the key frame at or
// before the start.
std::vector<std::string> FfmpegAsfArguments(const std::string& source, int64_t startMs, int64_t endMs,
                                            const std::string& output);

// The muxer an MPEG cut is written with, so that the clip is a stream of
// the source's own kind: "mpeg" for an MPEG-1 system stream (its first pack
// header says so), "vob" (an MPEG-2 program stream) for any other source.
std::string MpegMuxerFor(const std::string& source);

// How far before a cut's start ffmpeg's fast seek lands: the reading starts
// in the middle of a picture group and a sound frame there, so the cut
// proper begins this much later, where every stream is whole again.
inline constexpr int64_t kMpegSeekLeadMs = 2000;

// [-ss <start - lead>] -i <source> [-ss <lead>] -t <length> -c copy -f
// <muxer> <output> (the lead is the start when that is shorter, and not
// given when it is 0): the streams of the range copied unchanged, the time
// stamps counted from the clip's start. The sound starts at the start; the
// pictures at the first whole picture group from there (a cut never starts
// with pictures that cannot be decoded). Ends at the end.
std::vector<std::string> FfmpegMpegArguments(const std::string& source, int64_t startMs, int64_t endMs,
                                             const std::string& output, const std::string& muxer);

// Whether the ffmpeg at program has the asf muxer (its help for that muxer
// names it); false when it cannot be run.
bool FfmpegHasAsfMuxer(const std::string& program);

}  // namespace mediacut
