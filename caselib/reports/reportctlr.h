// The report controller of an open case: the one object registered under
// IReportManager through which the host's report views run reports, learn
// that the case data behind a shown report changed, and get stale reports
// re-run on the host's periodic tick. It supplies the header values every
// report shares (user, case, client-matter, colours, issue numbering) and
// decides whether search hits are conflated.
//
// CReportCtlr is abstract: the operations that build rows and outputs
// belong to CQVReportCtlr (a case reached directly, over the report engine)
// and CQVRASReportCtlr (an online case, over the remote access server).
// The host finds the controller in the registry under IReportManager and
// reaches these operations through GetReportController.
//
// Ownership: the views are the host's (registered and unregistered by it);
// the controller holds no case database and finds the open one through the
// registered case-database manager at each use. Threads: the host's
// user-interface thread; the stale set has a lock of its own, so a marking
// from another thread is safe. Nothing here throws to its caller.
#pragma once

#include "binderdb/reportoptions.h"
#include "caselib/dossel_export.h"
#include "caselib/framework/caseinterfaces.h"
#include "repository/manager/rasreportxml.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBinderDB;
class CDataGroup;
class CReportDelimiters;
class CSearchResultSetFromDB;
class CTXSessionMgr;
struct SQuillmarkEventInfo;
struct SResultSetRow;
template <class T>
class TLookupTable;

// The item a report view has selected: a result row's ItemID, SubItemID,
// ItemType and Location1.
struct SReportViewItem {
    int32_t nItemId = 0;
    int32_t nSubItemId = 0;
    int16_t nItemType = 0;
    int32_t nLocation = 0;
};

// A report view of the host, registered with the controller.
class DOSSEL_EXPORT IReportView {
public:
    virtual ~IReportView() = default;
    // The first two entries are the host's own.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // -1 selects no row.
    virtual void SetCurrentItemIndex(int32_t index) = 0;
    // 0 while the view shows nothing.
    virtual EReportType GetReportType() = 0;
    virtual CReportOptionsEx* GetOptions() = 0;
    virtual CReportFilters* GetFilters() = 0;
    virtual void SetViewValue(uintptr_t value) = 0;
    virtual std::string GetReportGuid(std::string& guid) = 0;
    virtual bool IsOpen() = 0;
    virtual void Refresh() = 0;
    virtual SReportViewItem GetCurrentItem(SReportViewItem& item) = 0;
};

// The host's events the controller takes.
namespace ReportHostEvent {
inline constexpr int32_t kQuillmarkUpdateType = DrxEventType::kQuillmarkUpdate;
inline constexpr int32_t kQuillmarkUpdateCode = DrxEventCode::kUpdated;
inline constexpr int32_t kTickType = DrxEventType::kHostTick;
// The full-text search begins (19) and ends (20), sent by the controllers.
inline constexpr int32_t kFullTextSearchType = DrxEventType::kFullTextSearch;
inline constexpr int32_t kSearchBegins = DrxEventCode::kBegins;
inline constexpr int32_t kSearchEnds = DrxEventCode::kEnds;
}  // namespace ReportHostEvent

// The host's citation-status update (17500, 16): the changes the update
// report lists.
class DOSSEL_EXPORT CQuillmarkUpdateEvent : public CDrxEvent {
public:
    CQuillmarkUpdateEvent();
    ~CQuillmarkUpdateEvent() override;
    std::vector<SQuillmarkEventInfo> m_events;
};

// The character controller's event (9700) as far as the controller reads
// it: the character's id (-1: no one character).
class DOSSEL_EXPORT CCharacterCtlrEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kCharacterController;
    CCharacterCtlrEvent(int32_t code, int32_t characterId) : CDrxEvent(kType, code), m_nCharacterId(characterId) {}
    int32_t m_nCharacterId;
};

namespace bnd {

// What RunContentReport reports on: a kind, a content data type (0, 12, 19
// or 20) and the content's id.
struct SContentReportRequest {
    EReportType eReportType = eReportCase;
    int32_t nDataType = 0;
    int32_t nContentId = 0;
};

class DOSSEL_EXPORT CReportCtlr : public IReportManager, public CEventProducer, public CEventConsumer {
public:
    // Placements of RegisterReportView.
    enum : int32_t { kAppend = 0, kFront = 2 };
    // The actions of the report event.
    enum : int32_t {
        kActionRun = 1,
        kActionTitle = 3,
        kActionHtmlReady = 5,
        kActionPrintReady = 6,
        kActionAboutToRun = 7,
    };
    // Stale reports are re-run on the host's tick at most this often; the
    // selected row is found again by its own columns (ItemID, SubItemID,
    // ItemType or Location1), not by its place among the new rows.
    static constexpr int32_t kLocalRefreshSeconds = 5;
    static constexpr int32_t kOnlineRefreshSeconds = 15;

    CReportCtlr();
    ~CReportCtlr() override;

    std::string ProducerName() const override { return "ReportCtlr"; }
    std::string ConsumerName() const override { return "ReportCtlr"; }
    void Consume(CDrxEvent* event) override;

    // ---- the report interface ----
    virtual void RegisterReportView(IReportView* view, int32_t placement);
    virtual void UnregisterReportView(IReportView* view);
    virtual bool HasOpenReports();
    virtual IReportView* FindOpenReportView(EReportType kind);
    virtual void SetSaveAsImageFolder(const std::string& folder) { m_strSaveAsImageFolder = folder; }
    virtual void ClearSaveAsImageFolder() { m_strSaveAsImageFolder.clear(); }
    virtual void SetSaveAsImageTarget(const std::string& target) { m_strSaveAsImageTarget = target; }
    virtual void ClearSaveAsImageTarget() { m_strSaveAsImageTarget.clear(); }
    virtual void IgnoreText(const std::string&) {}
    virtual void Noop() {}
    virtual bool RunReport(EReportType kind, const std::string& reportGuid, CReportOptionsEx* options,
                           CReportFilters* filters) = 0;
    virtual bool DeleteReport(const std::string& reportGuid);
    virtual bool PrintKeyFacts(bool print, uintptr_t value, bool flag);
    virtual bool PrintKeyFactsOfGroup(bool print, uintptr_t value, const CDataGroup& group, bool flag);
    // Null: every character.
    virtual bool PrintCharacters(bool print, uintptr_t value, const std::vector<int32_t>* characterIds, bool flag);
    // -1: every transcript.
    virtual bool PrintTranscriptSummary(int32_t transcriptId, uintptr_t parentWindow, bool flag) = 0;
    virtual bool GenerateReportForDisplay(EReportType kind, const std::string& reportGuid, uint32_t startRow,
                                          uint32_t endRow, uint32_t lastRow, uint32_t itemsPerPage,
                                          CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                          std::string& htmlPath, CTXSessionMgr* sessions) = 0;
    virtual bool GenerateReportFile(EReportType kind, EReportSaveFileType saveType, const std::string& reportGuid,
                                    CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                    const std::string& path, const CReportDelimiters* delimiters, bool append,
                                    bool useOutlineImages, CTXSessionMgr* sessions) = 0;
    virtual bool GenerateFullTextSearch(const std::string& reportGuid, CReportFilters* filters) = 0;
    virtual uint32_t GetSearchResultCount(CReportFilters* filters) = 0;
    [[nodiscard]] virtual bool WriteKeyFactResults(TLookupTable<SResultSetRow>* table, const std::string& name);
    [[nodiscard]] virtual bool WriteGroupKeyFactResults(TLookupTable<SResultSetRow>* table, const std::string& name,
                                          const CDataGroup& group);
    [[nodiscard]] virtual bool WriteGroupCharacterResults(TLookupTable<SResultSetRow>* table, const std::string& name,
                                            const CDataGroup& group);
    virtual void RefreshReport(const std::string& reportGuid, bool keepPosition);
    virtual void RefreshAllReports(bool keepPosition);
    virtual void UpdateReportView(const std::string& reportGuid, uintptr_t value);
    virtual bool RunContentReport(const SContentReportRequest& request);
    virtual void GetResultLocations(CSearchResultSetFromDB* resultSet, std::vector<std::pair<int32_t, int32_t>>& ranges,
                                    std::vector<int32_t>& itemTypes, std::vector<int32_t>& itemIds);
    virtual bool CollectTypedRows(CSearchResultSetFromDB* resultSet, std::vector<int32_t>& values);
    virtual bool CollectLinkedRows(CSearchResultSetFromDB* resultSet, std::vector<int32_t>& itemIds);
    virtual void SetSearchInProgress(bool flag) { m_bSearchInProgress = flag; }
    virtual bool ShouldConflateHits(const std::string& searchText, bool forReport);
    virtual std::string GetLastReportGuid() const { return m_strLastReportGuid; }
    virtual void FillCommonOptions(CReportOptionsEx* options);
    void CleanupReportResults(const std::string& caseName, const std::string& projectFilePath, bool remote) override;

    // ---- internal, public for the host's tests ----
    // The citation-status update report of the changes.
    bool RunQuillmarkUpdate(const std::vector<SQuillmarkEventInfo>& update);
    // The rows of a report as an HTML file handed to the host by the report
    // event (action 6 when printing, else 5).
    bool GenerateAndAnnounce(CSearchResultSetFromDB* resultSet, const std::string& reportGuid, bool print,
                             uintptr_t value, EReportType kind, bool flag);
    // The stale report GUIDs, in set order.
    std::vector<std::string> GetStaleReports();
    bool IsSearchInProgress() const { return m_bSearchInProgress; }
    bool GetIssueNumbering() const { return m_bIssueNumbering; }
    int32_t GetRefreshInterval() const { return m_nRefreshInterval; }
    const std::string& GetSaveAsImageFolder() const { return m_strSaveAsImageFolder; }
    const std::string& GetSaveAsImageTarget() const { return m_strSaveAsImageTarget; }
    // The clock of the periodic refresh (seconds); tests set their own.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);

protected:
    // The open case database (the registered manager's), or null.
    static CBinderDB* CaseDb();
    // The report event of the GUID with the action and kind, fired.
    void FireReportEvent(const std::string& reportGuid, int32_t action, EReportType kind,
                         const std::string& outputText = {}, const std::string& title = {},
                         uintptr_t filters = 0, uintptr_t options = 0, uintptr_t value = 0, bool flag = false);
    void FireSearchEvent(int32_t code);
    // The report folder of the engine over the open case (with the
    // separator), for GenerateAndAnnounce's files.
    virtual std::string ReportFolder(const std::string& reportGuid);
    void SetLastReportGuid(const std::string& guid) { m_strLastReportGuid = guid; }

    int32_t m_nRefreshInterval = kLocalRefreshSeconds;

private:
    void MarkByContentType(int32_t contentType);
    void MarkKinds(const std::set<int32_t>& kinds, bool onlyWithoutSearch = false);
    void RefreshStaleReports();
    void OnTick();
    void ReadIssueNumbering(bool applyStaleness);
    int32_t FindRowIndex(IReportView* view, EReportType kind, const std::string& guid, const SReportViewItem& item);
    void PutAutoTagPhrases(CReportFilters* filters);
    bool PrintRows(EReportType outputKind, CReportOptionsEx& options, CReportFilters& filters, bool print,
                   uintptr_t value, bool flag);

    std::vector<IReportView*> m_views;
    std::mutex m_staleMutex;
    std::set<std::string> m_stale;
    int64_t m_nNextRefresh = 0;
    bool m_bSearchInProgress = false;
    std::string m_strSaveAsImageTarget;
    std::string m_strSaveAsImageFolder;
    std::string m_strLastReportGuid;
    bool m_bIssueNumbering = false;
};

// The controller registered under IReportManager in the case library's
// registry; empty while none is.
DOSSEL_EXPORT std::shared_ptr<CReportCtlr> GetReportController();

// Whether a search's hits are conflated: always for a quoted search text;
// otherwise the user's search options decide, AutoConflateReportHits for a
// report and AutoConflateSearchHits for the search pane and quick search
// (the options manager's when one is registered, else the stored ones).
bool ConflateHitsFor(const std::string& searchText, bool forReport);

// The controller that fits a case: the online one for a case reached
// through the remote access server. The program hands it to the project
// manager's makers.
DOSSEL_EXPORT std::shared_ptr<IReportManager> MakeReportController(bool remote);

}  // namespace bnd
