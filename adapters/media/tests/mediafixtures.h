// Media files for the cutting tests, made by ffmpeg from its test sources
// (a test card and a tone), and what ffprobe and ffmpeg's decoders say of
// a file.
// Small frames and low rates, so a file of seconds is made in a moment.
#pragma once

#include "testsupport/tool.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

// One key frame every 15 frames at 25 fps: the cut of either tool may start
// up to one such group early.
inline constexpr double kGopSeconds = 15.0 / 25.0;

// A file of the given length from ffmpeg's test card and a tone, in the
// codecs and container named.
inline bool MakeTestMedia(const std::string& path, int seconds, const std::string& size, const char* sampleRate,
                          const char* videoCodec, const char* audioCodec, const char* container)
{
    const std::string d = std::to_string(seconds);
    return qvtest::RunTool({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc=size=" + size + ":rate=25:duration=" + d, "-f", "lavfi", "-i",
                            std::string("sine=frequency=440:sample_rate=") + sampleRate + ":duration=" + d,
                            "-c:v", videoCodec, "-g", "15", "-b:v", "200k", "-c:a", audioCodec, "-b:a", "64k",
                            "-f", container, path})
        .has_value();
}

// An MPEG-2 program stream (MPEG-2 video, MPEG-1 layer II sound) of the
// given length.
inline bool MakeMpeg2(const std::string& path, int seconds, const std::string& size = "160x120")
{
    return MakeTestMedia(path, seconds, size, "48000", "mpeg2video", "mp2", "vob");
}

// An MPEG-1 system stream (MPEG-1 video, layer II sound at 44.1 kHz).
inline bool MakeMpeg1(const std::string& path, int seconds, const std::string& size = "160x120")
{
    return MakeTestMedia(path, seconds, size, "44100", "mpeg1video", "mp2", "mpeg");
}

// WMV2 video and WMA sound in ASF.
inline bool MakeWmv(const std::string& path, int seconds, const std::string& size = "160x120")
{
    return MakeTestMedia(path, seconds, size, "44100", "wmv2", "wmav2", "asf");
}

struct Probe {
    bool video = false;
    bool audio = false;
    double duration = -1;  // the container's, seconds
};

// ffprobe -show_format -show_streams of the file.
inline std::optional<Probe> ProbeFile(const std::string& path)
{
    const auto text = qvtest::RunToolText({"ffprobe", "-v", "error", "-show_format", "-show_streams", path});
    if (!text)
        return std::nullopt;
    Probe probe;
    probe.video = text->find("codec_type=video") != std::string::npos;
    probe.audio = text->find("codec_type=audio") != std::string::npos;
    const size_t format = text->find("[FORMAT]");
    const size_t at = text->find("\nduration=", format == std::string::npos ? 0 : format);
    if (at != std::string::npos)
        probe.duration = std::strtod(text->c_str() + at + 10, nullptr);
    return probe;
}

// The video stream's length by its decoded frames (25 fps), seconds; -1
// when ffprobe fails. Unlike the container's duration it does not count
// time stamps kept from the source.
inline double VideoSeconds(const std::string& path)
{
    const auto text = qvtest::RunToolText({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return text ? std::strtod(text->c_str(), nullptr) / 25.0 : -1;
}

// What ffmpeg's decoders say while decoding the whole file: empty for a
// stream that decodes cleanly ("Header missing", "Invalid frame
// dimensions" and the like otherwise); "<ffmpeg failed>" when it ends with
// a failure or cannot be run.
inline std::string DecodeErrors(const std::string& path)
{
    const auto text = qvtest::RunToolText(
        {"sh", "-c", "ffmpeg -nostdin -v error -xerror -i \"$1\" -f null - 2>&1", "sh", path});
    return text ? *text : std::string("<ffmpeg failed>");
}

}  // namespace mediatest
