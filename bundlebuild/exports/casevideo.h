// A bundle transcript's video synchronisation as the case exporters hold
// it (CCaseVideoData, one CCaseVideo per video source), read from the
// transcript's BinderTranscriptInfo document in the bundle's Video folder,
// and the binary video synchronisation file ".vid" written from it
// (CCaseExportVID).
//
// ".vid" layout (integers 32-bit little-endian): "VIDEONOTE1" and a zero
// byte, version 1, page count N, N bytes of lines per page, video count V,
// then V records: label (80 bytes, at most 79 characters, zero padded),
// file name of the source (200 bytes, at most 199), first line, count n,
// n line offsets (one per transcript line from the first synchronised
// line on, gaps filled with the mean of their neighbours), end offset (the
// last line offset plus 10000).
//
// Threads: one object, one thread. Failures raise CCaseExportException*.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTXFile;
class XMLDoc;

// One Offset element of a video source.
struct CCaseVideoOffset {
    uint32_t nOffset = 0;      // milliseconds from the start of the video file
    int32_t nPageNumber = 0;   // printed page number; 0 past the last page
    int32_t nPageIndex = 0;
    int32_t nLineIndex = 0;    // on the page, from 0
    int32_t nLineNumber = 0;   // nLineIndex + 1
};

// One video source, in file order.
class CCaseVideo {
public:
    std::string strLabel;       // MediaLabel, empty when absent
    std::string strSourcePath;  // the Source attribute
    // The line of the first offset, counted from 0 over every line of the
    // document's layout.
    uint32_t nFirstLine = 0;
    std::vector<CCaseVideoOffset> offsets;
    uint32_t nLastOffset = 0;
    // Off of EndID's offset minus Off of StartID's (milliseconds).
    int64_t nDuration = 0;
    uint32_t nStartOffset = 0;
    std::string strTranscriptGuid;
};

class CCaseVideoData {
public:
    CCaseVideoData();
    CCaseVideoData(const CCaseVideoData&) = delete;
    CCaseVideoData& operator=(const CCaseVideoData&) = delete;
    virtual ~CCaseVideoData();

    // Offset records carry the printed page number and the line number
    // beside the page and line index (both true here).
    virtual bool UsePrintedPageNumbers() const { return true; }
    virtual bool UseLineNumbers() const { return true; }

    // Empties the data.
    void Clear();
    // Reads the layout's line counts and the video sources of a loaded
    // BinderTranscriptInfo document; transcript (may be none) gives the
    // printed page numbers. True when at least one video was read. Raises
    // kInvalidData for a page, line or offset list that is missing.
    bool Load(const XMLDoc& doc, CTXFile* transcript);

    // Lines of each page of the layout (a count above 255 wraps).
    const std::vector<uint8_t>& GetPageLines() const { return m_pageLines; }
    uint32_t GetPageCount() const { return static_cast<uint32_t>(m_pageLines.size()); }
    const std::vector<std::unique_ptr<CCaseVideo>>& GetVideos() const { return m_videos; }
    std::vector<std::unique_ptr<CCaseVideo>>& GetVideos() { return m_videos; }

private:
    std::vector<uint8_t> m_pageLines;
    std::vector<std::unique_ptr<CCaseVideo>> m_videos;
};

class CCaseExportVID {
public:
    // The whole file's bytes; the transcript at transcriptPath (opened when
    // its stored checksum holds) gives the lines of the pages between two
    // offsets; without it no gap lines are filled.
    static std::vector<uint8_t> Build(const CCaseVideoData& data, const std::string& transcriptPath);
    // Build, then writes the file through the one file replacement; raises
    // kFileIO when it cannot be written.
    static void Write(const std::string& vidPath, const CCaseVideoData& data, const std::string& transcriptPath);
    // The video count and the records, appended to out.
    static void WriteVideoFilesSection(std::vector<uint8_t>& out, const CCaseVideoData& data,
                                       const std::string& transcriptPath);
};
