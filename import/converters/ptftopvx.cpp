// The portable transcript format reader. The file is read line by line as
// text (a carriage return before a line feed is dropped, as the format's
// writers end lines with both); every line is key=value.
#include "import/converters/converters.h"
#include "import/converters/ingrelini.h"
#include "import/converters/phasedprogress.h"
#include "import/converters/ptfdata.h"
#include "import/converters/workingtx.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/nativepath.h"
#include "util/xerr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Keyword codes (their place in the table).
enum PtfActionType : int {
    // The order is part of the logic, because Convert compares codes by range: a section below
    // kAttach that has no case there fails the file, one from kAttach on is skipped, and a key
    // from kEnd to kPb outside a section fails the file too. Where a keyword stands decides how it
    // is treated.
    kBegin = 0, kEnd, kHead, kType, kVersion, kCaseInfo, kPath, kName, kTranscriptInfo, kDateTime,
    kComments, kFirstPage, kPageLen, kActiveIssues, kDeletedIssues, kAnnotations, kQuick, kAnno, kPos,
    kIssues, kNote, kText, kFmt, kPb, kAttach, kVideo, kPageNames, kLineNames, kLineTimeStamps,
    kIssueNumbering, kNoKeyword
};

// Has to stay in the order of PtfActionType, since LookupKeyword uses the position as the code.
// Matching is case-sensitive: Head is a keyword, head is not.
constexpr const char* kKeywords[kNoKeyword] = {
    "begin", "end", "Head", "type", "version", "CaseInfo", "path", "name", "TranscriptInfo", "datetime",
    "comments", "firstpage", "pagelen", "ActiveIssues", "DeletedIssues", "Annotations", "quick", "anno",
    "pos", "issues", "note", "Text", "fmt", "pb", "attach", "video", "pagenames", "linenames",
    "linetimestamps", "IssueNumbering",
};

// Lines are read in blocks of this size; a line longer than kMaxLine
// arrives in pieces.
constexpr size_t kLineBufferSize = 425896;
// Bounds the memory used by a line that has no line feed: reading stops once 64 MiB have been
// gathered.
constexpr size_t kMaxLine = 64u << 20;

int LookupKeyword(const std::string& text)
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        for (int i = 0; i < kNoKeyword; ++i)
            t.emplace(kKeywords[i], i);
        return t;
    }();
    auto it = table.find(text);
    return it == table.end() ? kNoKeyword : it->second;
}

// Reads the leading number and ignores what follows, so "120 i=3" gives 120; text that does not
// start with a number gives 0.
int32_t Decimal(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The value cut at every comma; an empty last piece is dropped.
std::vector<std::string> SplitCommas(const std::string& value)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) {
            if (start < value.size())
                out.push_back(value.substr(start));
            break;
        }
        // An empty piece in the middle is kept, because the lists are looked up by position: 7,,9
        // gives three pieces and 9 stays at index 2.
        out.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::string StripFinalLineFeeds(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

struct StoredLine {
    uint8_t position;
    std::string text;
    std::string timeStamp;
};

// The state of one conversion; Convert builds a new one for each run, so nothing carries over. It
// uses the converter for the annotation data, the progress and AddLine, while the converter works
// on the pending line and the current page held here.
struct SPtfReadState {
    explicit SPtfReadState(CPtfToPvxConverter& owner) : self(owner), buffer(kLineBufferSize) {}
    ~SPtfReadState()
    {
        // Convert sets the pointer to null after closing the file, so this acts only when a run is
        // left early, as by an exception.
        if (source != nullptr)
            std::fclose(source);
        if (logFd >= 0)
            // nothing is written into the log, so its close has nothing to lose
            (void)platform::fs::Current().Close(logFd);
    }

    CPtfToPvxConverter& self;
    std::vector<char> buffer;
    std::string line;  // the current line
    std::FILE* source = nullptr;
    int64_t sourceSize = 0;

    // The current line's key and value.
    std::string key;
    // Still ends in its line feed unless the key is a keyword other than comments, note or Text.
    std::string value;

    // The line being assembled: number -1 when there is none.
    bool hasPending = false;
    std::string pendingText;
    int32_t pendingNumber = -1;
    std::string pendingTimeStamp;
    // Needed when the pending line moves to the next page, since annotations on these lines are
    // then resolved again.
    std::vector<int32_t> pendingAbsLines;  // the file lines folded into it
    std::string currentTimeStamp;
    int32_t lastNumber = 0;

    int32_t firstPage = 0;
    int32_t pageLength = 0;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    // The position the pending line will get on its page or, with none pending, the position of
    // the next line.
    int32_t linePosition = 1;
    // Goes up by one with every page written, and stands in where pageNames has no positive
    // number.
    int32_t defaultPageNumber = 0;
    int32_t pageIndex = 0;
    // Counts text lines from 0, page breaks not included. It indexes lineNames and lineTimeStamps
    // and is the key by which annotations are found.
    int32_t absoluteLine = 0;
    // File lines taken into this page, continuations included; AddLine tests it to see whether the
    // page is still empty.
    int32_t linesInPage = 0;
    std::vector<StoredLine> lines;
    CWorkingTranscript output;
    std::vector<std::string> pageNames;
    std::vector<std::string> lineNames;
    std::vector<std::string> lineTimeStamps;
    int32_t pagesWritten = 0;
    int logFd = -1;

    bool ReadFileLine();
    int ReadKey(bool textSection);
    bool ReadTextBlock(int expected, std::string& text);
    int ParseHead();
    int ParseCaseInfo();
    int ParseTranscriptInfo();
    int ParseActiveIssues();
    int ParseIssueNumbering(std::map<int32_t, std::string>& labels);
    int SkipSection();
    int SkipUnknownSection(const std::string& name);
    int ParseAnnotationsSection();
    int ParseAnno();
    int ParseTextSection();
    bool FlushLine(int32_t number, const std::string* text);
    bool WriteCurrentPage();
    bool ScanPageStructure(CTranscriptPage& page);
    bool structureEmptied = false;
    int assumeDos = -1;  // read once per run
    // The installed progress display, shown under a wizard without a hook.
    CPhasedProgressRange range;
    bool progressShown = false;
    int32_t GetPageName(int32_t index, int32_t fallback) const;
};

// Returns false at the end of the file. The line keeps its line feed, which the last line of a
// file may lack.
bool SPtfReadState::ReadFileLine()
{
    // A line is read whole (up to kMaxLine): the line names of a long
    // transcript are one line, and a piece of it taken as a line of its
    // own would renumber every line after it.
    line.clear();
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), source) != nullptr) {
        line.append(buffer.data());
        if (!line.empty() && line.back() == '\n')
            break;
        if (line.size() >= kMaxLine)
            break;
    }
    if (line.empty())
        return false;
    const size_t n = line.size();
    // Text mode: CR LF reads as LF (also when the CR ends a long piece).
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
        line.erase(n - 2, 1);
    } else if (line.back() == '\r') {
        // Either the piece ended between CR and LF, or the CR stands alone. One byte is read ahead
        // to tell: a line feed completes the pair, and another byte goes back so that the next
        // line keeps its start.
        int c = std::fgetc(source);
        if (c == '\n')
            line.back() = '\n';
        else if (c != EOF)
            std::ungetc(c, source);
    }
    return true;
}

// Splits the buffer at its first "=". A keyword's value loses its final
// line feed, except the values of the text keys.
int SPtfReadState::ReadKey(bool textSection)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
        // The key then holds the whole line with its line feed, so a blank or free line matches no
        // keyword.
        key = line;
        value.clear();
    } else {
        key.assign(line, 0, eq);
        value.assign(line, eq + 1, std::string::npos);
    }
    int code = LookupKeyword(key);
    if (code != kNoKeyword && code != kComments && code != kNote && code != kText) {
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
    }
    // In the text section the key is a line number, as in 12=Text, so an unknown key means a line
    // of text.
    if (textSection && code == kNoKeyword)
        return kText;
    return code;
}

// Joins the values of the lines up to the next end line, whatever their keys are. The result is
// true only if that end names the expected block; at the end of the file it is false and text
// holds what was read so far.
bool SPtfReadState::ReadTextBlock(int expected, std::string& text)
{
    text.clear();
    while (ReadFileLine()) {
        int code = ReadKey(false);
        if (code == kEnd)
            return LookupKeyword(value) == expected;
        // Cut from the line again, because ReadKey takes the line feed off most keywords' values
        // and the line break would be lost.
        const size_t eq = line.find('=');
        std::string piece = eq != std::string::npos ? line.substr(eq + 1) : std::string();
        if (!piece.empty() && piece.back() == '\n') {
            piece.pop_back();
            piece += "\r\n";
        }
        text += piece;
    }
    return false;
}

// Returns the keyword named by the end line. Convert compares it with the section that began, so a
// wrong end or the end of the file fails the run. A type other than ptf fails it at once.
int SPtfReadState::ParseHead()
{
    while (ReadFileLine()) {
        int code = ReadKey(false);
        if (code == kEnd)
            return LookupKeyword(value);
        if (code == kType && value != "ptf")
            return kNoKeyword;
        if (code == kVersion)
            // a part that does not parse stays 0, read as the oldest layout
            (void)std::sscanf(value.c_str(), "%d.%d", &versionMajor, &versionMinor);
    }
    return kNoKeyword;
}

int SPtfReadState::ParseCaseInfo()
{
    while (ReadFileLine()) {
        if (ReadKey(false) == kEnd)
            return LookupKeyword(value);
    }
    return kNoKeyword;
}

// Only end=TranscriptInfo finishes the section; other end lines are passed over. The first page,
// page length and name lists are kept for the text section, so they take effect only if this
// section comes before it. Without aux data, the comments, title and date are read and dropped.
int SPtfReadState::ParseTranscriptInfo()
{
    CTXAuxData* aux = self.m_aux;
    while (ReadFileLine()) {
        int code = ReadKey(false);
        switch (code) {
        case kBegin:
            if (value == "comments") {
                std::string text;
                if (!ReadTextBlock(kComments, text))
                    return kNoKeyword;
                if (text.size() > 1023)
                    text.resize(1022);
                if (aux != nullptr)
                    aux->szFreeText.Set(text);
            }
            break;
        case kName:
            if (value.size() >= 256)
                value.resize(254);
            if (aux != nullptr)
                aux->szTitle.Set(value);
            break;
        case kDateTime: {
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            // fields that do not parse stay 0, which packs as no date
            (void)std::sscanf(value.c_str(), "%d %d %d %d %d %d", &y, &mo, &d, &h, &mi, &s);
            // 2024 5 17 packs to (2024 * 256 + 5) * 256 + 17 = 132646161, and 14:30 packs to 14 *
            // 256 + 30 = 3614. Seconds are read but not kept.
            if (aux != nullptr) {
                // Packed in unsigned arithmetic: the same bits as the signed
                // packing wherever that does not overflow, a value past it
                // wraps instead.
                aux->TxDate = CTXDate::FromU32((uint32_t(y) * 256u + uint32_t(mo)) * 256u + uint32_t(d));
                aux->TxTime = static_cast<uint16_t>(uint32_t(h) * 256u + uint32_t(mi));
            }
            break;
        }
        case kFirstPage:
            firstPage = Decimal(value);
            break;
        case kPageLen:
            pageLength = Decimal(value);
            break;
        case kPageNames:
            pageNames = SplitCommas(value);
            break;
        case kLineNames:
            lineNames = SplitCommas(value);
            break;
        case kLineTimeStamps:
            lineTimeStamps = SplitCommas(value);
            break;
        case kEnd:
            if (value == "TranscriptInfo")
                return kTranscriptInfo;
            break;
        default:
            break;
        }
    }
    return kNoKeyword;
}

// Fills labels from number=label lines up to the end line at depth 0. Nested blocks are counted by
// their begin and end lines, and their contents are ignored.
int SPtfReadState::ParseIssueNumbering(std::map<int32_t, std::string>& labels)
{
    int depth = 0;
    while (ReadFileLine()) {
        int code = ReadKey(false);
        if (code == kBegin) {
            ++depth;
        } else if (code == kEnd) {
            if (depth == 0)
                return LookupKeyword(value);
            --depth;
        } else if (depth == 0) {
            if (code != kNoKeyword) {
                SDLogPPError("CPtfToPvxConverter::ParseIssueNumbering(): An error occurred while parsing the issue "
                             "numbering section.");
                continue;
            }
            // If a number comes twice, emplace keeps its first label.
            labels.emplace(Decimal(key), StripFinalLineFeeds(value));
        }
    }
    return kNoKeyword;
}

// Replaces the issues held in the data. Names and labels are gathered first and then joined by
// number, the name in pszText1 and the label in pszText3; an issue without a label keeps its name
// alone.
int SPtfReadState::ParseActiveIssues()
{
    CPtfData& data = *self.m_data;
    data.ClearIssues();
    std::map<int32_t, std::string> labels;
    struct Pending {
        int32_t number;
        std::string name;
    };
    // The labels may follow the issues: both are joined at the end.
    std::vector<Pending> issues;
    int depth = 0;
    int result = kNoKeyword;
    while (ReadFileLine()) {
        int code = ReadKey(false);
        if (code == kBegin) {
            if (value == "IssueNumbering")
                // the sub-section's keyword says only where it ended; the labels are what it reads
                (void)ParseIssueNumbering(labels);
            else
                ++depth;
            continue;
        }
        if (code == kEnd) {
            if (depth == 0) {
                result = LookupKeyword(value);
                break;
            }
            --depth;
            continue;
        }
        if (depth == 0) {
            std::string name = value;
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            // A key that is also a keyword cannot be a number, so its issue is stored under 0.
            issues.push_back({code == kNoKeyword ? Decimal(key) : 0, name});
        }
    }
    for (const Pending& p : issues) {
        IssueInfo info;
        info.nNumber = p.number;
        info.pszText1 = PtfDuplicate(p.name);
        auto label = labels.find(p.number);
        if (label != labels.end())
            info.pszText3 = PtfDuplicate(label->second);
        data.AddIssue(info);
        // AddIssue makes its own duplicates, so these are released here.
        std::free(info.pszText1);
        std::free(info.pszText3);
    }
    return result;
}

// Stops at the first end line, whatever it names; Convert checks the name.
int SPtfReadState::SkipSection()
{
    while (ReadFileLine()) {
        if (ReadKey(false) == kEnd)
            return LookupKeyword(value);
    }
    return kNoKeyword;
}

// A section this reader does not know is passed over to its own end line.
int SPtfReadState::SkipUnknownSection(const std::string& name)
{
    while (ReadFileLine()) {
        // End lines with other names are ignored, so sections nested in the unknown one do not
        // stop the skip.
        if (ReadKey(false) == kEnd && value == name)
            return kNoKeyword;
    }
    return kNoKeyword;
}

// Replaces the annotations held in the data. The text section looks them up line by line as it
// reads, so they get their pages and lines only if this section comes earlier in the file.
int SPtfReadState::ParseAnnotationsSection()
{
    CPtfData& data = *self.m_data;
    data.ClearAnnotations();
    while (ReadFileLine()) {
        int code = ReadKey(false);
        if (code == kQuick) {
            auto* record = new _annotationElement;
            record->absStartLine = record->absEndLine = Decimal(value);
            record->dateTime.SetStatus(COleDateTime::invalid);
            record->quickMark = true;
            size_t i = value.find("i=");
            if (i != std::string::npos) {
                std::string rest = value.substr(i + 2);
                size_t blank = rest.find(' ');
                if (blank != std::string::npos)
                    rest.resize(blank);
                int32_t issue = Decimal(rest);
                // A value that is no number reads as 0 and is left out.
                if (issue > 0)
                    record->issueIds.push_back(static_cast<uint32_t>(issue));
            }
            data.AddAnnotation(record);
        } else if (code == kBegin) {
            if (value == "anno" && ParseAnno() != kAnno)
                return kNoKeyword;
        } else if (code == kEnd) {
            return LookupKeyword(value);
        }
    }
    return kNoKeyword;
}

// Reads one annotation up to end=anno and hands it to the data. If the file ends first or a note
// is not closed properly, the record is freed and nothing is added.
int SPtfReadState::ParseAnno()
{
    auto record = std::make_unique<_annotationElement>();
    record->dateTime.SetStatus(COleDateTime::invalid);
    while (ReadFileLine()) {
        int code = ReadKey(false);
        switch (code) {
        case kBegin:
            if (value == "note") {
                std::string text;
                if (!ReadTextBlock(kNote, text))
                    return kNoKeyword;
                std::free(record->text);
                record->text = PtfDuplicate(text);
            }
            break;
        case kQuick:
            record->absStartLine = record->absEndLine = Decimal(value);
            break;
        case kPos:
            // fields that do not parse keep the values they held
            (void)std::sscanf(value.c_str(), "%d %d %d %d", &record->absStartLine, &record->startColumn,
                              &record->absEndLine, &record->endColumn);
            break;
        case kIssues: {
            size_t start = 0;
            while (start < value.size()) {
                size_t blank = value.find(' ', start);
                std::string piece = value.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
                // Two blanks in a row give an empty piece, which would otherwise be stored as
                // issue 0.
                if (!piece.empty())
                    record->issueIds.push_back(static_cast<uint32_t>(Decimal(piece)));
                if (blank == std::string::npos)
                    break;
                start = blank + 1;
            }
            break;
        }
        case kAttach:
            std::free(record->attachment);
            record->attachment = PtfDuplicate(value);
            break;
        case kVideo:
            std::free(record->video);
            record->video = PtfDuplicate(value);
            break;
        case kEnd:
            if (value == "anno") {
                // The indexes take their keys at this call, so the record is handed over only once
                // it is complete.
                self.m_data->AddAnnotation(record.release());
                return kAnno;
            }
            break;
        default:
            break;
        }
    }
    return kNoKeyword;
}

// With the names 10,,12 and a first page of 5, the pages are numbered 10, 6 and 12: the fallback
// goes on counting behind the named pages.
int32_t SPtfReadState::GetPageName(int32_t index, int32_t fallback) const
{
    if (index >= 0 && static_cast<size_t>(index) < pageNames.size() && !pageNames[index].empty()) {
        int32_t n = Decimal(pageNames[index]);
        if (n > 0)
            return n;
    }
    return fallback;
}

// Gives each text line a number and passes it to AddLine, which joins lines and forms pages. A
// cancel returns kText with m_cancelled set, so Convert stops without reporting a parse error.
int SPtfReadState::ParseTextSection()
{
    absoluteLine = 0;
    hasPending = false;
    pendingNumber = -1;
    pendingText.clear();
    pendingTimeStamp.clear();
    currentTimeStamp.clear();
    pendingAbsLines.clear();
    defaultPageNumber = firstPage;
    pageIndex = 0;
    linePosition = 1;
    linesInPage = 0;
    lines.clear();
    if (!self.BeginProgress(sourceSize))
        return kNoKeyword;
    while (ReadFileLine()) {
        if (!self.UpdateProgress(std::ftell(source), linePosition, defaultPageNumber)) {
            self.m_cancelled = true;
            return kText;
        }
        int code = ReadKey(true);
        if (code == kEnd) {
            // The last line is still pending and its page not yet written; without this call both
            // would be lost.
            if (!self.AddLine(nullptr, lastNumber, true))
                return kNoKeyword;
            return LookupKeyword(value);
        }
        if (code == kFmt) {
            if (value != "pb" || !self.AddLine(nullptr, lastNumber, true))
                return kNoKeyword;
            // A page break is not a text line, so absoluteLine stays as it is.
            continue;
        }
        int32_t number;
        int32_t name = self.GetLineName(absoluteLine);
        bool continues = false;
        if (name == 0) {
            if (pendingNumber == -1) {
                number = 0;
            } else {
                number = pendingNumber;
                continues = true;
            }
        } else if (name == -1) {
            number = code == kText ? Decimal(key) : 0;
        } else {
            number = name;
        }
        // A file line named 0 that joins the pending line does not bring in a time stamp of its
        // own.
        if (!continues) {
            currentTimeStamp = absoluteLine >= 0 && static_cast<size_t>(absoluteLine) < lineTimeStamps.size()
                                   ? lineTimeStamps[absoluteLine]
                                   : std::string();
        }
        lastNumber = number;
        if (!self.AddLine(&value, number, false))
            return kNoKeyword;
        // Has to follow AddLine, which finds annotations under the number of the line just read.
        ++absoluteLine;
    }
    return kNoKeyword;
}

// Stores the pending line at linePosition and makes text the new pending line; a null text leaves
// none pending. Lines are held back like this because later file lines may still be joined to
// them.
bool SPtfReadState::FlushLine(int32_t number, const std::string* text)
{
    if (hasPending) {
        std::string stored = pendingText;
        if (!stored.empty() && stored.back() == '\n')
            stored.pop_back();
        lines.push_back({static_cast<uint8_t>(linePosition), std::move(stored), pendingTimeStamp});
        if (self.m_lineMap != nullptr)
            self.m_lineMap->emplace(absoluteLine - 1, pageIndex * 256 + linePosition);
        SDLogPPDebugF("CPtfToPvxConverter: map absolute %d to pageindex %d, linenumber %d", absoluteLine - 1,
                      pageIndex, linePosition);
        ++linePosition;
    }
    pendingAbsLines.clear();
    if (text == nullptr) {
        hasPending = false;
        pendingText.clear();
        pendingNumber = -1;
        pendingTimeStamp.clear();
        return true;
    }
    hasPending = true;
    pendingText = *text;
    pendingNumber = number;
    pendingTimeStamp = currentTimeStamp;
    pendingAbsLines.push_back(absoluteLine);
    return true;
}

// Shows the page to the scanner, if one is set, before it is written; false from the scanner fails
// the conversion.
bool SPtfReadState::ScanPageStructure(CTranscriptPage& page)
{
    if (!self.m_pageScanner)
        return true;
    // Old entries are cleared once, before the first page is scanned; clearing on later pages
    // would drop entries already found in this run.
    if (!structureEmptied) {
        structureEmptied = true;
        if (self.m_aux != nullptr)
            self.m_aux->IndexEntries.clear();
    }
    if (assumeDos < 0)
        assumeDos = IngrelAssumeDosAscii() ? 1 : 0;
    return self.m_pageScanner(page, assumeDos != 0);
}

// Writes the stored lines as one page and starts an empty one at position 1. The pending line is
// not among them: AddLine stores it beforehand or, when the page is full, lets it open the next
// page.
bool SPtfReadState::WriteCurrentPage()
{
    CTranscriptPage page(static_cast<uint16_t>(pageIndex),
                         static_cast<uint32_t>(GetPageName(pageIndex, defaultPageNumber)));
    for (const StoredLine& line : lines) {
        // A second text is at most 255 bytes in a page record.
        std::string_view stamp(line.timeStamp);
        if (stamp.size() > 255)
            stamp = stamp.substr(0, 255);
        if (page.AddLine(line.position, line.text, stamp) == nullptr) {
            XErrReport("XERR_OUTOFMEMORY");
            return false;
        }
    }
    if (!ScanPageStructure(page) || !output.Writer().WritePage(page))
        return false;
    ++pagesWritten;
    ++pageIndex;
    ++defaultPageNumber;
    linesInPage = 0;
    lines.clear();
    linePosition = 1;
    return true;
}

// Without data from the caller the converter uses its own, so m_data can be used without a test.
// Data passed in is emptied here; aux may be null.
CPtfToPvxConverter::CPtfToPvxConverter(CTXAuxData* aux, CPtfData* data)
    : CTXConverterBase("portable transcript format"), m_aux(aux), m_data(data)
{
    if (m_data == nullptr) {
        m_ownData = std::make_unique<CPtfData>();
        m_data = m_ownData.get();
    }
    m_data->Clear();
}

CPtfToPvxConverter::~CPtfToPvxConverter() = default;

// Returns -1 when the line has no name. An empty name reads as 0, which the text section takes as
// a continuation.
int32_t CPtfToPvxConverter::GetLineName(int32_t absoluteLine) const
{
    static const std::vector<std::string> none;
    const auto& names = m_state ? m_state->lineNames : none;
    if (absoluteLine < 0 || static_cast<size_t>(absoluteLine) >= names.size()) {
        SDLogPPDebug(".\\PtfToPvxConverter(1385): Unable to read line name from ptf");
        return -1;
    }
    return Decimal(names[absoluteLine]);
}

// Only the output can fail the run; a log that does not open is reported and switched off.
bool CPtfToPvxConverter::OpenOutput()
{
    if (!m_state->output.Create(m_output))
        return false;
    if (m_log && m_state->logFd < 0) {
        XErrClear();
        // Nothing is written into the log; it is opened for the run as the
        // other converters' logs are.
        int fd = platform::fs::Current().Open(NativePath(StoredPath(m_logFile)).c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                              platform::fs::NewFileMode());
        if (fd < 0) {
            XErrReport("XERR_FILEOPEN", m_logFile.c_str());
            if (m_wizard != nullptr)
                XErrShowMessage();
            m_log = false;
        } else {
            m_state->logFd = fd;
        }
    }
    return true;
}

// Takes the next file line, or a page break with a null text. A line with the pending line's
// number is joined to it; otherwise the pending line is stored and the new one takes its place.
// The order matters: a full page is written first, so that annotations are then resolved against
// the page the line really lands on.
bool CPtfToPvxConverter::AddLine(const std::string* text, int32_t number, bool pageBreak)
{
    SPtfReadState& s = *m_state;
    const bool continuation = !pageBreak && s.hasPending && number == s.pendingNumber;
    // Files before version 1.3 also end a page when it is full: the pending
    // line then opens the next page rather than overfilling this one.
    if (s.versionMinor < 3 && !continuation && s.hasPending && s.linePosition > s.pageLength && !s.lines.empty()) {
        if (!s.WriteCurrentPage())
            return false;
        // These annotations were resolved to the old page when their lines were read, so they are
        // set again.
        for (int32_t abs : s.pendingAbsLines)
            m_data->ResolveLine(abs, s.pageIndex, 1, true);
        s.linesInPage = static_cast<int32_t>(s.pendingAbsLines.size());
    }
    m_data->ResolveLine(s.absoluteLine, s.pageIndex, s.linesInPage == 0 ? s.linePosition - 1 : s.linePosition,
                        continuation);
    if (!pageBreak && text != nullptr) {
        if (continuation) {
            // Has to run before the text is joined, since columns move by the length so far, line
            // feeds included: after abc and a line feed, column 2 becomes 6.
            m_data->ShiftColumns(s.absoluteLine, static_cast<int32_t>(s.pendingText.size()));
            s.pendingText += *text;
            s.pendingAbsLines.push_back(s.absoluteLine);
            ++s.linesInPage;
            return true;
        }
        ++s.linesInPage;
        return s.FlushLine(number, text);
    }
    if (s.hasPending && !s.FlushLine(number, nullptr))
        return false;
    // Nothing is written for an empty page, so a page break right before the end of the section
    // adds no blank page.
    if (s.lines.empty())
        return true;
    return s.WriteCurrentPage();
}

bool CPtfToPvxConverter::Finish()
{
    SPtfReadState& s = *m_state;
    if (s.logFd >= 0) {
        // nothing is written into the log, so its close has nothing to lose
        (void)platform::fs::Current().Close(s.logFd);
        s.logFd = -1;
    }
    return s.output.Finish();
}

bool CPtfToPvxConverter::BeginProgress(int64_t size)
{
    SPtfReadState& s = *m_state;
    // Closes the display left by an earlier text section, if the file has more than one.
    EndProgress();
    s.range.Reset();
    s.range.SetPhase(0, size);
    ITXConversionUI* ui = GetTextConversionUI();
    // A hook takes the place of the display, and without a wizard or an installed interface none
    // is shown; the conversion goes on in each case.
    if (m_progressHook || m_wizard == nullptr || ui == nullptr)
        return true;
    if (!ui->BeginProgress(m_wizard, m_source, s.firstPage, s.pageLength)) {
        if (!XErrGetHandler()->IsErrorSet())
            XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    s.progressShown = true;
    return true;
}

// False asks for a cancel, which the text section records in m_cancelled.
bool CPtfToPvxConverter::UpdateProgress(int64_t position, int32_t line, int32_t page)
{
    if (m_progressHook)
        return m_progressHook(position, line == 0 ? 1 : line, page);
    SPtfReadState& s = *m_state;
    if (!s.progressShown)
        return true;
    s.range.SetPosition(position);
    const int64_t total = s.range.GetTotal();
    // 50000 of 200000 bytes gives 25. The position is capped at the total, so the result stays
    // between 0 and 100; a source of size 0 counts as done.
    const int32_t percent = total > 0 ? static_cast<int32_t>(s.range.GetPosition() * 100 / total) : 100;
    PumpDialogMessages(m_wizard);
    return GetTextConversionUI()->UpdateProgress(percent, page, line == 0 ? 1 : line, s.pagesWritten, 0);
}

void CPtfToPvxConverter::EndProgress()
{
    SPtfReadState& s = *m_state;
    if (!s.progressShown)
        return;
    // Cleared before the calls below, so a second EndProgress does nothing.
    s.progressShown = false;
    if (ITXConversionUI* ui = GetTextConversionUI()) {
        ui->UpdateProgress(100, s.defaultPageNumber, s.pageLength, s.pagesWritten, 0);
        ui->EndProgress(s.defaultPageNumber, s.pageLength);
    }
}

// Opens the source and the output, then hands each section to its parser until the file ends or
// one fails. A single failed section fails the whole file, and its output is abandoned.
bool CPtfToPvxConverter::Convert()
{
    m_cancelled = false;
    m_state = std::make_unique<SPtfReadState>(*this);
    SPtfReadState& s = *m_state;
    bool ok = false;
    s.source = std::fopen(NativePath(StoredPath(m_source)).c_str(), "rb");
    if (s.source != nullptr) {
        // The size only scales the progress, so the run goes on if it cannot be found.
        if (std::fseek(s.source, 0, SEEK_END) == 0)
            s.sourceSize = std::ftell(s.source);
        std::rewind(s.source);
    }
    if (s.source != nullptr && OpenOutput()) {
        ok = true;
        while (ok && s.ReadFileLine()) {
            int code = s.ReadKey(false);
            if (code == kBegin) {
                const std::string name = s.value;
                int section = LookupKeyword(name);
                int result;
                switch (section) {
                case kHead: result = s.ParseHead(); break;
                case kCaseInfo: result = s.ParseCaseInfo(); break;
                case kTranscriptInfo: result = s.ParseTranscriptInfo(); break;
                case kActiveIssues: result = s.ParseActiveIssues(); break;
                case kDeletedIssues: result = s.SkipSection(); break;
                case kAnnotations: result = s.ParseAnnotationsSection(); break;
                case kText: result = s.ParseTextSection(); break;
                case kEnd: continue;
                default:
                    if (section < kAttach) {
                        ok = false;
                        continue;
                    }
                    (void)s.SkipUnknownSection(name);  // an unknown section is passed over; the loop reads what follows
                    continue;
                }
                if (result != section || m_cancelled)
                    ok = false;
            } else if (code >= kEnd && code <= kPb) {
                ok = false;
            }
        }
        if (ok) {
            ok = Finish();
        } else {
            // A failed conversion leaves no transcript.
            s.output.Abandon();
            (void)Finish();  // the conversion already failed and its output was abandoned; this only closes the log
        }
    }
    // A cancel is not an error, so it sets none and shows no message.
    if (!ok && !m_cancelled) {
        XErrSetError("XERR_PTFPARSE", "Error parsing ptf file");
        if (m_wizard != nullptr)
            XErrShowMessage();
    }
    EndProgress();
    if (s.source != nullptr) {
        std::fclose(s.source);
        s.source = nullptr;
    }
    // Filled after a failure too, with what had been read and written by then.
    m_firstPage = s.firstPage;
    m_linesPerPage = s.pageLength;
    m_pageCount = s.pagesWritten;
    return ok;
}
