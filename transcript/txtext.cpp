#include "transcript/txtext.h"

#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cstdio>
#include <cstring>

namespace {

ITXClipboard* g_clipboard = nullptr;

std::string Number(const char* format, uint32_t a, uint32_t b = 0)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
    return std::string(buffer, n > 0 ? size_t(n) : 0);
}

}  // namespace

ITXClipboard* SetTXClipboard(ITXClipboard* clipboard)
{
    ITXClipboard* before = g_clipboard;
    g_clipboard = clipboard;
    return before;
}

ITXClipboard* GetTXClipboard()
{
    return g_clipboard;
}

bool CTxClipboard::Copy(CTXFile& transcript, const CTranscriptRange& range, void* window, bool withHeading,
                        bool numbered, bool lineBreaks)
{
    TXGlobalHandle block = FormatRange(transcript, range, withHeading,
                                       numbered ? PAGE_LINE_HEADINGS : PAGE_LINE_NONE, false, lineBreaks, nullptr,
                                       nullptr);
    ITXClipboard* clipboard = g_clipboard;
    if (!block || !clipboard || !clipboard->Open(window))
        return false;
    clipboard->Empty();
    const bool placed = clipboard->SetText(std::move(block));
    clipboard->Close();
    return placed;
}

TXGlobalHandle CTxClipboard::FormatRange(CTXFile& transcript, const CTranscriptRange& range, bool withHeading,
                                         int style, bool withCitation, bool lineBreaks, const char* citationText1,
                                         const char* citationText2)
{
    const std::string text = FormatRangeText(transcript, range, withHeading, style, withCitation, lineBreaks,
                                             citationText1, citationText2);
    if (text.empty())
        return nullptr;
    TXGlobalHandle block = CGlobalBlock::Alloc(text.size() + 1);
    if (block)
        std::memcpy(block->Data(), text.data(), text.size());  // the block is zero-filled: terminated
    return block;
}

std::string CTxClipboard::FormatRangeText(CTXFile& transcript, const CTranscriptRange& range, bool withHeading,
                                          int style, bool withCitation, bool lineBreaks,
                                          const char* citationText1, const char* citationText2)
{
    if (!bAuxLoaded) {
        uint16_t hdrFtrOption = 0;
        transcript.ReadHeader(aux, hdrFtrOption, false);
        bAuxLoaded = true;
    }
    const CTranscriptPoint s = range.GetStart();
    const CTranscriptPoint e = range.GetEnd();
    const uint32_t startPage = transcript.GetPageNumber(s.GetPage());
    const uint32_t endPage = transcript.GetPageNumber(e.GetPage());

    std::string out;
    if (withHeading) {
        out += aux.szTitle.Str();
        out += s.GetPage() != e.GetPage() ? ", (Pages " : ", (Page ";
        out += Number("%u:%u", startPage, s.GetLine());
        out += " to ";
        out += Number("%u:%u", endPage, e.GetLine());
        out += ")\r\n";
    }

    const bool numbered = style != PAGE_LINE_NONE;
    for (uint32_t p = s.GetPage(); p <= e.GetPage(); ++p) {
        CTranscriptPage* page = transcript.GetPage(p);
        if (!page)
            break;
        const bool noPageNumber = page->GetPageFlags() & TXPAGE_NO_PAGE_NUMBER;
        const bool noLineNumbers = page->GetPageFlags() & TXPAGE_NO_LINE_NUMBERS;
        bool firstOfPage = true;
        for (CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext()) {
            const uint32_t number = line->bLineNumber;
            if (p == s.GetPage() && number < s.GetLine())
                continue;
            if (p == e.GetPage() && number > e.GetLine())
                continue;
            const bool isLast = p == e.GetPage() && number == e.GetLine();
            const std::string_view text = line->GetTextView();
            size_t from = 0;
            size_t to = text.size();
            if (p == s.GetPage() && number == s.GetLine())
                from = std::min<size_t>(s.GetColumn(), text.size());
            if (isLast && e.GetColumn() != 255)
                to = std::min<size_t>(e.GetColumn(), text.size());
            if (to < from)
                to = from;
            // A selection that starts at the end of a line (a drag from the
            // next line's margin starts there) takes nothing of it: the line
            // is left out rather than copied as an empty first line.
            if (p == s.GetPage() && number == s.GetLine() && !isLast && s.GetColumn() > 0 && from >= text.size())
                continue;

            // Line numbers run to 255: they are written whole, never cut
            // to two digits.
            std::string prefix;
            if (style == PAGE_LINE_HEADINGS) {
                // A page that carries no number gets no heading line, not an
                // empty one.
                if (firstOfPage && !noPageNumber)
                    out += Number("%30u", page->dwPageNumber) + "\r\n";
                prefix = (noLineNumbers ? std::string("  ") : Number("%2u", number)) + "   ";
            } else if (numbered) {
                prefix = noLineNumbers ? std::string(7, ' ') : Number("%3u:%2u ", page->dwPageNumber, number);
            }
            firstOfPage = false;
            out += prefix;
            const std::string continuation = "\r\n" + std::string(prefix.size(), ' ');
            for (size_t k = from; k < to; ++k) {
                if (text[k] == '\n')
                    out += numbered ? continuation : std::string("\r\n");
                else
                    out += text[k];
            }
            out += lineBreaks && !isLast ? "\r\n" : " ";
        }
        transcript.ReleasePage(page);
    }

    if (withCitation) {
        out += "\r\n(";
        out += citationText1 ? citationText1 : "";
        out += ", " + Number("%u:%u", startPage, s.GetLine()) + "-" + Number("%u:%u", endPage, e.GetLine()) + ", ";
        out += citationText2 ? citationText2 : "";
        out += ")\r\n";
    }
    return out;
}

CTranscriptLocationTranslator::~CTranscriptLocationTranslator()
{
    if (pSessionMgr && bSessionOpen && pTranscript)
        (void)pSessionMgr->CloseSession(pTranscript);  // closing a session cannot fail
}

bool MovePointToPreviousLineEnd(CTranscriptPoint& point, CTXFile* transcript)
{
    if (point.GetColumn() != 0 || !transcript)
        return true;
    const uint32_t index = point.GetPage();
    CTranscriptPage* page = transcript->GetPage(index);
    if (!page)
        return true;
    CNumberedLine* previous = nullptr;
    CNumberedLine* line = page->GetFirstLine();
    while (line && line->bLineNumber != point.GetLine()) {
        previous = line;
        line = line->GetNext();
    }
    if (line && previous) {
        point.Set(index, previous->bLineNumber, 255);
    } else if (line && index > 0) {
        if (CTranscriptPage* before = transcript->GetPage(index - 1)) {
            CNumberedLine* last = before->GetFirstLine();
            while (last && last->GetNext())
                last = last->GetNext();
            if (last)
                point.Set(index - 1, last->bLineNumber, 255);
            transcript->ReleasePage(before);
        }
    }
    transcript->ReleasePage(page);
    return true;
}
