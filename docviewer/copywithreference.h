// Copy with citation: the citation text that goes below a passage copied
// out of a native document.
//
// For research documents with star pagination (starannotation.h) it names
// the document and, in every law report its star marks cite, the printed
// pages the selection spans: with the title "12 A.B. 345" and the data
// "(Ct. App. 1999)", a selection starting after the mark
// "12 A.B. 345,*346,99 C.D. 10,**11" and holding the mark
// "12 A.B. 345,*347,99 C.D. 10,**12" gives
// "12 A.B. 345 346-347, 99 C.D. 10, 11-12 (Ct. App. 1999)".
// Otherwise the window's plain page citation applies ("(Exhibit 12 at 3-4.)",
// FormatPageCitation): GetSelectionCitation chooses between the two.
//
// CHSCopyWithReference holds the document's citation title and data and
// turns citation marks into the text; CVtCopyWithReferenceImpl finds the
// marks of a selection among a native document's star annotations.
//
// Threads: the user-interface thread; an object lives for one copy.
// Failures: nothing raises; a selection whose marks cannot be read gets the
// title and data without pages (logged as a warning).
#pragma once

#include "docviewer/starannotation.h"

#include <cstdint>
#include <string>
#include <vector>

class IViewerTechPageInfo;

// One part of a citation mark: a law report and its star page.
struct SCitationPart {
    std::string reporter;   // the report's citation, "99 C.D. 10"
    uint32_t page = 0;      // the star page, 0 when the mark gives none
    uint32_t ordinal = 0;   // the part's place in its mark, 1 to 3
    std::string remainder;  // what followed the page number in its piece
};
using CCitationParts = std::vector<SCitationPart>;
// One parsed mark per citation mark of a selection.
using CCitationGroups = std::vector<CCitationParts>;

class CHSCopyWithReference {
public:
    CHSCopyWithReference(bool enabled, std::string title, std::string data);
    virtual ~CHSCopyWithReference();
    CHSCopyWithReference(const CHSCopyWithReference&) = delete;
    CHSCopyWithReference& operator=(const CHSCopyWithReference&) = delete;

    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual bool HasStarPages() const { return false; }
    // The citation marks of the selection start..end, in document order.
    virtual bool GetCitations(uint32_t start, uint32_t end, std::vector<std::string>& citations) = 0;

    // The whole citation: title, then the pages and the data each after a
    // blank when not empty. False, out untouched, when not enabled.
    bool BuildCitationText(std::string& out, uint32_t start, uint32_t end);
    // The title, the pages (empty without star marks, or when a mark cannot
    // be parsed) and the data. Always true.
    bool BuildCitationParts(uint32_t start, uint32_t end, std::string& title, std::string& pages, std::string& data);
    // The selection's marks parsed, marks without parts left out; false
    // when the marks cannot be had or one does not parse (the groups so far
    // stay).
    bool CollectCitationGroups(uint32_t start, uint32_t end, CCitationGroups& groups);
    // A mark's comma-separated pieces as up to three parts; false (logged)
    // when it has no piece at all.
    static bool ParseCitationMark(const std::string& mark, CCitationParts& parts);
    // The page ranges of the groups, column by column (as many columns as
    // the shortest group has parts, at most three); a first column whose
    // report is the title leaves the report out. Always true.
    static bool FormatPageGroups(std::string& pages, const CCitationGroups& groups, const std::string& title);

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetData() const { return m_data; }

protected:
    bool m_bInitialised = false;
    std::string m_title;
    std::string m_data;
    bool m_bEnabled;
};

class CVtCopyWithReferenceImpl : public CHSCopyWithReference {
public:
    // stars: the window's list, which must outlive this object.
    CVtCopyWithReferenceImpl(const CStarAnnotationList* stars, bool enabled, std::string title, std::string data);
    ~CVtCopyWithReferenceImpl() override;

    bool HasStarPages() const override { return m_pStars != nullptr && !m_pStars->empty(); }
    // The mark in force where the selection starts, then every mark whose
    // end lies before the selection's end; the first star annotation when
    // that gives none. False (logged) without star annotations.
    bool GetCitations(uint32_t start, uint32_t end, std::vector<std::string>& citations) override;

private:
    const CStarAnnotationList* m_pStars;
};

// The citation a copy of start..end (start <= end) carries: with the
// copy-with-reference switch on, the star-page citation over the star
// annotations, citation title and citation reference; when that is empty
// and there is a title and page information, the plain page citation of the
// pages of start and of end - 1 (FormatPageCitation). Empty when neither
// applies.
std::string GetSelectionCitation(uint32_t start, uint32_t end, bool copyWithReference,
                                 const CStarAnnotationList* stars, const std::string& citationTitle,
                                 const std::string& citationReference, IViewerTechPageInfo* pageInfo);
// The copied text with its citation: text, CR LF CR LF, citation, CR LF
// CR LF; the text alone when the citation is empty.
std::string AppendCitationToCopy(const std::string& text, const std::string& citation);
