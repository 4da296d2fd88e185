#include "bundlebuild/txrtfwriter.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr char kEol[] = "\r\n";

// The header lines; "%d" in the section line is the first printed page
// number.
constexpr const char* kHeaderLines[] = {
    R"RTF({\rtf1\ansi\ansicpg1252\uc1\deff0\stshfdbch0\stshfloch0\stshfhich0\stshfbi0\deflang1033\deflangfe1033)RTF",
    R"RTF({\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;})RTF",
    R"RTF({\f2\fmodern\fcharset0\fprq1 Courier New;}})RTF",
    R"RTF({\colortbl;\red0\green0\blue0;\red255\green255\blue255})RTF",
    R"RTF({\stylesheet)RTF",
    R"RTF({\ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \f2\fs22\lang1033)RTF",
    R"RTF(\langfe1033\cgrid\langnp1033\langfenp1033 \snext0 Normal;})RTF",
    R"RTF({\*\cs10 \additive \ssemihidden Default Paragraph Font;})RTF",
    R"RTF({\*\cs16 \additive \sbasedon10 page number;}{\*\cs17 \additive \sbasedon10 line number;}})RTF",
    R"RTF({\*\generator Sandorian Parvex Manager;}{\info})RTF",
    R"RTF(\sectd \psz1\pgnrestart\pgnstart%d\linemod1\linex0\sectdefaultcl\sftnbj \marg4800\marg4800)RTF",
    R"RTF({\header \pard\plain \s15\ql \li0\ri0\widctlpar\tqc\tx4320\tqr\tx8640\pvpara\phmrg\posxr\posy0)RTF",
    R"RTF(\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 )RTF",
    R"RTF(\f2\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033)RTF",
    R"RTF({\field{\*\fldinst {\cs16 PAGE  }}{\fldrslt {\cs16\lang1024\langfe1024\noproof 9708}}})RTF",
    R"RTF({\cs16\par }\pard \s15\ql \li0\ri360\widctlpar\tqc\tx4320\tqr\tx8640\aspalpha\aspnum\faauto\adjustright\rin360\lin0\itap0 {)RTF",
    R"RTF(\par }}{\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl2\pnucltr\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl3\pndec\pnstart1\pnindent720\pnhang {\pntxta .}}{\*\pnseclvl4\pnlcltr\pnstart1\pnindent720\pnhang {\pntxta )}})RTF",
    R"RTF({\*\pnseclvl5\pndec\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl6\pnlcltr\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl7\pnlcrm\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl8)RTF",
    R"RTF(\pnlcltr\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}{\*\pnseclvl9\pnlcrm\pnstart1\pnindent720\pnhang {\pntxtb (}{\pntxta )}}\pard\plain \ql \li0\ri0\sl480\slmult1\nowidctlpar\faauto\rin0\lin0\itap0\f2\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033\margl1400\margr800\margt1400\margb1400 {)RTF",
};

constexpr char kPageStartHead[] = R"RTF(\pard\plain \ql \li0\ri0\sl)RTF";
constexpr char kPageStartTail[] =
    R"RTF(\slmult1\nowidctlpar\faauto\rin0\lin0\itap0\f2\fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033{)RTF";
constexpr char kPageEnd[] = R"RTF(}\pard\plain \ql \li0\ri0\sl480\slmult1\nowidctlpar\faauto\rin0\lin0\itap0)RTF";
constexpr char kParaHead[] = R"RTF(\pard\plain \ql \li0\ri0\sl)RTF";
// The first paragraph of a page that follows one with rows: a page break
// written after a table is lost by some readers, so the paragraph asks for
// it instead.
constexpr char kParaHeadNewPage[] = R"RTF(\pard\plain \pagebb\ql \li0\ri0\sl)RTF";
constexpr char kNumbered[] = R"RTF(\slmult1\linemod1\f2\fs22   )RTF";
// A continuation row is a one-cell table row: word processors leave lines
// in tables out of their line numbers, and one that does not read \noline
// would otherwise number the row as a line of its own.
constexpr char kRowHead[] = R"RTF(\trowd\trgaph0\trleft0\trpaddl0\trpaddr0\trpaddt0\trpaddb0\cellx10040)RTF";
constexpr char kContinuationHead[] = R"RTF(\pard\plain \intbl\ql \li0\ri0\sl)RTF";
constexpr char kContinuation[] = R"RTF(\slmult1\noline\linemod0\f2\fs22   )RTF";
constexpr char kRowEnd[] = R"RTF(\cell\row)RTF";

// Height every page's lines fill, in twips.
constexpr int32_t kPageTextHeight = 12000;
// The spacing of the stylesheet's Normal paragraph, taken where a page has
// no line to divide the height among.
constexpr int32_t kDefaultSpacing = 480;

// The pieces of a line's text: every CR, LF or CR LF ends one.
std::vector<std::string_view> Pieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        pieces.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

void AppendEscaped(std::string& out, std::string_view piece)
{
    for (char c : piece) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
}

}  // namespace

int32_t CTranscriptRtfWriter::LineSpacing(uint32_t lineCount)
{
    return lineCount == 0 ? kDefaultSpacing : kPageTextHeight / int32_t(lineCount);
}

void CTranscriptRtfWriter::WriteHeader(std::string& out, uint32_t firstPageNumber)
{
    for (const char* line : kHeaderLines) {
        std::string_view text(line);
        const size_t slot = text.find("%d");
        if (slot != std::string_view::npos) {
            out.append(text.substr(0, slot));
            out += std::to_string(firstPageNumber);
            out.append(text.substr(slot + 2));
        } else {
            out.append(text);
        }
        out += kEol;
    }
}

void CTranscriptRtfWriter::WriteLine(std::string& out, const CNumberedLine& line, bool firstOfPage,
                                     bool lastOfPage)
{
    const std::string spacing = std::to_string(m_lineSpacing);
    const std::string_view text = line.GetTextView();
    const char* head = kParaHead;
    if (firstOfPage && m_breakBefore) {
        head = kParaHeadNewPage;
        m_breakBefore = false;
    }
    if (text.empty()) {
        out += head + spacing + kNumbered + "\\par" + kEol;
        return;
    }
    // One transcript line is one line number, whatever breaks its text
    // holds: the first piece is the numbered paragraph, every later piece a
    // continuation row that takes no number. The page's last line stays
    // open (the page break then joins it, and no empty line is made), unless
    // it is the page's only line, rows follow it, or the page has rows and
    // another page follows.
    const std::vector<std::string_view> pieces = Pieces(text);
    out += head;
    out += spacing;
    out += kNumbered;
    AppendEscaped(out, pieces.front());
    if (firstOfPage || !lastOfPage || pieces.size() > 1 || (m_pageHasRows && !m_lastPage))
        out += "\\par";
    out += kEol;
    for (size_t i = 1; i < pieces.size(); ++i) {
        out += kRowHead;
        out += kContinuationHead;
        out += spacing;
        out += kContinuation;
        AppendEscaped(out, pieces[i]);
        out += kRowEnd;
        out += kEol;
    }
}

void CTranscriptRtfWriter::WritePage(std::string& out, const CTranscriptPage& page)
{
    // The rows share the height, so a page whose lines hold breaks still
    // fits its document page.
    uint32_t lines = 0, rows = 0;
    for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext()) {
        ++lines;
        rows += uint32_t(Pieces(line->GetTextView()).size());
    }
    m_lineSpacing = LineSpacing(rows);
    m_pageHasRows = rows > lines;
    out += kPageStartHead;
    out += std::to_string(m_lineSpacing);
    out += kPageStartTail;
    bool first = true;
    for (const CNumberedLine* line = page.GetFirstLine(); line != nullptr; line = line->GetNext()) {
        WriteLine(out, *line, first, line->GetNext() == nullptr);
        first = false;
    }
    out += kPageEnd;
}

void CTranscriptRtfWriter::WriteTrailer(std::string& out)
{
    out += "}}";
    out += kEol;
}

std::string CTranscriptRtfWriter::ToText(CTXFile& transcript)
{
    std::string out;
    m_pageHasRows = false;
    m_breakBefore = false;
    WriteHeader(out, transcript.GetPageNumber(0));
    const uint32_t pages = transcript.GetPageCount();
    for (uint32_t index = 0; index < pages; ++index) {
        if (index != 0 && m_pageHasRows) {
            m_breakBefore = true;
        } else if (index != 0) {
            out += "\\page";
            out += kEol;
        }
        // A page that cannot be read keeps its place: the separator stays.
        CTranscriptPage* page = transcript.GetPage(index);
        if (page == nullptr) {
            m_pageHasRows = false;
            SDLOG_WARN("CTranscriptRtfWriter: page " + std::to_string(index) + " could not be read");
            continue;
        }
        m_lastPage = index + 1 == pages;
        WritePage(out, *page);
        transcript.ReleasePage(page);
    }
    WriteTrailer(out);
    return out;
}

bool CTranscriptRtfWriter::Write(CTXFile& transcript, const pathfs::FilePath& file)
{
    SDLOG_DEBUG("bool CTranscriptRtfWriter::Write(CTXFile&, const std::string&)");
    m_result = Result::Written;
    m_errno = 0;
    const std::string& path = file.Native().native();
    platform::fs::FileReplacement replacement;
    platform::fs::FileReplacement::Options options;
    // The user chose to replace the file, read only or not.
    options.overwriteReadOnly = true;
    if (const int e = pathfs::Begin(replacement, file, options); e != 0) {
        m_result = Result::CreateFailed;
        m_errno = e;
        SDLOG_ERROR("CTranscriptRtfWriter: cannot create " + path);
        return false;
    }
    const std::string text = ToText(transcript);
    int e = platform::fs::WriteAll(replacement.Descriptor(), text.data(), text.size());
    if (e == 0)
        e = replacement.Commit();
    if (e != 0) {
        replacement.Abandon();
        m_result = Result::WriteFailed;
        m_errno = e;
        SDLOG_ERROR("CTranscriptRtfWriter: writing " + path + " failed");
        return false;
    }
    return true;
}
