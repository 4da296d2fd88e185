// The report engine: construction, folders, the report tables, row
// selection, removal and the clean-up record.
#include "caselib/reports/reportengineex.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdatatypes.h"
#include "binderdb/binderschema.h"
#include "binderdb/datagroup.h"
#include "binderdb/openqueryset.h"
#include "caselib/reports/reportcleanup.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "base/sdexception.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "util/guid.h"
#include "util/process.h"
#include "util/xfilesys.h"
#include "util/xsltransform.h"
#include "util/xtemp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One value for the whole process: a folder set here serves each engine object, whichever one asks
// for it.
std::string g_programXmlFolder;  // empty: beside the program

// Empty text stays empty; adding the separator there would turn "no folder" into "/", the root.
// Otherwise "/a" and "/a/" both give "/a/", so names can be appended directly.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// create_directories also returns false when the folder is already there, so its result is not
// used. The second is_directory decides, which also covers another process making the folder
// between the two calls.
bool EnsureFolder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

// The user's own folder, made 0700 when missing. One already there must be
// a folder, not a link, of this user: another user could read or replace
// what a report writes through anything else. Ours with wider rights is
// narrowed to 0700.
bool EnsurePrivateFolder(const std::string& folder, bool create) {
    // The trailing separators go first, because a path ending in "/" makes the system follow a
    // link to its target, and the link check below would then see the target instead of the link.
    // The root "/" itself is kept.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    platform::fs::FileSystem& files = platform::fs::Current();
    // EEXIST is no failure here: whatever already has the name is judged by the checks below.
    // Without create, a missing folder is found by LinkStat, which ends the call with false and no
    // log line.
    if (create && files.MakeFolder(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SDLOG_ERROR("Unable to create the report folder " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (files.LinkStat(path.c_str(), &st) != 0)
        return false;
    // LinkStat describes the link itself, so a link to a folder fails S_ISDIR even when its target
    // would pass.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        SDLOG_ERROR("The report folder " + path + " is not a folder of this user; it is not used.");
        return false;
    }
    // Mask 077 keeps the rights of group and others. A folder with 0755 leaves 055, so it is
    // narrowed to 0700; one with 0700 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && files.SetPathMode(path.c_str(), 0700) != 0) {
        SDLOG_ERROR("Unable to make the report folder " + path + " private: " + std::strerror(errno));
        return false;
    }
    return true;
}

// A report GUID names a folder: only the GUID text form (braces or not)
// may, so no GUID reaches outside the reports' folder.
bool IsReportGuidText(const std::string& guid) {
    // The braced form is 38 characters: 36 of GUID and the two braces, so substr(1, 36) takes what
    // lies between them. Text with only one brace goes to IsGuidText whole, brace included.
    if (guid.size() == 38 && guid.front() == '{' && guid.back() == '}')
        return IsGuidText(guid.substr(1, 36));
    return IsGuidText(guid);
}

}  // namespace

// Returns static text that the caller must not free, and an empty string, not null, for an unknown
// type. Two pairs of types share one text (key facts and characters), so a name cannot be turned
// back into its type.
const char* ReportTypeName(int32_t reportType) {
    switch (reportType) {
    case eReportAllAnnotations: return "All Annotations Report";
    case eReportQuickMarks: return "Quick Marks Report";
    case eReportIssues: return "Issues Report";
    case eReportFullTextSearch: return "Full Text Report";
    case eReportCase: return "Case Report";
    case eReportQuillmarkUpdate: return "Quillmark Update";
    case eReportAutoTag: return "Auto Tag Report";
    case eReportKeyFacts2: return "Key Facts Report";
    case eReportTxSummary: return "Transcript Summary Report";
    case eReportCharacters: return "Characters Report";
    case eReportCaseTimeline: return "Harl Case Timeline";
    case eReportKeyFacts: return "Key Facts Report";
    case eReportCharacters2: return "Characters Report";
    default: return "";
    }
}

void CReportEngineEx::SetProgramXmlFolder(const std::string& folder) { g_programXmlFolder = folder; }

// A folder set through SetProgramXmlFolder wins. Both ways out end in a separator, because
// SetupReportDirectories appends file names to the result directly.
std::string CReportEngineEx::GetProgramXmlFolder() {
    if (!g_programXmlFolder.empty())
        return WithSeparator(g_programXmlFolder);
    // Found from the library's own file, not the host program's folder: the
    // files ship beside libdossel.so, which any program may load.
    const std::string folder = GetModuleFolderOf(reinterpret_cast<const void*>(&ReportTypeName));
    // If the library's own folder cannot be found, the folder of the running program is used in
    // its place.
    return (folder.empty() ? GetProgramFolder() : folder) + "/XML/";
}

// A null or empty folder argument leaves the default in force. The GUID given here is only a start
// value: the Create methods and DeleteReport replace it with their own. The case database may be
// null; those methods then return false, apart from a key facts report with nothing to select.
CReportEngineEx::CReportEngineEx(CBinderDB* caseDb, const std::string& reportGuid, const char* reportFolder,
                                 const char* xslFolder, CBuildProgress* progress, bool excludeRealtime)
    : m_strReportGuid(reportGuid),
      m_pBinderDB(caseDb),
      m_pProgress(progress),
      m_bExcludeRealtime(excludeRealtime) {
    // Clearing m_bDefaultFolder changes more than the path: the engine then neither makes nor
    // checks folders, nor adds the GUID to the path.
    if (reportFolder && *reportFolder) {
        m_strReportFolder = WithSeparator(reportFolder);
        m_bDefaultFolder = false;
    }
    // Unlike the report folder, this one is kept as given, with no separator added.
    if (xslFolder && *xslFolder)
        m_strXslFolder = xslFolder;
}

// Defined here, where datagroup.h makes CDataGroup a complete type, which the owning pointer
// m_pStoredGroup needs to destroy its object.
CReportEngineEx::~CReportEngineEx() = default;

// ---------------------------------------------------------------- folders

std::string CReportEngineEx::GetReportsBaseFolder() const {
    if (!m_bDefaultFolder)
        return m_strReportFolder;
    return GetUserReportsFolder() + "QVNGReports/";
}

// The effective user id is part of the name, so users who share one temp folder get separate
// report folders. It is the same id EnsurePrivateFolder compares with the folder's owner.
std::string CReportEngineEx::GetUserReportsFolder() {
    return GetTempFolderPath() + "qvreports-" + std::to_string(::geteuid()) + "/";
}

bool CReportEngineEx::CheckReportsBaseFolder(bool create) const {
    if (!m_bDefaultFolder)
        return true;
    // The outer folder goes first, because the inner one lies in it, and a failure stops before
    // the inner one is touched. With create false nothing is made, and a missing folder gives
    // false.
    return EnsurePrivateFolder(GetUserReportsFolder(), create) && EnsurePrivateFolder(GetReportsBaseFolder(), create);
}

std::string CReportEngineEx::GetReportFolder() const {
    if (!m_bDefaultFolder)
        return m_strReportFolder;
    return GetReportsBaseFolder() + m_strReportGuid + "/";
}

std::string CReportEngineEx::GetImagesFolder() const { return GetReportFolder() + "Images/"; }
std::string CReportEngineEx::GetTempImagesFolder() const { return GetReportFolder() + "TempImages/"; }
std::string CReportEngineEx::GetReportXmlPath(const std::string& name) const {
    return GetReportFolder() + name + ".xml";
}
std::string CReportEngineEx::GetReportHtmlPath(const std::string& name) const {
    return GetReportFolder() + name + ".html";
}

// Prepares the files a report needs beside its XML. A folder given to the constructor is left to
// the caller: nothing is made in it or copied to it, and the result is true. The steps can be
// repeated for the same GUID, since folders and files already there are kept.
bool CReportEngineEx::SetupReportDirectories() {
    if (!m_bDefaultFolder)
        return true;
    if (!CheckReportsBaseFolder(true)) {
        SDLOG_ERROR("Unable to create report directory in CReportEngineEx.SetupReportDirectories");
        return false;
    }
    // This also makes the report's own GUID folder, as the parent of Images. No earlier step makes
    // it, and the file copies below need it.
    if (!EnsureFolder(GetImagesFolder())) {
        SDLOG_ERROR("Unable to create report directory in CReportEngineEx.SetupReportDirectories");
        return false;
    }
    if (!EnsureFolder(GetTempImagesFolder())) {
        SDLOG_ERROR("Unable to create report images directory in CReportEngineEx.SetupReportDirectories");
        return false;
    }
    const std::string xml = GetProgramXmlFolder();
    std::error_code ec;
    const std::string dtd = GetReportFolder() + kReportDtdName;
    // An existing DTD is kept, so a second set-up for the same report skips the copy. A result
    // other than 0 from CopyFileExclusive counts as failure.
    if (!fs::exists(dtd, ec) && XFileSys::CopyFileExclusive(xml + kReportDtdName, dtd) != 0) {
        SDLOG_ERROR("Unable to copy report files to temp directory in CReportEngineEx.SetupReportDirectories");
        return false;
    }
    // One picture stands for the whole set: if it is there, the copy is skipped and the other
    // pictures are not looked at. A picture added to the program's folder later therefore does not
    // reach a report folder that is already set up.
    if (!fs::exists(GetImagesFolder() + "RptTranscript.bmp", ec)) {
        CStdFolderCopy copier(true, false, false);
        if (!copier.CopyFolder(xml, "Images/", GetReportFolder())) {
            SDLOG_ERROR(
                "Unable to copy report image files to temp directory in CReportEngineEx.SetupReportDirectories");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- SQL

// One statement with its bound values: Bind answers the placeholder.
struct CReportEngineEx::SBound {
    // Must be set before the first Bind. An SBound made without an initializer, as inside
    // SSelection, leaves the pointer unset, so each builder assigns it straight away.
    const ado::Dialect* dialect;
    std::vector<ado::Variant> params;
    // The value is stored before it is counted, so the first placeholder has number 1, the second
    // 2. The returned text belongs to this params list alone and must not be put into a statement
    // run with another list.
    std::string Bind(const ado::Variant& value) {
        params.push_back(value);
        return dialect->Placeholder(static_cast<int>(params.size()));
    }
};

// Like Table, Bit and IsPostgres, this reads the dialect through m_pBinderDB without a null check,
// so callers test the database pointer first.
std::string CReportEngineEx::Q(const std::string& name) const {
    return m_pBinderDB->GetDialect().QuoteIdentifier(name);
}

std::string CReportEngineEx::Table(int table) const { return Q(m_pBinderDB->GetTableNameByIndex(table)); }

// Written into the text as the dialect's own literal, not bound, so the same condition can appear
// in several places and statements without any parameter list.
std::string CReportEngineEx::Bit(bool on) const { return m_pBinderDB->GetDialect().Literal(ado::Variant(on)); }

bool CReportEngineEx::IsPostgres() const { return m_pBinderDB->GetDialect().GetEngine() == ado::Engine::Postgres; }

// Runs at the start of a report, before any row is inserted. It removes the rows of an earlier run
// under the same GUID, so a repeated report does not add to them, and gives the report an empty
// issue table. Failing to delete or drop is only logged; the result depends on creating the issue
// table.
bool CReportEngineEx::PrepareReportTables(const std::string& guid) {
    if (!m_pBinderDB)
        return false;
    SBound del{&m_pBinderDB->GetDialect(), {}};
    const std::string deleteSql = "DELETE FROM " + Table(bndSchema::kQVReportResultItems) + " WHERE " +
                                  Q("ReportGUID") + " = " + del.Bind(ado::Variant(guid));
    std::string error;
    if (!m_pBinderDB->RunBoundStatement(deleteSql, del.params, &error))
        SDLOG_WARN("Unable to delete the report's earlier rows: " + error);
    // The issue table is private to the connection: a temporary table of
    // the engine's own schema for temporary tables.
    const std::string issues = Table(bndSchema::kQVRptIssues);
    // The schema is named so that DROP can reach only the temporary table. Without it, when no
    // temporary table exists yet, the name would fall through to a permanent table called the
    // same.
    const std::string schema = IsPostgres() ? "pg_temp." : "temp.";
    if (!m_pBinderDB->RunStatement("DROP TABLE IF EXISTS " + schema + issues, &error))
        SDLOG_WARN("Unable to drop the temporary issue table: " + error);
    // No schema is needed here, since TEMPORARY already puts the table in the temporary one. Later
    // statements use the bare name too, which finds the temporary table first. They must run on
    // this same connection, because no other one sees the table.
    return m_pBinderDB->RunStatement("CREATE TEMPORARY TABLE " + issues + " (" + Q("IssueId") + " integer NOT NULL)",
                                     &error);
}

// Copies the chosen issue ids into the temporary table that BuildIssueClauses joins to. The ids
// are read back from the issue table, so an id without a row there adds nothing. An empty list
// runs no statement and counts as success.
bool CReportEngineEx::AddIssuesToTempTable(const CReportFilters& filters) {
    const auto& ids = filters.issues;
    // The ids go in portions because a statement can bind only a limited number of values. If
    // kIssuesPerStatement were 100, 250 ids would make three statements with 100, 100 and 50
    // values.
    for (size_t start = 0; start < ids.size(); start += kIssuesPerStatement) {
        SBound sql{&m_pBinderDB->GetDialect(), {}};
        std::string list;
        for (size_t i = start; i < std::min(ids.size(), start + kIssuesPerStatement); ++i)
            list += (list.empty() ? "" : ",") + sql.Bind(ado::Variant(ids[i]));
        const std::string text = "INSERT INTO " + Table(bndSchema::kQVRptIssues) + " (" + Q("IssueId") +
                                 ") SELECT IU." + Q("IssueId") + " FROM " + Table(bndSchema::kIssue) +
                                 " IU WHERE IU." + Q("IssueId") + " IN (" + list + ")";
        std::string error;
        if (!m_pBinderDB->RunBoundStatement(text, sql.params, &error)) {
            SDLOG_WARN("Error in setting up issue filtering for reports");
            return false;
        }
    }
    return true;
}

// The item columns of one INSERT ... SELECT, its source and order.
struct CReportEngineEx::SSelection {
    int32_t itemType = 0;
    // These are SQL expressions pasted into the statement as they stand, so they may hold quoted
    // column names, numbers and placeholders, never raw text from a user. What a report does not
    // set is written as 0, and the group index as NULL.
    std::string itemId, subItemId = "0", loc1 = "0", loc2 = "0", loc3 = "0", loc4 = "0", page = "0";
    std::string groupIndex = "NULL";
    std::string from;    // FROM ... (joins included)
    std::string where;   // conditions joined by AND, without WHERE
    // Must not be empty, since InsertRows puts it after ORDER BY twice. The selections here end it
    // with an id, so rows with equal names still get a fixed order.
    std::string order;   // ORDER BY list
    SBound bound;
};

// Turns a filled SSelection into one INSERT ... SELECT, so the rows never travel through the
// program. The error flag only chooses the log level for the text and the SQL; the result is false
// either way. No rows found is a success.
bool CReportEngineEx::InsertRows(SSelection& s, const char* errorText, bool error) {
    // The index base and the GUID are bound last but stand first in the statement. This works
    // because placeholders are made from their number; adding them must therefore stay after the
    // caller's conditions are built, with the same bound object.
    const std::string indexBase = s.bound.Bind(ado::Variant(static_cast<int64_t>(m_nNextItemIndex)));
    // A value in a select list has no type of its own on the server: the
    // GUID is cast to the column's.
    std::string guid = s.bound.Bind(ado::Variant(m_strReportGuid));
    if (IsPostgres())
        guid = "CAST(" + guid + " AS uuid)";
    // ROW_NUMBER starts at 1, hence the "- 1". With m_nNextItemIndex at 11, three rows get 11, 12
    // and 13, and the counter then moves on to 14. The selections of one report thus form a single
    // unbroken sequence, in the order they are run.
    const std::string sql =
        "INSERT INTO " + Table(bndSchema::kQVReportResultItems) + " (" + Q("ReportItemIndex") + ", " +
        Q("ReportGUID") + ", " + Q("ItemType") + ", " + Q("ItemID") + ", " + Q("SubItemID") + ", " +
        Q("Location1") + ", " + Q("Location2") + ", " + Q("Location3") + ", " + Q("Location4") + ", " + Q("Page") +
        ", " + Q("ConflateFlag") + ", " + Q("ConflateNdx") + ", " + Q("GroupIndex") + ") SELECT ROW_NUMBER() OVER (ORDER BY " +
        s.order + ") + " + indexBase + " - 1, " + guid + ", " + std::to_string(s.itemType) + ", " + s.itemId + ", " +
        s.subItemId + ", " + s.loc1 + ", " + s.loc2 + ", " + s.loc3 + ", " + s.loc4 + ", " + s.page + ", 1, 0, " +
        s.groupIndex + " FROM " + s.from + (s.where.empty() ? "" : " WHERE " + s.where) + " ORDER BY " + s.order;
    std::string text;
    int32_t count = 0;
    if (!m_pBinderDB->RunBoundStatement(sql, s.bound.params, &text, &count)) {
        if (error) {
            SDLOG_ERROR(errorText);
            SDLOG_ERROR(sql);
        } else {
            SDLOG_WARN(errorText);
            SDLOG_WARN(sql);
        }
        return false;
    }
    // Only a successful statement moves the counter, so a failed one leaves no gap in the numbers.
    if (count > 0)
        m_nNextItemIndex += static_cast<uint32_t>(count);
    return true;
}

// A condition that the item belongs to the stored group. EXISTS is used rather than a join, so
// several member rows for one item still give one report row. The group id is bound to the
// caller's statement, so the text is valid only there.
std::string CReportEngineEx::Membership(SBound& bound, int32_t groupId, const char* memberColumn,
                                        const std::string& itemColumn) const {
    return "EXISTS (SELECT 1 FROM " + Table(bndSchema::kGroupMembers) + " GM WHERE GM." + Q("GroupId") + " = " +
           bound.Bind(ado::Variant(groupId)) + " AND GM." + Q(memberColumn) + " = " + itemColumn + ")";
}

// COALESCE makes a missing value count as not realtime. A plain comparison with NULL would be
// neither true nor false, and the row would be dropped.
std::string CReportEngineEx::NotRealtime(const std::string& alias) const {
    return "COALESCE(" + alias + "." + Q("IsRealtime") + ", " + Bit(false) + ") = " + Bit(false);
}

// A type is unrestricted only when everything is selected and nothing is excluded. "All but two"
// is restricted, and so is a list of chosen items, even an empty one, which then selects nothing.
// Callers use the answer twice: to decide whether a stored group is needed and whether to add the
// Membership condition.
bool CReportEngineEx::IsRestricted(CReportFilters& filters, int type) {
    CGroupContentSet* set = filters.dataGroup.GetContentSet(type, m_pBinderDB);
    return !(set->GetAllFlag() && set->GetExcluded().empty());
}

// Saving the selection puts it in the database, where Membership can test it inside the SQL.
bool CReportEngineEx::StoreGroup(CReportFilters& filters, bool onlyActiveCharacters, ISendGroupEvent* sink) {
    // A copy under a name of its own: the caller's group, stored or not,
    // is never written or deleted by a report.
    auto copy = std::make_unique<CDataGroup>();
    copy->CopyFrom(filters.dataGroup, 0);
    copy->SetName("~Report " + m_strReportGuid);
    copy->SetVisible(false);
    copy->Save(m_pBinderDB, sink, onlyActiveCharacters);
    // The member takes the copy only after Save has returned. If Save throws, m_pStoredGroup stays
    // as it was and the copy is freed.
    m_pStoredGroup = std::move(copy);
    return true;
}

// With no stored group this gives kNewGroupId, an id that must not reach a condition. The callers
// keep to that by using the id only for restricted types, and a restricted type is what makes them
// store the group.
int32_t CReportEngineEx::StoredGroupId() const {
    return m_pStoredGroup ? m_pStoredGroup->GetId() : CDataGroup::kNewGroupId;
}

void CReportEngineEx::DeleteStoredGroup(ISendGroupEvent* sink) {
    if (!m_pStoredGroup)
        return;
    // The member is emptied before the delete, so if Delete throws, a second call finds nothing to
    // do, and the object itself is freed in any case. A group that never got an id has nothing in
    // the database to delete.
    std::unique_ptr<CDataGroup> group = std::move(m_pStoredGroup);
    if (group->GetId() != CDataGroup::kNewGroupId)
        group->Delete(m_pBinderDB, sink);
}

// Deletes the stored copy on every way out of a selection; a failing delete
// is logged there (the report's own result stands).
CReportEngineEx::SGroupScope::~SGroupScope() {
    // An exception leaving a destructor ends the program, so a CSDException is stopped here. It
    // arrives as a pointer, and TakeException puts it into an owner that e holds to the end of the
    // block.
    try {
        engine.DeleteStoredGroup(sink);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLOG_WARN("Unable to delete the report's data group: " + e->GetError());
    }
}

// ---------------------------------------------------------------- case report

bool CReportEngineEx::CreateCaseReport(const std::string& guid, CReportOptionsEx* /*options*/,
                                       CReportFilters* filters) {
    // Set first, because InsertRows stamps the rows with it and StoreGroup builds the group's name
    // from it.
    m_strReportGuid = guid;
    if (!m_pBinderDB || !filters || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for case report");
        return false;
    }
    struct SCaseType {
        int groupType;
        int table;
        const char* idColumn;
        const char* memberColumn;
        const char* orderColumn;
        int32_t itemType;
        const char* errorText;
    };
    // The order of the entries is the order of the report, since item indexes run on from one type
    // to the next. A new content type needs only an entry here, unless it has a condition of its
    // own like transcripts and characters below.
    static const SCaseType kTypes[] = {
        {EGroupCategory::eTranscripts, bndSchema::kTranscript, "TranscriptId", "TranscriptId", "Name",
         EReportItemType::eCaseTranscript, "Error in running transcript query in case report"},
        {EGroupCategory::eDocuments, bndSchema::kDocument, "DocumentId", "DocumentId", "Name",
         EReportItemType::eCaseDocument, "Error in running document query in case report"},
        {EGroupCategory::ePleadings, bndSchema::kPleading, "PleadingId", "PleadingId", "Name",
         EReportItemType::eCasePleading, "Error in running pleading query in case report"},
        {EGroupCategory::eResearch, bndSchema::kResearch, "ResearchId", "ResearchId", "Title",
         EReportItemType::eCaseResearch, "Error in running research query in case report"},
        {EGroupCategory::eKeyFacts, bndSchema::kKeyFact, "KeyFactId", "KeyFactId", "Title",
         EReportItemType::eCaseKeyFact, "Error in running KeyFact query in case report"},
        {EGroupCategory::eCharacters, bndSchema::kCharacter, "CharacterId", "CharacterId", "SortCache",
         EReportItemType::eCaseCharacter, "Error in running character query in case report"},
    };
    // Only enabled types count: a restriction on a type the report leaves out is no reason to
    // store a group.
    bool anyRestricted = false;
    for (const auto& type : kTypes)
        if (filters->dataGroup.IsTypeEnabled(type.groupType) && IsRestricted(*filters, type.groupType))
            anyRestricted = true;
    // Must come before StoreGroup, so that the return inside the loop below, or an exception, also
    // deletes the stored copy.
    SGroupScope scope{*this};
    if (anyRestricted)
        StoreGroup(*filters, true);
    for (const auto& type : kTypes) {
        if (!filters->dataGroup.IsTypeEnabled(type.groupType))
            continue;
        SSelection s;
        s.bound.dialect = &m_pBinderDB->GetDialect();
        s.itemType = type.itemType;
        s.itemId = "X." + Q(type.idColumn);
        s.groupIndex = "0";
        s.from = Table(type.table) + " X";
        std::vector<std::string> where;
        // Asked again for each type, because one restricted type causes the group to be stored,
        // while the unrestricted ones still take all their items without a membership test.
        if (IsRestricted(*filters, type.groupType))
            where.push_back(Membership(s.bound, StoredGroupId(), type.memberColumn, s.itemId));
        if (type.table == bndSchema::kTranscript && m_bExcludeRealtime)
            where.push_back(NotRealtime("X"));
        if (type.table == bndSchema::kCharacter)
            where.push_back(ActiveCharacter("X"));
        s.where = JoinAnd(where);
        s.order = "X." + Q(type.orderColumn) + ", " + s.itemId;
        if (!InsertRows(s, type.errorText, false))
            return false;
    }
    return true;
}

// Empty parts are skipped, so a builder can return empty text for "no condition": "A", "" and "B"
// give "A AND B". If all are empty, the result is empty and InsertRows leaves out WHERE. A part
// containing OR must bring its own parentheses.
std::string CReportEngineEx::JoinAnd(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        out += (out.empty() ? "" : " AND ") + part;
    }
    return out;
}

// ---------------------------------------------------------------- annotations

// The conditions that do not depend on the content type.
struct CReportEngineEx::SAnnotFilter {
    // None of these texts holds a placeholder. That is what lets one filter serve the statements
    // of all four content types, each with a parameter list of its own.
    std::string issueClause;   // on AN
    std::string authorClause;  // on AN
    std::string conditions;    // on AN
    std::string grouping = "NULL";
};

// Builds matching conditions for annotations (AN) and key facts (KF). When restricted, the item
// needs a link to an issue in the temporary table, so that table must be filled before the SQL
// runs. Unrestricted, the item needs a link to some issue, or nothing at all if items without
// issues are wanted; both clauses then stay empty.
void CReportEngineEx::BuildIssueClauses(bool restrictionApplies, const CReportFilters& filters,
                                        std::string& annotClause, std::string& keyFactClause) const {
    const std::string issues = Table(bndSchema::kQVRptIssues);
    auto inTemp = [&](int link, const char* itemColumn, const std::string& item) {
        return "EXISTS (SELECT 1 FROM " + Table(link) + " IL INNER JOIN " + issues + " RI ON RI." + Q("IssueId") +
               " = IL." + Q("IssueId") + " WHERE IL." + Q(itemColumn) + " = " + item + ")";
    };
    auto anyIssue = [&](int link, const char* itemColumn, const std::string& item) {
        return "EXISTS (SELECT 1 FROM " + Table(link) + " IL WHERE IL." + Q(itemColumn) + " = " + item + ")";
    };
    const std::string an = "AN." + Q("AnnotationId");
    const std::string kf = "KF." + Q("KeyFactId");
    annotClause.clear();
    keyFactClause.clear();
    if (restrictionApplies) {
        annotClause = inTemp(bndSchema::kIssueAnnotation, "AnnotationId", an);
        keyFactClause = inTemp(bndSchema::kIssueKeyFacts, "KeyFactId", kf);
        // The parentheses keep the OR together when JoinAnd adds further conditions. Only
        // annotations are widened to those without issues; the key fact clause still asks for a
        // chosen issue.
        if (filters.bIncludeAnnotsWithNoIssues)
            annotClause = "(" + annotClause + " OR NOT " + anyIssue(bndSchema::kIssueAnnotation, "AnnotationId", an) + ")";
    } else if (!filters.bIncludeAnnotsWithNoIssues) {
        annotClause = anyIssue(bndSchema::kIssueAnnotation, "AnnotationId", an);
        keyFactClause = anyIssue(bndSchema::kIssueKeyFacts, "KeyFactId", kf);
    }
    // Replaces the clauses built above instead of adding to them. It counts the item's links to
    // issues in the temporary table and wants as many as were chosen: with three chosen issues, an
    // annotation linked to two of them gives 2 = 3 and is left out.
    if (filters.bOnlyIncludeAnnotsWithAllIssues) {
        auto countIn = [&](int link, const char* itemColumn, const std::string& item) {
            return "(SELECT COUNT(*) FROM " + Table(link) + " IL INNER JOIN " + issues + " RI ON RI." +
                   Q("IssueId") + " = IL." + Q("IssueId") + " WHERE IL." + Q(itemColumn) + " = " + item +
                   ") = " + std::to_string(filters.issues.size());
        };
        annotClause = countIn(bndSchema::kIssueAnnotation, "AnnotationId", an);
        keyFactClause = countIn(bndSchema::kIssueKeyFacts, "KeyFactId", kf);
    }
}

// Empty text means no author condition, and an empty author list gives that too. The two reports
// using it therefore test for an empty list themselves and insert nothing then; without that test,
// choosing no author would select all of them.
std::string CReportEngineEx::BuildAuthorClause(const CReportFilters& filters) const {
    if (filters.bAllAuthorsSelected || filters.authors.empty())
        return {};
    // Ids are numbers: their decimal digits are the whole text.
    std::string list;
    for (int32_t id : filters.authors)
        list += (list.empty() ? "" : ",") + std::to_string(id);
    return "AN." + Q("UserId") + " IN (" + list + ")";
}

bool CReportEngineEx::InsertTranscriptAnnotations(bool restricted, int32_t groupId, const SAnnotFilter& f) {
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eTranscriptAnnotation;
    s.itemId = "AN." + Q("TranscriptId");
    s.subItemId = "AN." + Q("AnnotationId");
    s.loc1 = "AN." + Q("RawLocation1");
    s.loc2 = "AN." + Q("RawLocation2");
    // The next two lines widen the range to full blocks of 256 by clearing the low eight bits of
    // the start and setting those of the end. A start and end of 1000 become 768 and 1023. The
    // exact values stay in the first two locations.
    s.loc3 = "(" + s.loc1 + " & ~255)";
    s.loc4 = "(" + s.loc2 + " | 255)";
    s.groupIndex = f.grouping;
    s.from = Table(bndSchema::kAnnotation) + " AN LEFT OUTER JOIN " + Table(bndSchema::kTranscript) + " TX ON TX." +
             Q("TranscriptId") + " = AN." + Q("TranscriptId");
    // The IS NOT NULL test undoes the outer join for annotations without a transcript, so those of
    // documents and other contents drop out here. Ids of zero or below are left out as well.
    std::vector<std::string> where = {"AN." + Q("AnnotationId") + " > 0", "TX." + Q("TranscriptId") + " IS NOT NULL",
                                      f.issueClause, f.authorClause};
    if (restricted)
        where.push_back(Membership(s.bound, groupId, "TranscriptId", s.itemId));
    where.push_back(f.conditions);
    if (m_bExcludeRealtime)
        where.push_back(NotRealtime("TX"));
    s.where = JoinAnd(where);
    s.order = "TX." + Q("Name") + ", AN." + Q("RawLocation1") + ", AN." + Q("AnnotationId");
    return InsertRows(s, "Error in running transcript query in annotation report", true);
}

// One body for documents, pleadings and research, which differ only in table, name column, id
// column and item type. The variables start with the document's values, so a data type other than
// the two tested below is treated as a document.
bool CReportEngineEx::InsertDocumentAnnotations(bool restricted, int32_t dataType, int32_t groupId,
                                                const SAnnotFilter& f) {
    int table = bndSchema::kDocument;
    const char* nameColumn = "Name";
    const char* idColumn = "DocumentId";
    int32_t itemType = EReportItemType::eDocumentAnnotation;
    if (dataType == CBinderDataTypes::ePleading) {
        table = bndSchema::kPleading;
        idColumn = "PleadingId";
        itemType = EReportItemType::ePleadingAnnotation;
    } else if (dataType == CBinderDataTypes::eResearch) {
        table = bndSchema::kResearch;
        nameColumn = "Title";
        idColumn = "ResearchId";
        itemType = EReportItemType::eResearchAnnotation;
    }
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = itemType;
    s.itemId = "AN." + Q(idColumn);
    s.subItemId = "AN." + Q("AnnotationId");
    s.loc1 = "AN." + Q("RawLocation1");
    s.loc2 = "AN." + Q("RawLocation2");
    s.loc3 = "AN." + Q("RawLocation3");
    s.loc4 = "AN." + Q("RawLocation4");
    // An annotation without a display location gets page 0 rather than NULL.
    s.page = "COALESCE(AN." + Q("DisplayLocationCache") + ", 0)";
    s.groupIndex = f.grouping;
    s.from = Table(bndSchema::kAnnotation) + " AN LEFT OUTER JOIN " + Table(table) + " DC ON DC." + Q(idColumn) +
             " = AN." + Q(idColumn);
    std::vector<std::string> where = {"AN." + Q("AnnotationId") + " > 0", "DC." + Q(idColumn) + " IS NOT NULL",
                                      f.issueClause, f.authorClause};
    if (restricted)
        where.push_back(Membership(s.bound, groupId, idColumn, s.itemId));
    where.push_back(f.conditions);
    s.where = JoinAnd(where);
    s.order = "DC." + Q(nameColumn) + ", AN." + Q("DisplayLocationCache") + ", AN." + Q("RawLocation1") + ", AN." +
              Q("RawLocation2") + ", AN." + Q("AnnotationId");
    const char* text = dataType == CBinderDataTypes::eDocument ? "Error in running document query in annotation report"
                       : dataType == CBinderDataTypes::ePleading
                           ? "Error in running pleading query in annotation report"
                           : "Error in running research query in annotation report";
    return InsertRows(s, text, true);
}

// Must run after the annotations are inserted, because it finds its key facts through this
// report's rows in the result table. The GUID needs no cast here, as it is compared with a column
// that gives it its type.
bool CReportEngineEx::InsertKeyFactAnnotations(const std::string& keyFactClause, const std::string& grouping) {
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eKeyFactOfAnnotations;
    s.itemId = "KF." + Q("KeyFactId");
    s.groupIndex = grouping;
    s.from = Table(bndSchema::kKeyFact) + " KF";
    // The key facts linked to an annotation of this report.
    const std::string linked =
        "EXISTS (SELECT 1 FROM " + Table(bndSchema::kKeyFactsAnnotation) + " KA INNER JOIN " +
        Table(bndSchema::kQVReportResultItems) + " RP ON RP." + Q("SubItemID") + " = KA." + Q("AnnotationId") +
        " AND RP." + Q("ReportGUID") + " = " + s.bound.Bind(ado::Variant(m_strReportGuid)) + " AND RP." +
        Q("ItemType") + " IN (12, 13, 15, 16) WHERE KA." + Q("KeyFactId") + " = KF." + Q("KeyFactId") + ")";
    s.where = JoinAnd({linked, keyFactClause});
    s.order = "KF." + Q("Title") + ", KF." + Q("KeyFactId");
    return InsertRows(s, "Error in running keyfact query in annotation report", true);
}

// Chooses key facts by the given condition alone, not through annotations already in the report,
// so a key fact appears even if none of its annotations does. A key fact with two issues is
// inserted once in each issue's group.
bool CReportEngineEx::InsertKeyFactIssues(const std::string& condition, const std::string& grouping) {
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eKeyFactOfAnnotations;
    s.itemId = "KF." + Q("KeyFactId");
    s.groupIndex = grouping;
    s.from = Table(bndSchema::kKeyFact) + " KF";
    s.where = condition;
    s.order = "KF." + Q("Title") + ", KF." + Q("KeyFactId");
    return InsertRows(s, "Error in running keyfact query in annotation report", true);
}

// The order here is the order in the report, because each call continues the item index. The first
// failure stops the rest.
bool CReportEngineEx::InsertAnnotationsOfAllTypes(CReportFilters& filters, const SAnnotFilter& f) {
    const int32_t group = StoredGroupId();
    return InsertTranscriptAnnotations(IsRestricted(filters, EGroupCategory::eTranscripts), group, f) &&
           InsertDocumentAnnotations(IsRestricted(filters, EGroupCategory::eDocuments), CBinderDataTypes::eDocument,
                                     group, f) &&
           InsertDocumentAnnotations(IsRestricted(filters, EGroupCategory::ePleadings), CBinderDataTypes::ePleading,
                                     group, f) &&
           InsertDocumentAnnotations(IsRestricted(filters, EGroupCategory::eResearch), CBinderDataTypes::eResearch,
                                     group, f);
}

// Decides whether the report must store a group. Key facts are not asked about, because the
// annotation and issues reports take them only as a whole or not at all.
bool CReportEngineEx::AnyAnnotatedTypeRestricted(CReportFilters& filters) {
    return IsRestricted(filters, EGroupCategory::eTranscripts) || IsRestricted(filters, EGroupCategory::eDocuments) ||
           IsRestricted(filters, EGroupCategory::eResearch) || IsRestricted(filters, EGroupCategory::ePleadings);
}

// Annotations go in first and key facts last, since the latter are looked up through the former.
bool CReportEngineEx::CreateAnnotationReport(const std::string& guid, CReportOptionsEx* /*options*/,
                                             CReportFilters* filters, bool quickMarksOnly) {
    m_strReportGuid = guid;
    if (!m_pBinderDB || !filters || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for all annotations report");
        return false;
    }
    // Asking for all issues counts as a restriction even when each issue is selected, because that
    // clause counts rows in the temporary table, which is filled only under a restriction.
    const bool restriction = !filters->bAllIssuesSelected || filters->bOnlyIncludeAnnotsWithAllIssues;
    SGroupScope scope{*this};
    if (AnyAnnotatedTypeRestricted(*filters))
        StoreGroup(*filters, false);
    bool ok = true;
    if (restriction && !filters->issues.empty())
        ok = AddIssuesToTempTable(*filters);
    // No author chosen is not an error: nothing is inserted and the report succeeds empty.
    if (ok && (filters->bAllAuthorsSelected || !filters->authors.empty())) {
        SAnnotFilter f;
        std::string keyFactClause;
        BuildIssueClauses(restriction, *filters, f.issueClause, keyFactClause);
        f.authorClause = BuildAuthorClause(*filters);
        std::vector<std::string> conditions;
        if (filters->bOnlyIncludeAnnotsWithNotes)
            conditions.push_back(NonEmptyComments());
        if (!filters->bIncludeQuickHits)
            conditions.push_back("COALESCE(AN." + Q("IsQuickMark") + ", " + Bit(false) + ") = " + Bit(false));
        // Without bIncludeQuickHits the condition above already excludes quick marks, and both
        // together match nothing. A quick marks report therefore needs that option on.
        if (quickMarksOnly)
            conditions.push_back("AN." + Q("IsQuickMark") + " = " + Bit(true));
        f.conditions = JoinAnd(conditions);
        ok = InsertAnnotationsOfAllTypes(*filters, f);
        if (ok && !quickMarksOnly && filters->dataGroup.AllKeyFactsSelected(m_pBinderDB, false))
            ok = InsertKeyFactAnnotations(keyFactClause, "NULL");
    }
    return ok;
}

// Active is a number; a character without a value counts as active.
std::string CReportEngineEx::ActiveCharacter(const std::string& alias) const {
    // The parentheses matter: in "Active = 1 OR Active IS NULL AND member", AND binds first, and
    // active characters outside the group would get in.
    return "(" + alias + "." + Q("Active") + " = 1 OR " + alias + "." + Q("Active") + " IS NULL)";
}

std::string CReportEngineEx::NonEmptyComments() const {
    // Both tests are needed, since a comment can be missing or stored as empty text.
    return "AN." + Q("Comments") + " IS NOT NULL AND AN." + Q("Comments") + " <> ''";
}

// Runs the annotation selections once for each issue and writes the issue id as the group index.
// An annotation with two issues is therefore listed twice, once in each group. Those without an
// issue can follow as a last group under kNoIssueGroup.
bool CReportEngineEx::CreateIssuesReport(const std::string& guid, CReportOptionsEx* options,
                                         CReportFilters* filters) {
    m_strReportGuid = guid;
    if (!m_pBinderDB || !filters || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for all annotations report");
        return false;
    }
    // The issues in report order.
    const bool byNumber = options && options->display.bShowIssueNumbering;
    std::vector<int32_t> issueIds;
    {
        CSimpleQuerySet issues(m_pBinderDB);
        const std::string sql = "SELECT " + Q("IssueId") + " FROM " + Table(bndSchema::kIssue) + " ORDER BY " +
                                Q(byNumber ? "SortOrder" : "Name") + ", " + Q("IssueId");
        if (!issues.Open(sql)) {
            SDLOG_WARN("Error in running issue query in issues report");
            return false;
        }
        // The ids are gathered and the set is closed before the inserts begin, so no query is left
        // open on the database while the loop below writes to it.
        for (bool more = issues.MoveFirst(); more && !issues.IsEOF(); more = issues.MoveNext())
            issueIds.push_back(issues.GetFieldLong("IssueId"));
        (void)issues.Close();  // the set was only read
    }
    const bool restriction = !filters->bAllIssuesSelected;
    SGroupScope scope{*this};
    if (AnyAnnotatedTypeRestricted(*filters))
        StoreGroup(*filters, false);
    // The table is filled once for all the issues. If that fails, no rows are inserted and the
    // result is false.
    bool ok = !restriction || AddIssuesToTempTable(*filters);
    if (ok && (filters->bAllAuthorsSelected || !filters->authors.empty())) {
        std::string annotClause, keyFactClause;
        BuildIssueClauses(restriction, *filters, annotClause, keyFactClause);
        std::vector<std::string> conditions;
        if (filters->bOnlyIncludeAnnotsWithNotes)
            conditions.push_back(NonEmptyComments());
        // Quick marks are always left out here, whatever bIncludeQuickHits says, and so are
        // annotations with an AutoTagId. In the annotation report the quick marks depend on the
        // options.
        conditions.push_back("COALESCE(AN." + Q("IsQuickMark") + ", " + Bit(false) + ") = " + Bit(false));
        conditions.push_back("AN." + Q("AutoTagId") + " IS NULL");
        const bool allKeyFacts = filters->dataGroup.AllKeyFactsSelected(m_pBinderDB, false);
        // The loop goes through the sorted ids and skips those not chosen, rather than through
        // filters->issues, so the groups come out in the issues' own order.
        for (int32_t issue : issueIds) {
            if (restriction &&
                std::find(filters->issues.begin(), filters->issues.end(), issue) == filters->issues.end())
                continue;
            // Ids are numbers: their decimal digits are the whole text.
            const std::string id = std::to_string(issue);
            SAnnotFilter f;
            f.grouping = id;
            f.authorClause = BuildAuthorClause(*filters);
            f.conditions = JoinAnd(conditions);
            // The general clause and the link to this one issue must both hold. When all chosen
            // issues are demanded, an annotation thus appears in the group of each of them, but
            // only if it has them all.
            f.issueClause = JoinAnd({annotClause, "EXISTS (SELECT 1 FROM " + Table(bndSchema::kIssueAnnotation) +
                                                      " IA WHERE IA." + Q("AnnotationId") + " = AN." +
                                                      Q("AnnotationId") + " AND IA." + Q("IssueId") + " = " + id + ")"});
            ok = InsertAnnotationsOfAllTypes(*filters, f);
            if (ok && allKeyFacts)
                ok = InsertKeyFactIssues("EXISTS (SELECT 1 FROM " + Table(bndSchema::kIssueKeyFacts) + " IK WHERE IK." +
                                             Q("KeyFactId") + " = KF." + Q("KeyFactId") + " AND IK." + Q("IssueId") +
                                             " = " + id + ")",
                                         id);
            if (!ok)
                break;
        }
        // These come last so that their item indexes follow those of the real issues. The option
        // tested here also makes BuildIssueClauses let annotations without issues through, so
        // annotClause does not cancel NOT EXISTS, unless all issues are demanded.
        if (ok && filters->bIncludeAnnotsWithNoIssues) {
            const std::string last = std::to_string(kNoIssueGroup);
            SAnnotFilter f;
            f.grouping = last;
            f.authorClause = BuildAuthorClause(*filters);
            f.conditions = JoinAnd(conditions);
            f.issueClause = JoinAnd({annotClause, "NOT EXISTS (SELECT 1 FROM " + Table(bndSchema::kIssueAnnotation) +
                                                      " IA WHERE IA." + Q("AnnotationId") + " = AN." +
                                                      Q("AnnotationId") + ")"});
            ok = InsertAnnotationsOfAllTypes(*filters, f);
            if (ok && allKeyFacts)
                ok = InsertKeyFactIssues("NOT EXISTS (SELECT 1 FROM " + Table(bndSchema::kIssueKeyFacts) +
                                             " IK WHERE IK." + Q("KeyFactId") + " = KF." + Q("KeyFactId") + ")",
                                         last);
        }
    }
    return ok;
}

// ---------------------------------------------------------------- key facts

bool CReportEngineEx::CreateKeyFactsReport(const std::string& guid, CReportOptionsEx* /*options*/,
                                           CReportFilters* filters) {
    m_strReportGuid = guid;
    // With neither kind wanted there is nothing to select, which counts as success. This happens
    // before PrepareReportTables, so rows already stored under the GUID are left alone. A null
    // filter gives false.
    if (!filters || (!filters->bIncludeDisputed && !filters->bIncludeUndisputed))
        return filters != nullptr;
    if (!m_pBinderDB || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for keyfact report");
        return false;
    }
    // The sort column must be a KeyFact column: the one text that names one.
    std::string sortColumn;
    // The requested name is only compared, ignoring case, and the schema's own spelling goes into
    // the SQL. Text that matches no column, empty text included, ends the report instead of
    // reaching the ORDER BY.
    for (int c = 0; c < bndSchema::KeyFact::ColumnCount; ++c) {
        const std::string name = m_pBinderDB->GetColumnNameByIndex(bndSchema::kKeyFact, c);
        if (QVFC::AsciiEqualNoCase(name, filters->strSortKFBy))
            sortColumn = name;
    }
    if (sortColumn.empty()) {
        SDLOG_WARN("Error in running KeyFact query in keyfact report");
        SDLOG_WARN("The key facts cannot be sorted by '" + filters->strSortKFBy + "': no such column");
        return false;
    }
    const bool restricted = IsRestricted(*filters, EGroupCategory::eKeyFacts);
    SGroupScope scope{*this};
    if (restricted)
        StoreGroup(*filters, false);
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eKeyFact;
    s.itemId = "KF." + Q("KeyFactId");
    s.from = Table(bndSchema::kKeyFact) + " KF";
    // A key fact with no value counts as disputed in both the conditions and the grouping below.
    const std::string undisputed = "COALESCE(KF." + Q("IsUndisputed") + ", " + Bit(false) + ")";
    std::vector<std::string> where;
    // If both kinds are wanted, neither branch applies and no condition is added.
    if (filters->bIncludeUndisputed && !filters->bIncludeDisputed)
        where.push_back(undisputed + " <> " + Bit(false));
    else if (filters->bIncludeDisputed && !filters->bIncludeUndisputed)
        where.push_back(undisputed + " = " + Bit(false));
    if (restricted)
        where.push_back(Membership(s.bound, StoredGroupId(), "KeyFactId", s.itemId));
    s.where = JoinAnd(where);
    s.order = "KF." + Q(sortColumn) + ", KF." + Q("KeyFactId");
    // Descending order puts true before false, so undisputed key facts come first with group 1,
    // then the disputed ones with group 0. The sort and the group use the same expression, which
    // keeps each group in one piece. Without this option the group index stays NULL.
    if (filters->bGroupByUndisputed) {
        s.order = undisputed + " DESC, " + s.order;
        s.groupIndex = "CASE WHEN " + undisputed + " = " + Bit(false) + " THEN 0 ELSE 1 END";
    }
    const bool ok = InsertRows(s, "Error in running KeyFact query in keyfact report", false);
    return ok;
}

// ---------------------------------------------------------------- characters

bool CReportEngineEx::InsertCharacterTags(int32_t itemType, const char* contentColumn, bool restricted,
                                          int32_t groupId, int32_t characterId, const char* errorText) {
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = itemType;
    s.itemId = "SM." + Q(contentColumn);
    const std::string character = s.bound.Bind(ado::Variant(characterId));
    s.subItemId = "SM." + Q("CharacterId");
    s.loc1 = "SM." + Q("RawLocation1");
    s.loc2 = "SM." + Q("RawLocation2");
    // Transcript ranges are widened to blocks of 256, as in InsertTranscriptAnnotations; other
    // contents carry their own third and fourth locations.
    if (itemType == EReportItemType::eTranscriptCharacter) {
        s.loc3 = "(" + s.loc1 + " & ~255)";
        s.loc4 = "(" + s.loc2 + " | 255)";
    } else {
        s.loc3 = "SM." + Q("RawLocation3");
        s.loc4 = "SM." + Q("RawLocation4");
    }
    s.page = "COALESCE(SM." + Q("DisplayLocation") + ", 0)";
    s.groupIndex = "SM." + Q("CharacterId");
    s.from = Table(bndSchema::kCharacterSmartTags) + " SM";
    // The condition added next also keeps the kinds apart: without a restriction the content
    // column must be above 0, so tags where it is NULL or 0 are dropped. With one, membership in
    // the group takes over that part.
    std::vector<std::string> where = {"SM." + Q("CharacterId") + " = " + character};
    where.push_back(restricted ? Membership(s.bound, groupId, contentColumn, s.itemId)
                               : "COALESCE(" + s.itemId + ", 0) > 0");
    s.where = JoinAnd(where);
    s.order = s.itemId + ", SM." + Q("RawLocation1") + ", SM." + Q("SmartTagId");
    return InsertRows(s, errorText, false);
}

// Key facts are tied to characters by a link table, not by tags, so the first three locations and
// the page keep their default of 0.
bool CReportEngineEx::InsertKeyFactCharacters(bool restricted, int32_t groupId, int32_t characterId) {
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eKeyFactCharacter;
    s.itemId = "KF." + Q("KeyFactId");
    s.subItemId = "KC." + Q("CharacterId");
    s.loc4 = "4";
    s.groupIndex = "KC." + Q("CharacterId");
    s.from = Table(bndSchema::kKeyFactsCharacters) + " KC INNER JOIN " + Table(bndSchema::kKeyFact) + " KF ON KF." +
             Q("KeyFactId") + " = KC." + Q("KeyFactId");
    std::vector<std::string> where = {"KC." + Q("CharacterId") + " = " + s.bound.Bind(ado::Variant(characterId))};
    if (restricted)
        where.push_back(Membership(s.bound, groupId, "KeyFactId", s.itemId));
    s.where = JoinAnd(where);
    s.order = "KF." + Q("Title") + ", KF." + Q("KeyFactId");
    return InsertRows(s, "Error in running key fact query in Character report", false);
}

// Goes character by character and, within each, through transcripts, documents, pleadings and key
// facts, so the item indexes keep one character's rows together.
bool CReportEngineEx::CreateCharactersReport(const std::string& guid, CReportOptionsEx* options,
                                             CReportFilters* filters) {
    m_strReportGuid = guid;
    if (!m_pBinderDB || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for the character report");
        return false;
    }
    // Tested after the tables are prepared, so a call without options or filters has already
    // removed the earlier rows of this GUID.
    if (!options || !filters) {
        SDLOG_ERROR("NULL arguments were sent during the creation of the character report.");
        return false;
    }
    // Must name each type tested for membership below. If one were missing and it alone were
    // restricted, no group would be stored and its condition would carry kNewGroupId.
    const int32_t types[] = {EGroupCategory::eTranscripts, EGroupCategory::eDocuments, EGroupCategory::ePleadings,
                             EGroupCategory::eKeyFacts, EGroupCategory::eCharacters};
    bool anyRestricted = false;
    for (int32_t type : types)
        anyRestricted = anyRestricted || IsRestricted(*filters, type);
    SGroupScope scope{*this};
    if (anyRestricted)
        StoreGroup(*filters, false);
    // Worked out once, before the loop, as the answers are the same for each character.
    const bool txRestricted = IsRestricted(*filters, EGroupCategory::eTranscripts);
    const bool docRestricted = IsRestricted(*filters, EGroupCategory::eDocuments);
    const bool plRestricted = IsRestricted(*filters, EGroupCategory::ePleadings);
    const bool kfRestricted = IsRestricted(*filters, EGroupCategory::eKeyFacts);
    const int32_t group = StoredGroupId();

    // The group's active characters in sort order.
    std::vector<int32_t> characters;
    {
        SBound bound{&m_pBinderDB->GetDialect(), {}};
        std::string sql = "SELECT CH." + Q("CharacterId") + " FROM " + Table(bndSchema::kCharacter) +
                          " CH WHERE " + ActiveCharacter("CH");
        if (IsRestricted(*filters, EGroupCategory::eCharacters))
            sql += " AND " + Membership(bound, group, "CharacterId", "CH." + Q("CharacterId"));
        sql += " ORDER BY CH." + Q("SortCache") + ", CH." + Q("CharacterId");
        CSimpleQuerySet set(m_pBinderDB);
        // If the query fails, the list stays empty, the loop does nothing, and the report still
        // returns true, with no rows.
        if (set.Open(sql, bound.params)) {
            for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext())
                characters.push_back(set.GetFieldLong("CharacterId"));
            (void)set.Close();  // the set was only read
        } else {
            SDLOG_WARN("Error in running character query in Character report");
        }
    }
    // A failing content type is logged and leaves the others to run.
    for (int32_t character : characters) {
        InsertCharacterTags(EReportItemType::eTranscriptCharacter, "TranscriptId", txRestricted, group, character,
                            "Error in running transcript query in Character report");
        InsertCharacterTags(EReportItemType::eDocumentCharacter, "DocumentId", docRestricted, group, character,
                            "Error in running documents query in Character report");
        InsertCharacterTags(EReportItemType::ePleadingCharacter, "PleadingId", plRestricted, group, character,
                            "Error in running pleading query in Character report");
        InsertKeyFactCharacters(kfRestricted, group, character);
    }
    return true;
}

// ---------------------------------------------------------------- summaries

bool CReportEngineEx::CreateTranscriptSummaryReport(const std::string& guid, CReportOptionsEx* /*options*/,
                                                    CReportFilters* filters) {
    m_strReportGuid = guid;
    if (!m_pBinderDB || !filters || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for transcript summary report");
        return false;
    }
    const bool restricted = IsRestricted(*filters, EGroupCategory::eTranscripts);
    SGroupScope scope{*this};
    if (restricted)
        StoreGroup(*filters, false);
    SSelection s;
    s.bound.dialect = &m_pBinderDB->GetDialect();
    s.itemType = EReportItemType::eTranscriptSummary;
    s.itemId = "TS." + Q("TranscriptId");
    s.subItemId = "TS." + Q("SummaryId");
    // The first pair holds the summary's own start and end. The second pair comes from the display
    // locations, widened to blocks of 256: 1000 becomes 768 as a start and 1023 as an end.
    s.loc1 = "TS." + Q("StartLocation");
    s.loc2 = "TS." + Q("EndLocation");
    s.loc3 = "(TS." + Q("DisplayLocationStart") + " & ~255)";
    s.loc4 = "(TS." + Q("DisplayLocationEnd") + " | 255)";
    s.groupIndex = "0";
    s.from = Table(bndSchema::kTranscriptSummary) + " TS";
    // Without a restriction the WHERE part stays empty and the summaries of all transcripts are
    // taken.
    if (restricted)
        s.where = Membership(s.bound, StoredGroupId(), "TranscriptId", s.itemId);
    s.order = s.itemId + ", TS." + Q("StartLocation") + ", TS." + Q("SummaryId");
    const bool ok = InsertRows(s, "Error in running transcript query in transcript summary report", false);
    return ok;
}

// ---------------------------------------------------------------- removal

bool CReportEngineEx::DeleteReport(const std::string& guid) {
    // Comes before anything is removed, because the GUID becomes part of the path given to
    // remove_all. An empty one would otherwise name the folder that holds all the reports.
    if (!IsReportGuidText(guid)) {
        SDLOG_ERROR("Not a report GUID, nothing deleted: " + guid);
        return false;
    }
    m_strReportGuid = guid;
    std::error_code ec;
    // Passing false keeps a deletion from creating folders. If the base folder is missing or not
    // this user's own, no files are removed, but the rows still are.
    if (CheckReportsBaseFolder(false))
        fs::remove_all(GetReportFolder(), ec);
    // Tested only now, so the files go even when there is no case database; the result is false
    // all the same.
    if (!m_pBinderDB)
        return false;
    SBound bound{&m_pBinderDB->GetDialect(), {}};
    const std::string sql = "DELETE FROM " + Table(bndSchema::kQVReportResultItems) + " WHERE " + Q("ReportGUID") +
                            " = " + bound.Bind(ado::Variant(guid));
    std::string error;
    if (!m_pBinderDB->RunBoundStatement(sql, bound.params, &error)) {
        SDLOG_ERROR("Unable to delete the report's rows: " + error);
        return false;
    }
    return true;
}

// The list object lives only for this call and works on the engine's case database, so the engine
// keeps no list of its own. ForgetReportForCleanup is the counterpart, for the same GUID.
void CReportEngineEx::RecordReportForCleanup(const std::string& guid) {
    CReportResultsCleanupINI list(m_pBinderDB);
    list.AddReport(guid);
}

void CReportEngineEx::ForgetReportForCleanup(const std::string& guid) {
    CReportResultsCleanupINI list(m_pBinderDB);
    list.RemoveReport(guid);
}
