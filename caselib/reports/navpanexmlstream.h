// The report navigation replies of a local case, the same text the remote
// access server gives for GetReportNavPane: the navigation types of a
// report with their counts, the content items of one type, the issue and
// character lists, and the hits of one annotation list. One reply per
// Write, read from the report result sets.
//
// Threads: the caller's, with its case database. Failures: a result set
// that does not open writes nothing; a stream that fails throws its
// ado::ComError (what was written stays written).
#pragma once

#include "binderdb/keyfactxmlstream.h"
#include "binderdb/rasclient.h"
#include "binderdb/usersets.h"
#include "transcript/txpoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CTXSessionMgr;

class CNavPaneXmlStream : public CStreamHelper {
public:
    // The label of the issue-list entry of items without an issue.
    static constexpr const char* kNoIssueLabel = "(No Issue)";

    CNavPaneXmlStream(CBinderDB* db, uint32_t issueColor, int32_t autoTagColor, uint32_t quickMarkColor,
                      bool conflate);
    ~CNavPaneXmlStream() override;

    void SetShowIssueNumbering(bool show) { m_bShowIssueNumbering = show; }
    // The session manager transcripts are opened through for their hits
    // (the realtime form gives running realtime files too); not owned.
    void SetTranscriptSessions(CTXSessionMgr* sessions) { m_pSessions = sessions; }

    // Stores the request's fields with the report's kind (the remote
    // server knows it from the GUID) and writes the reply they choose; true.
    [[nodiscard]] bool Write(IByteStreamPtr output, const SRASReportNavRequest& request, int32_t reportType);

    void GetReportTypesXML();
    void GetContentItemsXML(int32_t navType);
    void GetIssuesXML();
    void GetCharactersXML();
    void GetCharacterDocTypeCountsXML(int32_t characterId);
    void GetAnnotationHitsXML(int32_t contentId, int32_t annotationType, int32_t groupIndex);
    void GetTranscriptHitsXML(int32_t documentType, int32_t transcriptId, int32_t groupIndex);
    void GetDocumentHitsXML(int32_t groupIndex, int32_t documentType, int32_t documentId);
    void GetTxSummaryHitsXML(int32_t transcriptId);

    // A document hit's text of 51 characters or more, cut at the last
    // blank, line end, comma or full stop before index 50 (from index 2 on),
    // else to 50 characters.
    static std::string CutDocumentText(const std::string& text);
    // The excerpt of an annotation comment at a place whose line byte
    // counts line feeds and whose column byte counts characters after them.
    static std::string CommentExcerpt(const std::string& comment, uint32_t location);
    // The ranges of the words at the points that lie on the first point's
    // line; stops at the first point beyond that line.
    static std::vector<CTranscriptRange> AddWordRanges(ITxLineText& lines, const std::vector<uint32_t>& points);

protected:
    // The lines of the transcript of the id, open until the result goes;
    // null when it cannot be found or opened.
    virtual std::shared_ptr<ITxLineText> OpenTranscriptLines(int32_t transcriptId, bool realtime);

private:
    void WriteCData(const std::string& text);
    bool ConflatedReportId() const { return m_bConflate && (m_nReportType == 4 || m_nReportType == 7 || m_nReportType == 8); }

    struct SDocumentCache;
    // The cached document's word information, opened for the id unless it
    // is the cached one; false when it cannot be opened.
    bool OpenDocumentWordInfo(int32_t documentType, int32_t documentId);
    bool IsImageDocument(int32_t documentType, int32_t documentId);
    void WriteTranscriptHit(ITxLineText& lines, const CTranscriptRange& range, int32_t reportId,
                            const CTranscriptPoint& position, bool quickMark, int32_t colour);

    CBinderDB* m_pDB;
    CTXSessionMgr* m_pSessions = nullptr;
    std::string m_strReportGuid;
    int32_t m_nIssueId = -1;
    int32_t m_nDocId = -1;
    int32_t m_nGroupIndex = -1;
    int32_t m_nReportType = 0;
    int32_t m_nDocumentType = 0;
    bool m_bIssuesReport = false;
    int32_t m_nAnnotType = 35;
    bool m_bConflate;
    bool m_bShowIssueNumbering = false;
    uint32_t m_nIssueColor;
    int32_t m_nAutoTagColor;
    uint32_t m_nQuickMarkColor;
    std::unique_ptr<SDocumentCache> m_pCache;
};
