/*
 * Reads a transcript's video XML into a list of sources and one flat list of locations, answers
 * page and line lookups from them, and writes the same XML layout from sync sources. Opening by
 * content id resolves a bundle path and hands over to opening by path, which loads the document
 * and lets ReadDocument fill the lists. Locations are numbered across all sources, and the page
 * index and the sources refer to them by that number, so the containers are cleared and filled
 * together. Lookups go through FindLocationIndex to a position and then to a reference, with a
 * placeholder object returned for a position out of range. GetSyncSources turns the loaded lists
 * back into the input that BuildVideoExText and WriteHistoricalVideoFile take.
 */
#include "video/historicalvideodoc.h"

#include "base/sdlogger.h"
#include "bundle/bundlexmldoc.h"
#include "platform/fs/fs.h"
#include "transcript/bundleservices.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

namespace {

#define VIDEO_TRACE() SDLOG_DEBUG(__PRETTY_FUNCTION__)

// Leading decimal digits, as strtol reads them but without wrapping: false
// when there is no digit or the value does not fit in 32 bits.
bool ReadDigits(const char* text, int64_t limit, int64_t& value)
{
    // The limit is tested after each digit, so with a 32-bit limit the 64-bit value cannot
    // overflow however long the text is. When the limit is passed, value is left holding the
    // prefix that exceeded it, so callers use it only after true.
    value = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > limit)
            return false;
        ++p;
    }
    return p != text;
}

// MediaSourceDuration: leading digits after blanks and a sign; anything that
// gives no positive 32-bit value leaves the length unknown.
int32_t ReadDuration(const std::string& text)
{
    // Blanks, one sign and trailing text are tolerated: " +90500ms" gives 90500. A minus sign, no
    // digits or a number above 2147483647 gives -1. "0" comes back as 0, which ReadDocument treats
    // as unknown too, since it tests for less than 1.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p == '-')
        return -1;
    if (*p == '+')
        ++p;
    int64_t value = 0;
    if (!ReadDigits(p, std::numeric_limits<int32_t>::max(), value))
        return -1;
    return static_cast<int32_t>(value);
}

// Off: an unsigned decimal integer of 32 bits (leading digits).
bool ReadOffset(const std::string& text, int32_t& offset)
{
    // Stricter at the front than ReadDuration: a leading blank or sign fails, while "1500x" still
    // reads as 1500. The offset is left untouched on failure.
    int64_t value = 0;
    if (!ReadDigits(text.c_str(), std::numeric_limits<int32_t>::max(), value))
        return false;
    offset = static_cast<int32_t>(value);
    return true;
}

std::string Printf(const char* format, auto... args)
{
    // snprintf cuts the result at 255 characters, so text of free length, such as source names and
    // labels, is appended with AppendEscaped and kept out of the arguments. The arguments pass
    // through C varargs, so their types must match the format exactly; hence the casts at the
    // calls.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

void AppendEscaped(std::string& out, const std::string& text)
{
    out += XMLEscape(text);
}

}  // namespace

// A null services pointer is accepted: Open by id then uses CTXBundleServices::GetInstance().
CHistoricalVideoDocument::CHistoricalVideoDocument(const CTXBundleServices* services) : m_services(services)
{
    VIDEO_TRACE();
}

CHistoricalVideoDocument::~CHistoricalVideoDocument() = default;

void CHistoricalVideoDocument::Clear()
{
    // The page index and the nBeginIndex and nEndIndex of the sources are positions in
    // m_locations, so none of the three may outlive the others. The content id is not reset here.
    m_sources.clear();
    m_locations.clear();
    m_pageIndex.clear();
}

bool CHistoricalVideoDocument::Open(const CContentId& id)
{
    VIDEO_TRACE();
    // The id text names the transcript; two transcripts of one data type are
    // still two transcripts.
    if (!m_contentId.GetIdText().empty() && m_contentId.GetIdText() == id.GetIdText())
        return true;
    m_contentId = id;
    Clear();
    // The services only translate the id text into a path; an empty path means that the bundle
    // does not have the transcript.
    const CTXBundleServices& services = m_services ? *m_services : CTXBundleServices::GetInstance();
    std::string path;
    services.GetBundlePath(path, id.GetIdText());
    if (path.empty()) {
        SDLOG_DEBUG("Transcript " + id.GetIdText() + " is not in the open bundle");
        return false;
    }
    return Open(path);
}

bool CHistoricalVideoDocument::Open(const std::string& path)
{
    VIDEO_TRACE();
    // ReadDocument appends and starts its counters at 0, so the lists must be empty before it
    // runs.
    Clear();
    try {
        CBundleXMLDoc doc;
        if (path.empty() || !doc.Load(path)) {
            SDLogPPDebug("Unable to open video xml source " + path);
            return false;
        }
        SDLogPPDebug("Successfully opened video xml source " + path);
        return ReadDocument(doc);
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception that are thrown while loading or reading end here
        // as a plain false.
        SDLOG_DEBUG(std::string("Detected unexpected exception: ") + e.what());
        return false;
    }
}

// Walks root, VideoEx, VideoSources and then each VideoSource with its Offsets. A missing element
// or required attribute ends the read with false. Two counters run through it: counter numbers the
// locations over all sources, s numbers the sources.
bool CHistoricalVideoDocument::ReadDocument(XMLDoc& doc)
{
    XMLNodePtr root = nullptr;
    if (!GetRootNode(doc, root)) {
        SDLOG_DEBUG("Unable to get video xml root node");
        return false;
    }
    XMLNodePtr videoEx = doc.FindChildElement(root, "VideoEx");
    if (!videoEx) {
        SDLOG_DEBUG("Unable to get VideoEx xml node");
        return false;
    }
    XMLNodePtr videoSources = doc.FindChildElement(videoEx, "VideoSources");
    if (!videoSources) {
        SDLOG_DEBUG("Unable to get VideoSources xml node");
        return false;
    }
    XMLNodeList sourceNodes;
    if (!SelectNodesFormatted(doc, videoSources, "VideoSource", sourceNodes)) {
        SDLOG_DEBUG("Unable to get xml node list of VideoSources");
        return false;
    }
    SDLogPPDebugF("Processing %d VideoSources", static_cast<int>(sourceNodes.size()));

    int32_t counter = 0;
    int32_t s = 0;
    for (XMLNodePtr sourceNode : sourceNodes) {
        m_sources.emplace_back();
        // The list may grow below; the source is reached by its number.
        const size_t sourceAt = m_sources.size() - 1;
        m_sources[sourceAt].strMediaLabel = doc.GetNodeText(doc.FindChildElement(sourceNode, "MediaLabel"));
        m_sources[sourceAt].strSource = doc.GetAttributeValue(sourceNode, "Source");
        if (m_sources[sourceAt].strSource.empty()) {
            SDLOG_DEBUG("Unable to get Source attribute");
            return false;
        }
        const std::string durationText = doc.GetAttributeValue(sourceNode, "MediaSourceDuration");
        if (!durationText.empty())
            m_sources[sourceAt].nDuration = ReadDuration(durationText);

        XMLNodePtr offsets = doc.FindChildElement(sourceNode, "Offsets");
        if (!offsets) {
            SDLOG_DEBUG("Unable to get xml node list of Offsets");
            return false;
        }
        XMLNodeList offsetNodes;
        if (!SelectNodesFormatted(doc, offsets, "Offset", offsetNodes)) {
            SDLOG_DEBUG("Unable to get xml node list of Offsets");
            return false;
        }
        const std::string startId = doc.GetAttributeValue(offsets, "StartID");
        const std::string endId = doc.GetAttributeValue(offsets, "EndID");

        // Both the -1 and the 0 that ReadDuration can return lead here. If the end point has
        // Off="90500", the length becomes 90500, in the unit of the offsets.
        if (m_sources[sourceAt].nDuration < 1) {
            // The last line's offset stands in for the source's length. The
            // end is looked up among this source's own points: two sources
            // over the same lines carry the same identifiers.
            XMLNodePtr endNode = nullptr;
            for (XMLNodePtr node : offsetNodes) {
                // Compared as whole text, so an EndID of "Off-Line1205-end" finds the end marker
                // and not the point "Off-Line1205".
                if (!endId.empty() && doc.GetAttributeValue(node, "ID") == endId) {
                    endNode = node;
                    break;
                }
            }
            // Without a point that carries EndID, the last one in document order serves. A source
            // without points gets length 0.
            if (!endNode && !offsetNodes.empty())
                endNode = offsetNodes.back();
            int32_t duration = 0;
            if (endNode && !ReadOffset(doc.GetAttributeValue(endNode, "Off"), duration))
                duration = 0;
            m_sources[sourceAt].nDuration = duration;
        }
        SDLogPPDebugF("\nVideo Source %d: Source = %s, Duration = %d", static_cast<int>(s),
                      m_sources[sourceAt].strSource.c_str(), static_cast<int>(m_sources[sourceAt].nDuration));

        if (startId.empty()) {
            SDLOG_DEBUG("Unable to get StartID attribute");
            return false;
        }
        int32_t beginPage = -1, beginLine = -1;
        // An identifier that does not decode lets no point match it.
        const bool haveBegin = DecodeOffset(startId, beginPage, beginLine);
        SDLogPPDebugF("Source Begin page = %d, line = %d", static_cast<int>(beginPage), static_cast<int>(beginLine));
        if (endId.empty()) {
            SDLOG_DEBUG("Unable to get EndID attribute");
            return false;
        }
        int32_t endPage = -1, endLine = -1;
        const bool haveEnd = DecodeOffset(endId, endPage, endLine);
        SDLogPPDebugF("Source end page = %d, line = %d", static_cast<int>(endPage), static_cast<int>(endLine));
        SDLogPPDebugF("Processing %d Offsets", static_cast<int>(offsetNodes.size()));

        for (XMLNodePtr offsetNode : offsetNodes) {
            CVideoLocation location;
            // nIndex equals the location's position in m_locations, because counter moves on only
            // together with push_back. GetNextVideoLocation relies on this when it adds 1.
            location.nIndex = counter;
            location.nSourceIndex = s;
            const std::string id = doc.GetAttributeValue(offsetNode, "ID");
            if (id.empty()) {
                SDLOG_DEBUG("Unable to get ID attribute");
                return false;
            }
            (void)DecodeOffset(id, location.nPage, location.nLine);  // logged; kept at -1
            const std::string off = doc.GetAttributeValue(offsetNode, "Off");
            if (off.empty()) {
                SDLOG_DEBUG("Unable to get Off attribute");
                return false;
            }
            // An Off that does not begin with a digit or exceeds 2147483647 fails the whole
            // document, whereas an ID that does not decode merely leaves the point at page and
            // line -1.
            if (!ReadOffset(off, location.nOffset)) {
                SDLOG_DEBUG("Invalid Off attribute " + off);
                return false;
            }
            SDLogPPDebugF("Offset source index = %d, page = %d, line = %d, pos = %d", static_cast<int>(s),
                          static_cast<int>(location.nPage), static_cast<int>(location.nLine),
                          static_cast<int>(location.nOffset));
            // The decoded numbers are compared, not the texts, so a suffix after the digits makes
            // no difference.
            if (haveBegin && location.nPage == beginPage && location.nLine == beginLine) {
                SDLogPPDebug("Begin location found");
                m_sources[sourceAt].nBeginIndex = counter;
                location.bIsSourceBegin = true;
            }
            // With an end marker this branch is taken twice. For three points numbered 0 to 2 and
            // a marker repeating the last, point 2 sets nEndIndex to 2 and is stored as source
            // end; the marker then sets it to 3 and is dropped.
            if (haveEnd && location.nPage == endPage && location.nLine == endLine) {
                m_sources[sourceAt].nEndIndex = counter;
                location.bIsSourceEnd = true;
                if (id.find("-end") != std::string::npos) {
                    // The marker repeats the last point; it is not kept, and
                    // the end index names the next location stored.
                    SDLogPPDebugF("End location found - Is duplicate = %d", 1);
                    // Skips the page index, push_back and the counter together, so the numbering
                    // has no gap.
                    continue;
                }
                SDLogPPDebugF("End location found - Is duplicate = %d", 0);
            }
            // Each page maps to its first and last location number: a page whose lines are
            // locations 5 to 29 gets (5, 29). The -1 marks an entry just created.
            auto& pair = m_pageIndex.try_emplace(location.nPage, -1, -1).first->second;
            if (pair.first == -1)
                pair.first = counter;
            pair.second = counter;
            m_locations.push_back(location);
            ++counter;
        }
        ++s;
    }

    // One extra location closes the list, with the page, line, offset and source of the last real
    // point. It is not entered in the page index, so the walk over a page does not reach it.
    CVideoLocation closing;
    if (!m_locations.empty())
        closing = m_locations.back();
    closing.nIndex = counter;
    closing.bIsFirst = false;
    closing.bIsLast = true;
    closing.bIsSourceEnd = true;
    m_locations.push_back(closing);
    // Done after the closing entry is added, so front() exists even for a document without points;
    // that single entry is then both first and last.
    m_locations.front().bIsFirst = true;
    if (!m_sources.empty()) {
        m_sources.front().bIsFirst = true;
        m_sources.back().bIsLast = true;
    }
    return true;
}

bool CHistoricalVideoDocument::DecodeOffset(const std::string& id, int32_t& page, int32_t& line)
{
    const size_t at = id.find("Line");
    if (at == std::string::npos) {
        SDLogPPDebug("Invalid CHistoricalVideoDocument::DecodeOffset input " + id);
        return false;
    }
    int64_t n = 0;
    // No digits is 0; too many is no identifier this system writes.
    const char* digits = id.c_str() + at + 4;
    if (!ReadDigits(digits, std::numeric_limits<int32_t>::max(), n) && *digits >= '0' && *digits <= '9') {
        SDLogPPDebug("Invalid CHistoricalVideoDocument::DecodeOffset input " + id);
        return false;
    }
    page = static_cast<int32_t>(n / 100);
    line = static_cast<int32_t>(n % 100);
    return true;
}

std::string CHistoricalVideoDocument::EncodeOffset(int32_t page, int32_t line, const char* suffix)
{
    return Printf("Off-Line%03lld", static_cast<long long>(page) * 100 + line) + suffix;
}

const CVideoLocation& CHistoricalVideoDocument::GetFirstVideoLocation() const
{
    return GetVideoLocationByOffset(0);
}

const CVideoLocation& CHistoricalVideoDocument::GetLastVideoLocation() const
{
    // In a loaded document this is the closing entry, not the last point itself.
    return m_locations.empty() ? m_none : m_locations.back();
}

const CVideoLocation& CHistoricalVideoDocument::GetVideoLocationByOffset(int32_t index) const
{
    // The index is a position in the list, not a time offset. The returned reference points into
    // m_locations and is valid only until the document is cleared or opened again.
    if (index < 0 || static_cast<size_t>(index) >= m_locations.size())
        return m_none;
    return m_locations[static_cast<size_t>(index)];
}

const CVideoLocation& CHistoricalVideoDocument::GetVideoLocation(int32_t page, int32_t line, int32_t) const
{
    return GetVideoLocationByOffset(FindLocationIndex(page, line));
}

const CVideoLocation& CHistoricalVideoDocument::GetNextVideoLocation(const CVideoLocation& location) const
{
    // The closing entry is its own successor, so stepping past the end stays there. A loop over
    // the locations has to stop on bIsLast.
    if (location.bIsLast)
        return GetLastVideoLocation();
    return GetVideoLocationByOffset(location.nIndex + 1);
}

const CVideoLocation& CHistoricalVideoDocument::GetVideoSourceEndLocation(const CVideoSource& source) const
{
    // For a source with an end marker this is the location after its last point: the first one of
    // the next source, or the closing entry.
    return GetVideoLocationByOffset(source.nEndIndex);
}

const CVideoSource& CHistoricalVideoDocument::GetVideoSource(const CVideoLocation& location) const
{
    if (location.nSourceIndex < 0 || static_cast<size_t>(location.nSourceIndex) >= m_sources.size())
        return m_noSource;
    return m_sources[static_cast<size_t>(location.nSourceIndex)];
}

int32_t CHistoricalVideoDocument::FindLocationIndex(int32_t page, int32_t line) const
{
    const int32_t size = static_cast<int32_t>(m_locations.size());
    // Finds the requested page or, if it has no locations, the next higher page that does. Beyond
    // the last page the answer is the closing entry; for an empty list that is -1, which
    // GetVideoLocationByOffset answers with m_none.
    const auto entry = m_pageIndex.lower_bound(page);
    if (entry == m_pageIndex.end()) {
        SDLogPPDebugF("Page %d, line %d outside of video range. Returning Offset to last video location.",
                      static_cast<int>(page), static_cast<int>(line));
        return size - 1;
    }
    const auto [first, last] = entry->second;
    SDLogPPDebugF("Searching page %d, Begin index %d, End index %d", static_cast<int>(entry->first),
                  static_cast<int>(first), static_cast<int>(last));
    int32_t result = first;
    for (int32_t i = std::max(first, 0); i <= last && i < size; ++i) {
        const CVideoLocation& location = m_locations[static_cast<size_t>(i)];
        if (location.nOffset == 0)
            continue;
        if (location.nLine >= line)
            break;
        result = i;
    }
    if (result >= size - 1)
        result = size - 1;
    // Reached for a page ahead of the video: if the first page is 10 and page 3 is asked for,
    // lower_bound gave page 10, and the answer becomes the first location.
    if (GetVideoLocationByOffset(result).nPage > page)
        result = 0;
    SDLogPPDebugF("Found index = %d", static_cast<int>(result));
    return result;
}

std::vector<CVideoSyncSource> CHistoricalVideoDocument::GetSyncSources() const
{
    std::vector<CVideoSyncSource> result;
    for (const CVideoSource& source : m_sources) {
        CVideoSyncSource out;
        out.strSource = source.strSource;
        out.strMediaLabel = source.strMediaLabel;
        result.push_back(std::move(out));
    }
    for (const CVideoLocation& location : m_locations) {
        // The closing entry repeats the last point, so without this test the last source would
        // receive that point twice. Result has the same order and size as m_sources, so
        // nSourceIndex selects the right element.
        if (location.bIsLast || location.nSourceIndex < 0 || static_cast<size_t>(location.nSourceIndex) >= result.size())
            continue;
        result[static_cast<size_t>(location.nSourceIndex)].points.push_back(
            {location.nPage, location.nLine, static_cast<uint32_t>(location.nOffset)});
    }
    return result;
}

bool SelectNodesFormatted(const XMLDoc& doc, XMLNodePtr node, const std::string& xpath, XMLNodeList& list)
{
    // The list is emptied even when the call fails. True means only that the search ran; the list
    // may still be empty.
    list.clear();
    if (!node)
        return false;
    list = doc.SelectNodes(node, xpath);
    return true;
}

bool GetRootNode(const XMLDoc& doc, XMLNodePtr& node)
{
    node = doc.GetRootElement();
    return node != nullptr;
}

std::string BuildVideoExText(const std::vector<CVideoSyncSource>& sources)
{
    std::string text = "  <VideoEx>\r\n    <VideoSources>\r\n";
    for (size_t n = 0; n < sources.size(); ++n) {
        const CVideoSyncSource& source = sources[n];
        text += Printf("      <VideoSource ID=\"vs%03u\" Type=\"file\" Format=\"Mpeg2\" Source=\"",
                       static_cast<unsigned>(n));
        AppendEscaped(text, source.strSource);
        text += "\"";
        // Without the attribute, ReadDocument derives the length from the offset of the end point.
        if (source.nDuration > 0)
            text += Printf(" MediaSourceDuration=\"%d\"", static_cast<int>(source.nDuration));
        text += ">\r\n        <MediaLabel>";
        AppendEscaped(text, source.strMediaLabel);
        text += "</MediaLabel>\r\n";
        if (!source.points.empty()) {
            const CVideoSyncPoint& front = source.points.front();
            const CVideoSyncPoint& back = source.points.back();
            text += "        <Offsets StartID=\"" + CHistoricalVideoDocument::EncodeOffset(front.nPage, front.nLine) +
                    "\" EndID=\"" + CHistoricalVideoDocument::EncodeOffset(back.nPage, back.nLine, "-end") +
                    "\">\r\n";
            for (const CVideoSyncPoint& point : source.points)
                text += "          <Offset ID=\"" + CHistoricalVideoDocument::EncodeOffset(point.nPage, point.nLine) +
                        Printf("\" Off=\"%u\"/>\r\n", static_cast<unsigned>(point.dwOffset));
            // Repeats the last point under the very text of EndID and with the same offset.
            // ReadDocument looks it up for a missing duration and then drops it, so it does not
            // add a point on reading.
            text += "          <Offset ID=\"" + CHistoricalVideoDocument::EncodeOffset(back.nPage, back.nLine, "-end") +
                    Printf("\" Off=\"%u\"/>\r\n", static_cast<unsigned>(back.dwOffset));
            text += "        </Offsets>\r\n";
        }
        text += "      </VideoSource>\r\n";
    }
    text += "    </VideoSources>\r\n  </VideoEx>\r\n";
    return text;
}

int WriteHistoricalVideoFile(const std::string& path, const std::string& transcriptInfo,
                             const std::vector<CVideoSyncSource>& sources)
{
    for (const CVideoSyncSource& source : sources) {
        for (const CVideoSyncPoint& point : source.points) {
            if (point.nPage < 0 || point.nPage > std::numeric_limits<int32_t>::max() / 100 - 1 || point.nLine < 0 ||
                point.nLine > 99 || point.dwOffset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                return EINVAL;
        }
    }
    std::string text = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n";
    text += std::string("<!DOCTYPE BinderTranscriptInfo SYSTEM \"") + kHistoricalVideoDtdFile + "\" >\r\n";
    text += "<BinderTranscriptInfo>\r\n";
    // The given text is inserted as it stands, without escaping, so it must be well-formed
    // elements that fit ahead of VideoEx. When it is empty, empty sections take its place.
    if (transcriptInfo.empty())
        text += "  <StructureEntries>\r\n  </StructureEntries>\r\n  <Issues>\r\n  </Issues>\r\n"
                "  <Annotations>\r\n  </Annotations>\r\n";
    else
        text += transcriptInfo;
    text += BuildVideoExText(sources);
    text += "</BinderTranscriptInfo>\r\n";
    return pathfs::ReplaceFileContents(StoredPath(path), text.data(), text.size());
}
