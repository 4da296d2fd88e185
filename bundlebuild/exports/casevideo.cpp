/*
 * Turns a transcript's video XML into records and those records into the bytes of a ".vid" file.
 * CCaseVideoData::Load first lists the layout's lines, then reads each video source's offsets and
 * places its first offset among those lines. CCaseExportVID::Build writes the header and page line
 * counts, and WriteVideoFilesSection adds one record per video, reopening the transcript to learn
 * how many lines lie between two offsets. Load therefore has to run before Build or Write, and
 * both steps share the page and line indexes decoded from the offset identifiers.
 */
#include "bundlebuild/exports/casevideo.h"

#include "base/sdlogger.h"
#include "bundlebuild/exports/caseexport.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Build copies sizeof kMagic bytes, so the terminating zero is part of the file and must stay
// counted.
constexpr char kMagic[] = "VIDEONOTE1";  // and its terminating zero: 11 bytes
constexpr uint32_t kVersion = 1;
constexpr size_t kLabelField = 80;
constexpr size_t kFileNameField = 200;
constexpr uint32_t kEndOffsetGap = 10000;
// Used only when the layout has no line with the first offset's identifier.
constexpr int32_t kLinesPerPageGuess = 25;

// Page and line index of an offset identifier: the number after the first
// "Line" is page index * 100 + line index. False without "Line".
bool DecodeOffsetId(const std::string& id, int32_t& pageIndex, int32_t& lineIndex)
{
    // "Off-Line1203-0" gives 1203, so page index 12 and line index 3. "Line" without digits after
    // it counts as 0 and still succeeds.
    const size_t at = id.find("Line");
    if (at == std::string::npos) {
        SDLogPPDebugF("Invalid offset identifier %s", id.c_str());
        pageIndex = lineIndex = -1;
        return false;
    }
    // The bound on n stops the loop after nine significant digits, so n stays at or below
    // 999999999 and the page index fits an int32_t.
    uint64_t n = 0;
    for (size_t i = at + 4; i < id.size() && id[i] >= '0' && id[i] <= '9' && n < 100000000u; ++i)
        n = n * 10 + uint64_t(id[i] - '0');
    pageIndex = int32_t(n / 100);
    lineIndex = int32_t(n % 100);
    return true;
}

// "Off-Line1203-0" -> "Line1203": the leading characters of the set "Off-"
// go, then everything from the last "-" on.
std::string LineIdOfOffsetId(const std::string& id)
{
    // The argument is a set of characters, not a prefix, so an identifier made only of "O", "f"
    // and "-" leaves an empty line identifier.
    const size_t first = id.find_first_not_of("Off-");
    std::string line = first == std::string::npos ? std::string() : id.substr(first);
    const size_t dash = line.find_last_of('-');
    if (dash != std::string::npos)
        line.erase(dash);
    return line;
}

// Reads the leading decimal number and ignores what follows it; text that starts with no number
// gives 0.
uint32_t DecimalValue(const std::string& text)
{
    return uint32_t(std::strtoul(text.c_str(), nullptr, 10));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifting out the low byte first keeps the file little-endian on any host: 10000 becomes 10
    // 27 00 00 in hexadecimal.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendField(std::vector<uint8_t>& out, const std::string& text, size_t field)
{
    // Keeps one byte back for a terminating zero, so the field is exactly its full size: a 3-byte
    // label in an 80-byte field gets 77 zeros. The field size must be at least 1, or the
    // subtraction wraps.
    const size_t count = std::min(text.size(), field - 1);
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(count));
    out.insert(out.end(), field - count, 0);
}

std::string FileNameOf(const std::string& path)
{
    // Accepts both separators, since a source path may be written in Windows form. A path ending
    // in a separator gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lines of one transcript page, loaded and released at once; -1 when the
// page is not there.
int32_t PageLines(CTXFile* transcript, int32_t pageIndex)
{
    if (transcript == nullptr || pageIndex < 0 || pageIndex >= int32_t(transcript->GetPageCount()))
        return -1;
    CTranscriptPage* page = transcript->GetPage(uint32_t(pageIndex));
    if (page == nullptr)
        return -1;
    // The count is taken before ReleasePage, after which the page is no longer used.
    const int32_t lines = int32_t(page->GetLineCount());
    transcript->ReleasePage(page);
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- the data

CCaseVideoData::CCaseVideoData() = default;
CCaseVideoData::~CCaseVideoData() = default;

void CCaseVideoData::Clear()
{
    m_pageLines.clear();
    m_videos.clear();
}

// Adds to what the object already holds, so call Clear before loading another document into it.
// The page line counts stay filled even when the result is false for want of video sources, and an
// exception leaves whatever was read up to then.
bool CCaseVideoData::Load(const XMLDoc& doc, CTXFile* transcript)
{
    XMLNodePtr root = doc.GetRootElement();
    if (root == nullptr)
        return false;

    // The layout: line counts and, for first lines, every line's ID in order.
    std::vector<std::string> lineIds;
    for (XMLNodePtr page : doc.SelectNodes(root, "Transcript/Body/Layout/Page")) {
        if (page == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "A layout page is missing");
        const XMLNodeList lines = doc.SelectNodes(page, "Line");
        m_pageLines.push_back(uint8_t(lines.size()));
        for (XMLNodePtr line : lines) {
            if (line == nullptr)
                THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "A layout line is missing");
            // The position in this list is the line's number over the whole layout, which is what
            // nFirstLine stores; skipping a line here would shift every later one.
            lineIds.push_back(doc.GetAttributeValue(line, "ID"));
        }
    }

    const XMLNodeList sources = doc.SelectNodes(root, "VideoEx/VideoSources/VideoSource");
    if (sources.empty())
        return false;
    std::string guid;
    // Only this kind of root supplies the identifier, and only its first GUID node is used;
    // otherwise the videos carry an empty one.
    if (doc.GetNodeName(root) == "BinderTranscriptInfo")
        for (XMLNodePtr node : doc.SelectNodes(root, "Transcript/Head/GUID")) {
            guid = doc.GetNodeText(node);
            break;
        }

    for (XMLNodePtr source : sources) {
        auto video = std::make_unique<CCaseVideo>();
        video->strTranscriptGuid = guid;
        video->strSourcePath = doc.GetAttributeValue(source, "Source");
        if (XMLNodePtr label = doc.FindChildElement(source, "MediaLabel"))
            video->strLabel = doc.GetNodeText(label);

        // A source without Offsets is still kept, with zero offsets and duration, and counts
        // towards a true result.
        XMLNodePtr offsets = doc.FindChildElement(source, "Offsets");
        if (offsets != nullptr) {
            const XMLNodeList items = doc.SelectNodes(offsets, "Offset");
            // StartID and EndID name Offset elements by their ID.
            const std::string startId = doc.GetAttributeValue(offsets, "StartID");
            const std::string endId = doc.GetAttributeValue(offsets, "EndID");
            uint32_t startOff = 0;
            uint32_t endOff = 0;
            for (XMLNodePtr item : items) {
                // A missing item is passed over here because the record loop below raises the
                // error for it.
                const std::string id = item ? doc.GetAttributeValue(item, "ID") : std::string();
                if (!startId.empty() && id == startId)
                    startOff = DecimalValue(doc.GetAttributeValue(item, "Off"));
                if (!endId.empty() && id == endId)
                    endOff = DecimalValue(doc.GetAttributeValue(item, "Off"));
            }
            video->nStartOffset = startOff;
            // Widened before subtracting, so an end below the start gives a negative duration
            // instead of a wrapped one. Offsets 1000 and 61000 give 60000; an identifier that
            // matches no item counts as offset 0.
            video->nDuration = int64_t(endOff) - int64_t(startOff);

            if (!items.empty() && items.front() != nullptr) {
                const std::string firstId = doc.GetAttributeValue(items.front(), "ID");
                const std::string lineId = LineIdOfOffsetId(firstId);
                int32_t pageIndex = 0;
                int32_t lineIndex = 0;
                DecodeOffsetId(firstId, pageIndex, lineIndex);
                // An exact place in the layout is preferred, ignoring letter case. Without a match
                // the line is estimated from the identifier: "Off-Line1203-0" gives 12 * 25 + 3 =
                // 303. The max calls turn the -1 of an undecodable identifier into 0.
                const auto match = std::find_if(lineIds.begin(), lineIds.end(), [&](const std::string& candidate) {
                    return QVFC::AsciiEqualNoCase(candidate, lineId);
                });
                video->nFirstLine = match != lineIds.end()
                                        ? uint32_t(match - lineIds.begin())
                                        : uint32_t(std::max(pageIndex, 0) * kLinesPerPageGuess + std::max(lineIndex, 0));
            }
            for (XMLNodePtr item : items) {
                if (item == nullptr)
                    THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "An offset is missing");
                CCaseVideoOffset record;
                record.nOffset = DecimalValue(doc.GetAttributeValue(item, "Off"));
                DecodeOffsetId(doc.GetAttributeValue(item, "ID"), record.nPageIndex, record.nLineIndex);
                // Without a transcript, or for a page index outside it, the printed page number
                // keeps its default of 0.
                if (transcript != nullptr && record.nPageIndex >= 0 &&
                    record.nPageIndex < int32_t(transcript->GetPageCount()))
                    record.nPageNumber = int32_t(transcript->GetPageNumber(uint32_t(record.nPageIndex)));
                record.nLineNumber = record.nLineIndex + 1;
                video->offsets.push_back(record);
            }
            // This is the last offset in document order, which need not be the largest.
            if (!video->offsets.empty())
                video->nLastOffset = video->offsets.back().nOffset;
        }
        m_videos.push_back(std::move(video));
    }
    return !m_videos.empty();
}

// ---------------------------------------------------------------- the .vid file

void CCaseExportVID::WriteVideoFilesSection(std::vector<uint8_t>& out, const CCaseVideoData& data,
                                            const std::string& transcriptPath)
{
    // A session manager of its own, and only for a file whose stored
    // checksum holds: without it no gap lines are filled.
    OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::Own);
    const pathfs::FilePath file{StoredPath(transcriptPath)};
    if (!transcriptPath.empty() && VerifyTranscriptChecksum(file))
        reader.Open(file);
    CTXFile* transcript = reader.File();

    AppendU32(out, uint32_t(data.GetVideos().size()));
    for (const auto& video : data.GetVideos()) {
        // The offsets are collected first because their count, gap lines included, is written
        // ahead of them.
        std::vector<uint32_t> lineOffsets;
        const CCaseVideoOffset* previous = nullptr;
        int32_t previousPageLines = 0;
        for (const CCaseVideoOffset& record : video->offsets) {
            if (previous == nullptr) {
                lineOffsets.push_back(record.nOffset);
                // The first record has nothing before it to fill from; its page's line count is
                // kept for the step to a later page.
                previousPageLines = std::max(PageLines(transcript, record.nPageIndex), 0);
                previous = &record;
                continue;
            }
            int64_t gap = 0;
            if (transcript != nullptr) {
                if (record.nPageIndex == previous->nPageIndex) {
                    // Counts the lines strictly between the two: line index 3 to 7 leaves 3. A
                    // repeated or earlier line gives 0.
                    gap = std::max<int64_t>(int64_t(record.nLineIndex) - previous->nLineIndex - 1, 0);
                } else {
                    const int32_t lines = PageLines(transcript, record.nPageIndex);
                    if (lines < 0) {
                        // A page the transcript does not have: the record
                        // still counts, without lines guessed around it.
                        SDLogPPErrorF("Offset names page index %d, which the transcript %s does not have",
                                      int(record.nPageIndex), transcriptPath.c_str());
                    } else {
                        // Adds the rest of the previous page, all pages between and the lines
                        // above this record. From line index 22 of a 25-line page 0 to line index
                        // 1 of page 2, with 25 lines on page 1, that is 2 + 25 + 1 = 28.
                        gap = std::max<int64_t>(int64_t(previousPageLines) - previous->nLineIndex - 1, 0);
                        for (int32_t p = previous->nPageIndex + 1; p < record.nPageIndex; ++p)
                            gap += std::max(PageLines(transcript, p), 0);
                        gap += record.nLineIndex;
                        // A step back to an earlier page has no lines between, so the sum built
                        // above is dropped.
                        if (record.nPageIndex < previous->nPageIndex)
                            gap = 0;
                        previousPageLines = lines;
                    }
                }
            }
            // The sum is made in 64 bits so that two large offsets cannot overflow. All lines of
            // one gap share the mean: offsets 1000 and 5000 with a gap of 3 give 1000, 3000, 3000,
            // 3000, 5000.
            const uint32_t mean = uint32_t((uint64_t(previous->nOffset) + record.nOffset) / 2);
            lineOffsets.insert(lineOffsets.end(), size_t(gap), mean);
            lineOffsets.push_back(record.nOffset);
            previous = &record;
        }

        AppendField(out, video->strLabel, kLabelField);
        AppendField(out, FileNameOf(video->strSourcePath), kFileNameField);
        AppendU32(out, video->nFirstLine);
        AppendU32(out, uint32_t(lineOffsets.size()));
        for (uint32_t offset : lineOffsets)
            AppendU32(out, offset);
        // A video without offsets gets a line count of 0 and an end offset of 10000.
        AppendU32(out, (lineOffsets.empty() ? 0 : lineOffsets.back()) + kEndOffsetGap);
    }
}

std::vector<uint8_t> CCaseExportVID::Build(const CCaseVideoData& data, const std::string& transcriptPath)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    AppendU32(out, kVersion);
    // The page count must equal the number of bytes that follow, since a reader finds the video
    // section by it; both come from the same vector.
    AppendU32(out, data.GetPageCount());
    out.insert(out.end(), data.GetPageLines().begin(), data.GetPageLines().end());
    WriteVideoFilesSection(out, data, transcriptPath);
    return out;
}

void CCaseExportVID::Write(const std::string& vidPath, const CCaseVideoData& data, const std::string& transcriptPath)
{
    try {
        // The bytes are complete before the target is touched, so a failure while building leaves
        // the file at vidPath alone.
        const std::vector<uint8_t> bytes = Build(data, transcriptPath);
        if (const int e = pathfs::ReplaceFileContents(StoredPath(vidPath), bytes.data(), bytes.size()); e != 0)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, vidPath + ": " + std::strerror(e));
    } catch (...) {
        // Covers failures from Build as well as the write error thrown above, so that callers have
        // one exception type to handle.
        RETHROW_AS_CASE_EXPORT();
    }
}
