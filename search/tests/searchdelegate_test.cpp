/*
 * Exercises the two delegates through which an engine learns about builds, versions and documents:
 * the default one, which describes a single document, and an in-memory one that keeps builds,
 * documents and groups as rows. Listings are filled into a table set, and a status set through
 * that set is written back to the delegate's row. The build cases work on real files below a
 * temporary folder. A build is created, given its folder and then committed; later builds copy the
 * active folder, and a purge drops superseded ones unless a login lock holds their folder. Many
 * cases carry state from one step to the next, so the order of statements matters.
 */
#include "search/searchdelegate.h"

#include "platform/fs/faultfs.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "testsupport/files.h"
#include "testsupport/memorydelegate.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using qvtest::CMemoryDocTableSet;
using qvtest::CMemorySearchDelegate;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// The main program's delegate: one document, number 1, of the type set;
// 2.2; build 0; no groups and nothing to index.
TEST(DefaultDelegate, DescribesOneDocument)
{
    CDefaultSearchClientDBDelegate delegate;
    delegate.SetDocumentType(5);
    // Type 2 is accepted besides the type set, and local id 77 does not stand in the way although
    // the one document has local id 1.
    for (uint16_t type = 0; type <= 12; ++type)
        EXPECT_EQ(delegate.HasDocument(77, type), type == 2 || type == 5) << type;
    // Starting build at 9 makes the later check for 0 prove that the call wrote it.
    uint32_t major = 0, minor = 0, build = 9, status = 9;
    EXPECT_EQ(delegate.GetMajorVersion(major), ESCR_OK);
    EXPECT_EQ(delegate.GetMinorVersion(minor), ESCR_OK);
    EXPECT_EQ(major * 10 + minor, 22u);
    EXPECT_EQ(delegate.GetActiveBuildID(build, status, true), ESCR_OK);
    EXPECT_EQ(build, 0u);
    EXPECT_EQ(delegate.GetMaxDocumentNumber(), 1u);

    // The delegate hands over a raw pointer that the caller owns, so the unique_ptr frees the set.
    std::unique_ptr<IDocumentsTableSet> set(delegate.CreateDocumentsTableSet());
    EXPECT_EQ(delegate.GetDocumentsInScope(*set, nullptr, 0, nullptr, 0), ESCR_OK);
    EXPECT_TRUE(set->IsOpen());
    EXPECT_TRUE(set->MoveFirst());
    EXPECT_EQ(set->GetDocNumber(), 1u);
    EXPECT_EQ(set->GetLocalId(), 1u);
    EXPECT_EQ(set->GetType(), 5u);
    EXPECT_EQ(set->GetDocStatus(), 1u);
    EXPECT_EQ(set->GetCount(), 1u);
    EXPECT_FALSE(set->MoveNext());

    std::set<uint32_t> numbers;
    EXPECT_FALSE(delegate.GetDocumentsToIndex(*set, true));
    EXPECT_FALSE(delegate.GetDocumentsToRemove(*set, numbers));
    std::vector<uint32_t> groups;
    EXPECT_FALSE(delegate.GetGroupIds(groups));
    EXPECT_FALSE(delegate.RemoveIndexFolder("x\\"));
    EXPECT_EQ(delegate.GetViewerTechWindow(), nullptr);
}

class MemoryDelegateTest : public testing::Test {
protected:
    // Each call fills a fresh set, so no rows are left over from an earlier query. A null localId
    // or type means no filter on it, and group 0 means no group.
    std::vector<uint32_t> Scope(const uint32_t* localId, int32_t group, const uint16_t* type, int32_t flags)
    {
        CMemoryDocTableSet set(&delegate);
        EXPECT_EQ(delegate.GetDocumentsInScope(set, localId, group, type, flags), ESCR_OK);
        return set.DocNumbers();
    }

    // Must stay declared before base, whose initializer reads dir.Path(): members are initialized
    // in declaration order.
    qvtest::TempDir dir{"mdel-"};
    const std::string base = dir.Path() + "\\case\\";
    CMemorySearchDelegate delegate;
};

// The active build is the highest of status 1, 4, 5 or 6; without one the
// open makes one when asked, with the base folder, "wheel\" and the build
// folder; a closed database answers 11; no version answers 37.
TEST_F(MemoryDelegateTest, OpenFindsOrMakesTheActiveBuild)
{
    uint32_t id = 0, status = 0;
    EXPECT_EQ(delegate.GetActiveBuildID(id, status, false), ESCR_NO_ACTIVE_BUILD);
    EXPECT_EQ(delegate.Open(base, false), ESCR_NO_ACTIVE_BUILD);
    EXPECT_EQ(delegate.Open(base, true), ESCR_OK);
    EXPECT_EQ(delegate.BuildStatus(0), 4u);
    EXPECT_TRUE(qvtest::Exists(dir.Path() + "/case/wheel"));
    EXPECT_TRUE(qvtest::Exists(dir.Path() + "/case/0/login.mtx"));

    // Build 3 has the higher number but status 2, which does not count as active, so build 2 with
    // status 5 wins over build 0 with status 4.
    delegate.AddBuild(3, 2);
    delegate.AddBuild(2, 5);
    EXPECT_EQ(delegate.GetActiveBuildID(id, status, false), ESCR_OK);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(status, 5u);
    // The new number follows the highest build of any status: 3 exists, so 4 is given, even though
    // the active build is 2.
    ASSERT_TRUE(delegate.CreateBuildID(id, 0));
    EXPECT_EQ(id, 4u);
    ASSERT_TRUE(delegate.CommitBuildID(4));
    EXPECT_EQ(delegate.GetActiveBuildID(id, status, false), ESCR_OK);
    EXPECT_EQ(id, 4u);

    delegate.ClearVersion();
    uint32_t version = 0;
    EXPECT_EQ(delegate.GetMajorVersion(version), ESCR_INDEX_TOO_OLD);
    // The version is still cleared here, yet the closed database is what Open reports.
    delegate.SetDatabaseOpen(false);
    EXPECT_EQ(delegate.Open(base, true), ESCR_DATABASE_FAILED);
}

// A base folder that can't be made answers 10.
TEST_F(MemoryDelegateTest, FolderThatCannotBeMadeAnswers10)
{
    // A plain file sits where a parent folder of the base is needed, so the folder cannot be
    // created below it.
    qvtest::WriteText(dir.Path() + "/file", "x");
    EXPECT_EQ(delegate.Open(dir.Path() + "\\file\\ix\\", true), ESCR_FOLDER_CREATE_FAILED);
}

// Documents through their statuses: to index, indexed, to remove; the
// listings in their orders; a set's status change reaches the host.
TEST_F(MemoryDelegateTest, DocumentsAndTheirListings)
{
    // Rows are numbered in the order added, a to d being 1 to 4, while the local ids run in
    // another order; this tells the listings' sort orders apart.
    const uint32_t a = delegate.AddDocumentRow(30, 1, kDocStatusIndexed, "a.ptx");
    const uint32_t b = delegate.AddDocumentRow(10, 2, kDocStatusToIndex, "b.pex");
    const uint32_t c = delegate.AddDocumentRow(20, 1, kDocStatusToRemove, "c.ptx");
    const uint32_t d = delegate.AddDocumentRow(5, 1, kDocStatusIndexed, "d.ptx");
    EXPECT_EQ(delegate.GetMaxDocumentNumber(), 4u);
    EXPECT_TRUE(delegate.HasDocument(30, 1));
    EXPECT_FALSE(delegate.HasDocument(20, 1));
    EXPECT_EQ(delegate.GetWIDocId(10, 2), b);

    CMemoryDocTableSet set(&delegate);
    ASSERT_TRUE(delegate.GetDocumentsToIndex(set, false));
    EXPECT_THAT(set.DocNumbers(), ElementsAre(b));
    // With true the indexed documents are listed along with the waiting one; c, marked for
    // removal, stays out.
    ASSERT_TRUE(delegate.GetDocumentsToIndex(set, true));
    EXPECT_THAT(set.DocNumbers(), ElementsAre(a, b, d));
    std::set<uint32_t> removed;
    ASSERT_TRUE(delegate.GetDocumentsToRemove(set, removed));
    EXPECT_THAT(removed, ElementsAre(c));
    ASSERT_TRUE(delegate.GetIndexedDocumentsByType(set));
    // Type 1 comes first with local ids 5 (d) and 30 (a), then type 2 with b, which is listed
    // although it still waits to be indexed.
    EXPECT_THAT(set.DocNumbers(), ElementsAre(d, a, b));  // type, then local id

    ASSERT_TRUE(delegate.GetDocumentsToIndex(set, false));
    ASSERT_TRUE(set.MoveFirst());
    set.SetDocStatus(kDocStatusIndexed);
    EXPECT_EQ(delegate.FindDocument(b)->status, kDocStatusIndexed);
    // Moving past the last row also closes the set.
    EXPECT_FALSE(set.MoveNext());
    EXPECT_FALSE(set.IsOpen());

    // The sort keys a build's caller hands on: the indexed documents only.
    delegate.SetSortPosition(d, 1);
    delegate.SetSortPosition(a, 2);
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (const SSortWordIndexRow& row : delegate.GetSortRows())
        keys.emplace_back(uint32_t(row.localId), uint32_t(row.sortPosition));  // copies: the row is packed
    // No position was set for b, so its document number 2 serves as its key, equal to the 2 given
    // to a. It is listed because its status was changed to indexed through the set above.
    EXPECT_THAT(keys, UnorderedElementsAre(std::pair(30u, 2u), std::pair(10u, uint32_t(b)), std::pair(5u, 1u)));

    // An update indexes the document again under a new number.
    ASSERT_TRUE(delegate.UpdateDocument(30, 1, "a2.ptx"));
    // The old row stays under its number, marked for removal, and local id 30 now resolves to the
    // new row 5.
    EXPECT_EQ(delegate.FindDocument(a)->status, kDocStatusToRemove);
    EXPECT_EQ(delegate.GetWIDocId(30, 1), 5u);
    ASSERT_TRUE(delegate.AddGroupMember(7, 5, 1));
    // Removing the document also ends its membership in group 7; the group query still succeeds,
    // with an empty list.
    ASSERT_TRUE(delegate.RemoveDocument(5, 1));
    std::vector<SGroupMember> members;
    ASSERT_TRUE(delegate.GetGroupMembers(7, members));
    EXPECT_THAT(members, IsEmpty());

    // A replication target starts over: removals dropped, indexed to index.
    ASSERT_TRUE(delegate.PrepareReplicationTarget(false, false));
    // With false no row is dropped. The count of 5 also shows that removing d only marked its row.
    EXPECT_EQ(delegate.Documents().size(), 5u);
    ASSERT_TRUE(delegate.PrepareReplicationTarget(true, false));
    // Rows a, c and d were marked for removal and go; b, indexed until now, and the new row 5
    // remain, both waiting to be indexed.
    ASSERT_EQ(delegate.Documents().size(), 2u);
    for (const qvtest::SMemoryDocument& doc : delegate.Documents())
        EXPECT_EQ(doc.status, kDocStatusToIndex) << doc.name;

    delegate.SetQueriesFail(true);
    EXPECT_FALSE(delegate.GetDocumentsToIndex(set, false));
    EXPECT_EQ(delegate.GetDocumentsInScope(set, nullptr, 0, nullptr, 63), ESCR_DOCUMENTS_FAILED);
}

// The scope of a query by local id, group and kind mask.
TEST_F(MemoryDelegateTest, ScopeByDocumentGroupAndKinds)
{
    const uint32_t tx = delegate.AddDocumentRow(1, 1, kDocStatusIndexed);
    const uint32_t rt = delegate.AddDocumentRow(2, 11, kDocStatusIndexed);
    const uint32_t img = delegate.AddDocumentRow(3, 2, kDocStatusIndexed);
    const uint32_t nat = delegate.AddDocumentRow(4, 3, kDocStatusIndexed);
    const uint32_t img6 = delegate.AddDocumentRow(5, 6, kDocStatusIndexed);
    const uint32_t note = delegate.AddDocumentRow(6, 8, kDocStatusIndexed);
    const uint32_t fact = delegate.AddDocumentRow(7, 10, kDocStatusIndexed);
    const uint32_t waiting = delegate.AddDocumentRow(8, 1, kDocStatusToIndex);
    // Group 9 holds img, waiting and fact, given by local id and type. The note is no member, and
    // waiting is a member that is not indexed.
    delegate.AddGroupMember(9, 3, 2);
    delegate.AddGroupMember(9, 8, 1);
    delegate.AddGroupMember(9, 7, 10);

    const uint32_t localId = 3;
    const uint16_t image = 2;
    const uint16_t transcript = 1;
    EXPECT_THAT(Scope(&localId, 9, &image, 0xFFFF), ElementsAre(img));
    // 63 sets the six low bits and brings in every indexed document, so naming group 9 does not
    // narrow the result to its members.
    EXPECT_THAT(Scope(nullptr, 9, nullptr, 63), ElementsAre(tx, rt, img, nat, img6, note, fact));
    EXPECT_THAT(Scope(nullptr, 0, nullptr, 0x0F), ElementsAre(tx, rt, img, nat, img6));
    EXPECT_THAT(Scope(nullptr, 0, nullptr, 0x4F), ElementsAre(tx, img, nat, img6));  // 0x40: no realtime
    EXPECT_THAT(Scope(nullptr, 9, nullptr, 0x10), ElementsAre(img, note, fact));     // members or notes
    EXPECT_THAT(Scope(nullptr, 9, nullptr, 64), ElementsAre(img, fact));             // members only
    // The document tx is indexed but no member, and waiting is a member but not indexed, so
    // neither passes.
    EXPECT_THAT(Scope(nullptr, 9, &transcript, 0), IsEmpty());                      // indexed members of type 1
    EXPECT_THAT(Scope(nullptr, 9, nullptr, 0), ElementsAre(img, fact, waiting));     // any status
    EXPECT_THAT(Scope(nullptr, 0, &transcript, 0), ElementsAre(tx));
    EXPECT_THAT(Scope(nullptr, 0, nullptr, 0x20), IsEmpty());

    std::string text;
    EXPECT_FALSE(delegate.GetNonContentText(1, 1, text));
}

// A later build starts from copies of the active folder's tables (and its
// numbered ".vtc" files up to the first missing one); a rebuild from empty
// files; a copy that fails fails the folder.
TEST_F(MemoryDelegateTest, BuildFoldersStartFromTheActiveOne)
{
    ASSERT_EQ(delegate.Open(base, true), ESCR_OK);
    const std::string active = base + "0\\";
    const std::string native = dir.Path() + "/case/";
    qvtest::WriteText(native + "0/text.idx", "words");
    qvtest::WriteText(native + "0/lookdoc.idx", "docs..");
    qvtest::WriteText(native + "0/1.vtc", "v1");
    qvtest::WriteText(native + "0/2.vtc", "v2");
    // Number 3 is absent on purpose: copying stops at that gap, so 4.vtc must not arrive in the
    // new folder.
    qvtest::WriteText(native + "0/4.vtc", "v4");
    ASSERT_TRUE(delegate.CreateBuildIndexFiles(active, base + "1\\", false));
    EXPECT_EQ(qvtest::ReadText(native + "1/text.idx"), "words");
    EXPECT_EQ(qvtest::ReadText(native + "1/lookdoc.idx"), "docs..");
    EXPECT_EQ(qvtest::ReadText(native + "1/2.vtc"), "v2");
    EXPECT_FALSE(qvtest::Exists(native + "1/4.vtc"));
    ASSERT_TRUE(delegate.CreateBuildIndexFiles(active, base + "2\\", true));
    EXPECT_EQ(qvtest::ReadText(native + "2/text.idx"), "");
    EXPECT_FALSE(delegate.CreateBuildIndexFiles(active, base + "2\\", true));  // exists

    FaultyFileSystem fs;
    // The first write to a path containing "/3/" fails as if the disk were full, so the fault hits
    // the new folder's files.
    fs.FailNth(Op::Write, 1, ENOSPC, "/3/");
    EXPECT_FALSE(delegate.CreateBuildIndexFiles(active, base + "3\\", false));
}

// Superseded builds go with their folders, except one an engine still
// reads, which waits for a later purge.
TEST_F(MemoryDelegateTest, PurgeKeepsAFolderInUse)
{
    ASSERT_EQ(delegate.Open(base, true), ESCR_OK);
    // Each commit supersedes the build before it, so after the loop build 2 is active and 0 and 1
    // are due for purging.
    for (uint32_t id = 1; id <= 2; ++id) {
        uint32_t made = 0;
        ASSERT_TRUE(delegate.CreateBuildID(made, 0));
        ASSERT_TRUE(delegate.CreateBuildIndexFiles(base + "0\\", base + std::to_string(made) + "\\", true));
        ASSERT_TRUE(delegate.CommitBuildID(made));
    }
    // Holds the login lock of build 1 as an engine reading that folder would.
    CLoginLock reader;
    ASSERT_TRUE(reader.Lock(base + "1\\login.mtx"));
    // A folder in use does not make the purge fail: build 0 goes, while build 1 keeps both its row
    // and its folder, so a later purge can still find it.
    ASSERT_TRUE(delegate.PurgeOldBuilds(base));
    EXPECT_THAT(delegate.BuildIds(), ElementsAre(1u, 2u));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/case/0"));
    EXPECT_TRUE(qvtest::Exists(dir.Path() + "/case/1/login.mtx"));
    reader.Unlock();
    ASSERT_TRUE(delegate.PurgeOldBuilds(base));
    EXPECT_THAT(delegate.BuildIds(), ElementsAre(2u));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/case/1"));
    EXPECT_TRUE(qvtest::Exists(dir.Path() + "/case/2/login.mtx"));
}

}  // namespace
