#include "binderdb/annotupdatebatches.h"

#include "binderdb/binderschema.h"
#include "binderdb/sqlproc.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bndSchema::kAnnotation;

// Positive ids of a list value, in order, without repeats.
std::vector<int32_t> ListOf(CSqlBatchContext& c, const char* name) {
    std::vector<int32_t> ids, out;
    if (!c.IdList(name, ids))
        return out;
    for (int32_t id : ids)
        if (id > 0 && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    return out;
}

bool InsertLinks(CSqlBatchContext& c, const char* table, const char* column, int32_t annotId,
                 const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
        if (!c.Exec("INSERT INTO " + c.Q(table) + " (" + c.Q(column) + ", " + c.Q("AnnotationId") + ") VALUES (" +
                        c.P(1) + ", " + c.P(2) + ")",
                    {ado::Variant(id), ado::Variant(annotId)}))
            return false;
    return true;
}

bool ReplaceLinks(CSqlBatchContext& c, const char* table, const char* column, int32_t annotId,
                  const std::vector<int32_t>& ids) {
    if (!c.Exec("DELETE FROM " + c.Q(table) + " WHERE " + c.Q("AnnotationId") + " = " + c.P(1),
                {ado::Variant(annotId)}))
        return false;
    return InsertLinks(c, table, column, annotId, ids);
}

bool UpdateAnnotBatch(CSqlBatchContext& c) {
    const ado::Variant idValue = c.Value("AnnotId");
    const int32_t annotId = idValue.IsEmptyOrNull() ? 0 : idValue.AsLong();
    if (!c.LockRow(kAnnotation, annotId))
        return false;
    const char* const place[] = {"DisplayLocationCache", "RawLocation1", "RawLocation2",
                                 "RawLocation3",         "RawLocation4", "RawLocation5"};
    std::string columns = c.Q("Comments");
    for (const char* column : place)
        columns += ", " + c.Q(column);
    ado::RecordsetPtr rs = c.Query("SELECT " + columns + " FROM " + c.Q("Annotation") + " WHERE " +
                                       c.Q("AnnotationId") + " = " + c.P(1),
                                   {ado::Variant(annotId)});
    if (!rs)
        return false;
    std::string oldComments;
    std::vector<ado::Variant> placeValues;
    bool found = false;
    try {
        if (!rs->IsEOF()) {
            found = true;
            const ado::Variant comments = rs->GetValue(0);
            oldComments = comments.IsEmptyOrNull() ? std::string() : comments.AsString();
            for (int i = 1; i <= 6; ++i)
                placeValues.push_back(rs->GetValue(i));
        }
    } catch (const ado::ComError& e) {
        return c.Fail(std::string("The annotation could not be read: ") + e.what());
    }
    if (!found) {
        c.SetResult("CommentChanged", ado::Variant(false));
        c.SetResult("AnnotationDeleted", ado::Variant(true));
        for (const char* column : place)
            c.SetResult(column, ado::Variant(int32_t(0)));
        return true;
    }
    const ado::Variant comments = c.Value("Comments");
    const std::string newComments = comments.IsEmptyOrNull() ? std::string() : comments.AsString();
    if (!c.Exec("UPDATE " + c.Q("Annotation") + " SET " + c.Q("Attachment") + " = " + c.P(1) + ", " +
                    c.Q("Comments") + " = " + c.P(2) + ", " + c.Q("PrimaryIssue") + " = " + c.P(3) + " WHERE " +
                    c.Q("AnnotationId") + " = " + c.P(4),
                {c.Value("Attachment"), ado::Variant(newComments), c.Value("PrimaryIssue"), ado::Variant(annotId)}))
        return false;
    if (!ReplaceLinks(c, "IssueAnnotation", "IssueId", annotId, ListOf(c, "Issues")) ||
        !ReplaceLinks(c, "KeyFactsAnnotation", "KeyFactId", annotId, ListOf(c, "KeyFacts")))
        return false;
    c.SetResult("CommentChanged", ado::Variant(newComments != oldComments));
    c.SetResult("AnnotationDeleted", ado::Variant(false));
    for (size_t i = 0; i < placeValues.size(); ++i)
        c.SetResult(place[i], placeValues[i].IsEmptyOrNull() ? ado::Variant(int32_t(0)) : placeValues[i]);
    return true;
}

bool MergeAnnotIssuesBatch(CSqlBatchContext& c) {
    const ado::Variant idValue = c.Value("AnnotId");
    const int32_t annotId = idValue.IsEmptyOrNull() ? 0 : idValue.AsLong();
    if (!c.LockRow(kAnnotation, annotId))
        return false;
    ado::Variant exists;
    if (!c.Scalar("SELECT " + c.Q("AnnotationId") + " FROM " + c.Q("Annotation") + " WHERE " + c.Q("AnnotationId") +
                      " = " + c.P(1),
                  {ado::Variant(annotId)}, exists))
        return false;
    if (exists.IsEmptyOrNull())
        return c.Fail("The annotation no longer exists.");
    std::vector<int32_t> added;
    for (int32_t issue : ListOf(c, "Issues")) {
        ado::Variant linked;
        if (!c.Scalar("SELECT " + c.Q("IssueId") + " FROM " + c.Q("IssueAnnotation") + " WHERE " + c.Q("IssueId") +
                          " = " + c.P(1) + " AND " + c.Q("AnnotationId") + " = " + c.P(2),
                      {ado::Variant(issue), ado::Variant(annotId)}, linked))
            return false;
        if (linked.IsEmptyOrNull())
            added.push_back(issue);
    }
    if (!InsertLinks(c, "IssueAnnotation", "IssueId", annotId, added))
        return false;
    const ado::Variant primary = c.Value("PrimaryIssue");
    if (!primary.IsEmptyOrNull() &&
        !c.Exec("UPDATE " + c.Q("Annotation") + " SET " + c.Q("PrimaryIssue") + " = " + c.P(1) + " WHERE " +
                    c.Q("AnnotationId") + " = " + c.P(2),
                {primary, ado::Variant(annotId)}))
        return false;
    return true;
}

}  // namespace

void RegisterAnnotationUpdateBatches() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSqlBatch({kUpdateAnnotBatch, &UpdateAnnotBatch, nullptr, true});
        RegisterSqlBatch({kMergeAnnotIssuesBatch, &MergeAnnotIssuesBatch, nullptr, true});
    });
}
