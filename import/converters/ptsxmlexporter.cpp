// The transcript-information document written beside a converted
// transcript that came with video segments: structure entries, empty
// issues and annotations, the transcript XML and, per video file, the
// offset of each line element from the start of that file.
//
// The document is composed whole in memory and written through the file
// layer's replacement: either the complete document stands at the path
// afterwards, or whatever stood there before.
#include "import/converters/converters.h"

#include "foundation/lxmlescape.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "transcript/txxml.h"
#include "util/bindata.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Names one element of the transcript: page is a zero-based page index, element a zero-based row
// on that page. A numbered line that holds several rows uses up as many element values, so element
// is not a line number.
struct SLinePos {
    int32_t page = 0;
    int32_t element = 0;
};

// Kind 3 has no case of its own and comes out as "Heading", as do 0 and values above 6.
const char* StructureType(uint16_t kind)
{
    switch (kind) {
    case 1: return "Witness";
    case 2: return "Examiner";
    case 4: return "Exhibit";
    case 5: return "Objection";
    case 6: return "Other";
    default: return "Heading";
    }
}

// Hours, minutes and seconds of "h:m:s" (missing fields 0) less base, in
// milliseconds; a negative difference goes round twelve hours.
int32_t TimeToOffset(int32_t base, const std::string& text)
{
    // Fields are filled from the left, so "10:30" means 10 hours 30 minutes, 37800000 ms, and a
    // part without digits counts as 0.
    int64_t fields[3] = {0, 0, 0};
    size_t at = 0;
    // After a trailing colon at equals text.size(); substr accepts that position and yields an
    // empty part, which strtol turns into 0.
    for (int i = 0; i < 3 && at <= text.size(); ++i) {
        const size_t colon = text.find(':', at);
        const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        fields[i] = std::strtol(part.c_str(), nullptr, 10);
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    // With base 46798000 (12:59:58) the text "1:00:03" gives 3603000 - 46798000 = -43195000, and
    // the added twelve hours make it 5000. They are added once, so a stamp more than twelve hours
    // before base still gives a negative offset.
    int64_t ms = ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000 - base;
    if (ms < 0)
        ms += 43200000;
    return static_cast<int32_t>(ms);
}

// Composes one document for one transcript. The constructor keeps references, so file, aux and
// sources must outlive the writer. Compose does not reset m_searchPage, so each document needs a
// fresh writer.
class CPtsXmlWriter {
public:
    CPtsXmlWriter(CTXFile& file, const CTXAuxData& aux, const CTXVideoSourceMap& sources)
        : m_file(file), m_aux(aux), m_sources(sources)
    {
    }

    bool Compose(std::string& out);

private:
    void Indent() { m_out.append(static_cast<size_t>(m_indent > 0 ? m_indent : 0), ' '); }
    void LineOut(const std::string& text)
    {
        Indent();
        m_out += text;
        m_out += "\r\n";
    }
    static std::string Escaped(const std::string& text) { return QVFC::XmlEscaped(text, QVFC::XmlEscapeRules{}); }
    // The id format is left to CTXToXML, the class that also writes the transcript block, so that
    // it is not spelled out a second time here.
    static std::string LineName(const SLinePos& at) { return CTXToXML::LineId(uint32_t(at.page), at.element); }
    int32_t PageElements(int32_t page);
    int32_t GetLineIndex(const CTXIndexEntry& entry);
    void WriteStructureLevel(size_t& pos, int depth);
    void WriteRange(int32_t page, int32_t element);
    SLinePos FindTimeLine(const std::string* time, bool stepBack);
    bool WriteVideo();

    CTXFile& m_file;
    const CTXAuxData& m_aux;
    const CTXVideoSourceMap& m_sources;
    std::string m_out;
    int32_t m_indent = 0;
    // Page on which the next FindTimeLine search starts. It follows the last result, so times must
    // be asked for in transcript order: one that stands on an earlier page is not found.
    int32_t m_searchPage = 0;
};

// Counts rows and not numbered lines, so the result is one more than the page's last element
// value. A page that cannot be had counts as 0.
int32_t CPtsXmlWriter::PageElements(int32_t index)
{
    CTranscriptPage* page = m_file.GetPage(uint32_t(index));
    if (page == nullptr)
        return 0;
    int32_t rows = 0;
    for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext())
        rows += int32_t(line->CountRows());
    // Every page that GetPage hands out is given back with ReleasePage, here and in the other
    // walks, on the early exits too.
    m_file.ReleasePage(page);
    return rows;
}

// Turns the entry's line position, counted from 1 in wValue2, into an element value by adding up
// the rows of the lines before it. With lines of 1, 2 and 1 rows, position 3 gives 1 + 2 = 3.
// Positions 0 and 1 give 0; one past the last line gives the page's row count.
int32_t CPtsXmlWriter::GetLineIndex(const CTXIndexEntry& entry)
{
    CTranscriptPage* page = m_file.GetPage(entry.wValue1);
    if (page == nullptr)
        return 0;
    int32_t index = 0;
    int32_t position = 1;
    for (CNumberedLine* line = page->GetFirstLine(); line != nullptr && position < entry.wValue2;
         line = line->GetNext(), ++position)
        index += int32_t(line->CountRows());
    m_file.ReleasePage(page);
    return index;
}

void CPtsXmlWriter::WriteRange(int32_t page, int32_t element)
{
    const std::string id = LineName({page, element});
    LineOut("<TranscriptRange>");
    m_indent += 2;
    LineOut("<StartPoint LineID=\"" + id + "\" Pos=\"0\"/>");
    LineOut("<EndPoint LineID=\"" + id + "\" Pos=\"255\"/>");
    m_indent -= 2;
    LineOut("</TranscriptRange>");
}

// Entries nest no deeper than this; deeper ones stand beside their parent
// (levels come from stored data and bound nothing themselves).
constexpr int kMaxStructureDepth = 64;

// One entry and, inside its element, the deeper entries that follow it.
void CPtsXmlWriter::WriteStructureLevel(size_t& pos, int depth)
{
    // pos is shared by the whole recursion and moves on as entries are written. With levels 1, 2,
    // 3, 2, 1 the first entry encloses both 2s, the first 2 encloses the 3, and the last 1 ends
    // the loops, so Compose starts a new top-level entry with it.
    const auto& list = m_aux.IndexEntries;
    const CTXIndexEntry& entry = *list[pos];
    LineOut(std::string("<StructureEntry Type=\"") + StructureType(entry.wValue3) + "\">");
    m_indent += 2;
    WriteRange(entry.wValue1, GetLineIndex(entry));
    LineOut("<EntryTitle>" + Escaped(entry.szText1.Str()) + "</EntryTitle>");
    LineOut("<EntryText>" + Escaped(entry.szText2.Str()) + "</EntryText>");
    ++pos;
    // The strict comparison makes entries of equal level siblings. A null slot ends the loop at
    // every depth, so control returns to Compose, which skips it; whatever follows starts again at
    // the top level.
    while (depth < kMaxStructureDepth && pos < list.size() && list[pos] && list[pos]->wValue4 > entry.wValue4)
        WriteStructureLevel(pos, depth + 1);
    m_indent -= 2;
    LineOut("</StructureEntry>");
}

// Returns the first line, from page m_searchPage on, whose time text equals *time character for
// character. Without a time, or without a match, it returns the end of the transcript. stepBack
// turns the start of one segment into the end of the segment before it.
SLinePos CPtsXmlWriter::FindTimeLine(const std::string* time, bool stepBack)
{
    const int32_t count = m_file.GetPageCount();
    // The element here is the row count, one past the last row. For an empty transcript the page
    // is -1, which the final return raises to 0.
    const SLinePos end{count - 1, count > 0 ? PageElements(count - 1) : 0};
    if (time != nullptr) {
        for (int32_t p = m_searchPage; p < count; ++p) {
            CTranscriptPage* page = m_file.GetPage(uint32_t(p));
            if (page == nullptr)
                break;
            int32_t index = 0;
            for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
                if (line->szText2 != nullptr && line->GetText2View() == *time) {
                    m_file.ReleasePage(page);
                    // index is the first row of the matched line, so index - 1 is the last row of
                    // the line before. A match at page 4, element 0, after a page of 30 rows,
                    // steps back to page 3, element 29.
                    SLinePos found{p, index};
                    if (stepBack) {
                        // The element before; nothing stands before the
                        // transcript's first one.
                        if (index > 0)
                            found.element = index - 1;
                        else if (p > 0)
                            found = {p - 1, std::max(0, PageElements(p - 1) - 1)};
                    }
                    // The stepped-back page is not later than the match, so the next segment's
                    // start search, which asks for the same time, meets the same line again.
                    m_searchPage = found.page;
                    return found;
                }
                index += int32_t(line->CountRows());
            }
            m_file.ReleasePage(page);
        }
    }
    m_searchPage = std::max(0, end.page);
    return {std::max(0, end.page), end.element};
}

// Each segment runs from the line bearing its time to the element before the next segment's time,
// the last one to the end of the transcript. The start is looked up before the end because both
// searches move m_searchPage; for the same reason the map has to iterate in transcript order.
bool CPtsXmlWriter::WriteVideo()
{
    LineOut("<VideoEx>");
    m_indent += 2;
    LineOut("<VideoSources>");
    m_indent += 2;
    int number = 0;
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it, ++number) {
        const STXVideoSourceEntry& segment = it->second;
        char id[32];
        std::snprintf(id, sizeof id, "vs%03d", number);
        LineOut(std::string("<VideoSource ID=\"") + id + "\" Type=\"file\" Format=\"Mpeg2\" Source=\"" +
                Escaped(it->first) + "\">");
        m_indent += 2;
        LineOut("<MediaLabel>" + Escaped(segment.strLabel) + "</MediaLabel>");
        SLinePos start = FindTimeLine(&segment.strTime, false);
        // The first segment also takes in what stands before its own time; lines there without a
        // stamp get offset 0, the starting value of current.
        if (it == m_sources.begin())
            start = {0, 0};
        const auto next = std::next(it);
        const SLinePos endAt = next != m_sources.end() ? FindTimeLine(&next->second.strTime, true)
                                                       : FindTimeLine(nullptr, false);
        std::string offsets;
        // Stamps are counted from the segment's own time: with a start of 10:15:00, a line stamped
        // 10:15:04 gets offset 4000.
        const int32_t base = TimeToOffset(0, segment.strTime);
        int32_t current = 0;
        bool done = false;
        for (int32_t p = start.page; p <= endAt.page && !done; ++p) {
            CTranscriptPage* page = m_file.GetPage(uint32_t(p));
            if (page == nullptr)
                break;
            int32_t index = 0;
            for (CNumberedLine* line = page->GetFirstLine(); line != nullptr && !done; line = line->GetNext()) {
                const int32_t rows = int32_t(line->CountRows());
                if (!(p == start.page && index < start.element)) {
                    // A line without a stamp repeats the offset of the last stamped line in the
                    // segment.
                    if (line->szText2 != nullptr && line->GetText2View().size() > 0)
                        current = TimeToOffset(base, std::string(line->GetText2View()));
                    offsets.append(size_t(m_indent + 2), ' ');
                    offsets += "<Offset ID=\"Off-" + LineName({p, index}) + "-0\" Off=\"" +
                               std::to_string(current) + "\"/>\r\n";
                    // The end can be an inner row of a line: element 4 lies in a line with index 3
                    // and 2 rows, since 3 <= 4 < 5. For the transcript's end the element equals
                    // the row count, so this test fails and the walk runs through the last page.
                    if (p == endAt.page && index <= endAt.element && endAt.element < index + rows)
                        done = true;
                }
                index += rows;
            }
            m_file.ReleasePage(page);
        }
        // The definitions want at least one Offset in an Offsets element.
        if (!offsets.empty()) {
            LineOut("<Offsets StartID=\"Off-" + LineName(start) + "-0\" EndID=\"Off-" + LineName(endAt) +
                    "-end\">");
            // These rows already carry their indent and line ends, so they bypass LineOut.
            m_out += offsets;
            LineOut("</Offsets>");
        }
        m_indent -= 2;
        LineOut("</VideoSource>");
    }
    m_indent -= 2;
    LineOut("</VideoSources>");
    m_indent -= 2;
    LineOut("</VideoEx>");
    return true;
}

bool CPtsXmlWriter::Compose(std::string& out)
{
    m_out = "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n"
            "<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\" >\r\n"
            "<BinderTranscriptInfo>\r\n";
    m_indent = 2;
    LineOut("<StructureEntries>");
    m_indent += 2;
    // The loop has no step of its own: WriteStructureLevel moves pos past at least the entry it is
    // given.
    for (size_t pos = 0; pos < m_aux.IndexEntries.size();) {
        if (!m_aux.IndexEntries[pos]) {
            ++pos;
            continue;
        }
        WriteStructureLevel(pos, 0);
    }
    m_indent -= 2;
    LineOut("</StructureEntries>");
    LineOut("<Issues></Issues>");
    LineOut("<Annotations></Annotations>");
    CBinData block;
    CTXToXML toXml;
    // A failure here returns before the swap below, so the caller's string stays as it was.
    if (!toXml.ConvertToMemory(block, m_indent, m_file)) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    if (block.GetLength() > 0)
        m_out.append(reinterpret_cast<const char*>(block.GetData()), size_t(block.GetLength()));
    // The definitions put the video data after the transcript.
    (void)WriteVideo();
    m_out += "</BinderTranscriptInfo>\r\n";
    out.swap(m_out);
    return true;
}

// Prefers the program's session manager. Without one, a static manager is built on first need and
// lives until the program ends, so the returned reference does not dangle after the call.
CTXSessionMgr& ExporterSessions()
{
    if (CTXSessionMgr* shared = GetSessionManager())
        return *shared;
    static CTXSessionMgr own;
    return own;
}

}  // namespace

bool CPtsXMLExporter::Export(const CTXAuxData& aux, const CTXVideoSourceMap& sources, const std::string& outputPath,
                             const std::string& xmlPath)
{
    // Despite its name, outputPath is read here: it is the converted transcript. The document goes
    // to xmlPath.
    OpenTranscriptForReading reader(&ExporterSessions(), outputPath);
    CTXFile* file = reader.File();
    if (file == nullptr) {
        XErrSetError("NOOPENSOURCE", "Could not open source transcript file.");
        return false;
    }
    std::string document;
    CPtsXmlWriter writer(*file, aux, sources);
    // The writer reads through *file, so composing must be finished before the reader closes. From
    // then on the document string is enough.
    const bool composed = writer.Compose(document);
    reader.Close();
    if (!composed)
        return false;
    XFile out;
    if (!out.Open(xmlPath, kXFileModeWrite))
        return false;
    if (!out.Write(document.data(), static_cast<uint32_t>(document.size()))) {
        out.Abandon();
        return false;
    }
    // The export succeeds only if closing does too, not once the bytes are handed over.
    return out.Close();
}
