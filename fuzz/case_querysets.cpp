// Case databases from outside through the query sets of annotations,
// issues, data groups and the word index: the input is the case's SQLite
// file (other input is left alone), opened as a case and read by every
// reading set and operation, none of which may crash, loop or leak on any
// table contents (wrong types, NULLs, dangling ids, parents naming each
// other). Seeds: corpus/case_querysets (files the sqlite3 tool made from the
// case schema's tables with rows of every kind).
#include "binderdb/annotationsets.h"
#include "binderdb/groupsets.h"
#include "binderdb/issuesets.h"
#include "binderdb/wordindexdelegate.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

template <class Set, class Read>
void Walk(Set& set, Read read)
{
    if (!set.Open())
        return;
    int rows = 0;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF() && rows < 2000; ok = set.MoveNext(), ++rows)
        read(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char kMagic[] = "SQLite format 3";
    if (size < sizeof kMagic || size > (4u << 20) || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return 0;
    static qvfuzz::ScratchFile file("fuzz_case_querysets");
    file.Write(data, size);
    CBinderDB db;
    if (!db.ConnectString("Provider=SQLite;Data Source=" + file.Path()))
        return 0;
    db.EnableEvents(false);

    CAnnotationQuerySet annotations(&db);
    Walk(annotations, [](CAnnotationQuerySet& s) {
        CAnnotationData d;
        s.GetAnnotationData(d);
        (void)d.GetDisplayLocationText();
        int32_t type = 0;
        uint32_t id = 0;
        (void)d.GetContentId(type, id);
    });
    CAnnotationResultItemQuerySet items(&db, 1);
    Walk(items, [](CAnnotationResultItemQuerySet& s) { (void)s.HasIssue(); });
    CAnnotationsByContentQuerySet byContent(&db, 1, CBinderDataTypes::eTranscript);
    Walk(byContent, [](CAnnotationsByContentQuerySet& s) { (void)s.GetLocation(); });
    CAnnotWithPrimaryColorQuerySet colours(&db, {1, 2, 3});
    Walk(colours, [](CAnnotWithPrimaryColorQuerySet& s) { (void)s.GetPrimaryColor(); });

    CHierarchicalIssueQuerySet tree(&db);
    CCIssueDataVector issues;
    if (tree.GetIssues(issues, true))
        for (const CIssueDataPtr& issue : issues) {
            (void)issue->GetOutlineNumber();
            (void)issue->GetSortKey();
        }
    CIssueNameByAnnotIdListQuerySet names(&db, 1);
    Walk(names, [](CIssueNameByAnnotIdListQuerySet&) {});

    CBasicGroupQuerySet groups(&db);
    Walk(groups, [](CBasicGroupQuerySet&) {});
    CBasicGroupMemberByIdOnlyExOnlyOCRQuerySet members(&db, 1);
    Walk(members, [](CBasicGroupMemberByIdOnlyExOnlyOCRQuerySet&) {});

    CQVWordIndexDBDelegate wi(&db);
    uint32_t build = 0, status = 0;
    (void)wi.GetActiveBuildID(build, status, false);
    (void)wi.GetMajorVersion(status);
    (void)wi.GetMinorVersion(status);
    std::unique_ptr<IDocumentsTableSet> set(wi.CreateDocumentsTableSet());
    if (wi.GetDocumentsToIndex(*set, true))
        for (bool ok = set->MoveFirst(); ok; ok = set->MoveNext())
            (void)set->GetName();
    std::vector<SGroupMember> found;
    (void)wi.GetGroupMembers(1, found);
    (void)wi.GetDocumentsInScope(*set, nullptr, 1, nullptr, 0x3F);
    std::string text;
    (void)wi.GetNonContentText(1, kDocTypeKeyFact, text);
    (void)set->Close();
    (void)db.Close();
    return 0;
}
