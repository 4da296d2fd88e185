// CReportEngineEx: a report request on an open case turned into report
// output, in three stages the caller starts one by one:
//   1. row selection: the rows of the report written into the case table
//      QVReportResultItems under the report GUID, numbered without gaps
//      (CreateCaseReport, CreateAnnotationReport, ... and the search
//      reports, which run the case's search engine into a result set that
//      writes the table);
//   2. GenerateReportXML: the report result XML of a range of those rows,
//      written by the result XML writer into the report folder;
//   3. GenerateFinalReport: that XML transformed with an XSL file and its
//      parameters into the output file (HTML, RTF, CSV), finished by
//      AppendReportOutput, HandleHTMLSaveAs or CreateMHTFromHtml.
//
// Ownership: the engine is made on the caller's stack for one call sequence;
// the case database, the progress sink and the session manager are not
// owned. A quick search's result set is owned until TakeSearchResults.
//
// SQL: table and column names come from the case schema; every id, count
// and the GUID are bound, never pasted; the one text naming a column (the
// key facts' sort column) is taken only when it is a KeyFact column.
//
// Failures: false results, logged with the operation's signature (row
// selection at warning level, XML, XSL, stream and file steps at error
// level). Rows written before a failing statement stay in the table until the
// next run of the GUID. The data group's Save and Delete may throw their
// CSDException*, which passes to the caller. Threads: the caller's only.
#pragma once

#include "binderdb/reportoptions.h"
#include "repository/manager/rasreportxml.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SQuillmarkEventInfo;

class CBinderDB;
class CDataGroup;
class CBuildProgress;
class CBinderQuickSearchOpt;
class CSearchSD;
class CSearchResultSetFromDB;
class CTXSessionMgr;
class CXslParamList;
class ISendGroupEvent;

// The report item types (ItemType of QVReportResultItems) row selection
// writes.
namespace EReportItemType {
enum Type : int32_t {
    eTranscriptAnnotation = 12,
    eDocumentAnnotation = 13,
    ePleadingAnnotation = 15,
    eResearchAnnotation = 16,
    eKeyFactOfAnnotations = 17,
    eCaseTranscript = 18,
    eCaseDocument = 19,
    eCasePleading = 20,
    eCaseResearch = 21,
    eCaseKeyFact = 22,
    eCaseCharacter = 23,
    eTranscriptSummary = 24,
    eTranscriptCharacter = 26,
    eDocumentCharacter = 27,
    ePleadingCharacter = 28,
    eKeyFactCharacter = 29,
    eKeyFact = 30,
};
}  // namespace EReportItemType

// The name a kind's output carries ("Issues Report"); empty for kind 7 and
// unknown kinds.
const char* ReportTypeName(int32_t reportType);

// The content mask handed to the search engine.
namespace ESearchContentMask {
enum : uint32_t {
    eTranscripts = 0x1,
    eDocuments = 0x2,
    eResearch = 0x4,
    ePleadings = 0x8,
    eAnnotationNotes = 0x10,
    eKeyFacts = 0x20,
    eNoRealtime = 0x40,
    eEverything = 0xFFFF,
};
}  // namespace ESearchContentMask

// The type switches a caller of the search reports hands in.
namespace ESearchTypeSwitch {
enum : uint32_t { eTranscripts = 0x1, eResearch = 0x2, eDocuments = 0x4, ePleadings = 0x8 };
}  // namespace ESearchTypeSwitch

// The eight context values CSearchSD::SetContextOptions takes, in order.
struct SSearchContext {
    uint32_t txLines = 0;
    uint32_t txQAPairs = 0;
    bool txWholePage = false;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t textLines = 0;
    bool textWholePage = false;
    bool includeQAPairs = false;
    bool operator==(const SSearchContext&) const = default;
};

// What a search report's options ask of the search engine: whether to set
// the context at all (some option combinations keep the engine's), the
// values, and the image whole-page switch.
struct SSearchContextChoice {
    bool set = false;
    SSearchContext context;
    bool imageWholePage = false;
};
SSearchContextChoice SearchContextFromOptions(const CReportContextOptions& context);

// What GenerateReportXML writes: rows first..last of the result set (or,
// with none, of the report table's rows of reportName) into xmlPath.
struct SReportXmlRequest {
    uint32_t first = 0;
    uint32_t last = 0;
    std::string xmlPath{};
    CSearchResultSetFromDB* results = nullptr;  // not owned
    std::shared_ptr<CSearchSD> searchEngine{};
    CReportOptionsEx* options = nullptr;        // not owned
    std::string reportName{};
    CTXSessionMgr* sessions = nullptr;          // not owned
    // The writer's switches. The first two say what the XML is for (the XML
    // itself, RTF or CSV); the writer does not read them.
    bool xmlOutput = false;
    bool rtfOrCsv = false;
    bool imagesAsHex = false;
    bool noImageSlices = false;
    bool withKeyFactIds = false;
    bool anyRange = false;
};

// What GenerateFinalReport transforms, and the values BuildXslParams hands
// the style sheet besides the options'.
struct SFinalReportRequest {
    uint32_t firstItem = 0;     // g_nStartItem
    uint32_t itemsPerPage = 0;  // g_nItemsPerPage: a page break before every item that many on; 0 none
    uint32_t totalItems = 0;    // g_nTotalItems
    EReportType reportType = eReportCase;
    std::string xslFile{};
    std::string xmlPath{};
    std::string outputPath{};
    uint32_t zoomPercent = 100;  // g_nZoomPercent: the scale of page slices
    bool coverPage = false;
    const CReportDelimiters* delimiters = nullptr;  // not owned; none: the defaults
    bool highlightOutlines = false;
    bool excludeAppLinks = false;
    const char* fieldSeparator = nullptr;  // none: the delimiters' separator
};

class CReportEngineEx : public CEventProducer {
public:
    // reportFolder null or empty: the engine's own folder below the temporary
    // folder (GetReportFolder), made by SetupReportDirectories. xslFolder null
    // or empty: the case database looks in the program's "XML" folder.
    CReportEngineEx(CBinderDB* caseDb, const std::string& reportGuid, const char* reportFolder,
                    const char* xslFolder, CBuildProgress* progress, bool excludeRealtime);
    ~CReportEngineEx() override;

    virtual std::string GetName() const { return "ReportEngineEx"; }
    std::string ProducerName() const override { return GetName(); }

    // Row selection. Each stores the GUID, recreates the report's tables
    // and adds its rows after the rows this engine wrote before.
    bool CreateCaseReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters);
    bool CreateAnnotationReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters,
                                bool quickMarksOnly);
    bool CreateQuickMarksReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters) {
        return CreateAnnotationReport(guid, options, filters, true);
    }
    bool CreateIssuesReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters);
    bool CreateKeyFactsReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters);
    bool CreateCharactersReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters);
    bool CreateTranscriptSummaryReport(const std::string& guid, CReportOptionsEx* options,
                                       CReportFilters* filters);
    // The citation-status update report: one row per event (quillmarkreport.h).
    bool CreateQuillmarkUpdateReport(const std::vector<SQuillmarkEventInfo>& events, const std::string& guid);

    // Deletes the GUID's rows and recreates the temporary issue table; the
    // result of the create.
    bool PrepareReportTables(const std::string& guid);
    // The chosen issues into the temporary issue table, at most 100 ids a
    // statement.
    bool AddIssuesToTempTable(const CReportFilters& filters);

    // The report result XML of the request's rows into its path.
    bool GenerateReportXML(const SReportXmlRequest& request);
    // The request's XML transformed with its XSL file into its output path.
    bool GenerateFinalReport(const SFinalReportRequest& request, CReportOptionsEx& options);
    // The parameters GenerateFinalReport hands the transform.
    CXslParamList BuildXslParams(const SFinalReportRequest& request, CReportOptionsEx& options) const;

    // Removes the report folder and the GUID's rows; false when the delete
    // statement fails, and false with nothing touched for a GUID that is not
    // in the GUID text form (36 characters, braces or not).
    bool DeleteReport(const std::string& guid);

    // Folders (each ends in the separator). Without a given report folder
    // the base is "QVNGReports/" in the user's own folder of the temporary
    // folder (GetUserReportsFolder), both private to the user.
    std::string GetReportsBaseFolder() const;
    // <temporary folder>qvreports-<user id>/
    static std::string GetUserReportsFolder();
    // Without a given report folder: whether the user's folder and the base
    // are folders (no links) of this user, made 0700 first when create is set
    // and narrowed to 0700 when wider. With one: true.
    bool CheckReportsBaseFolder(bool create) const;
    std::string GetReportFolder() const;
    std::string GetImagesFolder() const;
    std::string GetTempImagesFolder() const;
    std::string GetReportXmlPath(const std::string& name) const;
    std::string GetReportHtmlPath(const std::string& name) const;
    // Without a given report folder: makes the images folders and copies the
    // definition file and the standard images from the program's "XML"
    // folder when missing. With one: nothing, true.
    bool SetupReportDirectories();

    // Outputs.
    // Appends the source file's bytes to the existing destination (replaced
    // whole, so a failure leaves it as it was); the source stays.
    static bool AppendReportOutput(const std::string& destination, const std::string& source);
    // An HTML report saved outside its report folder gets the report's
    // Images and TempImages folders beside it.
    bool HandleHTMLSaveAs(const std::string& targetHtml, std::string& imagesFolder, std::string& imagesFolder2);
    // The HTML file and the report pictures it refers to as one
    // multipart/related archive; false (logged) when it was not written,
    // an earlier file at archivePath then left as it was.
    bool CreateMHTFromHtml(const std::string& htmlPath, const std::string& archivePath);

    // Search reports and quick search.
    uint32_t BuildSearchContentMask(CReportFilters& filters, uint32_t typeSwitches, ISendGroupEvent* sink,
                                    bool& groupStored);
    uint32_t CountSearchHits(CReportFilters& filters, CSearchSD* searchEngine, uint32_t typeSwitches,
                             ISendGroupEvent* sink);
    // The full-text report (kinds 4 and 8): the search's rows into the
    // report table under the GUID. False without a search engine, when the
    // tables cannot be prepared, the contexts cannot be set or the rows
    // cannot be written.
    bool CreateSearchReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters,
                            CSearchSD* searchEngine, bool conflate, uint32_t typeSwitches, ISendGroupEvent* sink);
    bool CreateAutoTagReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters,
                             CSearchSD* searchEngine, bool conflate, uint32_t typeSwitches, ISendGroupEvent* sink) {
        return CreateSearchReport(guid, options, filters, searchEngine, conflate, typeSwitches, sink);
    }
    // Kind 7: two context lines for transcripts and texts, a 1024 by 40
    // pixel image context, whatever the stored options say.
    bool CreateSearchHitsReport(const std::string& guid, CReportFilters* filters, CSearchSD* searchEngine,
                                bool conflate, uint32_t typeSwitches, ISendGroupEvent* sink);
    // Annotation-note and key-fact hits (row kinds 8 and 10) lose their
    // context locations.
    bool FindContextsForSearchReport(CSearchResultSetFromDB& results, CReportOptionsEx* options);
    // A quick search into a result set the engine keeps (the previous one
    // goes); true when the search succeeded.
    bool RunQuickSearch(const CBinderQuickSearchOpt& quickOptions, const std::string& searchText,
                        const std::string& resultName, CSearchSD* searchEngine);
    // Hands the quick search's set to the process's report manager under
    // the result name (an entry of that name is moved aside first) and
    // answers it; null when there is none. The manager owns it afterwards.
    CSearchResultSetFromDB* TakeSearchResults();

    // The clean-up list of the case: the GUID added or removed.
    void RecordReportForCleanup(const std::string& guid);
    void ForgetReportForCleanup(const std::string& guid);

    // The folder the style sheets, the definition file and the standard
    // images are read from: the "XML" folder beside the file that holds
    // this library (libdossel.so, or a program linking the reports
    // statically), unless set; an empty text clears the setting.
    static void SetProgramXmlFolder(const std::string& folder);
    static std::string GetProgramXmlFolder();

    // The report result definition file copied into a report folder.
    static constexpr const char* kReportDtdName = "result2002_10_23.dtd";
    // The group of the issues report's items without an issue (sorts last).
    static constexpr int32_t kNoIssueGroup = 2147483647;
    // Issue ids a statement takes into the temporary issue table.
    static constexpr size_t kIssuesPerStatement = 100;
    // The growth step of the result XML's buffer.
    static constexpr int32_t kXmlGrowth = 640000;

    const std::string& GetReportGuid() const { return m_strReportGuid; }
    uint32_t GetNextItemIndex() const { return m_nNextItemIndex; }
    bool ExcludesRealtime() const { return m_bExcludeRealtime; }

private:
    struct SBound;
    struct SSelection;
    struct SAnnotFilter;
    // Deletes the stored copy of the group on every way out of a selection.
    struct SGroupScope {
        CReportEngineEx& engine;
        ISendGroupEvent* sink = nullptr;
        ~SGroupScope();
    };

    bool InsertRows(SSelection& selection, const char* errorText, bool errorLevel);
    bool InsertTranscriptAnnotations(bool restricted, int32_t groupId, const SAnnotFilter& filter);
    bool InsertDocumentAnnotations(bool restricted, int32_t dataType, int32_t groupId, const SAnnotFilter& filter);
    bool InsertAnnotationsOfAllTypes(CReportFilters& filters, const SAnnotFilter& filter);
    bool InsertKeyFactAnnotations(const std::string& keyFactClause, const std::string& grouping);
    bool InsertKeyFactIssues(const std::string& condition, const std::string& grouping);
    bool InsertCharacterTags(int32_t itemType, const char* contentColumn, bool restricted, int32_t groupId,
                             int32_t characterId, const char* errorText);
    bool InsertKeyFactCharacters(bool restricted, int32_t groupId, int32_t characterId);
    void BuildIssueClauses(bool restrictionApplies, const CReportFilters& filters, std::string& annotClause,
                           std::string& keyFactClause) const;
    std::string BuildAuthorClause(const CReportFilters& filters) const;
    std::string Membership(SBound& bound, int32_t groupId, const char* memberColumn,
                           const std::string& itemColumn) const;
    std::string NotRealtime(const std::string& alias) const;
    std::string NonEmptyComments() const;
    std::string ActiveCharacter(const std::string& alias) const;
    static std::string JoinAnd(const std::vector<std::string>& parts);
    bool IsRestricted(CReportFilters& filters, int type);
    bool AnyAnnotatedTypeRestricted(CReportFilters& filters);
    // The filter's group stored as a private copy for the selection's
    // membership tests; deleted again when the selection ends.
    bool StoreGroup(CReportFilters& filters, bool onlyActiveCharacters, ISendGroupEvent* sink = nullptr);
    int32_t StoredGroupId() const;
    void DeleteStoredGroup(ISendGroupEvent* sink);
    std::string Q(const std::string& name) const;
    std::string Table(int table) const;
    std::string Bit(bool on) const;
    bool IsPostgres() const;
    void ApplySearchContext(CSearchSD& searchEngine, const CReportContextOptions& context);

    std::string m_strReportGuid;
    CBinderDB* m_pBinderDB;
    CBuildProgress* m_pProgress;
    uint32_t m_nNextItemIndex = 0;
    std::string m_strReportFolder;
    std::string m_strXslFolder;
    bool m_bExcludeRealtime;
    bool m_bDefaultFolder = true;
    std::unique_ptr<CDataGroup> m_pStoredGroup;
    std::unique_ptr<CSearchResultSetFromDB> m_pResultSet;
};
