// A transcript's video synchronisation data: the "Video\<transcript id>.xml"
// document of the bundle's working folder (document element
// BinderTranscriptInfo, last child VideoEx) and its in-memory form.
//
//   VideoEx/VideoSources/VideoSource   one per media file, in playing order;
//       Source (the file's path when it was synchronised), MediaLabel (the
//       disc's volume label), optional MediaSourceDuration (milliseconds);
//   VideoSource/Offsets                StartID and EndID name its first point
//       and its end marker; one Offset per line, ID "Off-Line<N>-0" with
//       N = page index x 100 + line index (at least three digits) and Off the
//       millisecond of the source at which the line begins; after the last
//       point the same point again as "Off-Line<N>-end".
//
// CHistoricalVideoDocument reads such a file into an ordered list of
// synchronisation points (CVideoLocation), with one closing point after the
// last, and a list of sources (CVideoSource), and answers the player's
// questions. Pages and lines of the records are page and line indices (line
// index = transcript line number - 1).
//
// WriteHistoricalVideoFile writes the document in the same layout from
// CVideoSyncSource records; GetSyncSources gives them back from a read, so
// that a reader and a writer of the file share one description of it.
//
// Failures: opens answer false (a damaged or hostile file never throws and
// never reads outside its lists); the reason is a located debug log line.
// Accessors given an index outside the lists answer an empty record (every
// number -1). Threads: one document, one thread.
#pragma once

#include "bundle/bundleevents.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CTXBundleServices;

// The system identifier the synchronisation file's DOCTYPE names.
inline constexpr char kHistoricalVideoDtdFile[] = "bndr2001_02_12.dtd";

// One synchronisation point. A new one has -1 in every number and every flag
// clear.
class CVideoLocation {
public:
    int32_t nIndex = -1;        // position in the document's location list
    int32_t nSourceIndex = -1;  // position of its source in the source list
    int32_t nPage = -1;         // page index
    int32_t nLine = -1;         // line index (transcript line - 1)
    int32_t nColumn = -1;       // the file carries none
    int32_t nOffset = -1;       // milliseconds from the start of the source
    bool bIsFirst = false;      // location 0
    bool bIsLast = false;       // the closing location
    bool bIsSourceBegin = false;
    bool bIsSourceEnd = false;

    bool operator==(const CVideoLocation&) const = default;
};

// One media source. A new one has empty texts, -1 in the numbers and both
// flags clear.
class CVideoSource {
public:
    std::string strMediaLabel;
    std::string strSource;
    int32_t nDuration = -1;    // milliseconds; -1 until known
    int32_t nBeginIndex = -1;  // the location that matched StartID
    // The location counter at the point that matched EndID: the source's last
    // point without an end marker, the location after it with one.
    int32_t nEndIndex = -1;
    bool bIsFirst = false;
    bool bIsLast = false;

    bool operator==(const CVideoSource&) const = default;
};

// What a writer gives for one source: its point list in playing order.
struct CVideoSyncPoint {
    int32_t nPage = 0;     // page index, 0 or more
    int32_t nLine = 0;     // line index, 0 to 99
    uint32_t dwOffset = 0; // milliseconds

    bool operator==(const CVideoSyncPoint&) const = default;
};

struct CVideoSyncSource {
    std::string strSource;      // the media file's path (Windows-1252)
    std::string strMediaLabel;  // empty: none
    int32_t nDuration = -1;     // written as MediaSourceDuration when above 0
    std::vector<CVideoSyncPoint> points;

    bool operator==(const CVideoSyncSource&) const = default;
};

class CHistoricalVideoDocument {
public:
    // services: where the open bundle's paths come from; null takes the
    // installed CTXBundleServices at each open.
    explicit CHistoricalVideoDocument(const CTXBundleServices* services = nullptr);
    virtual ~CHistoricalVideoDocument();
    CHistoricalVideoDocument(const CHistoricalVideoDocument&) = delete;
    CHistoricalVideoDocument& operator=(const CHistoricalVideoDocument&) = delete;

    // Opens the transcript's file in the open bundle; true at once when it
    // is the transcript already loaded (same id text). Another transcript
    // empties the lists first, whether or not its read then succeeds. False
    // when the bundle lacks the transcript or the file does not read.
    bool Open(const CContentId& id);
    // Reads one synchronisation file into the cleared lists.
    bool Open(const std::string& path);

    // "Off-Line<N>-..." to page index N / 100 and line index N % 100. False
    // (page and line untouched) without "Line" in the text or when N does
    // not fit.
    static bool DecodeOffset(const std::string& id, int32_t& page, int32_t& line);
    // The identifier a writer gives a point: "Off-Line%03d" + suffix.
    static std::string EncodeOffset(int32_t page, int32_t line, const char* suffix = "-0");

    const CVideoLocation& GetFirstVideoLocation() const;
    // The closing location.
    const CVideoLocation& GetLastVideoLocation() const;
    const CVideoLocation& GetVideoLocationByOffset(int32_t index) const;
    // The location FindLocationIndex gives; the column is not used.
    const CVideoLocation& GetVideoLocation(int32_t page, int32_t line, int32_t column) const;
    // The one after; the closing location is its own next.
    const CVideoLocation& GetNextVideoLocation(const CVideoLocation& location) const;
    const CVideoLocation& GetVideoSourceEndLocation(const CVideoSource& source) const;
    const CVideoSource& GetVideoSource(const CVideoLocation& location) const;
    // The last point before line (a transcript line number) on the first
    // page with points at or after page, skipping points at offset 0; the
    // closing location's index past the last page with points, 0 when the
    // page found lies after the requested one.
    int32_t FindLocationIndex(int32_t page, int32_t line) const;

    const CContentId& GetContentId() const { return m_contentId; }
    const std::vector<CVideoSource>& GetVideoSources() const { return m_sources; }
    const std::vector<CVideoLocation>& GetVideoLocations() const { return m_locations; }
    // Page index to (first, last) location index.
    const std::map<int32_t, std::pair<int32_t, int32_t>>& GetPageIndex() const { return m_pageIndex; }

    // The sources with their points as a writer gives them (end markers and
    // the closing location left out).
    std::vector<CVideoSyncSource> GetSyncSources() const;

private:
    void Clear();
    bool ReadDocument(XMLDoc& doc);

    const CTXBundleServices* m_services;
    CContentId m_contentId;
    std::vector<CVideoSource> m_sources;
    std::vector<CVideoLocation> m_locations;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_pageIndex;
    CVideoLocation m_none;
    CVideoSource m_noSource;
};

// Stores in list the nodes the XPath expression selects below node (empty
// when none do); false without a node.
bool SelectNodesFormatted(const XMLDoc& doc, XMLNodePtr node, const std::string& xpath, XMLNodeList& list);
// Stores the document element in node; false when there is none.
bool GetRootNode(const XMLDoc& doc, XMLNodePtr& node);

// The VideoEx element's text for the sources, in the writers' layout
// (indented with blanks, lines ending CR LF); texts escaped.
std::string BuildVideoExText(const std::vector<CVideoSyncSource>& sources);
// Writes the whole synchronisation file through the file layer's replacement
// primitive: declaration, DOCTYPE, BinderTranscriptInfo holding
// transcriptInfo (the StructureEntries, Issues, Annotations and Transcript
// elements' text; empty groups and no transcript when empty) and the
// VideoEx. 0, or the errno value of a failed write (the old file intact).
// A point with a page below 0 or a line outside 0 to 99 is refused (EINVAL,
// nothing written): its identifier would name another line.
[[nodiscard]] int WriteHistoricalVideoFile(const std::string& path, const std::string& transcriptInfo,
                                           const std::vector<CVideoSyncSource>& sources);
