// The outside programs that cut clips out of media files, and their
// command lines: mpgtx for MPEG program streams, ffmpeg for WMV and ASF.
//
// The programs come from the system (Debian's mpgtx and ffmpeg) and are
// found on PATH; they are started elsewhere (util/process.h) from the
// argument vectors built here, never through a shell, so a path reaches the
// program exactly as given.
//
// Times are milliseconds of the source file. mpgtx takes
// "HH:MM:SS.ffff" and honours the fraction; ffmpeg takes seconds with
// decimals. No Qt. Stateless and safe on any thread; FfmpegHasAsfMuxer
// runs ffmpeg once per call.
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

// mpgtx and ffmpeg on PATH; empty when missing.
std::string FindMpgtxProgram();
std::string FindFfmpegProgram();

// "%02d:%02d:%02d.%04d": hours, minutes, seconds and the milliseconds
// times ten (3723456 ms gives 01:02:03.4560).
std::string MpgtxTime(uint32_t ms);
// The range mpgtx cuts: "[start-end]". A start of 0 is written as the
// half-open "[-end]": mpgtx turns a start of 00:00:00 into the byte offset
// -1 and refuses the range.
std::string MpgtxRange(uint32_t startMs, uint32_t endMs);
// -s <source> [start-end] -o <output>: the split of one range, written to
// exactly output (which must not exist: mpgtx would ask on its input
// whether to replace it).
std::vector<std::string> MpgtxArguments(const std::string& source, uint32_t startMs, uint32_t endMs,
                                        const std::string& output);

// Seconds with three decimals ("61.000", "125.500"); below 0 counts as 0.
std::string SecondsText(int64_t ms);
// -nostdin -y -ss <start> -to <end> -i <source> -c copy -f asf <output>:
// the streams copied unchanged into an ASF file, from the key frame at or
// before the start.
std::vector<std::string> FfmpegAsfArguments(const std::string& source, int64_t startMs, int64_t endMs,
                                            const std::string& output);

// Whether the ffmpeg at program has the asf muxer (its help for that muxer
// names it); false when it cannot be run.
bool FfmpegHasAsfMuxer(const std::string& program);

}  // namespace mediacut
