/*
 * Serves a report's search result rows from an in-memory row table or from a query set over the
 * binder's table, with the same moves for both. WriteToDatabase takes the rows from the first
 * source to the second: it packs them into fixed-size records in a bulk file, RunBulkInsert reads
 * that file back and inserts it batch by batch, and the object then reopens on the table. On the
 * database side a conflated report is stepped group by group, through the sets that
 * LoadConflateSets builds. Moves that find a row fill the shared m_current and return its address,
 * so the next move overwrites the previous result.
 */
#include "caselib/reports/searchresultsetfromdb.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/casequeryset.h"
#include "binderdb/keyfactxmlstream.h"
#include "caselib/reports/reportresultsets.h"
#include "platform/fs/fs.h"

#include <cstring>
#include <fcntl.h>

namespace {

constexpr const char* kResultSetSource = "SearchResultSetFromDB";

// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01. GetLE32 is
// the exact inverse.
void PutLE32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
void PutLE16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
uint32_t GetLE32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

int GuidHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16 bytes of a GUID text in text order (hyphens and braces ignored).
bool GuidTextBytes(const std::string& guid, uint8_t (&bytes)[16]) {
    size_t n = 0;
    // Holds the first digit of a pair until the second arrives; -1 means that no digit is waiting.
    int high = -1;
    for (char c : guid) {
        if (c == '-' || c == '{' || c == '}')
            continue;
        const int d = GuidHexDigit(c);
        // With 16 bytes already complete, a 33rd digit is refused here, before it could be written
        // past the array.
        if (d < 0 || n == 16)
            return false;
        if (high < 0) {
            high = d;
        } else {
            bytes[n++] = uint8_t(high << 4 | d);
            high = -1;
        }
    }
    // Exactly 32 digits pass: fewer leave n short, and an odd count leaves a digit waiting in
    // high.
    return n == 16 && high < 0;
}

// These kinds carry their page in the upper half of the stored value. The list must agree with the
// first case of PageReadBack, or written pages read back wrong.
bool IsPackedPointKind(int kind) { return kind == 2 || kind == 6 || kind == 7; }

// The page of a row as it reads back from the table.
uint16_t PageReadBack(int kind, uint32_t stored) {
    // For kind 2, page 5 is written as 0x0005FFFF and the shift gives 5 again. Kinds not listed
    // read back as 65535 whatever was stored.
    switch (kind) {
    case 2: case 6: case 7:
        return uint16_t(stored >> 16);
    case 3: case 4: case 5:
        return uint16_t(stored & 0xFFFF);
    case 12: case 26:
        return 0;
    case 13: case 14: case 15: case 16: case 27: case 28:
        return uint16_t(stored >> 16);
    default:
        return 65535;
    }
}

// The context range is not compared, so two rows that differ only in contextStart or contextEnd
// count as the same result.
bool SameResultRow(const SResultSetRow& a, const SResultSetRow& b) {
    return a.score == b.score && a.localId == b.localId && a.docType == b.docType && a.page == b.page &&
           a.position == b.position && a.position2 == b.position2;
}

// The bulk file: created afresh (an old one replaced), closed on demand;
// written through the file layer.
class CBulkFile {
public:
    ~CBulkFile() { Close(); }
    bool Create(const std::string& path) {
        Close();
        m_fd = platform::fs::Current().Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        return m_fd >= 0;
    }
    bool Write(const uint8_t* data, size_t size) { return m_fd >= 0 && platform::fs::WriteAll(m_fd, data, size) == 0; }
    // Closing with no file open succeeds. The descriptor is forgotten even when the close fails,
    // so the destructor does not close it a second time.
    bool Close() {
        if (m_fd < 0)
            return true;
        const bool ok = platform::fs::Current().Close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd = -1;
};

void RemoveBulkFile(const std::string& path) { platform::fs::Current().Remove(path.c_str()); }

}  // namespace

// The report's rows with moves that tell the end from a refused move.
class CResultSetFromDBQuerySet : public CReportResultSetBaseQuerySet {
public:
    using CReportResultSetBaseQuerySet::CReportResultSetBaseQuerySet;
    using CReportResultSetBaseQuerySet::Open;

    // kEnd means there is no row in that direction and becomes a null result; kRefused means the
    // recordset is closed or raised an error, and DbMove and DbGoto turn it into an exception.
    enum EMove { kMoved, kEnd, kRefused };

    EMove Step(int direction) {
        if (!IsOpen())
            return kRefused;
        try {
            if (direction > 0)
                m_pRecordset->MoveNext();
            else
                m_pRecordset->MovePrevious();
            // The record is loaded only after this test, since past either end there is no current
            // row to read.
            if (m_pRecordset->IsEOF() || m_pRecordset->IsBOF())
                return kEnd;
            LoadCurrentRecord();
            return kMoved;
        } catch (const ado::ComError&) {
            ClearErrors();
            return kRefused;
        }
    }
    EMove ToFirst() {
        if (!IsOpen())
            return kRefused;
        try {
            // An empty recordset is at both ends at once and is answered as kEnd before MoveFirst
            // is tried.
            if (m_pRecordset->IsEOF() && m_pRecordset->IsBOF())
                return kEnd;
            m_pRecordset->MoveFirst();
            if (m_pRecordset->IsEOF())
                return kEnd;
            LoadCurrentRecord();
            return kMoved;
        } catch (const ado::ComError&) {
            ClearErrors();
            return kRefused;
        }
    }
    EMove Seek(uint32_t index) {
        if (!IsOpen())
            return kRefused;
        try {
            // The comparison is made in 64 bits, so a negative record count also ends here instead
            // of turning into a huge unsigned number.
            if (int64_t(index) >= int64_t(m_pRecordset->GetRecordCount()))
                return kEnd;
            // Absolute positions count from 1: index 0 is position 1. Position() takes the 1 off
            // again.
            m_pRecordset->PutAbsolutePosition(int32_t(index) + 1);
            LoadCurrentRecord();
            return kMoved;
        } catch (const ado::ComError&) {
            ClearErrors();
            return kRefused;
        }
    }
    // The 0-based position of the current record; -1 off the rows.
    int64_t Position() const {
        return Guarded(int64_t(-1), [&] {
            if (m_pRecordset->IsEOF() || m_pRecordset->IsBOF())
                return int64_t(-1);
            return int64_t(m_pRecordset->GetAbsolutePosition()) - 1;
        });
    }
    bool OnRow() const { return Position() >= 0; }
};

CSearchResultSetFromDB::CSearchResultSetFromDB(CBinderDB* db, const std::string& reportGuid, uint32_t filterMask,
                                               bool conflated, bool inMemory, int table)
    : m_bInMemory(inMemory),
      m_bConflated(conflated),
      m_nFilterMask(filterMask),
      m_nTable(table),
      m_strReportGuid(reportGuid),
      m_pBinderDB(db),
      m_pQuerySet(std::make_unique<CResultSetFromDBQuerySet>(db, reportGuid, table)) {
    SetConflated(conflated);
    // In-memory rows need no query set yet; WriteToDatabase opens it once the rows are in the
    // table.
    if (!m_bInMemory) {
        OpenQuerySet();
        if (m_bConflated)
            LoadConflateSets();
    }
}

CSearchResultSetFromDB::~CSearchResultSetFromDB() = default;

bool CSearchResultSetFromDB::OpenQuerySet() {
    if (!m_pBinderDB)
        return false;
    if (!m_pQuerySet->Open()) {
        SDLOG_ERROR("The report's result rows could not be opened");
        return false;
    }
    return true;
}

// Rebuilds the list of groups and puts the set cursor back to the first one. In memory the groups
// are taken as they are; from the database one pass over all rows derives them from the conflate
// flag. On failure m_bConflateSetsUnavailable keeps its value, so if it was set, moves go on row
// by row.
bool CSearchResultSetFromDB::LoadConflateSets() {
    m_sets.clear();
    m_nSet = 0;
    m_nInSet = 0;
    if (m_bInMemory) {
        m_sets = Groups();
    } else {
        if (!m_pQuerySet->IsOpen() && !OpenQuerySet())
            return false;
        uint32_t position = 0;
        for (auto moved = m_pQuerySet->ToFirst(); moved == CResultSetFromDBQuerySet::kMoved;
             moved = m_pQuerySet->Step(1), ++position) {
            // A flagged row opens a set and the others join the last one: flags 1, 0, 0, 1, 0 give
            // the sets {0, 3} and {3, 2}. The very first row opens a set even without a flag, so
            // back() is never called on an empty list.
            if (m_pQuerySet->Row().bConflateFlag || m_sets.empty())
                m_sets.push_back({position, 1});
            else
                ++m_sets.back().rowCount;
        }
        // The pass above ran off the end; this brings the cursor back to the first row.
        m_pQuerySet->ToFirst();
    }
    m_bConflateSetsUnavailable = false;
    return true;
}

// Only the base part is copied from the table row. The group index is marked null, because these
// rows carry none, and this also clears what an earlier database row may have left there.
const SResultSetRowEx* CSearchResultSetFromDB::FromTable(const SResultSetRow* row) {
    if (!row)
        return nullptr;
    static_cast<SResultSetRow&>(m_current) = *row;
    m_current.nGroupIndex = -1;
    m_current.bGroupIndexNull = 1;
    return &m_current;
}

// Maps the table's columns back to the row fields in the order PackNativeRecord wrote them; the
// score, for instance, is kept in nSubItemID. Returns null when the cursor is on no row.
const SResultSetRowEx* CSearchResultSetFromDB::LoadCurrent() {
    if (!m_pQuerySet->OnRow())
        return nullptr;
    const SReportResultRow& r = m_pQuerySet->Row();
    m_current = SResultSetRowEx();
    m_current.docType = uint16_t(r.nItemType);
    m_current.localId = uint32_t(r.nItemID);
    m_current.score = uint32_t(r.nSubItemID);
    m_current.position = uint32_t(r.nLocation1);
    m_current.position2 = uint32_t(r.nLocation2);
    m_current.contextStart = uint32_t(r.nLocation3);
    m_current.contextEnd = uint32_t(r.nLocation4);
    m_current.page = PageReadBack(r.nItemType, uint32_t(r.nPage));
    m_current.nGroupIndex = r.bGroupIndexNull ? -1 : r.nGroupIndex;
    m_current.bGroupIndexNull = r.bGroupIndexNull ? 1 : 0;
    return &m_current;
}

// A step of 0 means the first row, otherwise its sign gives the direction. Running off the end
// returns null, while a refused move throws with the caller's failure text.
const SResultSetRowEx* CSearchResultSetFromDB::DbMove(int step, const char* failure) {
    const auto moved = step == 0 ? m_pQuerySet->ToFirst() : m_pQuerySet->Step(step);
    if (moved == CResultSetFromDBQuerySet::kRefused)
        ThrowSDExceptionFn(kSDErrorDatabase, failure, "", kResultSetSource, __LINE__, true);
    return moved == CResultSetFromDBQuerySet::kMoved ? LoadCurrent() : nullptr;
}

// Prefers a single step to an absolute seek. With the cursor on row 4, index 5 steps forward, 3
// steps back, 4 just reloads the row, and 9 seeks. Off the rows, where Position() is -1, it always
// seeks.
const SResultSetRowEx* CSearchResultSetFromDB::DbGoto(uint32_t index) {
    const int64_t at = m_pQuerySet->Position();
    if (at >= 0 && int64_t(index) == at + 1)
        return DbMove(1, "Failed to MoveNext in CSearchResultSetFromDB");
    // The 1 is added to the index rather than taken from the position, in 64 bits, so neither
    // index 0 nor the largest index wraps.
    if (at >= 0 && int64_t(index) + 1 == at)
        return DbMove(-1, "Failed to MovePrevious in CSearchResultSetFromDB");
    if (at >= 0 && int64_t(index) == at)
        return LoadCurrent();
    const auto moved = m_pQuerySet->Seek(index);
    if (moved == CResultSetFromDBQuerySet::kRefused)
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to MoveNext in CSearchResultSetFromDB", "", kResultSetSource, __LINE__,
                           true);
    return moved == CResultSetFromDBQuerySet::kMoved ? LoadCurrent() : nullptr;
}

const SResultSetRowEx* CSearchResultSetFromDB::GotoSet(uint32_t set) {
    // Out of range leaves m_nSet alone, so a Next past the last set returns null and that set
    // stays current for FirstInSet and NextInSet.
    if (set >= m_sets.size())
        return nullptr;
    m_nSet = set;
    m_nInSet = 0;
    return DbGoto(m_sets[set].firstRow);
}

const SResultSetRowEx* CSearchResultSetFromDB::First() {
    if (m_bInMemory)
        return FromTable(Rows().First());
    // Sets are used only once they have been loaded; until then a conflated report is walked row
    // by row like a plain one. The other moves and Count make the same choice.
    if (m_bConflated && !m_bConflateSetsUnavailable)
        return GotoSet(0);
    return DbMove(0, "Failed to MoveFirst in CSearchResultSetFromDB");
}

const SResultSetRowEx* CSearchResultSetFromDB::Next() {
    if (m_bInMemory)
        return FromTable(Rows().Next());
    // With the sets {0, 3} and {3, 2}, Next from the first set lands on row 3, not row 1; the rows
    // between are reached through NextInSet.
    if (m_bConflated && !m_bConflateSetsUnavailable)
        return GotoSet(m_nSet + 1);
    return DbMove(1, "Failed to MoveNext in CSearchResultSetFromDB");
}

const SResultSetRowEx* CSearchResultSetFromDB::Previous() {
    if (m_bInMemory)
        return FromTable(Rows().Prev());
    // m_nSet is unsigned, so the first set is handled here before the subtraction could wrap.
    if (m_bConflated && !m_bConflateSetsUnavailable)
        return m_nSet == 0 ? nullptr : GotoSet(m_nSet - 1);
    return DbMove(-1, "Failed to MovePrevious in CSearchResultSetFromDB");
}

const SResultSetRowEx* CSearchResultSetFromDB::Goto(uint32_t index) {
    if (m_bInMemory)
        return FromTable(Rows().Seek(index));
    // The index counts sets here and rows otherwise, in line with what Count returns in the same
    // state.
    if (m_bConflated && !m_bConflateSetsUnavailable)
        return GotoSet(index);
    return DbGoto(index);
}

const SResultSetRowEx* CSearchResultSetFromDB::Current() {
    if (m_bInMemory)
        return FromTable(Rows().Current());
    return LoadCurrent();
}

uint32_t CSearchResultSetFromDB::Count() {
    // In memory this is the number of rows even for a conflated report. WriteToDatabase relies on
    // that for its loop bound.
    if (m_bInMemory)
        return Rows().Count();
    if (m_bConflated && !m_bConflateSetsUnavailable)
        return uint32_t(m_sets.size());
    const long count = m_pQuerySet->GetRecordCount();
    return count > 0 ? uint32_t(count) : 0;
}

const SResultSetRowEx* CSearchResultSetFromDB::FirstInSet() {
    if (m_bInMemory || !m_bConflated || m_bConflateSetsUnavailable || m_nSet >= m_sets.size())
        return nullptr;
    m_nInSet = 0;
    return DbGoto(m_sets[m_nSet].firstRow);
}

// Walks the rows of the current set without changing m_nSet. A set of 3 rows gives its second and
// third row, then null; the count starts over with FirstInSet or a move to another set.
const SResultSetRowEx* CSearchResultSetFromDB::NextInSet() {
    if (m_bInMemory || !m_bConflated || m_bConflateSetsUnavailable || m_nSet >= m_sets.size())
        return nullptr;
    if (m_nInSet + 1 >= m_sets[m_nSet].rowCount)
        return nullptr;
    ++m_nInSet;
    return DbGoto(m_sets[m_nSet].firstRow + m_nInSet);
}

uint32_t CSearchResultSetFromDB::CurrentOffset() { return m_bInMemory ? Rows().CurrentOffset() : 0; }

uint32_t CSearchResultSetFromDB::IndexOf(const SResultSetRow* row) {
    return m_bInMemory && row ? Rows().IndexOf(row) : 0;
}

bool CSearchResultSetFromDB::SetRow(uint32_t index, const SResultSetRow& row) {
    if (!m_bInMemory)
        return false;
    TRowTable<SResultSetRow>& rows = Rows();
    if (index >= rows.Count())
        return false;
    // The table's rows are mapped for reading once appended.
    const uint32_t cursor = rows.CursorIndex();
    // The cursor is read before the reopen and set again after it, so that changing a row does not
    // disturb a caller who is stepping through the table.
    if (!rows.ReopenReadWrite())
        return false;
    rows.Seek(cursor);
    return rows.SetRow(index, row);
}

// Single quotes in the path are doubled so that they stay inside the SQL string: a'b.dat becomes
// a''b.dat.
std::string CSearchResultSetFromDB::BulkInsertStatement(const std::string& table, const std::string& path) {
    std::string quoted;
    for (char c : path) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return "BULK INSERT [" + table + "] FROM '" + quoted + "' WITH (DATAFILETYPE = 'native')";
}

// Replaces a drive letter by the share behind it, since the letter may mean nothing on the
// database server: with X: bound to \\host\share, X:\dir\f.dat becomes \\host\share\dir\f.dat.
// Paths without a drive letter, a missing resolver, a failed lookup and an empty remote name all
// return the path unchanged.
std::string CSearchResultSetFromDB::ServerPathOfBulkFile(const std::string& path, const DriveResolver& resolver) {
    const bool onDrive = path.size() > 3 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!onDrive || !resolver)
        return path;
    const std::string drive = path.substr(0, 2);
    const SDriveName name = resolver(drive);
    if (!name.bFound) {
        SDLogPPError("Failed to get the remote name of the local device " + drive + " with error " +
                     std::to_string(name.nError) + ": " + std::strerror(int(name.nError)));
        return path;
    }
    if (name.strRemote.empty())
        return path;
    return name.strRemote + path.substr(2);
}

// Lays out one record: item index at 0, GUID length at 4, GUID at 5 to 20, ten 32-bit values from
// 21 to 60 and a marker byte at 61. RunBulkInsert reads by the same offsets, so the two must
// change together. Returns false, with the record untouched, when the GUID text is malformed.
bool CSearchResultSetFromDB::PackNativeRecord(uint32_t itemIndex, const std::string& guid, const SResultSetRow& row,
                                              uint32_t page, uint32_t conflateFlag, uint32_t conflateIndex,
                                              uint8_t (&record)[kNativeResultRecordSize]) {
    uint8_t bytes[16];
    if (!GuidTextBytes(guid, bytes))
        return false;
    std::memset(record, 0, sizeof record);
    PutLE32(record + 0, itemIndex);
    record[4] = 16;
    // The GUID's first three groups as numbers, the rest in text order.
    PutLE32(record + 5, uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
    // As numbers, these groups are stored low byte first: a GUID beginning 00112233-4455 is stored
    // as 33 22 11 00 55 44. RunBulkInsert undoes the swap before it compares.
    PutLE16(record + 9, uint16_t(bytes[4] << 8 | bytes[5]));
    PutLE16(record + 11, uint16_t(bytes[6] << 8 | bytes[7]));
    std::memcpy(record + 13, bytes + 8, 8);
    PutLE32(record + 21, row.docType);
    PutLE32(record + 25, row.localId);
    PutLE32(record + 29, row.score);
    PutLE32(record + 33, row.position);
    PutLE32(record + 37, row.position2);
    PutLE32(record + 41, row.contextStart);
    PutLE32(record + 45, row.contextEnd);
    PutLE32(record + 49, page);
    PutLE32(record + 53, conflateFlag);
    PutLE32(record + 57, conflateIndex);
    // RunBulkInsert turns 255 in this byte into a null for the last column.
    record[61] = 255;
    return true;
}

// Tells whether the annotation named by the row's localId is linked to at least one kind of item
// that the filter mask lets through.
bool CSearchResultSetFromDB::KeepAnnotationRow(const SResultSetRow& row) {
    const auto& dialect = m_pBinderDB->GetDialect();
    auto column = [&](int c) {
        return dialect.QuoteIdentifier(m_pBinderDB->GetColumnNameByIndex(bndSchema::kAnnotation, c));
    };
    // In the order research, pleadings, documents, transcripts.
    const std::pair<uint32_t, int> kBits[] = {{ReportContentFilter::kResearch, bndSchema::Annotation::ResearchId},
                                              {ReportContentFilter::kPleadings, bndSchema::Annotation::PleadingId},
                                              {ReportContentFilter::kDocuments, bndSchema::Annotation::DocumentId},
                                              {ReportContentFilter::kTranscripts,
                                               bndSchema::Annotation::TranscriptId}};
    std::string condition;
    for (const auto& [bit, col] : kBits) {
        if (!(m_nFilterMask & bit))
            continue;
        if (!condition.empty())
            condition += " OR ";
        // A mask with the research and document bits gives two IS NOT NULL tests joined by OR. The
        // statement puts them in parentheses, because AND binds tighter than OR.
        condition += column(col) + " IS NOT NULL";
    }
    // With none of the four bits set, the query only checks that the annotation exists.
    if (condition.empty())
        condition = "1 = 1";
    const std::string id = column(bndSchema::Annotation::AnnotationId);
    const std::string sql = "SELECT " + id + " FROM " +
                            dialect.QuoteIdentifier(m_pBinderDB->GetTableNameByIndex(bndSchema::kAnnotation)) +
                            " WHERE " + id + " = " + dialect.Placeholder(1) + " AND (" + condition + ")";
    CSimpleQuerySet set(m_pBinderDB);
    // A query that cannot be opened keeps the row, so a database error does not silently drop a
    // result.
    if (!set.Open(sql, {ado::Variant(int32_t(row.localId))}))
        return true;
    return !set.IsEOF();
}

bool CSearchResultSetFromDB::FlushBulkFile(const std::string& table, const std::string& path) {
    if (RunBulkInsert(table, path))
        return true;
    SDLOG_ERROR("The bulk insert of the report's result rows failed");
    return false;
}

// Needs the rows still in memory. Up to the last flush a failure returns with m_bInMemory
// unchanged, so the moves go on reading the row table.
bool CSearchResultSetFromDB::WriteToDatabase() {
    if (!m_pBinderDB)
        return false;
    const std::string path = m_pBinderDB->GetProjectFolder() + "/bulkInsert.dat";
    const std::string table = m_pBinderDB->GetTableNameByIndex(m_nTable);
    CBulkFile file;
    if (!file.Create(path)) {
        SDLOG_ERROR("The bulk file " + path + " could not be created");
        return false;
    }
    // The file is written through the local path, while the insert is given the path as the server
    // would name it.
    const std::string serverPath = ServerPathOfBulkFile(path, m_driveResolver);

    uint32_t set = 0;
    uint32_t nextGroupStart = 0;
    uint32_t groupCounter = 0;
    // Must run while m_bInMemory is still true, so that the sets come from the in-memory groups
    // and not from the table about to be filled.
    if (m_bConflated)
        LoadConflateSets();

    const uint32_t count = Count();
    TRowTable<SResultSetRow>& rows = Rows();
    SResultSetRow compare{};
    uint32_t pending = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SResultSetRow* at = rows.Seek(i);
        if (!at)
            break;
        SResultSetRow row = *at;
        // Only neighbouring repeats are dropped. The first row is exempt because compare is still
        // all zeros and could match it by chance.
        if (i >= 1 && SameResultRow(row, compare))
            continue;
        // Set before the annotation filter, so a repeat of a filtered row is skipped without a
        // second query, and before type 11 is rewritten, so the comparison sees the original
        // types.
        compare = row;
        if (m_nFilterMask != ReportContentFilter::kNoContentFilter && row.docType == 8 && !KeepAnnotationRow(row))
            continue;

        uint32_t flag = 0;
        // A conflated set the engine gave no groups has one group a row.
        if (m_bConflated && !m_sets.empty()) {
            // A group whose first row was skipped (a repeat, a filtered
            // annotation) starts at its next written row, so that no later
            // group loses its start.
            if (i >= nextGroupStart && set < m_sets.size()) {
                flag = 1;
                ++groupCounter;
                // Passes over every group that starts at or before this row. With three sets of
                // one row each and row 1 skipped, row 2 moves past both remaining sets but raises
                // groupCounter once, so the written group numbers have no gap.
                while (set < m_sets.size() && nextGroupStart <= i)
                    nextGroupStart += m_sets[set++].rowCount;
            }
        } else {
            flag = 1;
            groupCounter = i + 1;
        }

        // The low half is filled with ones for packed kinds: page 5 becomes 0x0005FFFF. Other
        // kinds store the plain page number.
        const uint32_t page = IsPackedPointKind(row.docType) ? (uint32_t(row.page) << 16 | 0xFFFFu) : row.page;
        if (row.docType == 11)
            row.docType = 1;
        uint8_t record[kNativeResultRecordSize];
        // The item index is the row's place in the source table, so skipped rows leave gaps in it.
        // groupCounter is at least 1 here, as the first row written always opens a group, and so
        // the subtraction cannot wrap.
        if (!PackNativeRecord(i, m_strReportGuid, row, page, flag, groupCounter - 1, record)) {
            SDLOG_ERROR("The report GUID " + m_strReportGuid + " is not a GUID");
            return false;
        }
        if (!file.Write(record, sizeof record)) {
            SDLOG_ERROR("The bulk file " + path + " could not be written");
            return false;
        }
        ++pending;
        // Batches are cut by source index, and only at rows that were written. If the row at a
        // multiple was skipped, the batch runs on to a later one.
        if ((uint64_t(i) + 1) % kRowsPerBulkInsert == 0) {
            // The file has to be closed first: RunBulkInsert opens it by name, and a failed close
            // can mean that data did not reach it.
            if (!file.Close() || !FlushBulkFile(table, serverPath))
                return false;
            pending = 0;
            RemoveBulkFile(path);
            // Starting from an empty file keeps the rows just inserted from going in again with
            // the next batch.
            if (!file.Create(path))
                return false;
        }
    }
    if (!file.Close())
        return false;
    // Nothing is pending when there were no rows to write or the last one completed a batch, and
    // the insert is then left out.
    if (pending > 0 && !FlushBulkFile(table, serverPath))
        return false;
    RemoveBulkFile(path);

    m_bInMemory = false;
    // Old sets describe the in-memory rows, whose positions may differ from the table's once rows
    // were skipped. They stay out of use until LoadConflateSets has rebuilt them from the table.
    m_bConflateSetsUnavailable = true;
    if (!OpenQuerySet())
        return false;
    if (m_bConflated)
        LoadConflateSets();
    return true;
}

// Loads the whole bulk file and inserts its records through one parameterised statement inside a
// transaction, whose Commit is reached only when every record has gone in.
bool CSearchResultSetFromDB::RunBulkInsert(const std::string& table, const std::string& path) {
    platform::fs::FileSystem& fs = platform::fs::Current();
    const int fd = fs.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    ssize_t n;
    while ((n = fs.Read(fd, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    const bool readError = n < 0;
    // The close comes first in the condition so that it happens after a read error too. A length
    // that is not a whole number of records means a truncated file, and nothing is inserted.
    if (fs.Close(fd) != 0 || readError || data.size() % kNativeResultRecordSize != 0)
        return false;

    uint8_t own[16];
    if (!GuidTextBytes(m_strReportGuid, own))
        return false;
    const auto& dialect = m_pBinderDB->GetDialect();
    std::string sql = "INSERT INTO " + dialect.QuoteIdentifier(table) + " (";
    std::string values;
    // The 13 columns are taken in table order, which has to match the record: item index, GUID,
    // the ten 32-bit values, then the marker byte.
    for (int c = 0; c < 13; ++c) {
        if (c) {
            sql += ", ";
            values += ", ";
        }
        sql += dialect.QuoteIdentifier(m_pBinderDB->GetColumnNameByIndex(m_nTable, c));
        values += dialect.Placeholder(c + 1);
    }
    sql += ") VALUES (" + values + ")";

    CTransaction transaction(m_pBinderDB);
    if (!transaction.IsBegun())
        return false;
    for (size_t at = 0; at < data.size(); at += kNativeResultRecordSize) {
        const uint8_t* r = data.data() + at;
        // The file holds this report's rows only; its GUID text is the one
        // the report's readers look for.
        uint8_t guid[16];
        guid[0] = r[8], guid[1] = r[7], guid[2] = r[6], guid[3] = r[5];
        guid[4] = r[10], guid[5] = r[9], guid[6] = r[12], guid[7] = r[11];
        std::memcpy(guid + 8, r + 13, 8);
        // A record with another GUID length or another report's GUID stops the insert before
        // Commit.
        if (r[4] != 16 || std::memcmp(guid, own, 16) != 0)
            return false;
        std::vector<ado::Variant> params;
        params.emplace_back(int32_t(GetLE32(r)));
        params.emplace_back(m_strReportGuid);
        // Offsets 21 to 57 in steps of 4 are the ten values from docType to the group index. The
        // cast to signed stores 0xFFFFFFFF as -1, and LoadCurrent's cast to unsigned restores it.
        for (int offset = 21; offset <= 57; offset += 4)
            params.emplace_back(int32_t(GetLE32(r + offset)));
        if (r[61] == 255)
            params.emplace_back(ado::Variant::Null());
        else
            params.emplace_back(int32_t(r[61]));
        if (!m_pBinderDB->RunBoundStatement(sql, params))
            return false;
    }
    return transaction.Commit();
}

// A kind with no matching binder data type is named "data" instead of being reported as an error.
std::string ContentTypeName(int32_t kind) {
    int32_t dataType = -1;
    if (!TryEDocTypeToBinderDataType(kind, dataType))
        return "data";
    return ESmartBinderDataTypes::ToString(dataType);
}
