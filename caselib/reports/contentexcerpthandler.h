// The excerpt of a place in a local case's content, the answer the remote
// access server gives to GetContentExcerpt: the formatted lines of a
// transcript passage, or the text around a place in a document, pleading
// or research item followed by its page citation (an item of the online
// research service carries its printed-report pages instead, read from its
// star marks). The request and reply record is the remote client's
// CONTEXT_EXCERPT_PARAMS.
//
// Threads: the caller's, with its case database; a research item whose star
// marks are not cached yet is loaded into the hidden native viewer, which
// needs the user-interface thread. Failures: every failure
// is logged at error level and answers false (or the empty text); the
// request keeps what was set before it.
#pragma once

#include "repository/manager/rasclient.h"
#include "transcript/txpoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CSearchSD;
class CTXSessionMgr;

class CContentExcerptHandler {
public:
    // One piece of a document's text with the page it lies on.
    struct STextPiece {
        std::string text;
        int32_t page = 0;
    };

    // searchEngine: the case's open word index, which widens a transcript
    // passage to the report's context (none: the passage stays).
    CContentExcerptHandler(CBinderDB* db, std::shared_ptr<CSearchSD> searchEngine, CTXSessionMgr* sessions);
    virtual ~CContentExcerptHandler();

    bool GetExcerpt(CONTEXT_EXCERPT_PARAMS& request);
    // Fills the request's place, content type and id from its annotation.
    bool GetAnnotationParameters(CONTEXT_EXCERPT_PARAMS& request);
    std::string GetFormattedTranscriptText(uint32_t transcriptId, const CTranscriptRange& range, bool includeSource,
                                           bool lineBreaks, int32_t pageLineStyle);

    // "%s %d, %d" with the month's abbreviation ("Jan." ... "Dec.", empty
    // for any other month), the day and the year.
    static std::string FormatTranscriptDate(int32_t year, int32_t month, int32_t day);
    // The title with its pages ("%s at %s", "4-6" or "4"; the title alone
    // below page 0), wrapped as "(... .)" unless for an outline.
    static std::string FormatCitation(const std::string& title, int32_t firstPage, int32_t lastPage, bool outline);

protected:
    // The text pieces around a native place: the report context handler's
    // text lines, by the request's report options, each with its page name.
    virtual std::vector<STextPiece> CollectTextPieces(uint32_t contentId, int32_t docType, uint32_t first,
                                                      uint32_t second, bool wideContext);
    // The region of an image page cut as the report's slices are, into a
    // new file "qvimage<unique>.jpg" in the temporary folder; an outline's
    // is stamped with 100 dots per inch.
    virtual bool ExtractImageRegion(const std::string& pexPath, int32_t pageIndex, int32_t left, int32_t top,
                                    int32_t width, int32_t height, bool outline, std::string& imagePath);

private:
    bool GetItemExcerpt(CONTEXT_EXCERPT_PARAMS& request, int32_t dataType);
    // The image region widened to the report's image context (the slice
    // the report would show); unchanged when there is no slice.
    void WidenImageRegion(const CONTEXT_EXCERPT_PARAMS& request, int32_t pageIndex, int32_t& left, int32_t& top,
                          int32_t& width, int32_t& height);

    CBinderDB* m_pDB;
    std::shared_ptr<CSearchSD> m_pSearchEngine;
    CTXSessionMgr* m_pSessions;
    const CReportOptionsEx* m_pOptions = nullptr;  // the current request's
};
