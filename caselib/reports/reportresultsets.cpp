/*
 * Reads the stored rows of one report, picked by its GUID, in several shapes: plain rows, counts
 * per type or group, and rows joined with the content they point to. Open builds a parameterised
 * SELECT, runs it through CSimpleQuerySet and loads the first row into members; the move methods
 * reload those members after each step. Sets on the common base extend one template query or
 * replace it whole, while two sets stand on CSimpleQuerySet directly. Column aliases tie each
 * query to its loader, so the two must change together.
 */
#include "caselib/reports/reportresultsets.h"

#include "binderdb/binderschema.h"

namespace {

// LoadBaseRow reads each of these under the same name, so a column removed or renamed here has to
// change there too.
const char* const kBaseColumns[] = {"ReportItemIndex", "ReportGUID", "ItemType",  "ItemID",       "SubItemID",
                                    "Location1",       "Location2",  "Location3", "Location4",    "Page",
                                    "ConflateFlag",    "ConflateNdx", "GroupIndex"};

// The value is pushed before the number is taken, so numbering starts at 1 and the placeholder's
// number is the value's position in params. Values must therefore be bound in the order in which
// their placeholders appear in the SQL text, which also suits a dialect whose placeholders carry
// no number.
std::string Placeholder(CBinderDB* db, std::vector<ado::Variant>& params, const ado::Variant& value) {
    params.push_back(value);
    return db->GetDialect().Placeholder(static_cast<int>(params.size()));
}

// Reads every row field of a set as it moves.
template <class Set>
bool MoveAndLoad(Set& set, bool moved) {
    // Stepping past either end leaves no row to read, so the members keep the values of the row
    // before. The answer is still that of the move itself; callers have to test IsEOF or IsBOF
    // before they trust the members.
    if (moved && !set.IsEOF() && !set.IsBOF())
        set.LoadCurrentRecord();
    return moved;
}

}  // namespace

// --- base ---------------------------------------------------------------

CReportResultSetBaseQuerySet::CReportResultSetBaseQuerySet(CBinderDB* db, const std::string& reportGuid, int table)
    : CSimpleQuerySet(db), m_pBinderDB(db), m_strGuid(reportGuid), m_nTable(table) {}

CReportResultSetBaseQuerySet::~CReportResultSetBaseQuerySet() = default;

// Gives the FROM piece with the table's alias. The base query prefixes its columns with that
// alias, but the column, join and condition pieces of the derived sets write RP directly, so a set
// that adds such pieces needs a table whose alias is RP.
std::string CReportResultSetBaseQuerySet::Table() const {
    return m_pBinderDB->GetDialect().QuoteIdentifier(bndSchema::GetTableName(m_nTable)) + " AS " +
           bndSchema::GetTableAlias(m_nTable);
}

std::string CReportResultSetBaseQuerySet::Bind(std::vector<ado::Variant>& params, const ado::Variant& value) const {
    return Placeholder(m_pBinderDB, params, value);
}

// Template for the sets that return whole report rows. The hooks append raw text: AddColumns has
// to start with a comma, AddJoins with a space and AddConditions with " AND ", as the WHERE is
// already open. The GUID is bound first, so the values of AddConditions start at placeholder 2;
// the other two hooks get no params and cannot bind values.
std::string CReportResultSetBaseQuerySet::BuildSelectSql(std::vector<ado::Variant>& params) {
    const std::string alias = bndSchema::GetTableAlias(m_nTable);
    std::string sql = "SELECT ";
    bool first = true;
    for (const char* column : kBaseColumns) {
        if (!first)
            sql += ", ";
        first = false;
        sql += alias + ".\"" + column + "\" AS \"" + column + "\"";
    }
    AddColumns(sql);
    sql += " FROM " + Table();
    AddJoins(sql);
    sql += " WHERE " + alias + ".\"ReportGUID\" = " + Bind(params, ado::Variant(m_strGuid));
    AddConditions(sql, params);
    sql += " ORDER BY " + alias + ".\"ReportItemIndex\"";
    return sql;
}

// Answers true for a report without rows as well, so an empty result shows only through IsEOF. The
// database pointer is tested first because building the SQL already asks it for its dialect. The
// first row is loaded here, so callers can read the members at once without a MoveFirst.
bool CReportResultSetBaseQuerySet::Open() {
    if (!m_pBinderDB)
        return false;
    std::vector<ado::Variant> params;
    const std::string sql = BuildSelectSql(params);
    if (!CSimpleQuerySet::Open(sql, params))
        return false;
    if (!IsEOF())
        LoadCurrentRecord();
    return true;
}

// The qualified call moves the cursor before MoveAndLoad is entered, so the load sees the new row;
// without the qualification the method would call itself without end.
bool CReportResultSetBaseQuerySet::MoveFirst() { return MoveAndLoad(*this, CSimpleQuerySet::MoveFirst()); }
bool CReportResultSetBaseQuerySet::MoveNext() { return MoveAndLoad(*this, CSimpleQuerySet::MoveNext()); }
bool CReportResultSetBaseQuerySet::MoveLast() { return MoveAndLoad(*this, CSimpleQuerySet::MoveLast()); }
bool CReportResultSetBaseQuerySet::MovePrevious() { return MoveAndLoad(*this, CSimpleQuerySet::MovePrevious()); }

// A column that cannot be read counts as null too, so a misspelt alias looks like missing data
// rather than an error.
bool CReportResultSetBaseQuerySet::IsNull(const char* column) const {
    ado::Variant value;
    return !GetFieldValue(value, column) || value.IsNull();
}

// Starts from an empty string, so text from an earlier row cannot show through when the read gives
// nothing.
std::string CReportResultSetBaseQuerySet::Text(const char* column) const {
    std::string text;
    GetFieldString(column, text);
    return text;
}

// Needs every column of the template query. Sets that replace the SELECT with an aggregate one
// must not call it, and load their few columns themselves.
void CReportResultSetBaseQuerySet::LoadBaseRow() {
    m_row.nReportItemIndex = Long("ReportItemIndex");
    m_row.strReportGUID = Text("ReportGUID");
    m_row.nItemType = Long("ItemType");
    m_row.nItemID = Long("ItemID");
    m_row.nSubItemID = Long("SubItemID");
    m_row.nLocation1 = Long("Location1");
    m_row.nLocation2 = Long("Location2");
    m_row.nLocation3 = Long("Location3");
    m_row.nLocation4 = Long("Location4");
    m_row.nPage = Long("Page");
    m_row.bConflateFlag = Long("ConflateFlag") != 0;
    m_row.nConflateNdx = Long("ConflateNdx");
    // A row without a group is stored as group 0 with the flag set. The flag has to be tested
    // first, since 0 alone could also be a real group index.
    m_row.bGroupIndexNull = IsNull("GroupIndex");
    m_row.nGroupIndex = m_row.bGroupIndexNull ? 0 : Long("GroupIndex");
}

bool CReportResultSetBaseQuerySet::LoadCurrentRecord() {
    LoadBaseRow();
    return true;
}

// --- (A) by type ----------------------------------------------------------

CReportResultSetByType::CReportResultSetByType(CBinderDB* db, const std::string& reportGuid, int table)
    : CReportResultSetBaseQuerySet(db, reportGuid, table) {}

// Groups by type and group index together, so one type gives a row per group it occurs in. Take
// rows 1, 2 and 3 of type 8 with groups 3, 3, 5 and conflate flags 1, 0, 1: the result is (first
// index 1, 2 rows, 1 conflated) and (first index 3, 1 row, 1 conflated). The order follows the
// smallest index of each group.
std::string CReportResultSetByType::BuildSelectSql(std::vector<ado::Variant>& params) {
    return "SELECT MIN(\"ReportItemIndex\") AS \"ReportItemIndex\", \"ItemType\" AS \"ItemType\", SUM(\"ConflateFlag\") AS \"ConflateFlag\", "
           "COUNT(\"ReportItemIndex\") AS TypeCount, \"GroupIndex\" AS \"GroupIndex\" FROM " +
           Table() + " WHERE (\"ReportGUID\" = " + Bind(params, ado::Variant(m_strGuid)) +
           ") GROUP BY \"ItemType\", \"GroupIndex\" ORDER BY \"ReportItemIndex\"";
}

// ConflateFlag holds a sum here, not a flag: the alias is reused for the number of rows whose flag
// is 1.
bool CReportResultSetByType::LoadCurrentRecord() {
    m_nFirstIndex = Long("ReportItemIndex");
    m_nItemType = Long("ItemType");
    m_nConflatedCount = Long("ConflateFlag");
    m_nRowCount = Long("TypeCount");
    m_nGroupIndex = Long("GroupIndex");
    return true;
}

// --- (B) by group index ---------------------------------------------------

CReportResultSetByGroupIndex::CReportResultSetByGroupIndex(CBinderDB* db, const std::string& reportGuid, int table,
                                                           bool sortByIssueOrder)
    : CReportResultSetBaseQuerySet(db, reportGuid, table), m_bSortByIssueOrder(sortByIssueOrder) {}

// The outer join keeps groups that match no issue; their name and numbering come back null. Name,
// Numbering and SortOrder appear in the GROUP BY because they are selected or sorted by outside an
// aggregate. GroupIndex follows in the ORDER BY so that issues with equal names or equal sort
// orders still come in a fixed order.
std::string CReportResultSetByGroupIndex::BuildSelectSql(std::vector<ado::Variant>& params) {
    const std::string alias = bndSchema::GetTableAlias(m_nTable);
    return "SELECT MIN(" + alias + ".\"ReportItemIndex\") AS \"ReportItemIndex\", " + alias +
           ".\"GroupIndex\" AS \"GroupIndex\", SUM(" + alias + ".\"ConflateFlag\") AS \"ConflateFlag\", COUNT(" + alias +
           ".\"ReportItemIndex\") AS TypeCount, IE.\"Name\" AS IssueName, IE.\"Numbering\" AS IssueNumbering FROM " + Table() +
           " LEFT OUTER JOIN \"Issue\" AS IE ON IE.\"IssueId\" = " + alias + ".\"GroupIndex\" WHERE (" + alias +
           ".\"ReportGUID\" = " + Bind(params, ado::Variant(m_strGuid)) + ") GROUP BY " + alias +
           ".\"GroupIndex\", IE.\"Name\", IE.\"Numbering\", IE.\"SortOrder\" ORDER BY " +
           (m_bSortByIssueOrder ? "IE.\"SortOrder\"" : "IE.\"Name\"") + ", " + alias + ".\"GroupIndex\", \"ReportItemIndex\"";
}

bool CReportResultSetByGroupIndex::LoadCurrentRecord() {
    m_nFirstIndex = Long("ReportItemIndex");
    // Kept apart from the number, so that rows without a group can be told from rows whose group
    // index is 0.
    m_bGroupIndexNull = IsNull("GroupIndex");
    m_nGroupIndex = Long("GroupIndex");
    m_nConflatedCount = Long("ConflateFlag");
    m_nRowCount = Long("TypeCount");
    m_strIssueName = Text("IssueName");
    m_strIssueNumbering = Text("IssueNumbering");
    return true;
}

// --- (C) group count --------------------------------------------------------

CReportResultSetGroupCount::CReportResultSetGroupCount(CBinderDB* db, const std::string& reportGuid)
    : CReportResultSetBaseQuerySet(db, reportGuid) {}

// Gives one row per group with its number of report rows: group indexes 3, 3 and 5 yield (3, 2)
// and (5, 1). SQL gathers rows with a null group index into a single group of their own.
std::string CReportResultSetGroupCount::BuildSelectSql(std::vector<ado::Variant>& params) {
    return "SELECT ri.\"GroupIndex\" AS \"GroupIndex\", Count(*) AS ItemCount FROM " +
           m_pBinderDB->GetDialect().QuoteIdentifier(bndSchema::GetTableName(m_nTable)) +
           " ri WHERE ri.\"ReportGUID\" = " + Bind(params, ado::Variant(m_strGuid)) +
           " GROUP BY ri.\"GroupIndex\" ORDER BY ri.\"GroupIndex\"";
}

bool CReportResultSetGroupCount::LoadCurrentRecord() {
    m_nGroupIndex = Long("GroupIndex");
    m_nItemCount = Long("ItemCount");
    return true;
}

// --- (D) type count of one group ----------------------------------------------

CReportResultSetTypeCountByGroupId::CReportResultSetTypeCountByGroupId(CBinderDB* db, const std::string& reportGuid,
                                                                       int32_t groupId)
    : CReportResultSetBaseQuerySet(db, reportGuid), m_nGroupId(groupId) {}

std::string CReportResultSetTypeCountByGroupId::BuildSelectSql(std::vector<ado::Variant>& params) {
    std::string sql = "SELECT ri.\"ItemType\" AS \"ItemType\", Count(*) AS ItemCount FROM " +
                      m_pBinderDB->GetDialect().QuoteIdentifier(bndSchema::GetTableName(m_nTable)) + " ri WHERE ri.\"ReportGUID\" = " +
                      Bind(params, ado::Variant(m_strGuid));
    // Bound in a statement of its own because C++ does not fix the order in which the operands of
    // one + expression are evaluated: two Bind calls in the same expression could swap the GUID
    // and the group id. The comparison applies to negative ids as well, and it never matches rows
    // whose group index is null.
    sql += " AND ri.\"GroupIndex\" = " + Bind(params, ado::Variant(m_nGroupId));
    return sql + " GROUP BY ri.\"ItemType\" ORDER BY ri.\"ItemType\"";
}

bool CReportResultSetTypeCountByGroupId::LoadCurrentRecord() {
    m_nItemType = Long("ItemType");
    m_nItemCount = Long("ItemCount");
    return true;
}

// --- (E) details by type -------------------------------------------------------

namespace {

// Describes one content table for the generic details query. The table, id, title and
// fourth-column strings carry their own quotes, since they are pasted into the SQL as they stand;
// the alias is bare.
struct SContentColumns {
    int table;
    const char* name;
    const char* alias;
    const char* id;
    const char* title;
    const char* fourth;  // HasVideo for transcripts, IsImage otherwise
};

// Null for a table outside these four. BuildSelectSql turns that into an empty string and Open
// into false, so an unsupported content table never reaches the database.
const SContentColumns* ContentColumnsOf(int contentTable) {
    static const SContentColumns kTables[] = {
        {bndSchema::kTranscript, "\"Transcript\"", "TX", "\"TranscriptId\"", "\"Name\"", "\"HasVideo\""},
        {bndSchema::kDocument, "\"Document\"", "DC", "\"DocumentId\"", "\"Name\"", "\"IsImage\""},
        {bndSchema::kResearch, "\"Research\"", "RC", "\"ResearchId\"", "\"Title\"", "\"IsImage\""},
        {bndSchema::kPleading, "\"Pleading\"", "PL", "\"PleadingId\"", "\"Name\"", "\"IsImage\""},
    };
    for (const auto& t : kTables)
        if (t.table == contentTable)
            return &t;
    return nullptr;
}

}  // namespace

CReportResultSetDetailsByType::CReportResultSetDetailsByType(CBinderDB* db, const std::string& reportGuid,
                                                             const std::vector<int32_t>& itemTypes, int contentTable,
                                                             bool conflate, int resultTable, int32_t groupIndex)
    : CSimpleQuerySet(db),
      m_pBinderDB(db),
      m_strGuid(reportGuid),
      m_itemTypes(itemTypes),
      m_nContentTable(contentTable),
      m_bConflate(conflate),
      m_nResultTable(resultTable),
      m_nGroupIndex(groupIndex) {}

CReportResultSetDetailsByType::~CReportResultSetDetailsByType() = default;

// Which constructor filters take effect depends on the content table. The item type list counts
// only in the generic query at the end, the conflate switch only for key facts and characters, and
// the group index only for key facts and the generic query. The annotation and transcript summary
// queries narrow by report and by a fixed item type alone.
std::string CReportResultSetDetailsByType::BuildSelectSql(std::vector<ado::Variant>& params) const {
    const std::string result =
        m_pBinderDB->GetDialect().QuoteIdentifier(bndSchema::GetTableName(m_nResultTable)) + " AS RP";
    auto bind = [&](const ado::Variant& v) { return Placeholder(m_pBinderDB, params, v); };
    switch (m_nContentTable) {
    case bndSchema::kAnnotation:
        // Joins all four content tables from the outside, because the annotation's own id columns
        // decide which of them has a match; LoadCurrentRecord then picks the first that does.
        // Several report rows for one annotation with the same ConflateNdx fold into one that
        // carries the smallest index: rows 4 and 9 come back as a single row with index 4.
        return "SELECT MIN(RP.\"ReportItemIndex\") AS \"ReportItemIndex\", RP.\"ItemID\" AS \"ItemID\", RP.\"ItemType\" AS \"ItemType\", "
               "RP.\"ConflateNdx\" AS \"ConflateNdx\", TX.\"TranscriptId\" AS TxId, TX.\"Name\" AS TxName, TX.\"GUID\" AS TxGuid, "
               "TX.\"Date\" AS TxDate, DC.\"DocumentId\" AS DcId, DC.\"Name\" AS DcName, DC.\"GUID\" AS DcGuid, DC.\"Date\" AS DcDate, "
               "DC.\"IsImage\" AS DcImage, PL.\"PleadingId\" AS PlId, PL.\"Name\" AS PlName, PL.\"GUID\" AS PlGuid, PL.\"Date\" AS PlDate, "
               "PL.\"IsImage\" AS PlImage, RC.\"ResearchId\" AS RcId, RC.\"Title\" AS RcName, RC.\"GUID\" AS RcGuid, "
               "RC.\"Date\" AS RcDate, RC.\"IsImage\" AS RcImage FROM " +
               result +
               " INNER JOIN \"Annotation\" AS AN ON AN.\"AnnotationId\" = RP.\"ItemID\""
               " LEFT OUTER JOIN \"Transcript\" AS TX ON TX.\"TranscriptId\" = AN.\"TranscriptId\""
               " LEFT OUTER JOIN \"Document\" AS DC ON DC.\"DocumentId\" = AN.\"DocumentId\""
               " LEFT OUTER JOIN \"Pleading\" AS PL ON PL.\"PleadingId\" = AN.\"PleadingId\""
               " LEFT OUTER JOIN \"Research\" AS RC ON RC.\"ResearchId\" = AN.\"ResearchId\""
               " WHERE (RP.\"ItemType\" = 8 AND RP.\"ReportGUID\" = " +
               bind(ado::Variant(m_strGuid)) +
               ") GROUP BY RP.\"ItemID\", RP.\"ConflateNdx\", TX.\"TranscriptId\", TX.\"Name\", TX.\"GUID\", TX.\"Date\", DC.\"DocumentId\", "
               "DC.\"Name\", DC.\"GUID\", DC.\"Date\", DC.\"IsImage\", PL.\"PleadingId\", PL.\"Name\", PL.\"GUID\", PL.\"Date\", PL.\"IsImage\", "
               "RC.\"ResearchId\", RC.\"Title\", RC.\"GUID\", RC.\"Date\", RC.\"IsImage\", RP.\"ItemType\" ORDER BY \"ReportItemIndex\"";
    case bndSchema::kKeyFact: {
        // The five item types need their parentheses: AND binds tighter than OR, so without them
        // the GUID would restrict only the last type and key facts of other reports would come in.
        // There is no grouping here, so a key fact that occurs twice in the report comes back
        // twice.
        std::string sql =
            "SELECT RP.\"ReportItemIndex\" AS \"ReportItemIndex\", RP.\"ItemID\" AS \"ItemID\", RP.\"ItemType\" AS \"ItemType\", "
            "RP.\"ConflateNdx\" AS \"ConflateNdx\", KF.\"Title\" AS \"Name\", KF.\"Description\" AS \"Description\", KF.\"Date\" AS ItemDate, "
            "KF.\"IsUndisputed\" AS \"IsUndisputed\" FROM " +
            result +
            " INNER JOIN \"KeyFact\" AS KF ON KF.\"KeyFactId\" = RP.\"ItemID\" WHERE (RP.\"ItemType\" = 10 OR RP.\"ItemType\" = 17 OR "
            "RP.\"ItemType\" = 22 OR RP.\"ItemType\" = 29 OR RP.\"ItemType\" = 30) AND RP.\"ReportGUID\" = " +
            bind(ado::Variant(m_strGuid));
        if (m_bConflate)
            sql += " AND RP.\"ConflateFlag\" = 1";
        // A negative group index means all groups; 0 is a real value and filters.
        if (m_nGroupIndex >= 0)
            sql += " AND RP.\"GroupIndex\" = " + bind(ado::Variant(m_nGroupIndex));
        return sql + " ORDER BY \"ReportItemIndex\"";
    }
    case bndSchema::kCharacter: {
        // The parenthesis opened after WHERE stays open while the conflate condition is added and
        // is closed only in the return statement, so further conditions belong between the two.
        std::string sql =
            "SELECT RP.\"ReportItemIndex\" AS \"ReportItemIndex\", RP.\"ItemID\" AS \"ItemID\", RP.\"ItemType\" AS \"ItemType\", "
            "RP.\"ConflateNdx\" AS \"ConflateNdx\", CH.\"Type\" AS CharType, CH.\"FirstName\" AS \"FirstName\", CH.\"LastName\" AS \"LastName\", "
            "CH.\"Role\" AS \"Role\", CH.\"Organization\" AS \"Organization\" FROM " +
            result +
            " INNER JOIN " + m_pBinderDB->GetDialect().QuoteIdentifier("Character") +
            " AS CH ON CH.\"CharacterId\" = RP.\"ItemID\" WHERE (RP.\"ItemType\" = 23 AND RP.\"ReportGUID\" = " +
            bind(ado::Variant(m_strGuid));
        if (m_bConflate)
            sql += " AND RP.\"ConflateFlag\" = 1";
        return sql + ") ORDER BY \"ReportItemIndex\"";
    }
    case bndSchema::kTranscriptSummary:
        // The join yields one row for each summary entry of a transcript, and the GROUP BY folds
        // these back into one row per item and ConflateNdx. ItemType is given as a constant 0
        // although the rows are chosen by type 24, so m_nItemType reads 0 for them.
        return "SELECT MIN(RP.\"ReportItemIndex\") AS \"ReportItemIndex\", RP.\"ItemID\" AS \"ItemID\", 0 AS \"ItemType\", "
               "RP.\"ConflateNdx\" AS \"ConflateNdx\", TXSum.\"TranscriptId\" AS TxId, TX.\"Name\" AS \"Name\", TX.\"GUID\" AS ItemGuid, "
               "TX.\"Date\" AS ItemDate, TX.\"HasVideo\" AS Fourth FROM " +
               result +
               " INNER JOIN \"TranscriptSummary\" AS TXSum ON TXSum.\"TranscriptId\" = RP.\"ItemID\""
               " INNER JOIN \"Transcript\" AS TX ON TX.\"TranscriptId\" = TXSum.\"TranscriptId\""
               " WHERE (RP.\"ItemType\" = 24 AND RP.\"ReportGUID\" = " +
               bind(ado::Variant(m_strGuid)) +
               ") GROUP BY TXSum.\"TranscriptId\", TX.\"Name\", TX.\"Date\", TX.\"GUID\", TX.\"HasVideo\", RP.\"ItemID\", RP.\"ConflateNdx\", "
               "RP.\"ItemType\" ORDER BY \"ReportItemIndex\"";
    default:
        break;
    }
    const SContentColumns* c = ContentColumnsOf(m_nContentTable);
    if (!c)
        return {};
    const std::string a = c->alias;
    // One row per item and item type, with the smallest report index and, taken separately, the
    // smallest ConflateNdx of its rows. The two minimums can therefore stem from different report
    // rows. The title and fourth column differ by table but get the fixed aliases Name and Fourth,
    // which lets one loader serve all four.
    std::string sql = "SELECT MIN(RP.\"ReportItemIndex\") AS \"ReportItemIndex\", RP.\"ItemID\" AS \"ItemID\", RP.\"ItemType\" AS \"ItemType\", "
                      "MIN(RP.\"ConflateNdx\") AS \"ConflateNdx\", " +
                      a + "." + c->title + " AS \"Name\", " + a + ".\"GUID\" AS ItemGuid, " + a + ".\"Date\" AS ItemDate, " + a +
                      "." + c->fourth + " AS Fourth FROM " + result + " INNER JOIN " + c->name + " AS " + a + " ON " +
                      a + "." + c->id + " = RP.\"ItemID\"";
    // Two or more types are put in parentheses so that the conditions added later apply to each of
    // them. Types 1 and 2 with group 3 give WHERE (type = 1 OR type = 2) AND group = 3 AND the
    // GUID, bound in that order; a single type needs no parentheses.
    const bool several = m_itemTypes.size() >= 2;
    bool where = false;
    for (size_t i = 0; i < m_itemTypes.size(); ++i) {
        if (i == 0) {
            sql += std::string(" WHERE ") + (several ? "(" : "") + "RP.\"ItemType\" = " + bind(ado::Variant(m_itemTypes[i]));
            where = true;
        } else {
            sql += " OR RP.\"ItemType\" = " + bind(ado::Variant(m_itemTypes[i]));
        }
    }
    if (several)
        sql += ")";
    // With no item types the group condition has to open the WHERE itself. When neither is
    // present, the GUID's condition lands in the ON clause, which filters just the same because
    // the join is an inner one.
    if (m_nGroupIndex >= 0)
        sql += std::string(where ? " AND" : " WHERE") + " RP.\"GroupIndex\" = " + bind(ado::Variant(m_nGroupIndex));
    // Without a WHERE piece the GUID's condition joins the join condition.
    sql += " AND RP.\"ReportGUID\" = " + bind(ado::Variant(m_strGuid));
    // Each selected column outside a MIN has to be listed here, so a column added to the SELECT
    // above belongs in this list too.
    sql += " GROUP BY RP.\"ItemID\", " + a + "." + c->title + ", " + a + ".\"GUID\", " + a + ".\"Date\", " + a + "." + c->fourth +
           ", RP.\"ItemType\" ORDER BY \"ReportItemIndex\"";
    return sql;
}

// Fails without touching the database when no SQL could be built for the content table. As in the
// base set, a query that finds nothing still answers true.
bool CReportResultSetDetailsByType::Open() {
    if (!m_pBinderDB)
        return false;
    std::vector<ado::Variant> params;
    const std::string sql = BuildSelectSql(params);
    if (sql.empty() || !CSimpleQuerySet::Open(sql, params))
        return false;
    if (!IsEOF())
        LoadCurrentRecord();
    return true;
}

bool CReportResultSetDetailsByType::MoveFirst() { return MoveAndLoad(*this, CSimpleQuerySet::MoveFirst()); }
bool CReportResultSetDetailsByType::MoveNext() { return MoveAndLoad(*this, CSimpleQuerySet::MoveNext()); }

// The same object serves every row, so the shared content members are reset before the branch for
// the content table fills those it knows. Members a branch leaves alone then show the defaults: no
// name, no GUID, a null date, content id 0 and data type -1.
bool CReportResultSetDetailsByType::LoadCurrentRecord() {
    m_nItemType = GetFieldLong("ItemType");
    m_nItemID = GetFieldLong("ItemID");
    m_nFirstIndex = GetFieldLong("ReportItemIndex");
    m_nConflateNdx = GetFieldLong("ConflateNdx");
    m_strName.clear();
    m_strItemGuid.clear();
    m_date = COleDateTime();
    // Marked null explicitly, so that a row without a date is not taken for one that carries the
    // class's default date.
    m_date.SetStatus(COleDateTime::null);
    m_bIsImage = false;
    m_nContentId = 0;
    m_nContentDataType = -1;
    // Answers whether the row has content of this kind and fills the members only if so; a null id
    // leaves them as they were for the next attempt. The image column is optional because the
    // annotation query selects none for transcripts.
    auto readContent = [&](const char* id, const char* name, const char* guid, const char* date, const char* image,
                           int32_t dataType) {
        ado::Variant v;
        if (!GetFieldValue(v, id) || v.IsNull())
            return false;
        m_nContentId = GetFieldLong(id);
        m_nContentDataType = dataType;
        GetFieldString(name, m_strName);
        GetFieldString(guid, m_strItemGuid);
        GetFieldDate(date, m_date, false);
        if (image) {
            bool flag = false;
            GetFieldBool(image, flag);
            m_bIsImage = flag;
        }
        return true;
    };
    switch (m_nContentTable) {
    case bndSchema::kAnnotation:
        // The || chain stops at the first kind that has a match, so at most one of them fills the
        // members. A null test is enough here, as the ids come from the joined content tables and
        // are null when the join found nothing. If all four fail, the data type stays -1.
        readContent("TxId", "TxName", "TxGuid", "TxDate", nullptr, 0) ||
            readContent("DcId", "DcName", "DcGuid", "DcDate", "DcImage", 12) ||
            readContent("PlId", "PlName", "PlGuid", "PlDate", "PlImage", 19) ||
            readContent("RcId", "RcName", "RcGuid", "RcDate", "RcImage", 20);
        break;
    case bndSchema::kKeyFact:
        GetFieldString("Name", m_strName);
        GetFieldDate("ItemDate", m_date, false);
        break;
    case bndSchema::kCharacter:
        // Characters have no single name column: m_strName stays empty and callers put the name
        // together from its parts. These members are cleared in this branch only, as the other
        // content tables never fill them.
        m_nCharacterType = GetFieldLong("CharType");
        m_strFirstName.clear();
        m_strLastName.clear();
        m_strRole.clear();
        m_strOrganization.clear();
        GetFieldString("FirstName", m_strFirstName);
        GetFieldString("LastName", m_strLastName);
        GetFieldString("Role", m_strRole);
        GetFieldString("Organization", m_strOrganization);
        break;
    case bndSchema::kTranscriptSummary:
    // The fourth column of a transcript is HasVideo, so it must not be read as the image flag;
    // m_bIsImage stays false.
    case bndSchema::kTranscript:
        GetFieldString("Name", m_strName);
        GetFieldString("ItemGuid", m_strItemGuid);
        GetFieldDate("ItemDate", m_date, false);
        break;
    default: {
        GetFieldString("Name", m_strName);
        GetFieldString("ItemGuid", m_strItemGuid);
        GetFieldDate("ItemDate", m_date, false);
        // Documents, research and pleadings arrive here, where Fourth is IsImage. The local starts
        // as false, so the flag of an earlier row cannot carry over.
        bool flag = false;
        GetFieldBool("Fourth", flag);
        m_bIsImage = flag;
        break;
    }
    }
    return true;
}

// --- (F) annotations by document ------------------------------------------------

CReportResultSetAnnotationByDocument::CReportResultSetAnnotationByDocument(CBinderDB* db,
                                                                           const std::string& reportGuid,
                                                                           int32_t /*unused1*/, int32_t /*unused2*/,
                                                                           const std::vector<int32_t>& annotationIds,
                                                                           int resultTable)
    : CSimpleQuerySet(db), m_pBinderDB(db), m_strGuid(reportGuid), m_ids(annotationIds), m_nResultTable(resultTable) {}

CReportResultSetAnnotationByDocument::~CReportResultSetAnnotationByDocument() = default;

// An empty id list is refused before any SQL is built, because it would leave "IN ()", which many
// databases reject. Callers cannot tell this from a failed query by the answer.
bool CReportResultSetAnnotationByDocument::Open() {
    if (!m_pBinderDB || m_ids.empty())
        return false;
    std::vector<ado::Variant> params;
    std::string sql =
        "SELECT AN.\"AnnotationId\" AS \"AnnotationId\", AN.\"Comments\" AS \"Comments\", AN.\"IsQuickMark\" AS \"IsQuickMark\", "
        "RP.\"ReportItemIndex\" AS \"ReportItemIndex\", RP.\"ReportGUID\" AS \"ReportGUID\", RP.\"Location1\" AS \"Location1\", "
        "RP.\"Location2\" AS \"Location2\", RP.\"Location3\" AS \"Location3\", RP.\"Location4\" AS \"Location4\", "
        "RP.\"ConflateNdx\" AS \"ConflateNdx\" FROM \"Annotation\" AS AN INNER JOIN " +
        m_pBinderDB->GetDialect().QuoteIdentifier(bndSchema::GetTableName(m_nResultTable)) +
        " AS RP ON AN.\"AnnotationId\" = RP.\"ItemID\" AND RP.\"ItemType\" = 8 WHERE RP.\"ReportGUID\" = " +
        Placeholder(m_pBinderDB, params, ado::Variant(m_strGuid)) + " AND AN.\"AnnotationId\" IN (";
    // Each id gets its own placeholder after the GUID's. With ids 7 and 9 the GUID is value 1, and
    // the list holds the placeholders of values 2 and 3.
    for (size_t i = 0; i < m_ids.size(); ++i)
        sql += (i ? ", " : "") + Placeholder(m_pBinderDB, params, ado::Variant(m_ids[i]));
    // The list names every selected column and there is no aggregate, so the grouping only removes
    // exact duplicates. An annotation at two report indexes still gives two rows.
    sql += ") GROUP BY AN.\"AnnotationId\", AN.\"Comments\", AN.\"IsQuickMark\", RP.\"ReportItemIndex\", RP.\"ReportGUID\", "
           "RP.\"Location1\", RP.\"Location2\", RP.\"Location3\", RP.\"Location4\", RP.\"ConflateNdx\" ORDER BY RP.\"ReportItemIndex\"";
    if (!CSimpleQuerySet::Open(sql, params))
        return false;
    if (!IsEOF())
        LoadCurrentRecord();
    return true;
}

bool CReportResultSetAnnotationByDocument::MoveFirst() { return MoveAndLoad(*this, CSimpleQuerySet::MoveFirst()); }
bool CReportResultSetAnnotationByDocument::MoveNext() { return MoveAndLoad(*this, CSimpleQuerySet::MoveNext()); }

// Strings are cleared and the flag goes through a fresh local, so nothing from the previous row
// stays when a column has no value.
bool CReportResultSetAnnotationByDocument::LoadCurrentRecord() {
    m_nAnnotationId = GetFieldLong("AnnotationId");
    m_strComments.clear();
    GetFieldString("Comments", m_strComments);
    bool quick = false;
    GetFieldBool("IsQuickMark", quick);
    m_bIsQuickMark = quick;
    m_nIndex = GetFieldLong("ReportItemIndex");
    m_strReportGuid.clear();
    GetFieldString("ReportGUID", m_strReportGuid);
    m_nLocation1 = GetFieldLong("Location1");
    m_nLocation2 = GetFieldLong("Location2");
    m_nLocation3 = GetFieldLong("Location3");
    m_nLocation4 = GetFieldLong("Location4");
    m_nConflateNdx = GetFieldLong("ConflateNdx");
    return true;
}

// --- (G) items by type ------------------------------------------------------------

CReportResultSetItemsByType::CReportResultSetItemsByType(CBinderDB* db, const std::string& reportGuid,
                                                         int32_t itemType, int32_t itemId, bool conflate,
                                                         bool annotationReport, int table, int32_t groupIndex)
    : CReportResultSetBaseQuerySet(db, reportGuid, table),
      m_nItemType(itemType),
      m_nItemId(itemId),
      m_bConflate(conflate),
      m_bAnnotationData(annotationReport || itemType == 8),
      m_nGroupIndex(groupIndex) {}

// The AN and IE columns exist only when AddJoins has joined those tables, so both methods and the
// loader test m_bAnnotationData alike. Comments is selected for type 8 alone, and the loader reads
// it under the same test. ConflateNdx2 repeats the ConflateNdx the base query already selects,
// under a second name.
void CReportResultSetItemsByType::AddColumns(std::string& sql) {
    sql += ", RP.\"ConflateNdx\" AS ConflateNdx2, TX.\"IsRealtime\" AS \"IsRealtime\"";
    if (m_bAnnotationData) {
        sql += ", AN.\"PrimaryIssue\" AS \"PrimaryIssue\", AN.\"IsQuickMark\" AS \"IsQuickMark\", "
               "AN.\"DisplayLocationCache\" AS \"DisplayLocationCache\", AN.\"UserId\" AS \"UserId\", AN.\"Attachment\" AS \"Attachment\", "
               "IE.\"Color\" AS IssueColor";
        if (m_nItemType == 8)
            sql += ", AN.\"Comments\" AS \"Comments\"";
    }
}

// For type 8 the report item is the annotation itself, found through ItemID, and its transcript
// comes from the annotation. For other types ItemID is the key used for the transcript, and the
// annotation hangs on SubItemID. The inner join drops report rows whose annotation no longer
// exists.
void CReportResultSetItemsByType::AddJoins(std::string& sql) {
    if (m_bAnnotationData) {
        sql += m_nItemType == 8 ? " INNER JOIN \"Annotation\" AS AN ON RP.\"ItemID\" = AN.\"AnnotationId\""
                                : " INNER JOIN \"Annotation\" AS AN ON RP.\"SubItemID\" = AN.\"AnnotationId\"";
        // The primary issue gives a colour only if IssueAnnotation also links the annotation to
        // it. Both joins are outer ones, so without that link the row stays and its colour is
        // null.
        sql += " LEFT OUTER JOIN \"IssueAnnotation\" AS IA ON AN.\"PrimaryIssue\" = IA.\"IssueId\" AND "
               "IA.\"AnnotationId\" = AN.\"AnnotationId\" LEFT OUTER JOIN \"Issue\" AS IE ON IE.\"IssueId\" = IA.\"IssueId\"";
    }
    sql += m_bAnnotationData && m_nItemType == 8 ? " LEFT OUTER JOIN \"Transcript\" AS TX ON TX.\"TranscriptId\" = AN.\"TranscriptId\""
                                                 : " LEFT OUTER JOIN \"Transcript\" AS TX ON TX.\"TranscriptId\" = RP.\"ItemID\"";
}

// Always binds item id and then item type, after the GUID. For item 5 of type 8 in group 3 the
// values are GUID, 5, 8, 3; a negative group index drops the last one. The conflate test is a
// literal and takes no placeholder.
void CReportResultSetItemsByType::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    sql += " AND RP.\"ItemID\" = " + Bind(params, ado::Variant(m_nItemId));
    sql += " AND RP.\"ItemType\" = " + Bind(params, ado::Variant(m_nItemType));
    if (m_bConflate)
        sql += " AND RP.\"ConflateFlag\" = 1";
    if (m_nGroupIndex >= 0)
        sql += " AND RP.\"GroupIndex\" = " + Bind(params, ado::Variant(m_nGroupIndex));
}

bool CReportResultSetItemsByType::LoadCurrentRecord() {
    LoadBaseRow();
    bool flag = false;
    GetFieldBool("IsRealtime", flag);
    m_bIsRealtime = flag;
    if (m_bAnnotationData) {
        // The null flag tells a missing colour from a colour value of 0. A missing primary issue
        // becomes -1 instead, so it needs no flag of its own.
        m_bIssueColorNull = IsNull("IssueColor");
        m_nIssueColor = Long("IssueColor");
        m_nPrimaryIssue = IsNull("PrimaryIssue") ? -1 : Long("PrimaryIssue");
        flag = false;
        GetFieldBool("IsQuickMark", flag);
        m_bIsQuickMark = flag;
        m_nDisplayLocation = Long("DisplayLocationCache");
        m_strAttachment = Text("Attachment");
        m_nUserId = Long("UserId");
        if (m_nItemType == 8)
            m_strComments = Text("Comments");
    }
    m_nConflateNdx2 = Long("ConflateNdx2");
    return true;
}

// --- (H) item with annotation ---------------------------------------------------------

CReportResultSetItemWithAnnotation::CReportResultSetItemWithAnnotation(CBinderDB* db, const std::string& reportGuid,
                                                                       int32_t reportItemIndex, bool conflate)
    : CReportResultSetBaseQuerySet(db, reportGuid, bndSchema::kQVReportResultItems),
      m_nIndex(reportItemIndex),
      m_bConflate(conflate) {}

// The content ids are taken from the annotation, while names and GUIDs come from the joined
// tables. An id can thus be present although its content row is gone, which the loader has to
// allow for.
void CReportResultSetItemWithAnnotation::AddColumns(std::string& sql) {
    sql += ", AN.\"IsQuickMark\" AS \"IsQuickMark\", AN.\"DisplayLocationCache\" AS \"DisplayLocationCache\", AN.\"Comments\" AS \"Comments\", "
           "AN.\"DateTime\" AS AnnotDateTime, AN.\"TranscriptId\" AS TxId, AN.\"DocumentId\" AS DcId, AN.\"PleadingId\" AS PlId, "
           "AN.\"ResearchId\" AS RcId, TX.\"Name\" AS TxName, TX.\"GUID\" AS TxGuid, DC.\"Name\" AS DcName, DC.\"GUID\" AS DcGuid, "
           "PL.\"Name\" AS PlName, PL.\"GUID\" AS PlGuid, RC.\"Title\" AS RcName, RC.\"GUID\" AS RcGuid";
}

void CReportResultSetItemWithAnnotation::AddJoins(std::string& sql) {
    sql += " INNER JOIN \"Annotation\" AS AN ON RP.\"ItemID\" = AN.\"AnnotationId\""
           " LEFT OUTER JOIN \"Transcript\" AS TX ON TX.\"TranscriptId\" = AN.\"TranscriptId\""
           " LEFT OUTER JOIN \"Document\" AS DC ON DC.\"DocumentId\" = AN.\"DocumentId\""
           " LEFT OUTER JOIN \"Pleading\" AS PL ON PL.\"PleadingId\" = AN.\"PleadingId\""
           " LEFT OUTER JOIN \"Research\" AS RC ON RC.\"ResearchId\" = AN.\"ResearchId\"";
}

// With conflation the index names a conflated set, and the flag narrows it to the rows marked 1;
// otherwise it names exactly one report row position. Index 12 thus means ConflateNdx 12 with flag
// 1, or ReportItemIndex 12.
void CReportResultSetItemWithAnnotation::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    if (m_bConflate)
        sql += " AND RP.\"ConflateNdx\" = " + Bind(params, ado::Variant(m_nIndex)) + " AND RP.\"ConflateFlag\" = 1";
    else
        sql += " AND RP.\"ReportItemIndex\" = " + Bind(params, ado::Variant(m_nIndex));
}

bool CReportResultSetItemWithAnnotation::LoadCurrentRecord() {
    LoadBaseRow();
    bool flag = false;
    GetFieldBool("IsQuickMark", flag);
    m_bIsQuickMark = flag;
    m_nDisplayLocation = Long("DisplayLocationCache");
    m_strComments = Text("Comments");
    GetFieldDate("AnnotDateTime", m_dateTime, false);
    m_nContentDataType = -1;
    m_strContentGuid.clear();
    m_strContentName.clear();
    // The type numbers are the same ones that the details set stores for transcripts, documents,
    // pleadings and research, so a change has to be made in both places.
    const struct {
        const char* id;
        const char* name;
        const char* guid;
        int32_t type;
    } kContents[] = {{"TxId", "TxName", "TxGuid", 0},
                     {"DcId", "DcName", "DcGuid", 12},
                     {"PlId", "PlName", "PlGuid", 19},
                     {"RcId", "RcName", "RcGuid", 20}};
    for (const auto& c : kContents) {
        // Zero is ruled out as well as null, because these ids are the annotation's own columns
        // and not keys of joined rows. The first usable id wins; with none the type stays -1 and
        // name and GUID stay empty.
        if (!IsNull(c.id) && Long(c.id) != 0) {
            m_nContentDataType = c.type;
            m_strContentGuid = Text(c.guid);
            m_strContentName = Text(c.name);
            break;
        }
    }
    return true;
}

// --- filtered base sets -------------------------------------------------------------------

CReportResultSetConflated::CReportResultSetConflated(CBinderDB* db, const std::string& reportGuid, int32_t index,
                                                     bool conflate, int table)
    : CReportResultSetBaseQuerySet(db, reportGuid, table), m_nIndex(index), m_bConflate(conflate) {}

// Unlike the set for an item with its annotation, conflation here does not test the flag, so all
// rows that share the ConflateNdx come back, not only the marked ones.
void CReportResultSetConflated::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    sql += std::string(m_bConflate ? " AND RP.\"ConflateNdx\" = " : " AND RP.\"ReportItemIndex\" = ") +
           Bind(params, ado::Variant(m_nIndex));
}

CReportResultSetAnnotReportById::CReportResultSetAnnotReportById(CBinderDB* db, const std::string& reportGuid,
                                                                 int32_t itemType, int32_t subItemId, int32_t itemId)
    : CReportResultSetBaseQuerySet(db, reportGuid),
      m_nItemType(itemType),
      m_nSubItemId(subItemId),
      m_nItemId(itemId) {}

// The constructor takes type, sub-item and item in this order, all of them int32_t, so swapped
// arguments compile and simply find other rows or none.
void CReportResultSetAnnotReportById::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    sql += " AND RP.\"SubItemID\" = " + Bind(params, ado::Variant(m_nSubItemId));
    sql += " AND RP.\"ItemID\" = " + Bind(params, ado::Variant(m_nItemId));
    sql += " AND RP.\"ItemType\" = " + Bind(params, ado::Variant(m_nItemType));
}

CReportResultSetSearchReportById::CReportResultSetSearchReportById(CBinderDB* db, const std::string& reportGuid,
                                                                   int32_t itemType, int32_t itemId, int32_t location1)
    : CReportResultSetBaseQuerySet(db, reportGuid),
      m_nItemType(itemType),
      m_nItemId(itemId),
      m_nLocation1(location1) {}

// Location1 has to match exactly and is always applied; no value switches the condition off.
void CReportResultSetSearchReportById::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    sql += " AND RP.\"ItemType\" = " + Bind(params, ado::Variant(m_nItemType));
    sql += " AND RP.\"ItemID\" = " + Bind(params, ado::Variant(m_nItemId));
    sql += " AND RP.\"Location1\" = " + Bind(params, ado::Variant(m_nLocation1));
}

CReportResultsTxSummaries::CReportResultsTxSummaries(CBinderDB* db, const std::string& reportGuid, int32_t itemId)
    : CReportResultSetBaseQuerySet(db, reportGuid), m_nItemId(itemId) {}

void CReportResultsTxSummaries::AddColumns(std::string& sql) { sql += ", TS.\"Subject\" AS \"Subject\""; }

// SubItemID leads to the summary here. The outer join keeps report rows that have no summary, with
// a null subject.
void CReportResultsTxSummaries::AddJoins(std::string& sql) {
    sql += " LEFT OUTER JOIN \"TranscriptSummary\" AS TS ON RP.\"SubItemID\" = TS.\"SummaryId\"";
}

void CReportResultsTxSummaries::AddConditions(std::string& sql, std::vector<ado::Variant>& params) {
    sql += " AND RP.\"ItemID\" = " + Bind(params, ado::Variant(m_nItemId));
}

bool CReportResultsTxSummaries::LoadCurrentRecord() {
    // Subject is not part of the base row, so it is read separately; the two reads do not depend
    // on each other's order.
    m_strSubject = Text("Subject");
    LoadBaseRow();
    return true;
}
