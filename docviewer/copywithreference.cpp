/*
 * Turns a selection's text range into the citation that goes below the copied text. With
 * copy-with-reference on, GetCitations picks the marks that apply from the star list,
 * ParseCitationMark splits each into reports and star pages, and FormatPageGroups merges the parts
 * standing at the same place in their marks into page ranges. BuildCitationText then joins title,
 * pages and data. GetSelectionCitation turns to the plain page citation only while its text is
 * still empty.
 */
#include "docviewer/copywithreference.h"

#include "base/sdlogger.h"
#include "contentwnd/citation.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/vtdetail_p.h"

#include <algorithm>

CHSCopyWithReference::CHSCopyWithReference(bool enabled, std::string title, std::string data)
    : m_title(std::move(title)), m_data(std::move(data)), m_bEnabled(enabled)
{
    m_bInitialised = true;
}

CHSCopyWithReference::~CHSCopyWithReference() = default;

bool CHSCopyWithReference::BuildCitationText(std::string& out, uint32_t start, uint32_t end)
{
    if (!IsEnabled())
        return false;
    std::string title, pages, data;
    if (!BuildCitationParts(start, end, title, pages, data))
        return false;
    out = title;
    if (!pages.empty())
        out += " " + pages;
    if (!data.empty())
        out += " " + data;
    return true;
}

bool CHSCopyWithReference::BuildCitationParts(uint32_t start, uint32_t end, std::string& title, std::string& pages,
                                              std::string& data)
{
    title = m_title;
    CCitationGroups groups;
    // Pages are formatted only when every mark parsed; after a failure the groups collected so far
    // are dropped. FormatPageGroups appends, so pages must arrive empty.
    if (HasStarPages() && CollectCitationGroups(start, end, groups))
        FormatPageGroups(pages, groups, m_title);
    data = m_data;
    return true;
}

bool CHSCopyWithReference::CollectCitationGroups(uint32_t start, uint32_t end, CCitationGroups& groups)
{
    std::vector<std::string> citations;
    if (!GetCitations(start, end, citations))
        return false;
    for (const std::string& citation : citations) {
        CCitationParts parts;
        if (!ParseCitationMark(citation, parts))
            return false;
        // A mark such as "*12" parses but names no report and yields no part. Its empty group
        // would bring the column count in FormatPageGroups down to 0 and lose the pages of the
        // other marks.
        if (!parts.empty())
            groups.push_back(std::move(parts));
    }
    return true;
}

bool CHSCopyWithReference::ParseCitationMark(const std::string& mark, CCitationParts& parts)
{
    parts.clear();
    std::vector<std::string> pieces;
    // Empty pieces are skipped, so "A,,*3" gives "A" and "*3". The last piece ends at the mark's
    // size, and from then moves past it, which ends the loop.
    for (size_t from = 0; from <= mark.size();) {
        const size_t comma = std::min(mark.find(',', from), mark.size());
        if (comma > from)
            pieces.push_back(mark.substr(from, comma - from));
        from = comma + 1;
    }
    if (pieces.empty()) {
        SDLogPPWarnF("HSCopyWithReference: Unable to parse citation mark '%s'.", mark.c_str());
        return false;
    }

    uint32_t counter = 1;
    SCitationPart current;
    bool expectPage = false;
    // The counter is the ordinal of the next part, so the loop stops after three. It has two
    // states: looking for a report, where star pages are passed over, and looking for that
    // report's page.
    for (size_t i = 0; i < pieces.size() && counter < 4;) {
        const std::string piece = vtdetail::TrimWhite(pieces[i]);
        if (!expectPage) {
            if (!piece.empty() && piece[0] != '*') {
                current.reporter = piece;
                expectPage = true;
            }
            ++i;
        } else if (!piece.empty() && piece[0] == '*') {
            // Stars and then digits are overwritten with blanks and trimmed away: "**346 n.2"
            // becomes "346 n.2", giving page 346 and the remainder "n.2".
            std::string page = piece;
            for (size_t k = 0; k < page.size() && page[k] == '*'; ++k)
                page[k] = ' ';
            page = vtdetail::TrimWhite(page);
            current.ordinal = counter;
            current.page = vtdetail::CrtDecimalU32(page);
            for (size_t k = 0; k < page.size() && page[k] >= '0' && page[k] <= '9'; ++k)
                page[k] = ' ';
            current.remainder = vtdetail::TrimWhite(page);
            parts.push_back(current);
            ++counter;
            current = SCitationPart();
            expectPage = false;
            ++i;
        } else if (!piece.empty()) {
            // A report without a star page: kept with page 0, and the piece
            // is read again as the next report.
            if (!current.reporter.empty()) {
                current.page = 0;
                current.ordinal = counter;
                current.remainder.clear();
                parts.push_back(current);
                ++counter;
            }
            current = SCitationPart();
            // The index stays where it is; the cleared flag makes the next pass take this same
            // piece as a report, so the loop still advances.
            expectPage = false;
        } else {
            // A piece of white space alone gives up the waiting report without storing it.
            expectPage = false;
            ++i;
        }
    }
    return true;
}

bool CHSCopyWithReference::FormatPageGroups(std::string& pages, const CCitationGroups& groups,
                                            const std::string& title)
{
    // Three is also the parser's limit. Without groups the columns add nothing and pages stays as
    // it came.
    size_t columns = 3;
    for (const CCitationParts& group : groups)
        columns = std::min(columns, group.size());
    for (size_t p = 0; p < columns; ++p) {
        if (!pages.empty())
            pages += ", ";
        std::string reporter, remainder;
        uint32_t smallest = 0xFFFFFFFFu, largest = 0, ordinal = 0;
        bool any = false;
        // Parts are matched by their place in the mark, not by report name: the first report and
        // remainder that are not empty stand for the whole column, and the pages of all groups
        // widen its range.
        for (const CCitationParts& group : groups) {
            if (p >= group.size())
                continue;
            const SCitationPart& part = group[p];
            any = true;
            if (reporter.empty())
                reporter = part.reporter;
            if (remainder.empty())
                remainder = part.remainder;
            smallest = std::min(smallest, part.page);
            largest = std::max(largest, part.page);
            ordinal = std::max(ordinal, part.ordinal);
        }
        if (!any)
            smallest = 0;
        // The citation already opens with the title, so repeating it here would print the report
        // twice. The texts must match exactly.
        if (p == 0 && reporter == title)
            reporter.clear();
        // Ordinals start at 1, so 0 means the column had no part. When no group gives a page, the
        // report stands alone.
        if (ordinal > 0 && largest != 0) {
            if (!reporter.empty())
                pages += reporter + ", ";
            if (smallest != 0)
                pages += smallest == largest
                             ? vtdetail::Format("%d", static_cast<int32_t>(smallest))
                             : vtdetail::Format("%d-%d", static_cast<int32_t>(smallest), static_cast<int32_t>(largest));
            if (!remainder.empty())
                pages += " " + remainder;
        } else {
            pages += reporter;
        }
    }
    return true;
}

// ------------------------------------------------------------ native documents

CVtCopyWithReferenceImpl::CVtCopyWithReferenceImpl(const CStarAnnotationList* stars, bool enabled, std::string title,
                                                   std::string data)
    : CHSCopyWithReference(enabled, std::move(title), std::move(data)), m_pStars(stars)
{
}

CVtCopyWithReferenceImpl::~CVtCopyWithReferenceImpl() = default;

bool CVtCopyWithReferenceImpl::GetCitations(uint32_t start, uint32_t end, std::vector<std::string>& citations)
{
    if (!HasStarPages()) {
        SDLOG_WARN("Could not find star pagination references for current HarlScope document.");
        return false;
    }
    // True until the first star at or after the selection's start; pending holds the latest star
    // before it. The single pass relies on stars in ascending order. With stars at 10-20, 100-110
    // and 200-210, the selection 50 to 150 gives the first, in force at 50, and the second.
    bool before = true;
    std::string pending;
    for (const auto& star : *m_pStars) {
        if (before) {
            if (star->GetStartPos() < start) {
                pending = star->GetText();
                continue;
            }
            if (!pending.empty())
                citations.push_back(pending);
            if (star->GetEndPos() < end)
                citations.push_back(star->GetText());
            before = false;
        } else if (star->GetEndPos() < end) {
            citations.push_back(star->GetText());
        }
    }
    // A selection lying wholly before the first star reaches this point with nothing collected.
    // HasStarPages has already ensured that there is a front element.
    if (citations.empty())
        citations.push_back(m_pStars->front()->GetText());
    return true;
}

// ------------------------------------------------------------ the copy's citation

std::string GetSelectionCitation(uint32_t start, uint32_t end, bool copyWithReference,
                                 const CStarAnnotationList* stars, const std::string& citationTitle,
                                 const std::string& citationReference, IViewerTechPageInfo* pageInfo)
{
    std::string citation;
    if (copyWithReference) {
        CVtCopyWithReferenceImpl reference(stars, true, citationTitle, citationReference);
        // no star citation leaves it empty, and the page citation below stands in
        (void)reference.BuildCitationText(citation, start, end);
    }
    if (citation.empty() && !citationTitle.empty() && pageInfo != nullptr) {
        const uint16_t startPage = pageInfo->GetPage(start);
        // The end is exclusive, so the last selected character is at end - 1. Testing end > 0
        // first keeps the unsigned subtraction from wrapping, and a selection of one character or
        // none uses the start page alone.
        const uint16_t endPage = end > 0 && end - 1 > start ? pageInfo->GetPage(end - 1) : startPage;
        citation = FormatPageCitation(startPage, endPage, citationTitle, false);
    }
    return citation;
}

std::string AppendCitationToCopy(const std::string& text, const std::string& citation)
{
    return citation.empty() ? text : text + "\r\n\r\n" + citation + "\r\n\r\n";
}
