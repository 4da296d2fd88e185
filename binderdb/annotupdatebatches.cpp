/*
 * Carries out two annotation changes, each in two forms: a local function that sends its
 * statements through CSqlBatchContext, and a T-SQL text that does the same work inside its own
 * transaction. Registration pairs the two forms under one batch number, so a change to one form
 * usually has to be made in its partner too. The local functions lock the annotation row, read
 * what they need, and then write; a failing statement ends them with false. They share the
 * link-table helpers: the update deletes an annotation's links and inserts the new list, while the
 * merge inserts just the links that are missing.
 */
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
    // A false return from IdList gives an empty list, not an error: the update then removes the
    // links and the merge adds none.
    if (!c.IdList(name, ids))
        return out;
    // The list 5, 0, 5, -2, 7 becomes 5, 7: 0 and -2 fail the sign test and the second 5 is
    // already in out. InsertLinks relies on this, as it adds one row for each id it gets.
    for (int32_t id : ids)
        if (id > 0 && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    return out;
}

// Runs one INSERT per id and stops at the first failure, with the earlier rows already inserted;
// callers must pass the false on so that the batch fails as a whole. Table and column go into the
// statement text, so they have to be fixed names; the ids travel as parameters.
bool InsertLinks(CSqlBatchContext& c, const char* table, const char* column, int32_t annotId,
                 const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
        if (!c.Exec("INSERT INTO " + c.Q(table) + " (" + c.Q(column) + ", " + c.Q("AnnotationId") + ") VALUES (" +
                        c.P(1) + ", " + c.P(2) + ")",
                    {ado::Variant(id), ado::Variant(annotId)}))
            return false;
    return true;
}

// The delete has to come first, or it would remove the new rows as well. With an empty list it is
// the whole job.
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
    // The order here is shared by the SELECT columns, the GetValue indexes and the result names.
    // Add or move a name and the loop bound of 6 below must still fit.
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
    // The old comments and the place values are copied out before the UPDATE, because the results
    // set at the end compare and report them.
    std::string oldComments;
    std::vector<ado::Variant> placeValues;
    bool found = false;
    try {
        if (!rs->IsEOF()) {
            found = true;
            const ado::Variant comments = rs->GetValue(0);
            oldComments = comments.IsEmptyOrNull() ? std::string() : comments.AsString();
            // Comments is column 0, so place[0] is column 1 and place[5] is column 6.
            for (int i = 1; i <= 6; ++i)
                placeValues.push_back(rs->GetValue(i));
        }
    } catch (const ado::ComError& e) {
        return c.Fail(std::string("The annotation could not be read: ") + e.what());
    }
    // A missing row is a normal outcome here: the function returns true and sets the same eight
    // result names as the path at the end.
    if (!found) {
        c.SetResult("CommentChanged", ado::Variant(false));
        c.SetResult("AnnotationDeleted", ado::Variant(true));
        for (const char* column : place)
            c.SetResult(column, ado::Variant(int32_t(0)));
        return true;
    }
    // A null comment counts as an empty one, both here and for the old text, so going from null to
    // empty is not reported as a change.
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
    // The comparison is exact: a change from "Note" to "note", or one added space, counts.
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
    // Unlike the update, the merge fails on a missing row. The explicit test is needed because an
    // UPDATE that matches no row is not an error in SQL.
    if (exists.IsEmptyOrNull())
        return c.Fail("The annotation no longer exists.");
    // With issues 3 and 8 given and 3 already linked, added holds just 8, so the insert does not
    // repeat an existing pair.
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

// The remote forms (T-SQL); Issues and KeyFacts come as quoted lists.
#define QV_ANNOT_BATCH_BEGIN "SET NOCOUNT ON\r\nBEGIN TRY\r\nBEGIN TRANSACTION\r\n"
// Each text commits before this tail, so the CATCH block rolls back just when a transaction is
// still open, then raises the error again with its message and severity for the caller to see.
#define QV_ANNOT_BATCH_END                                                                  \
    "END TRY\r\n"                                                                          \
    "BEGIN CATCH\r\n"                                                                      \
    "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\n"                                          \
    "DECLARE @Msg nvarchar(2048) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n"       \
    "RAISERROR(@Msg, @Sev, 1)\r\n"                                                         \
    "END CATCH\r\n"
// Finds list members by text: the list 12,7 becomes ,12,7, and id 7 looks for ,7, while id 2 looks
// for ,2, and does not match inside 12. The list must have no spaces, or ids after a space are
// missed. A repeated id still gives one row, as each source row is tested once. The arguments must
// be string literals, since they are joined by adjacency.
#define QV_ANNOT_LINKS(TABLE, COLUMN, SOURCE, LIST)                                         \
    "  INSERT INTO " TABLE " (" COLUMN ", AnnotationId) SELECT " COLUMN ", @AnnotId FROM "  \
    SOURCE " WHERE ',' + " LIST " + ',' LIKE '%,' + CAST(" COLUMN " AS varchar) + ',%'"     \
    " AND NOT EXISTS (SELECT 1 FROM " TABLE " L WHERE L." COLUMN " = " SOURCE "." COLUMN    \
    " AND L.AnnotationId = @AnnotId)\r\n"

// The lock hints hold the row from the first read to the commit, so the old comments cannot change
// before the UPDATE. When no row matches, the variables keep their initial 0. Casting both
// comments to varbinary compares bytes, so collation rules on case or trailing spaces play no
// part. The closing SELECT names its columns like the local form's results.
const char* const kUpdateAnnotRemote =
    "DECLARE @CommentChanged bit = 0, @AnnotationDeleted bit = 0, @OldComments nvarchar(1025),"
    " @Display int = 0, @R1 int = 0, @R2 int = 0, @R3 int = 0, @R4 int = 0, @R5 int = 0\r\n"
    QV_ANNOT_BATCH_BEGIN
    "SELECT @OldComments = Comments, @Display = ISNULL(DisplayLocationCache, 0), @R1 = RawLocation1,"
    " @R2 = RawLocation2, @R3 = RawLocation3, @R4 = RawLocation4, @R5 = ISNULL(RawLocation5, 0)"
    " FROM Annotation WITH (UPDLOCK, HOLDLOCK) WHERE AnnotationId = @AnnotId\r\n"
    "IF @@ROWCOUNT = 0 SET @AnnotationDeleted = 1\r\n"
    "ELSE BEGIN\r\n"
    "  IF CAST(@OldComments AS varbinary(max)) <> CAST(CAST(@Comments AS nvarchar(1025)) AS varbinary(max))"
    " SET @CommentChanged = 1\r\n"
    "  UPDATE Annotation SET Attachment = @Attachment, Comments = @Comments, PrimaryIssue = @PrimaryIssue"
    " WHERE AnnotationId = @AnnotId\r\n"
    "  DELETE FROM IssueAnnotation WHERE AnnotationId = @AnnotId\r\n"
    QV_ANNOT_LINKS("IssueAnnotation", "IssueId", "Issue", "@Issues")
    "  DELETE FROM KeyFactsAnnotation WHERE AnnotationId = @AnnotId\r\n"
    QV_ANNOT_LINKS("KeyFactsAnnotation", "KeyFactId", "KeyFact", "@KeyFacts")
    "END\r\n"
    "COMMIT TRANSACTION\r\n"
    "SELECT @CommentChanged AS CommentChanged, @AnnotationDeleted AS AnnotationDeleted,"
    " @Display AS DisplayLocationCache, @R1 AS RawLocation1, @R2 AS RawLocation2, @R3 AS RawLocation3,"
    " @R4 AS RawLocation4, @R5 AS RawLocation5\r\n"
    QV_ANNOT_BATCH_END;

// Severity 16 inside TRY jumps to the CATCH block, so a missing annotation skips the inserts and
// the commit.
const char* const kMergeAnnotIssuesRemote =
    QV_ANNOT_BATCH_BEGIN
    "IF NOT EXISTS (SELECT 1 FROM Annotation WITH (UPDLOCK, HOLDLOCK) WHERE AnnotationId = @AnnotId)"
    " RAISERROR('The annotation no longer exists.', 16, 1)\r\n"
    QV_ANNOT_LINKS("IssueAnnotation", "IssueId", "Issue", "@Issues")
    "IF @PrimaryIssue IS NOT NULL UPDATE Annotation SET PrimaryIssue = @PrimaryIssue WHERE AnnotationId = @AnnotId\r\n"
    "COMMIT TRANSACTION\r\n"
    QV_ANNOT_BATCH_END;

#undef QV_ANNOT_LINKS
#undef QV_ANNOT_BATCH_END
#undef QV_ANNOT_BATCH_BEGIN

}  // namespace

void RegisterAnnotationUpdateBatches() {
    // Repeated or concurrent calls register the pair once; later ones return without doing
    // anything.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSqlBatch({kUpdateAnnotBatch, &UpdateAnnotBatch, kUpdateAnnotRemote, true});
        RegisterSqlBatch({kMergeAnnotIssuesBatch, &MergeAnnotIssuesBatch, kMergeAnnotIssuesRemote, true});
    });
}
