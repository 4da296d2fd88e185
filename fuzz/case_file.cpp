// Case files through the case library's reading: the input is a local case
// database (a SQLite file; other input is left alone), opened as a case and
// read through the main query sets (transcripts, documents, entries,
// issues, annotations, key facts with their links and display pane XML,
// characters, the case row and its status flags) from first row to last.
// Seeds: corpus/case_file (a new case's schema made by sqlite3 with small
// pages, and one with rows, NULLs and dangling links; endless_views.sqlite,
// a case whose every table is a view over an endless recursive query, made
// as binderdb/tests/hostilecase_test.cpp's WriteEndlessViewCase makes it,
// which the open refuses).
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/charactersets.h"
#include "binderdb/documentsets.h"
#include "binderdb/issuesets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/keyfactxmlstream.h"
#include "binderdb/transcriptsets.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Every row of an opened set, each loaded into its record.
void ReadAll(CBinderQuerySet& set) {
    if (!set.Open())
        return;
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kMagic[] = "SQLite format 3";
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return 0;
    static const qvfuzz::ScratchFile file("fuzz_case_file");
    file.Write(data, size);

    CBinderDB db;
    if (!db.OpenFile(file.Path(), false)) {
        (void)db.Close();
        return 0;
    }
    {
        CBasicTranscriptQuerySet transcripts(&db);
        ReadAll(transcripts);
        CDocumentQuerySet documents(&db);
        ReadAll(documents);
        CEntryQuerySet entries(&db);
        ReadAll(entries);
        CHierarchicalIssueQuerySet issues(&db);
        ReadAll(issues);
        CAnnotationQuerySet annotations(&db);
        ReadAll(annotations);
        CKeyFactQuerySet keyFacts(&db, true);
        ReadAll(keyFacts);
        CKeyFactIsuueQuerySet keyFactIssues(&db);
        if (keyFactIssues.OpenForAll())
            for (bool more = keyFactIssues.MoveFirst(); more; more = keyFactIssues.MoveNext()) {
            }
        CCaseQuerySet caseRow(&db, false);
        ReadAll(caseRow);
        (void)IsSecureCase(&db);

        CCharacterDisplayQuerySet characters(&db);
        if (characters.OpenForAllKeyfacts())
            for (bool more = characters.MoveFirst(); more; more = characters.MoveNext()) {
            }
        CKeyFactXmlStream xml(&db);
        (void)xml.WriteToStream(std::make_shared<CMemoryByteStream>(), nullptr, 0);
    }
    (void)db.Close();
    return 0;
}
