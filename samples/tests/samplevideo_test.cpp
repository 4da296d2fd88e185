// The sample bundle's filmed deposition, read back from what qvsamples_run
// wrote: the package as unzip and xmllint see it (the transcript's media
// flag, its synchronisation file valid against the document type), that
// file through the program's reader (two sources, a point on every line of
// each source's pages), and the media beside the package as ffprobe sees
// them (MPEG-2 video and MPEG audio in an MPEG-2 program stream, each
// longer than its last point).
#include "samples/samplebundle.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "video/historicalvideodoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string kSamples = QV_SAMPLES_DIR;
const std::string kPackage = kSamples + "/sample-bundle.ptz";
const std::string kSyncMember = std::string("Video/") + kSampleVideoTranscriptGuid + ".xml";
// Lines of every sample page after the title page.
constexpr int32_t kLinesPerPage = 25;

// ffprobe's key=value lines of one section kind, one map per section.
std::vector<std::map<std::string, std::string>> Sections(const std::string& text, const std::string& kind)
{
    std::vector<std::map<std::string, std::string>> sections;
    std::istringstream lines(text);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "[" + kind + "]") {
            sections.emplace_back();
            inside = true;
        } else if (line == "[/" + kind + "]") {
            inside = false;
        } else if (inside && line.find('=') != std::string::npos) {
            sections.back()[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return sections;
}

class SampleVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvtest::Exists(kPackage)) << "build qvsamples_run first";
        if (!qvtest::ToolOrSkip("unzip") || !qvtest::ToolOrSkip("xmllint"))
            GTEST_SKIP();
    }
};

// The bundle document flags the filmed transcript alone, and its
// synchronisation file travels in the package, valid against the program's
// document types.
TEST_F(SampleVideo, ThePackageFlagsTheTranscriptAndCarriesItsSyncFile)
{
    const auto bundle = qvtest::RunToolText({"unzip", "-p", kPackage, "bundle.xml"});
    ASSERT_TRUE(bundle.has_value());
    qvtest::TempDir dir("qvsamplevideo-");
    const std::string bundlePath = dir.Path() + "/bundle.xml";
    qvtest::WriteText(bundlePath, *bundle);
    const auto flag = [&](const std::string& guid) {
        return qvtest::RunToolText({"xmllint", "--xpath",
                                    "string(//BundleTranscript[@GUID='" + guid + "']/Flags/@IsMediaPresent)",
                                    bundlePath})
            .value_or("(none)");
    };
    // xmllint ends what --xpath prints with a line feed.
    EXPECT_EQ(flag(kSampleVideoTranscriptGuid), "Yes\n");
    EXPECT_EQ(flag("6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15"), "No\n") << "the main deposition was not filmed";

    const auto sync = qvtest::RunToolText({"unzip", "-p", kPackage, kSyncMember});
    ASSERT_TRUE(sync.has_value()) << kSyncMember << " is not in the package";
    const std::string syncPath = dir.Path() + "/sync.xml";
    qvtest::WriteText(syncPath, *sync);
    const std::string dtds = std::string(QV_SOURCE_DIR) + "/xml";
    EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--valid", "--path", dtds, syncPath}).has_value())
        << "the synchronisation file is not valid against its document type";
    // The transcript is embedded as the transcript library's writers embed it.
    EXPECT_EQ(qvtest::RunToolText({"xmllint", "--path", dtds, "--xpath",
                                   "string(/BinderTranscriptInfo/Transcript/Head/GUID)", syncPath})
                  .value_or(""),
              std::string(kSampleVideoTranscriptGuid) + "\n");
}

// The program's reader sees two sources, in playing order, each with a
// point on every line of its pages, half a second or more apart, and the
// next source's first point right after the first one's end.
TEST_F(SampleVideo, TheSyncFileReadsAsTwoSourcesOverTheirPages)
{
    const auto sync = qvtest::RunToolText({"unzip", "-p", kPackage, kSyncMember});
    ASSERT_TRUE(sync.has_value());
    qvtest::TempDir dir("qvsamplevideo-");
    const std::string path = dir.Path() + "/sync.xml";
    qvtest::WriteText(path, *sync);
    // The document types (the transcript's entities among them) from the
    // program's folder of them.
    const qvtest::ScopedEnv dtds("QUOVELLA_XML_DIR", (std::string(QV_SOURCE_DIR) + "/xml").c_str());

    CHistoricalVideoDocument document;
    ASSERT_TRUE(document.Open(path));
    const auto& sources = document.GetVideoSources();
    ASSERT_EQ(sources.size(), std::size(kSampleVideoSources));
    const auto& locations = document.GetVideoLocations();
    for (size_t s = 0; s < sources.size(); ++s) {
        const SampleVideoSource& media = kSampleVideoSources[s];
        SCOPED_TRACE(media.file);
        EXPECT_EQ(sources[s].strSource, media.source);
        EXPECT_EQ(sources[s].strMediaLabel, media.label);
        ASSERT_GE(sources[s].nBeginIndex, 0);
        ASSERT_GT(sources[s].nEndIndex, sources[s].nBeginIndex);
        // Every line of the source's pages, in order, and nothing else.
        int32_t page = media.firstPage, line = 0;
        uint32_t offset = 0;
        for (int32_t i = sources[s].nBeginIndex; i < sources[s].nEndIndex; ++i) {
            const CVideoLocation& location = locations[size_t(i)];
            if (location.nPage != page) {
                EXPECT_EQ(line, kLinesPerPage) << "page index " << page << " ends early";
                ++page;
                line = 0;
            }
            EXPECT_EQ(location.nSourceIndex, int32_t(s));
            EXPECT_EQ(location.nPage, page);
            EXPECT_EQ(location.nLine, line++);
            EXPECT_GE(uint32_t(location.nOffset), offset + (i == sources[s].nBeginIndex ? 1000u : 500u));
            offset = uint32_t(location.nOffset);
        }
        EXPECT_EQ(page, media.lastPage);
        EXPECT_EQ(line, kLinesPerPage);
        // Its length is its last point's, within the media file's.
        EXPECT_EQ(uint32_t(sources[s].nDuration), offset);
        EXPECT_LT(sources[s].nDuration, kSampleVideoMilliseconds);
    }
    EXPECT_TRUE(sources.front().bIsFirst);
    EXPECT_TRUE(sources.back().bIsLast);
    // A line of the second source's pages finds its own point there.
    const CVideoLocation& found = document.GetVideoLocation(kSampleVideoSources[1].firstPage, 3, -1);
    EXPECT_EQ(found.nSourceIndex, 1);
    EXPECT_EQ(found.nPage, kSampleVideoSources[1].firstPage);
    EXPECT_EQ(found.nLine, 2);
}

// Each media file as ffprobe reads it: an MPEG-2 program stream (its pack
// headers say MPEG-2) of MPEG-2 video in the samples' frame size with a key
// frame every 15 frames, and MPEG audio, both as long as the file is meant
// to be.
TEST_F(SampleVideo, TheMediaAreMpeg2OfTheirLength)
{
    if (!qvtest::ToolOrSkip("ffprobe"))
        return;
    for (const SampleVideoSource& media : kSampleVideoSources) {
        SCOPED_TRACE(media.file);
        const std::string path = kSamples + "/" + media.file;
        const qvtest::Bytes bytes = qvtest::ReadBytes(path);
        ASSERT_GT(bytes.size(), 14u);
        EXPECT_EQ(qvtest::Bytes(bytes.begin(), bytes.begin() + 4), (qvtest::Bytes{0x00, 0x00, 0x01, 0xBA}))
            << "no pack header";
        EXPECT_EQ(bytes[4] & 0xC0, 0x40) << "an MPEG-1 pack header";

        const auto probe = qvtest::RunToolText(
            {"ffprobe", "-v", "error", "-show_format", "-show_streams", path});
        ASSERT_TRUE(probe.has_value());
        const auto streams = Sections(*probe, "STREAM");
        const auto format = Sections(*probe, "FORMAT");
        ASSERT_EQ(streams.size(), 2u);
        ASSERT_EQ(format.size(), 1u);
        EXPECT_EQ(format[0].at("format_name"), "mpeg");
        const double seconds = kSampleVideoMilliseconds / 1000.0;
        EXPECT_NEAR(std::atof(format[0].at("duration").c_str()), seconds, 0.5);
        std::map<std::string, std::map<std::string, std::string>> byType;
        for (const auto& stream : streams)
            byType[stream.at("codec_type")] = stream;
        ASSERT_EQ(byType.count("video"), 1u);
        ASSERT_EQ(byType.count("audio"), 1u);
        EXPECT_EQ(byType["video"].at("codec_name"), "mpeg2video");
        EXPECT_EQ(byType["video"].at("width"), std::to_string(kSampleVideoWidth));
        EXPECT_EQ(byType["video"].at("height"), std::to_string(kSampleVideoHeight));
        EXPECT_NEAR(std::atof(byType["video"].at("duration").c_str()), seconds, 0.5);
        EXPECT_EQ(byType["audio"].at("codec_name"), "mp2");
        EXPECT_NEAR(std::atof(byType["audio"].at("duration").c_str()), seconds, 0.5);

        // Key frames: the first of every group of 15.
        const auto frames = qvtest::RunToolText({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                                 "frame=key_frame", "-of", "csv=p=0", path});
        ASSERT_TRUE(frames.has_value());
        std::istringstream lines(*frames);
        size_t n = 0, wrong = 0;
        for (std::string line; std::getline(lines, line);) {
            // "1," or "0,", with empty lines where a frame's side data go.
            if (line.empty())
                continue;
            wrong += (line[0] == '1') != (n % 15 == 0);
            ++n;
        }
        EXPECT_NEAR(double(n), seconds * 25, 2) << "25 frames a second";
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
