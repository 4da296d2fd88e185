// The result set of a search report: its rows first lie in the word
// index's result table (in memory, filled by the search engine), are then
// moved into the case table of report results with WriteToDatabase, and
// from then on every navigation request is answered from that table.
//
// A set made for an existing report GUID starts in the database mode. Rows
// handed out are the extended row (the group index and whether it is
// empty follow the 28 bytes of the index's row); the pointer stays valid
// until the next navigation call.
//
// Threads: one, the case database's. Failures: a navigation step the
// database refuses throws CSDException* (type kSDErrorDatabase);
// WriteToDatabase answers false when a batch is refused (the rows of the
// batches before stay in the table, the bulk file is left behind).
#pragma once

#include "binderdb/binderdb.h"
#include "caselib/dossel_export.h"
#include "search/searchsd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CResultSetFromDBQuerySet;

// An index row followed by its group index.
#pragma pack(push, 1)
struct SResultSetRowEx : SResultSetRow {
    int32_t nGroupIndex = -1;
    uint8_t bGroupIndexNull = 1;
};
#pragma pack(pop)

// The filter mask bits of annotation rows, by the content an annotation
// lies in; kNoContentFilter keeps every annotation.
namespace ReportContentFilter {
inline constexpr uint32_t kTranscripts = 1;
inline constexpr uint32_t kResearch = 2;
inline constexpr uint32_t kDocuments = 4;
inline constexpr uint32_t kPleadings = 8;
inline constexpr uint32_t kNoContentFilter = 65535;
}  // namespace ReportContentFilter

// One record of the native bulk file of the result table (62 bytes).
inline constexpr size_t kNativeResultRecordSize = 62;
// Rows per bulk insert.
inline constexpr uint32_t kRowsPerBulkInsert = 10000;

class DOSSEL_EXPORT CSearchResultSetFromDB : public CSearchResultSet {
public:
    CSearchResultSetFromDB(CBinderDB* db, const std::string& reportGuid, uint32_t filterMask, bool conflated,
                           bool inMemory, int table = bndSchema::kQVReportResultItems);
    virtual ~CSearchResultSetFromDB();
    CSearchResultSetFromDB(const CSearchResultSetFromDB&) = delete;
    CSearchResultSetFromDB& operator=(const CSearchResultSetFromDB&) = delete;

    // Navigation. In the in-memory mode: the row table's own (null past
    // either end). In the database mode: the rows of the report; with
    // conflation the conflate sets, each step landing on the first row of
    // its set (Goto(n): set n). Null when there is no such row.
    virtual const SResultSetRowEx* First();
    virtual const SResultSetRowEx* Next();
    virtual const SResultSetRowEx* Previous();
    virtual const SResultSetRowEx* Goto(uint32_t index);
    // The row the set stands on, loaded into the row buffer (in memory the
    // table's current row, group index -1 and empty); null for none.
    virtual const SResultSetRowEx* Current();
    // Rows (in memory or in the table), or conflate sets when conflated in
    // the database mode.
    virtual uint32_t Count();
    // The rows of the current conflate set (conflated database mode only,
    // else null); NextInSet is null after the set's last row.
    virtual const SResultSetRowEx* FirstInSet();
    virtual const SResultSetRowEx* NextInSet();

    bool IsConflated() const { return m_bConflated; }
    bool IsInMemory() const { return m_bInMemory; }
    const SResultSetRowEx& GetCurrentRow() const { return m_current; }
    // In-memory mode: the byte offset of the current row, the index of a
    // row of the table; 0 in the database mode.
    uint32_t CurrentOffset();
    uint32_t IndexOf(const SResultSetRow* row);
    // In the in-memory mode overwrites row index (false past the last row);
    // false in the database mode.
    bool SetRow(uint32_t index, const SResultSetRow& row);

    // Moves the rows into the case table (one bulk batch per 10000 rows)
    // and switches to the database mode; true on success.
    [[nodiscard]] bool WriteToDatabase();

    const std::string& GetReportGuid() const { return m_strReportGuid; }
    uint32_t GetFilterMask() const { return m_nFilterMask; }

    // What the server is told for a bulk file path: a path on a drive letter
    // of a network drive in its share form. The resolver answers a drive's
    // ("X:") remote name: true with the name for a network drive, false
    // with an error code when its name cannot be found; a drive that is no
    // network drive answers true with an empty name. This system's paths
    // carry no drive letters, so the default finds none.
    struct SDriveName {
        bool bFound = true;
        std::string strRemote;
        uint32_t nError = 0;
    };
    using DriveResolver = std::function<SDriveName(const std::string& drive)>;
    void SetDriveResolver(DriveResolver resolver) { m_driveResolver = std::move(resolver); }
    static std::string ServerPathOfBulkFile(const std::string& path, const DriveResolver& resolver);

    // The bulk insert statement text of the server form ("BULK INSERT [%s]
    // FROM '%s' WITH (DATAFILETYPE = 'native')", quotes in the path doubled).
    static std::string BulkInsertStatement(const std::string& table, const std::string& path);
    // The 62-byte record of one row (little-endian); false when the GUID is
    // not 32 hexadecimal digits (hyphens aside).
    static bool PackNativeRecord(uint32_t itemIndex, const std::string& guid, const SResultSetRow& row,
                                 uint32_t page, uint32_t conflateFlag, uint32_t conflateIndex,
                                 uint8_t (&record)[kNativeResultRecordSize]);

protected:
    // Loads one bulk file into the table; true on success. The engines here
    // have no native bulk load from a file: the records are read back and
    // inserted in one transaction. Tests replace it.
    virtual bool RunBulkInsert(const std::string& table, const std::string& path);
    // The conflate sets: from the row table's groups while in memory, from
    // the rows' conflate flags in the database.
    bool LoadConflateSets();

private:
    bool OpenQuerySet();
    const SResultSetRowEx* LoadCurrent();
    const SResultSetRowEx* FromTable(const SResultSetRow* row);
    const SResultSetRowEx* DbMove(int step, const char* failure);
    const SResultSetRowEx* DbGoto(uint32_t index);
    const SResultSetRowEx* GotoSet(uint32_t set);
    bool KeepAnnotationRow(const SResultSetRow& row);
    [[nodiscard]] bool FlushBulkFile(const std::string& table, const std::string& path);

    bool m_bConflateSetsUnavailable = true;
    bool m_bInMemory;
    bool m_bConflated;
    uint32_t m_nFilterMask;
    int m_nTable;
    std::string m_strReportGuid;
    CBinderDB* m_pBinderDB;
    std::unique_ptr<CResultSetFromDBQuerySet> m_pQuerySet;
    SResultSetRowEx m_current;
    // The conflate sets of the database mode and the position in them.
    std::vector<SConflateSetRow> m_sets;
    uint32_t m_nSet = 0;
    uint32_t m_nInSet = 0;
    DriveResolver m_driveResolver;
};

// The name of the content type of a result kind ("Transcript",
// "Document", ...), as the report writer's content-type attributes give it;
// "data" for a kind of no type.
std::string ContentTypeName(int32_t kind);
