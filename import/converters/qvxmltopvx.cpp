// The converter from the case edition's transcript XML: front matter and
// proceedings into pages, the absolute line of every transcript line into
// the line map, video segments and exhibit link names into the wizard's
// containers, and on request a plain-text copy.
#include "import/converters/converters.h"
#include "import/converters/xmlconvrun.h"
#include "import/converters/xmltopvx.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <libxml/tree.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Number of page lines that unnumbered front matter is squeezed towards by joining lines in pairs.
constexpr int32_t kEditionLinesPerPage = 25;

// A front matter line held back until its page break arrives, because the layout depends on how
// many lines the page has and on whether any line so far carried a number. A number of 0 marks an
// unnumbered line.
struct SFrontMatterLine {
    std::string text;
    int32_t number = 0;
    int32_t absolute = 0;
};

}  // namespace

// One conversion, built around a pending line: text collects in m_lineText and goes to m_page when
// the next numbered line or a page break shows that it is complete. The page in turn is written by
// the break that closes it, which brings its number and footer. The line map, video, exhibit and
// text copy pointers may be null.
class CEditionXmlRun : public CXmlConversionRun {
public:
    CEditionXmlRun(const SXmlRunSetup& setup, CTXLineMap* lineMap, CTXVideoRefList* videos, CTXExhibitMap* exhibits,
                   XFile* textCopy)
        : CXmlConversionRun(setup), m_lineMap(lineMap), m_videos(videos), m_exhibits(exhibits), m_textCopy(textCopy)
    {
    }

    bool Run();
    // Set when the run stopped at a fault of its own (a refused page, a
    // line number out of range, Cancel): the walk ends there.
    bool m_stopped = false;

private:
    bool RootOk() const { return IsNamed(GetRootElement(), "Transcript"); }
    // Accepts elements without a namespace prefix and ignores case in the name.
    static bool IsNamedNoCase(XMLNodePtr node, const char* name)
    {
        return node != nullptr && node->type == XML_ELEMENT_NODE && (node->ns == nullptr || node->ns->prefix == nullptr) &&
               QVFC::AsciiEqualNoCase(reinterpret_cast<const char*>(node->name), name);
    }
    bool ReadHead();
    bool ReadVideo();
    bool ReadExhibits();
    void ReadExhibitNames(XMLNodePtr element, STXImportExhibit& entry);
    bool ReadBody();
    void ReadFrontMatter(XMLNodePtr element);
    void ReadFrontMatterLine(XMLNodePtr line);
    void ReadFrontMatterBreak(XMLNodePtr pbreak);
    void LayOutFrontMatterPage();
    void ReadSpeech(XMLNodePtr speech);
    void ReadSpeechLine(XMLNodePtr line);
    void ReadSpeechBreak(XMLNodePtr pbreak);
    bool SetLineNumber(int32_t n);
    bool AddLine();
    bool FinishPage();
    void RecordAbsoluteLine();
    // A single space in m_lineText stands for a numbered line without text, because an empty
    // string there means that no line is pending.
    static bool IsBlank(const std::string& text) { return text == " "; }

    CTXLineMap* m_lineMap;
    CTXVideoRefList* m_videos;
    CTXExhibitMap* m_exhibits;
    XFile* m_textCopy;

    int32_t m_pageNumber = 0;
    int32_t m_lineNumber = 0;
    int32_t m_absoluteNumber = 0;
    // Text of the pending line; rows that continue it are joined with a line feed.
    std::string m_lineText;
    std::string m_timeStamp;
    std::string m_headerText;
    std::string m_footerText;
    std::vector<SFrontMatterLine> m_frontMatterLines;
    // Once set it stays set, so the front matter pages after the first numbered line are laid out
    // by number too.
    bool m_numberedFrontMatter = false;
    // Page being filled; null until its first line is added, and again after it is written.
    std::unique_ptr<CTranscriptPage> m_page;
};

bool CEditionXmlRun::Run()
{
    if (m.aux != nullptr)
        m.aux->Reset();
    if (!Load(m.source, true)) {
        // An error already recorded by the load is kept, and the general message is used only
        // where there is none.
        if (XErrGetCode().empty())
            Refuse("The XML file %s could not be read.", m.source);
        return false;
    }
    if (!OpenOutput())
        return false;
    // The four readers run one after the other even when one fails, and their results are judged
    // together. The body comes last; reading it frees the nodes of the speech.
    const bool head = ReadHead();
    const bool video = ReadVideo();
    const bool exhibits = ReadExhibits();
    const bool body = ReadBody();
    if (m_stopped || !(head && video && exhibits && body)) {
        // Nothing of a failed conversion is finished as a lump file.
        AbandonOutput();
        EndProgress();
        // With a wrong root element the readers return false without a message of their own, so it
        // is supplied here.
        if (!RootOk())
            Refuse("The XML file %s is not an edition transcript.", m.source);
        return false;
    }
    const bool closed = CloseOutput();
    EndProgress();
    return closed;
}

bool CEditionXmlRun::ReadHead()
{
    if (!RootOk())
        return false;
    XMLNodePtr root = GetRootElement();
    if (m.aux == nullptr)
        return true;
    // Ten characters hold a date such as 2004/03/15 and cut off a time behind it.
    const std::string date = GetAttributeValue(root, "Date").substr(0, 10);
    uint32_t packed = CXmlConversionRun::TodayPacked();
    if (!date.empty()) {
        int y = 0, mo = 0, d = 0;
        // What is not read stays 0.
        (void)std::sscanf(date.c_str(), "%d/%d/%d", &y, &mo, &d);
        // The year goes into the upper 16 bits, month and day into a byte each: 2004/03/15 becomes
        // 0x07D4030F. Without a Date attribute today's date stands.
        packed = uint32_t(y & 0xFFFF) << 16 | uint32_t(mo & 0xFF) << 8 | uint32_t(d & 0xFF);
    }
    m.aux->TxDate = CTXDate::FromU32(packed);
    const std::string name = GetAttributeValue(root, "Name");
    if (!name.empty())
        m.aux->szTitle = name;
    XMLNodePtr info = FindNamedChild(root, "TranscriptInformation");
    if (XMLNodePtr caseInfo = FindNamedChild(info, "CaseInfo"))
        m.aux->szCaseName = GetAttributeValue(caseInfo, "Name");
    return true;
}

bool CEditionXmlRun::ReadVideo()
{
    if (!RootOk())
        return false;
    // The lookups are nested without a test between them, so FindNamedChild has to accept a null
    // parent. A transcript without videos is no failure.
    XMLNodePtr videos = FindNamedChild(FindNamedChild(GetRootElement(), "TranscriptInformation"), "Videos");
    if (videos == nullptr)
        return true;
    for (XMLNodePtr c = videos->children; c != nullptr; c = c->next) {
        if (!IsNamedNoCase(c, "Video"))
            continue;
        STXVideoReference ref;
        ref.strName = GetAttributeValue(c, "Filename");
        ref.nAbsLine = AttrInt(c, "startLineNum");
        ref.n2 = AttrInt(c, "endLineNum");
        ref.n3 = AttrInt(c, "startMs");
        ref.n4 = AttrInt(c, "endMs");
        if (m_videos != nullptr)
            m_videos->push_back(std::move(ref));
    }
    return true;
}

bool CEditionXmlRun::ReadExhibits()
{
    if (!RootOk())
        return false;
    XMLNodePtr exhibits = FindNamedChild(FindNamedChild(GetRootElement(), "TranscriptInformation"), "Exhibits");
    if (exhibits == nullptr || exhibits->children == nullptr)
        return true;
    for (XMLNodePtr c = exhibits->children; c != nullptr; c = c->next) {
        if (!IsNamed(c, "Exhibit"))
            continue;
        const std::string file = GetAttributeValue(c, "Filename");
        // Names and titles are lowered, so the keys of m_exhibits must be lower case as well for
        // the lookup to match.
        const std::string name = codepage::AnsiLower(GetAttributeValue(c, "Name"));
        // The extension goes from the last dot of the last component on.
        const size_t slash = file.find_last_of("\\/");
        // A dot in a folder name does not start an extension: "A.1\Ex5" stays whole, while
        // "A.1\Ex5.pdf" loses ".pdf". The folder part remains in the title, so the map is searched
        // by path without extension.
        const size_t dot = file.rfind('.');
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string title = codepage::AnsiLower(hasExt ? file.substr(0, dot) : file);
        STXImportExhibit* entry = nullptr;
        if (!title.empty() && m_exhibits != nullptr) {
            const auto it = m_exhibits->find(title);
            if (it != m_exhibits->end())
                entry = &it->second;
        }
        // An exhibit the wizard did not map, or a run without an exhibit map, is logged and passed
        // over; the conversion goes on.
        if (entry == nullptr) {
            SDLogPPDebugF("CQvXMLToPvxConverter - no exhibit mapped to %s or %s", name.c_str(), title.c_str());
            continue;
        }
        if (!name.empty()) {
            entry->names.push_back(name);
            SDLogPPDebugF("Parse QEF transcript.xml; link %s for exhibit %s", name.c_str(), entry->strPath.c_str());
        }
        ReadExhibitNames(c, *entry);
    }
    return true;
}

// Adds the names given as child elements to the one from the Name attribute. Repeated names are
// not filtered out.
void CEditionXmlRun::ReadExhibitNames(XMLNodePtr element, STXImportExhibit& entry)
{
    for (XMLNodePtr c = element->children; c != nullptr; c = c->next) {
        if (!IsNamed(c, "Name"))
            continue;
        const std::string name = codepage::AnsiLower(GetNodeText(c));
        entry.names.push_back(name);
        SDLogPPDebugF("Parse QEF transcript.xml; link %s for exhibit %s", name.c_str(), entry.strPath.c_str());
    }
}

bool CEditionXmlRun::ReadBody()
{
    if (!RootOk())
        return false;
    XMLNodePtr root = GetRootElement();
    const int32_t totalPages = AttrInt(root, "TotalPages");
    XMLNodePtr body = FindNamedChild(root, "TranscriptBody");
    XMLNodePtr front = FindNamedChild(body, "FrontMatter");
    XMLNodePtr proceedings = FindNamedChild(body, "Proceedings");
    XMLNodePtr speech = FindNamedChild(proceedings, "Speech");
    // All three parts are required, so a transcript with an empty front matter still needs its
    // element.
    if (front == nullptr || proceedings == nullptr || speech == nullptr) {
        Refuse("The XML file %s holds no transcript body.", m.source);
        return false;
    }
    m_linesPerPage = kEditionLinesPerPage;
    m_firstPageNumber = 1;
    // Refusal to begin counts as a stop only when it came from Cancel; either way false makes Run
    // abandon the output.
    if (!BeginProgress(totalPages)) {
        m_stopped = m_cancelled;
        return false;
    }
    // The front matter must be read first: pages are numbered by m_pagesWritten in the order they
    // are finished.
    ReadFrontMatter(front);
    if (!m_stopped)
        ReadSpeech(speech);
    return !m_stopped;
}

void CEditionXmlRun::ReadFrontMatter(XMLNodePtr element)
{
    // Lines and breaks may stand directly in the front matter or inside a paragraph; both feed the
    // same buffer, so paragraphs leave no trace in the layout.
    for (XMLNodePtr c = element->children; c != nullptr && !m_stopped; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsNamedNoCase(c, "pbreak")) {
            ReadFrontMatterBreak(c);
        } else if (IsNamedNoCase(c, "Para")) {
            for (XMLNodePtr p = c->children; p != nullptr && !m_stopped; p = p->next) {
                if (IsNamed(p, "Line"))
                    ReadFrontMatterLine(p);
                else if (IsNamed(p, "pbreak"))
                    ReadFrontMatterBreak(p);
            }
        } else if (IsNamed(c, "Line")) {
            ReadFrontMatterLine(c);
        }
    }
}

void CEditionXmlRun::ReadFrontMatterLine(XMLNodePtr line)
{
    const int32_t number = AttrInt(line, "Number");
    if (number != 0)
        m_numberedFrontMatter = true;
    const std::string text = GetNodeText(line);
    // A line marked Empty is dropped, though its number has already switched the layout to
    // numbered. Without the mark an empty line is kept as a blank one.
    if (text.empty() && HasAttribute(line, "Empty"))
        return;
    m_frontMatterLines.push_back({text, number, AttrInt(line, "AbsNum")});
}

void CEditionXmlRun::ReadFrontMatterBreak(XMLNodePtr pbreak)
{
    // The break ends the page before it. Number and footer belong to that page and are set before
    // the layout, whereas the header belongs to the next page and must wait until this one is
    // finished. A break numbered 0 finishes no page.
    m_pageNumber = AttrInt(pbreak, "Number");
    if (XMLNodePtr footer = FindNamedChild(pbreak, "footer"))
        m_footerText = GetNodeText(footer);
    if (m_pageNumber != 0)
        LayOutFrontMatterPage();
    if (XMLNodePtr header = FindNamedChild(pbreak, "header"))
        m_headerText = GetNodeText(header);
}

void CEditionXmlRun::LayOutFrontMatterPage()
{
    if (!m_numberedFrontMatter) {
        const int32_t n = static_cast<int32_t>(m_frontMatterLines.size());
        int32_t joins = n - kEditionLinesPerPage < 0 ? 0 : n - kEditionLinesPerPage;
        m_lineText.clear();
        m_lineNumber = 1;
        bool joining = false;
        for (int32_t i = 0; i < n && !m_stopped; ++i) {
            const SFrontMatterLine& line = m_frontMatterLines[static_cast<size_t>(i)];
            m_absoluteNumber = line.absolute;
            // Recorded before m_lineNumber moves on, so both halves of a joined pair map to the
            // same page line.
            RecordAbsoluteLine();
            if (joining) {
                m_lineText += '\n';
                m_lineText += line.text;
            } else {
                m_lineText = line.text;
            }
            // The last line is not held for joining, since no line would follow to complete the
            // pair.
            if (joins > 0 && i < n - 1 && !joining) {
                --joins;
                joining = true;
            } else {
                if (!AddLine())
                    return;
                ++m_lineNumber;
                joining = false;
            }
        }
    } else {
        m_lineText.clear();
        m_timeStamp.clear();
        for (const SFrontMatterLine& line : m_frontMatterLines) {
            if (m_stopped)
                return;
            // An unnumbered line continues the pending one, and its absolute number maps to the
            // same page line.
            if (line.number == 0) {
                m_lineText += '\n';
                m_lineText += line.text;
                m_absoluteNumber = line.absolute;
                RecordAbsoluteLine();
                continue;
            }
            // The pending line is complete once the next numbered line arrives. It has to be added
            // before SetLineNumber below, or it would be stored under the new number.
            if (!m_lineText.empty()) {
                if (IsBlank(m_lineText))
                    m_lineText.clear();
                if (!AddLine())
                    return;
            }
            m_timeStamp.clear();
            // The space keeps a line without text pending; it is turned back into empty text just
            // before the line is added.
            m_lineText = line.text.empty() ? std::string(" ") : line.text;
            if (!SetLineNumber(line.number))
                return;
            m_absoluteNumber = line.absolute;
            RecordAbsoluteLine();
        }
    }
    if (m_stopped)
        return;
    // Adds the last numbered line, which no further line pushes out. After the unnumbered layout
    // nothing is pending here, because AddLine clears the text.
    if (!m_lineText.empty()) {
        if (IsBlank(m_lineText))
            m_lineText.clear();
        if (!AddLine())
            return;
    }
    m_frontMatterLines.clear();
    (void)FinishPage();  // a refused page stops the run, and the run's result answers for it
}

void CEditionXmlRun::ReadSpeech(XMLNodePtr speech)
{
    // Taken before the child is read, since the child and its next pointer are gone at the end of
    // the pass.
    XMLNodePtr next = nullptr;
    for (XMLNodePtr c = speech->children; c != nullptr && !m_stopped; c = next) {
        next = c->next;
        // Each child is read once: freed when read, while it is still in the
        // cache, and not all at once with the document.
        const std::unique_ptr<xmlNode, void (*)(xmlNodePtr)> read(c, [](xmlNodePtr n) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        });
        // The guard above frees the child on this path too, as it does on the early return further
        // down.
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (IsNamed(c, "pbreak")) {
            ReadSpeechBreak(c);
        } else if (IsNamed(c, "Para")) {
            for (XMLNodePtr p = c->children; p != nullptr && !m_stopped; p = p->next) {
                if (IsNamed(p, "Line")) {
                    ReadSpeechLine(p);
                } else if (IsNamed(p, "pbreak")) {
                    // Inside a paragraph a break ends the pending line whatever the break's
                    // number, so ReadSpeechBreak finds no text left to add.
                    if (!m_lineText.empty()) {
                        if (IsBlank(m_lineText))
                            m_lineText.clear();
                        if (!AddLine())
                            return;
                    }
                    ReadSpeechBreak(p);
                }
            }
        } else if (IsNamed(c, "Line")) {
            ReadSpeechLine(c);
        }
    }
}

void CEditionXmlRun::ReadSpeechLine(XMLNodePtr line)
{
    m_absoluteNumber = AttrInt(line, "AbsNum");
    const int32_t n = AttrInt(line, "Number");
    // Number 0 marks a continuation. It joins the pending line after a line feed, or directly if
    // marked Empty, and its absolute number maps to the line it continues.
    if (n == 0) {
        if (!HasAttribute(line, "Empty"))
            m_lineText += '\n';
        m_lineText += GetNodeText(line);
        RecordAbsoluteLine();
        return;
    }
    // The previous line goes out before the time stamp is read, because AddLine stores the current
    // m_timeStamp with it and then clears it.
    if (!m_lineText.empty()) {
        if (IsBlank(m_lineText))
            m_lineText.clear();
        if (!AddLine())
            return;
    }
    m_timeStamp = GetAttributeValue(line, "TimeStamp");
    // A value without a colon is not taken as a time, and the line is stored without a stamp.
    if (m_timeStamp.find(':') == std::string::npos)
        m_timeStamp.clear();
    const std::string text = GetNodeText(line);
    m_lineText = text.empty() ? std::string(" ") : text;
    if (!SetLineNumber(n))
        return;
    RecordAbsoluteLine();
}

// Same order as in the front matter: the footer before the page is finished, the header after it.
// A numbered break also adds the line still pending, which would otherwise run on into the next
// page.
void CEditionXmlRun::ReadSpeechBreak(XMLNodePtr pbreak)
{
    m_pageNumber = AttrInt(pbreak, "Number");
    if (XMLNodePtr footer = FindNamedChild(pbreak, "footer"))
        m_footerText = GetNodeText(footer);
    if (m_pageNumber != 0) {
        if (!m_lineText.empty() && !AddLine())
            return;
        if (!FinishPage())
            return;
    }
    if (XMLNodePtr header = FindNamedChild(pbreak, "header"))
        m_headerText = GetNodeText(header);
}

// Zero does not reach this check from either caller, as both treat it as a continuation before
// calling.
bool CEditionXmlRun::SetLineNumber(int32_t n)
{
    if (n < 0 || n > CXmlConversionRun::kMaxLineNumber) {
        // A page record keeps 8 bits, and so does the line map's value.
        Refuse("Line number %s of %s is out of range (1 to 255).", std::to_string(n), m.source);
        m_stopped = true;
        return false;
    }
    m_lineNumber = n;
    return true;
}

// Moves the pending line to the page, starting one if needed. Every failure sets m_stopped, which
// ends the walks; text and stamp are cleared once the page has accepted the line.
bool CEditionXmlRun::AddLine()
{
    // The page's own number comes with the break at its end, so m_pageNumber may still be that of
    // the page before; FinishPage sets the right one.
    if (!m_page)
        m_page = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(m_pagesWritten),
                                                   static_cast<uint32_t>(m_pageNumber));
    // Copied because m_lineText is cleared before the plain-text copy is written below.
    const std::string text = m_lineText;
    if (m_page->AddLine(static_cast<uint8_t>(m_lineNumber), text, std::string_view(m_timeStamp).substr(0, 255)) ==
        nullptr) {
        Refuse("A page of %s holds too many lines.", m.source);
        m_stopped = true;
        return false;
    }
    m_lineText.clear();
    m_timeStamp.clear();
    // A false result ends the run here, after the line was added to the page but before it reaches
    // the text copy.
    if (!UpdateProgress(m_pageNumber, m_lineNumber, m_pageNumber)) {
        m_stopped = true;
        return false;
    }
    if (m_textCopy != nullptr && m_textCopy->IsOpen()) {
        std::string row = text;
        row += "\r\n";
        // A copy that cannot be written is dropped; the conversion goes on.
        if (!m_textCopy->Write(row.data(), static_cast<uint32_t>(row.size()))) {
            // The error is cleared as well, so that a lost copy does not leave an error code
            // behind a successful conversion.
            m_textCopy->Abandon();
            XErrClear();
        }
    }
    return true;
}

bool CEditionXmlRun::FinishPage()
{
    // A break without lines before it writes no page and counts as success.
    if (!m_page || m_page->GetFirstLine() == nullptr)
        return true;
    // Both values are set again at the end, when the closing break has given the page its number.
    m_page->dwPageNumber = static_cast<uint32_t>(m_pageNumber);
    m_page->wPageIndex = static_cast<uint16_t>(m_pagesWritten);
    m_page->SetHeaderText(m_headerText);
    m_page->SetFooterText(m_footerText);
    if (!WritePage(*m_page)) {
        // Lines of a refused page must not run on into the next one.
        m_stopped = true;
        return false;
    }
    m_page.reset();
    return true;
}

void CEditionXmlRun::RecordAbsoluteLine()
{
    if (m_lineMap != nullptr)
        m_lineMap->emplace(m_absoluteNumber, m_pagesWritten * 256 + (m_lineNumber & 0xFF));
}

// Wraps one CEditionXmlRun: resets the results of an earlier run, runs it, then takes over its
// page counts, which are copied after a failure too.
bool CQvXMLToPvxConverter::Convert()
{
    m_cancelled = false;
    m_firstPage = 0;
    m_linesPerPage = 0;
    m_pageCount = 0;
    m_keptText.clear();
    m_noStructure = true;
    // Run reports an unreadable file only when no error code is set, so one left from earlier
    // would hide that message.
    XErrClear();
    XFile textCopy;
    // textCopy then stays closed, and AddLine tests for that before each write.
    if (!m_reportPath.empty() && !textCopy.Open(m_reportPath, kXFileModeWrite))
        XErrClear();  // no copy then; the conversion goes on
    SXmlRunSetup setup{m_aux, m_source, m_output, m_log, m_logFile, m_wizard, ShownProgress()};
    CEditionXmlRun run(setup, m_lineMap, m_videoRefs, m_exhibits, &textCopy);
    const bool converted = run.Run();
    m_cancelled = run.m_cancelled;
    m_firstPage = run.m_firstPageNumber;
    m_linesPerPage = run.m_linesPerPage;
    m_pageCount = run.m_pagesWritten;
    if (!converted) {
        textCopy.Abandon();
        // Set after the copy is abandoned, so that Cancel is the error the caller finds.
        if (m_cancelled)
            XErrSetError("XERR_CANCELLED", "The conversion was cancelled.");
        return false;
    }
    if (textCopy.IsOpen() && !textCopy.Close())
        XErrClear();  // the copy is a by-product: its failure is not the conversion's
    return true;
}
