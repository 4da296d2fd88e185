/*
 * Turns a transcript XML document into a flat, ordered list of lines with their video offsets,
 * plus a list of its video sources. LoadFile first maps the elements by ID, then collects the IDs
 * of the lines that open a heading or examination; ReadLines and ReadMedia build on both,
 * resolving references through FindById. The line index is sorted by page index and then line
 * index, and FindLine depends on that order for its guess and its scans. Until a load has built
 * the index, the getters answer empty values.
 */
#include "caselib/realtime/mediasync.h"

#include "transcript/txpoint.h"
#include "base/lascii.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

namespace {

// The leading decimal number of text (after blanks, with a sign), as the
// C library's conversion reads it; 0 when there is none or it overflows.
int64_t LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const char* first = text.data() + i;
    // std::from_chars takes a minus sign but rejects a plus, so the plus is stepped over by hand.
    if (i < text.size() && text[i] == '+')
        ++first;
    int64_t value = 0;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

// Keeps the low 32 bits, so a number that fits 64 bits but not 32 wraps instead of reading as 0:
// "4294967297" gives 1.
int32_t Number32(const std::string& text)
{
    return static_cast<int32_t>(static_cast<uint32_t>(LeadingNumber(text)));
}

// Strips blanks and tabs but not line breaks; ReadLines turns those into blanks before it calls
// this.
std::string Trim(std::string s)
{
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// The colon counts as a separator too, so "C:clip.mpg" gives "clip.mpg". A path that ends in a
// separator gives an empty name.
std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An offset's ID as a point: the number after its first eight characters
// ("Off-Line"), page = n / 100, line = n mod 100.
uint32_t PointOfId(const std::string& id)
{
    const int64_t n = id.size() > 8 ? LeadingNumber(id.substr(8)) : 0;
    const uint32_t v = static_cast<uint32_t>(n);
    return CTranscriptPoint(v / 100, v % 100, 0).GetPacked();
}

}  // namespace

// Growth can move the entries, so a pointer obtained from At must not be kept across an Add.
int32_t CMediaSyncLineIndex::Add(const CMediaSyncLineEntry& entry)
{
    // Grows by 25 entries, a page's worth.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.capacity() + 25);
    m_entries.push_back(entry);
    return GetCount();
}

XMLNodePtr CMediaSyncTxFile::FindById(const std::string& id) const
{
    // An ID the document type declares is found here; the map serves documents without such a
    // declaration. LoadFile must therefore fill the map before any step that follows references.
    if (XMLNodePtr node = NodeFromID(id))
        return node;
    const auto it = m_ids.find(id);
    return it == m_ids.end() ? nullptr : it->second;
}

bool CMediaSyncTxFile::LoadFile(const std::string& path, const char* title, SMediaFileList* media)
{
    // Cleared before the load, so that a failed one leaves FindLine answering 0 and no ID leading
    // to a node of the former document.
    m_loaded = false;
    m_ids.clear();
    if (!Load(path))
        return false;
    XMLNodePtr root = GetRootElement();
    for (XMLNodePtr node : SelectNodes(root, "//*[@ID]"))
        m_ids.emplace(GetAttributeValue(node, "ID"), node);  // the first of an ID wins

    const XMLNodeList titles = SelectNodes(root, "Transcript/Head/Title");
    // Only a null title falls back to the document's own; an empty string that is passed in
    // replaces it with an empty title.
    m_title = title ? std::string(title) : (titles.empty() ? std::string() : GetNodeText(titles.front()));
    const XMLNodeList guids = SelectNodes(root, "Transcript/Head/GUID");
    m_guid = guids.empty() ? std::string() : GetNodeText(guids.front());

    std::vector<std::string> structureLines;
    // Walks the nested entries depth first, parent before children. It is a std::function because
    // the lambda has to call itself by name.
    const std::function<void(XMLNodePtr)> visit = [&](XMLNodePtr entry) {
        const std::string type = GetAttributeValue(entry, "Type");
        XMLNodePtr start = FindChildElement(FindChildElement(entry, "TranscriptRange"), "StartPoint");
        if (type == "Heading" || type == "Examination")
            structureLines.push_back(GetAttributeValue(start, "LineID"));
        for (XMLNodePtr child : SelectNodes(entry, "StructureEntry"))
            visit(child);
    };
    for (XMLNodePtr entry : SelectNodes(root, "StructureEntries/StructureEntry"))
        visit(entry);

    // Needs the finished list of structure lines, since each line's flag is set while its entry is
    // built.
    ReadLines(root, structureLines);
    if (media)
        ReadMedia(root, *media);
    m_loaded = true;
    return true;
}

void CMediaSyncTxFile::ReadLines(XMLNodePtr root, const std::vector<std::string>& structureLines)
{
    const XMLNodeList pages = SelectNodes(root, "Transcript/Body/Layout/Page");
    m_pageCount = static_cast<int32_t>(pages.size());
    m_index = std::make_unique<CMediaSyncLineIndex>(pages.size() * 25);
    // Declared outside both loops, so a line without a Number repeats the last one read, even
    // across a page break: "1", none, "2" gives 1, 1, 2.
    int32_t lineNumber = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const int32_t pageNumber = Number32(GetAttributeValue(pages[p], "Number"));
        const XMLNodeList lines = SelectNodes(pages[p], "Line");
        for (size_t l = 0; l < lines.size(); ++l) {
            XMLNodePtr line = lines[l];
            CMediaSyncLineEntry e;
            e.pageIndex = static_cast<int32_t>(p);
            e.lineIndex = static_cast<int32_t>(l);
            e.pageNumber = pageNumber;
            const std::string number = GetAttributeValue(line, "Number");
            if (!number.empty())
                lineNumber = Number32(number);
            e.lineNumber = lineNumber;

            // An indent from data is bounded: a line is at most 255 columns.
            const int64_t indent = std::clamp<int64_t>(LeadingNumber(GetAttributeValue(line, "Indent")), 0, 255);
            e.text.assign(static_cast<size_t>(indent), ' ');
            if (XMLNodePtr ref = FindChildElement(line, "SpanRef")) {
                std::string span = GetNodeText(FindById(GetAttributeValue(ref, "IDREF")));
                // Line breaks inside the span become blanks so that an entry holds one line of
                // text, ended by the single line feed added below. With Indent 4, a span of "Q.
                // Yes" plus a line break becomes four blanks, "Q. Yes" and a line feed.
                std::replace(span.begin(), span.end(), '\r', ' ');
                std::replace(span.begin(), span.end(), '\n', ' ');
                e.text += Trim(span);
            }
            e.text += '\n';

            const std::string id = GetAttributeValue(line, "ID");
            e.structureLine = std::any_of(structureLines.begin(), structureLines.end(),
                                          [&](const std::string& s) { return QVFC::AsciiEqualNoCase(s, id); });
            // The offset element is tied to its line by name alone: line "Line1203" has its offset
            // in "Off-Line1203-0".
            if (XMLNodePtr offset = FindById("Off-" + id + "-0")) {
                const std::string off = GetAttributeValue(offset, "Off");
                if (!off.empty()) {
                    e.offset = Number32(off);
                    // Tells an Off of 0 from a missing one. FindLine looks at the value instead,
                    // so there a line at offset 0 counts as having none.
                    e.hasOffset = true;
                }
                const std::string score = GetAttributeValue(offset, "SDMSScore");
                if (!score.empty()) {
                    const int64_t s = LeadingNumber(score);
                    // The document gives whole percents: "87" is stored as 0.87. A score outside 0
                    // to 100 is still stored, but marked invalid.
                    e.score = static_cast<float>(s) / 100.0f;
                    e.scoreValid = s >= 0 && s <= 100;
                }
            }
            m_index->Add(e);
        }
    }
}

void CMediaSyncTxFile::ReadMedia(XMLNodePtr root, SMediaFileList& media)
{
    media.clear();
    for (XMLNodePtr source : SelectNodes(root, "VideoEx/VideoSources/VideoSource")) {
        auto m = std::make_unique<SMediaFile>();
        const std::string sdmsPath = GetAttributeValue(source, "SDMSPath");
        // SDMSPath takes precedence; Source is used when that is empty or absent.
        m->path = sdmsPath.empty() ? GetAttributeValue(source, "Source") : sdmsPath;
        m->fileName = FileNameOf(m->path);
        m->mediaLabel = GetNodeText(FindChildElement(source, "MediaLabel"));
        m->id = GetAttributeValue(source, "ID");
        const std::string sync = GetAttributeValue(source, "SDMSSyncStartTime");
        m->syncStartTime = Number32(sync);
        m->hasSyncStartTime = sync.empty() ? 0 : 1;
        m->duration = static_cast<uint32_t>(LeadingNumber(GetAttributeValue(source, "MediaSourceDuration")));

        XMLNodePtr offsets = FindChildElement(source, "Offsets");
        if (offsets)
            m->state = QVFC::AsciiEqualNoCase(GetAttributeValue(source, "SDMSState"), "TRUE");
        if (HasAttribute(source, "SDMSStartPoint") && HasAttribute(source, "SDMSEndPoint")) {
            // These attributes already hold packed points and are taken as they are, provided both
            // are present. Otherwise the points are worked out from the offset IDs, and without an
            // Offsets element they stay 0.
            m->startPoint = static_cast<uint32_t>(LeadingNumber(GetAttributeValue(source, "SDMSStartPoint")));
            m->endPoint = static_cast<uint32_t>(LeadingNumber(GetAttributeValue(source, "SDMSEndPoint")));
        } else if (offsets) {
            const std::string startId = GetAttributeValue(offsets, "StartID");
            std::string endId = GetAttributeValue(offsets, "EndID");
            if (endId.size() >= 3 && QVFC::AsciiEqualNoCase(endId.substr(endId.size() - 3), "end"))
                endId.replace(endId.size() - 3, 3, "0");
            // When the end ID names no element, the last Offset of the source marks its end.
            if (FindById(endId) == nullptr) {
                const XMLNodeList all = SelectNodes(offsets, "Offset");
                if (!all.empty())
                    endId = GetAttributeValue(all.back(), "ID");
            }
            m->startPoint = PointOfId(startId);
            m->endPoint = PointOfId(endId);
        }
        media.push_back(std::move(m));
    }
}

CMediaSyncLineEntry CMediaSyncTxFile::GetEntry(int32_t i) const
{
    const CMediaSyncLineEntry* e = m_index ? m_index->At(i) : nullptr;
    return e ? *e : CMediaSyncLineEntry();
}

// Reads through the index pointer rather than GetEntry, which would copy the line's text as well.
int32_t CMediaSyncTxFile::GetOffset(int32_t i) const
{
    const CMediaSyncLineEntry* e = m_index ? m_index->At(i) : nullptr;
    return e ? e->offset : 0;
}

int32_t CMediaSyncTxFile::FindLine(int32_t a, int32_t b, bool any) const
{
    if (!m_loaded || !m_index || m_index->GetCount() == 0)
        return 0;
    const int32_t count = m_index->GetCount();
    const auto usable = [&](const CMediaSyncLineEntry& e) { return any || e.offset != 0; };
    const auto matches = [&](const CMediaSyncLineEntry& e) {
        return e.pageIndex == a && e.lineIndex == b && usable(e);
    };
    const auto before = [&](const CMediaSyncLineEntry& e) {
        return e.pageIndex < a || (e.pageIndex == a && e.lineIndex < b);
    };

    const int64_t guess64 = std::min<int64_t>(static_cast<int64_t>(b) + 25LL * a, count - 1);
    const int32_t guess = static_cast<int32_t>(std::max<int64_t>(guess64, 0));
    // The clamp and the test for an empty index guarantee that this position exists.
    const CMediaSyncLineEntry& g = *m_index->At(guess);
    if (matches(g))
        return guess;
    if (before(g)) {
        for (int32_t i = guess + 1; i < count; ++i)
            if (matches(*m_index->At(i)))
                return i;
    } else {
        for (int32_t i = guess - 1; i >= 0; --i)
            if (matches(*m_index->At(i)))
                return i;
    }
    int32_t remembered = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CMediaSyncLineEntry& e = *m_index->At(i);
        if (!before(e))
            return remembered;
        if (usable(e))
            remembered = i;
    }
    // Every entry lies before the line asked for. Since 0 is also the position of the first line,
    // a caller cannot tell the two answers apart.
    return 0;
}
