#include "binderdb/sourcesets.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "platform/ado/dialect.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <strings.h>

using namespace bndSchema;

namespace {

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Signed differences of the raw numbers, as the place order has them.
int SignedOrder(uint32_t a, uint32_t b) { return Order(static_cast<int32_t>(a), static_cast<int32_t>(b)); }

uint16_t PageOf(const CContentLocation& l) { return static_cast<uint16_t>(l.GetPage()); }

int ComparePlaces(uint32_t contentType, const CContentLocation& a, const CContentLocation& b) {
    switch (contentType) {
    case 0:
        return Order(a.m_nRawLocation1, b.m_nRawLocation1);
    case 12:
    case 19: {
        int c = Order(PageOf(a), PageOf(b));
        if (c == 0)
            c = SignedOrder(a.m_nRawLocation1, b.m_nRawLocation1);
        if (c == 0)
            c = SignedOrder(a.m_nRawLocation4, b.m_nRawLocation4);
        return c;
    }
    case 20: {
        const int c = Order(PageOf(a), PageOf(b));
        return c != 0 ? c : SignedOrder(a.m_nRawLocation1, b.m_nRawLocation1);
    }
    default:
        return 0;
    }
}

}  // namespace

// ---- the records ------------------------------------------------------------------

CSourceInfo::CSourceInfo(const CSourcesBasicInfo& row)
    : AnnotationId(row.AnnotationId),
      SourceId(row.SourceId),
      SourceGuid(row.SourceGuid),
      ContentType(row.ContentType),
      SourceTitle(row.SourceTitle),
      m_nKind(0) {
    Location.m_nRawLocation1 = row.RawLocation1;
    Location.m_nRawLocation2 = row.RawLocation2;
    Location.m_nRawLocation3 = row.RawLocation3;
    Location.m_nRawLocation4 = row.RawLocation4;
    Location.m_nRawLocation5 = row.RawLocation5;
    Location.m_nDisplayLocation = row.DisplayLocationCache;
}

int CSourceInfo::Compare(const CSourceInfo& other) const {
    int c = Order(ContentType, other.ContentType);
    if (c == 0)
        c = strcasecmp(SourceTitle.c_str(), other.SourceTitle.c_str());
    if (c == 0)
        c = ComparePlaces(ContentType, Location, other.Location);
    if (c == 0)
        c = Order(m_nKind, other.m_nKind);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string CSourceInfo::GetLocationText() const {
    const CTranscriptPoint point(Location.m_nDisplayLocation);
    char text[32];
    switch (ContentType) {
    case 0:
        std::snprintf(text, sizeof text, "%d:%d", static_cast<int>(point.GetPage()), static_cast<int>(point.GetLine()));
        return text;
    case 12:
    case 19:
    case 20:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(Location.GetPage()));
        return text;
    default:
        return {};
    }
}

CTranscriptRange CSourceInfo::GetTranscriptRange() const {
    return CTranscriptRange(CTranscriptPoint(Location.m_nRawLocation1), CTranscriptPoint(Location.m_nRawLocation2));
}

CReportSourceInfo::CReportSourceInfo() : DateTime(0.0) { DateTime.SetStatus(COleDateTime::invalid); }

CReportSourceInfo::CReportSourceInfo(const CSourceInfo& source) : CSourceInfo(source), DateTime(0.0) {}

std::string CReportSourceInfo::GetDateText() const {
    return DateTime.GetStatus() == COleDateTime::valid ? DateTime.Format("%b %d, %Y") : std::string();
}

// ---- the list ---------------------------------------------------------------------

void CSourceInfoVector::Add(const CSourceInfo* source) {
    if (source)
        m_items.push_back(std::make_unique<CSourceInfo>(*source));
}

void CSourceInfoVector::InsertAt(size_t position, const CSourceInfo* source) {
    if (source)
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_items.size())),
                       std::make_unique<CSourceInfo>(*source));
}

void CSourceInfoVector::DeleteSource(const CSourceInfo* source) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [source](const std::unique_ptr<CSourceInfo>& item) { return item.get() == source; });
    if (it != m_items.end())
        m_items.erase(it);
}

bool CSourceInfoVector::AddSource(const CSourceInfo* source, bool resort, uint32_t* index) {
    if (!source) {
        SDLOG_ERROR("Trying to add invalid Source.");
        return false;
    }
    Add(source);
    if (resort)
        Sort();
    if (index)
        *index = FindIndex(source->AnnotationId);
    return true;
}

void CSourceInfoVector::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const std::unique_ptr<CSourceInfo>& a, const std::unique_ptr<CSourceInfo>& b) {
                         return a->Compare(*b) < 0;
                     });
}

uint32_t CSourceInfoVector::FindIndex(uint32_t annotationId) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->AnnotationId == annotationId)
            return static_cast<uint32_t>(i);
    return 0xFFFFFFFFu;
}

// ---- the Sources table ------------------------------------------------------------

namespace {
// The number members of a Sources row, by column.
struct SSourceNumber {
    int column;
    uint32_t CSourcesBasicInfo::*member;
};
const SSourceNumber kSourceNumbers[] = {
    {Sources::AnnotationId, &CSourcesBasicInfo::AnnotationId},
    {Sources::RawLocation1, &CSourcesBasicInfo::RawLocation1},
    {Sources::RawLocation2, &CSourcesBasicInfo::RawLocation2},
    {Sources::RawLocation3, &CSourcesBasicInfo::RawLocation3},
    {Sources::RawLocation4, &CSourcesBasicInfo::RawLocation4},
    {Sources::RawLocation5, &CSourcesBasicInfo::RawLocation5},
    {Sources::DisplayLocationCache, &CSourcesBasicInfo::DisplayLocationCache},
    {Sources::ContentType, &CSourcesBasicInfo::ContentType},
    {Sources::SourceId, &CSourcesBasicInfo::SourceId},
    {Sources::IsImage, &CSourcesBasicInfo::IsImage},
};
}  // namespace

CSourcesQuerySet::CSourcesQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    // The link's key-fact column joins only with its restriction
    // (LoadKeyFactSources): without one it would read each row once per
    // link row, none without links, and could not write.
    for (int c = 0; c < Sources::ColumnCount; ++c)
        AddField(kSources, c);
}

bool CSourcesQuerySet::LoadCurrentRecord() {
    try {
        for (const SSourceNumber& n : kSourceNumbers)
            m_info.*n.member = static_cast<uint32_t>(GetFieldLong(kSources, n.column));
        m_nCurrentRowId = m_info.AnnotationId;
        m_info.SourceTitle = GetFieldString(kSources, Sources::SourceTitle);
        m_info.SourceGuid = GetFieldString(kSources, Sources::SourceGuid);
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CSourcesQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

bool CSourcesQuerySet::SetDataToRecordset() {
    try {
        bool ok = true;
        for (const SSourceNumber& n : kSourceNumbers)
            ok = ok && SetFieldLong(static_cast<long>(m_info.*n.member), kSources, n.column);
        ok = ok && SetFieldString(m_info.SourceTitle, kSources, Sources::SourceTitle) &&
             SetFieldString(m_info.SourceGuid, kSources, Sources::SourceGuid);
        if (!ok)
            SDLOG_ERROR("CSourcesQuerySet::SetDataToRecordset - failed to set appropriate information.");
        return ok;
    } catch (const std::exception&) {
        SDLOG_ERROR("CSourcesQuerySet::SetDataToRecordset - failed to set appropriate information.");
        return false;
    }
}

bool CSourcesQuerySet::LoadKeyFactSources(uint32_t keyFactId, CSourceInfoVector& list) {
    if (IsOpen() && !Close())
        return false;
    m_aRestrictions.clear();
    if (!UsesTable(kKeyFactsAnnotationSources))
        AddField(kKeyFactsAnnotationSources, KeyFactsAnnotationSources::KeyFactId);
    CDataRestriction link(kKeyFactsAnnotationSources, KeyFactsAnnotationSources::AnnotationId, kSources,
                          Sources::AnnotationId, kOpColumnEquals);
    AddModifier(&link);
    CDataRestriction byKeyFact(kKeyFactsAnnotationSources, KeyFactsAnnotationSources::KeyFactId,
                               static_cast<long>(keyFactId));
    AddModifier(&byKeyFact);
    if (!Open())
        THROW_SD_EXCEPTION(kSDErrorDatabase, "You do not have write access to this project.", nullptr);
    for (bool ok = MoveFirst(); ok; ok = MoveNext()) {
        const CSourceInfo source(m_info);
        (void)list.AddSource(&source, false);  // false only for a null source, never here
    }
    (void)Close();  // always true; the set was only read
    return true;
}

// ---- the annotation sources -------------------------------------------------------

namespace {

// The four content kinds of a source: content type, the Annotation column,
// the table, its key and its title column.
struct SSourceKind {
    int contentType;
    const char* column;
    const char* table;
    const char* key;
    const char* title;
};
const SSourceKind kSourceKinds[] = {
    {0, "TranscriptId", "Transcript", "TranscriptId", "Name"},
    {12, "DocumentId", "Document", "DocumentId", "Name"},
    {19, "PleadingId", "Pleading", "PleadingId", "Name"},
    {20, "ResearchId", "Research", "ResearchId", "Title"},
};

}  // namespace

std::string CAnnoSourceQuerySet::BuildStatement(const std::string& head, const std::string& join,
                                                const std::string& condition, bool withIsImage) const {
    const ado::Dialect& d = m_pDB->GetDialect();
    auto C = [&d](const char* table, const char* column) {
        return d.QuoteIdentifier(table) + "." + d.QuoteIdentifier(column);
    };
    std::string sql;
    for (const SSourceKind& k : kSourceKinds) {
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += head + ", " + std::to_string(k.contentType) + " AS " + d.QuoteIdentifier("ContentType") + ", " +
               C("Annotation", k.column) + " AS " + d.QuoteIdentifier("SourceId") + ", " + C(k.table, k.title) +
               " AS " + d.QuoteIdentifier("SourceTitle") + ", " + C(k.table, "GUID") + " AS " +
               d.QuoteIdentifier("SourceGuid");
        if (withIsImage) {
            // A transcript is never an image (a typed false: the union's
            // column is boolean on PostgreSQL).
            const std::string image =
                k.contentType == 0 ? (d.GetEngine() == ado::Engine::Postgres ? "FALSE" : "0") : C(k.table, "IsImage");
            sql += ", " + image + " AS " + d.QuoteIdentifier("IsImage");
        }
        sql += " FROM " + d.QuoteIdentifier("Annotation") + " " + join + " INNER JOIN " + d.QuoteIdentifier(k.table) +
               " ON " + C("Annotation", k.column) + " = " + C(k.table, k.key) + " WHERE (" +
               C("Annotation", k.column) + " IS NOT NULL) AND (" + condition + ")";
    }
    return sql + " ORDER BY " + d.QuoteIdentifier("ContentType") + ", " + d.QuoteIdentifier("SourceTitle");
}

namespace {
std::string AnnotationHead(const ado::Dialect& d, bool report) {
    std::string head = "SELECT ";
    const char* const columns[] = {"AnnotationId", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4",
                                   "RawLocation5", "DisplayLocationCache"};
    bool first = true;
    for (const char* c : columns) {
        head += std::string(first ? "" : ", ") + d.QuoteIdentifier("Annotation") + "." + d.QuoteIdentifier(c);
        first = false;
    }
    if (report)
        head += ", " + d.QuoteIdentifier("Annotation") + "." + d.QuoteIdentifier("DateTime") + ", " +
                d.QuoteIdentifier("Annotation") + "." + d.QuoteIdentifier("IsQuickMark") + ", " +
                d.QuoteIdentifier("Issue") + "." + d.QuoteIdentifier("Color");
    return head;
}
}  // namespace

void CAnnoSourceQuerySet::BuildJoinAndWhere(int mode, std::string& join, std::string& condition,
                                            bool excludeAutoTags) {
    const ado::Dialect& d = m_pDB->GetDialect();
    const std::string autoTags = excludeAutoTags ? " AND (" + d.QuoteIdentifier("Annotation") + "." +
                                                       d.QuoteIdentifier("AutoTagId") + " IS NULL)"
                                                 : std::string();
    join.clear();
    condition.clear();
    if (mode == eKeyFact) {
        join = "INNER JOIN " + d.QuoteIdentifier("KeyFactsAnnotation") + " ON " + d.QuoteIdentifier("Annotation") +
               "." + d.QuoteIdentifier("AnnotationId") + " = " + d.QuoteIdentifier("KeyFactsAnnotation") + "." +
               d.QuoteIdentifier("AnnotationId");
        condition = d.QuoteIdentifier("KeyFactsAnnotation") + "." + d.QuoteIdentifier("KeyFactId") + " = " +
                    d.Placeholder(1) + autoTags;
    } else if (mode == eAnnotation) {
        condition = d.QuoteIdentifier("Annotation") + "." + d.QuoteIdentifier("AnnotationId") + " = " +
                    d.Placeholder(1) + autoTags;
    }
}

bool CAnnoSourceQuerySet::Open(uint32_t id, int mode, bool excludeAutoTags) {
    std::string join, condition;
    BuildJoinAndWhere(mode, join, condition, excludeAutoTags);
    if (condition.empty())
        return false;  // no such mode: no statement to run
    return DoOpen(BuildStatement(AnnotationHead(m_pDB->GetDialect(), false), join, condition, false), id);
}

bool CAnnoSourceQuerySet::DoOpen(const std::string& sql, uint32_t id) {
    m_strSQL = sql;
    std::string error;
    if (!CSimpleQuerySet::Open(sql, {ado::Variant(static_cast<int32_t>(id))}, &error)) {
        SDLOG_ERROR(error + "\tAnnoSourceQuerySet");
        return false;
    }
    return true;
}

void CAnnoSourceQuerySet::ReadSourceInfo(CSourceInfo& source) const {
    source.AnnotationId = GetFieldULong("AnnotationId");
    source.ContentType = GetFieldULong("ContentType");
    source.SourceId = GetFieldULong("SourceId");
    GetFieldString("SourceGuid", source.SourceGuid);
    GetFieldString("SourceTitle", source.SourceTitle);
    source.Location.m_nRawLocation1 = GetFieldULong("RawLocation1");
    source.Location.m_nRawLocation2 = GetFieldULong("RawLocation2");
    source.Location.m_nRawLocation3 = GetFieldULong("RawLocation3");
    source.Location.m_nRawLocation4 = GetFieldULong("RawLocation4");
    source.Location.m_nRawLocation5 = GetFieldULong("RawLocation5");
    source.Location.m_nDisplayLocation = GetFieldULong("DisplayLocationCache");
}

void CReportAnnoSourceQuerySet::BuildJoinAndWhere(int mode, std::string& join, std::string& condition,
                                                  bool /*excludeAutoTags*/) {
    CAnnoSourceQuerySet::BuildJoinAndWhere(mode, join, condition, false);
    const ado::Dialect& d = m_pDB->GetDialect();
    join += " LEFT OUTER JOIN " + d.QuoteIdentifier("Issue") + " ON " + d.QuoteIdentifier("Annotation") + "." +
            d.QuoteIdentifier("PrimaryIssue") + " = " + d.QuoteIdentifier("Issue") + "." +
            d.QuoteIdentifier("IssueId");
}

bool CReportAnnoSourceQuerySet::Open(uint32_t id, int mode) {
    std::string join, condition;
    BuildJoinAndWhere(mode, join, condition, false);
    if (condition.empty())
        return false;
    return DoOpen(BuildStatement(AnnotationHead(m_pDB->GetDialect(), true), join, condition, true), id);
}

void CReportAnnoSourceQuerySet::ReadReportSourceInfo(CReportSourceInfo& source) const {
    ReadSourceInfo(source);
    bool flag = false;
    source.IsImage = GetFieldBool("IsImage", flag) && flag ? 1 : 0;
    flag = false;
    source.IsQuickMark = GetFieldBool("IsQuickMark", flag) && flag ? 1 : 0;
    (void)GetFieldDate("DateTime", source.DateTime, false);  // a NULL or missing date leaves the date marked not valid
    int32_t color = 0;
    if (ReadFieldLong("Color", color) == kReadValue) {
        source.Color = color;
        source.NoColor = 0;
    } else {
        source.Color = 0;
        source.NoColor = 1;
    }
}

bool CReportAnnoSourceQuerySet::LoadKeyFactSources(uint32_t keyFactId, int mode, CReportSourceInfoList& list) {
    bool result = false;
    try {
        if (!Open(keyFactId, mode))
            return false;
        for (bool ok = MoveFirst(); ok && !IsEOF(); ok = MoveNext()) {
            CReportSourceInfo source;
            ReadReportSourceInfo(source);
            list.push_back(source);
        }
        (void)Close();  // always true; the set was only read
        result = true;
        if (auto* db = dynamic_cast<CBinderDB*>(m_pDB)) {
            CSourcesQuerySet sources(db);
            CSourceInfoVector stored;
            sources.LoadKeyFactSources(keyFactId, stored);
            for (size_t i = 0; i < stored.GetSize(); ++i)
                list.emplace_back(*stored.GetAt(i));
        }
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (...) {  // reported to the user, as every other failure here
        ReportUnknownException(nullptr);
    }
    return result;
}
