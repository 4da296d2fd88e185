// The local case database and its content files: paths from ids (unsafe
// ones refused), putting and deleting files whole, the content tree, and
// opening a case file (access refused, Jet files read-only).
#include "binderdb/localbinderdb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

namespace fs = platform::fs;

namespace {

TEST(BinderContentFiles, PathsFollowTheProjectPath) {
    // The root is the project path with its last extension replaced by ".dir". A dot counts as an
    // extension only after the last slash: "/a/x.y/b" keeps "x.y" and has ".dir" appended, while
    // "/a/b.c.xyz" loses ".xyz" and keeps ".c".
    struct Case {
        const char* project;
        const char* root;
    } cases[] = {
        {"/a/b.xyz", "/a/b.dir"},
        {"/a/b", "/a/b.dir"},
        {"/a/x.y/b", "/a/x.y/b.dir"},
        {"/a/b.c.xyz", "/a/b.c.dir"},
    };
    for (const auto& c : cases) {
        CBinderContentFiles files(c.project);
        EXPECT_EQ(files.GetProjectFolder(), c.root) << c.project;
    }
    CBinderContentFiles files("/a/b.xyz");
    EXPECT_EQ(files.GetExhibitPath("D1"), "/a/b.dir/Exhibits/D1.pex");
    // The flag picks the extension: true gives the realtime ".rtx", false the ".ptx" seen further
    // down.
    EXPECT_EQ(files.GetTranscriptPath("T1", true), "/a/b.dir/Transcripts/T1.rtx");
    EXPECT_EQ(files.GetResultsFolder(), "/a/b.dir/Results");
    // The word index and outline folders end in a slash, the project and results folders do not.
    // Code that appends a file name has to know which kind it holds.
    EXPECT_EQ(files.GetWordIndexFolder(), "/a/b.dir/words.ftr/");
    EXPECT_EQ(files.GetCaseIniPath(), "/a/b.dir/Case.ini");
    EXPECT_EQ(files.GetResultsXMLPath("R"), "/a/b.dir/Results/R.xml");
    EXPECT_EQ(files.GetOutlineFolder(), "/a/b.dir/Outlines/");
    // The reader's form of a package path, through the base as a host asks:
    // the package itself here, whatever the remote form's arguments.
    CBinderContentFiles& asked = files;
    for (int32_t named : {0, 1}) {
        EXPECT_EQ(asked.GetExhibitPath("D1", true, named), "/a/b.dir/Exhibits/D1.pex");
        EXPECT_EQ(asked.GetResearchPath("D1", false, named), "/a/b.dir/Research/D1.pex");
        EXPECT_EQ(asked.GetPleadingPath("D1", true, named), "/a/b.dir/Pleadings/D1.pex");
    }

    // The type code picks both the folder and the extension. Types without a content file, such as
    // 16 and -1, give an empty path, so a caller must test for that before using the result.
    struct TypeCase {
        int type;
        const char* path;
    } types[] = {
        {0, "/a/b.dir/Transcripts/I.ptx"},   {12, "/a/b.dir/Exhibits/I.pex"}, {19, "/a/b.dir/Pleadings/I.pex"},
        {20, "/a/b.dir/Research/I.pex"},     {23, "/a/b.dir/StarAnnotations/I.xml"},
        {25, "/a/b.dir/Video/I.xml"},        {30, "/a/b.dir/Outlines/I.pex"}, {31, "/a/b.dir/OCR/I.xml"},
        {16, ""},                            {-1, ""},
    };
    for (const auto& t : types)
        EXPECT_EQ(files.GetContentPath(t.type, "I"), t.path) << t.type;
}

TEST(BinderContentFiles, IdsThatAreNotOneFileNameGiveNoPath) {
    qvtest::TempDir dir("qvcontent-");
    const std::string project = dir.Path() + "/case.xyz";
    CBinderContentFiles::CreateContentFolders(project);
    CBinderContentFiles files(project);
    const std::string source = dir.Path() + "/source.pex";
    qvtest::WriteText(source, "new");
    // The explicit length 3 keeps the zero byte inside the string. Built from the bare literal it
    // would end at "a", which is an acceptable id. Backslashes are refused just as slashes are.
    const std::string unsafe[] = {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", std::string("a\0b", 3),
                                  "..\\..\\x", "a\\..\\b", "a/../b"};
    for (const std::string& id : unsafe) {
        for (int type : {0, 12, 19, 20, 23, 25, 30, 31})
            EXPECT_EQ(files.GetContentPath(type, id), "") << type;
        EXPECT_EQ(files.GetResultsXMLPath(id), "");
        EXPECT_FALSE(files.PutFile(12, source, id));
        EXPECT_FALSE(files.DeleteContentFile(12, id));
        // Deleting a transcript that is merely missing answers true, so false here shows that the
        // id itself was refused, before the question of whether a file exists.
        EXPECT_FALSE(files.DeleteContentFile(0, id));
    }
    // These are the places an escaping id would reach: "../x" joined to the Exhibits folder lands
    // in case.dir, and two steps up, as in "..\\..\\x" read with slashes, lands beside the
    // project.
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/case.dir/x.pex"));
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/x.pex"));
    EXPECT_TRUE(qvtest::Exists(source));
}

// Dots inside an id are part of its name: "x." was refused once, as its
// transcript "x..ptx" held "..", and so was "a..b".
TEST(BinderContentFiles, IdsWithDotsInsideAreFileNames) {
    qvtest::TempDir dir("qvcontent-");
    const std::string project = dir.Path() + "/case.xyz";
    CBinderContentFiles::CreateContentFolders(project);
    CBinderContentFiles files(project);
    const std::string source = dir.Path() + "/source.pex";
    qvtest::WriteText(source, "new");
    // Only a whole id of "." or ".." means a folder; "..." and "..x" are ordinary names. The check
    // therefore has to look at the id as a whole and not search the finished path for "..".
    for (const char* id : {"x.", "a..b", "...", "..x", "x.."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(files.GetTranscriptPath(id, false), dir.Path() + "/case.dir/Transcripts/" + id + ".ptx");
        EXPECT_EQ(files.GetResultsXMLPath(id), dir.Path() + "/case.dir/Results/" + id + ".xml");
        EXPECT_TRUE(files.PutFile(12, source, id));
        EXPECT_TRUE(qvtest::Exists(dir.Path() + "/case.dir/Exhibits/" + id + ".pex"));
    }
}

// Gives each test a fresh project with its content tree and a source file outside that tree. The
// temporary folder is declared first, so it is built before the members that hold paths into it
// and destroyed after them.
class ContentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_project = m_dir.Path() + "/case.xyz";
        CBinderContentFiles::CreateContentFolders(m_project);
        m_files = CBinderContentFiles(m_project);
        // Several tests make PutFile fail on every attempt, and a failing rename is tried ten
        // times; a wait of zero keeps those retries from slowing the run.
        m_files.SetPutFileRetryWait(0);
        m_source = m_dir.Path() + "/source.pex";
        qvtest::WriteText(m_source, "new contents");
    }

    qvtest::TempDir m_dir{"qvcontent-"};
    std::string m_project;
    std::string m_source;
    CBinderContentFiles m_files;
};

TEST_F(ContentFilesTest, PutFileCopiesWholeAndKeepsTheOldFileWhenTheCopyFails) {
    const std::string target = m_files.GetExhibitPath("D1");
    // Type 12 and GetExhibitPath must agree on the place: the put goes by type code, the check by
    // the named path.
    ASSERT_TRUE(m_files.PutFile(12, m_source, "D1"));
    EXPECT_EQ(qvtest::ReadText(target), "new contents");
    // The item's own file: nothing to do.
    EXPECT_TRUE(m_files.PutFile(12, target, "D1"));
    // Source and target were the same file in that call. A copy that truncated its target before
    // reading would have emptied the document, so the contents are checked as well as the answer.
    EXPECT_EQ(qvtest::ReadText(target), "new contents");

    // The source now differs from the file in place, so the checks below can tell an old file that
    // was kept from one that was replaced.
    qvtest::WriteText(m_source, "newer contents");
    {
        // The rename into place fails every time: ten attempts, then false,
        // and the file in place is the old one, with no temporary beside it.
        fs::FaultyFileSystem faults([](const fs::Call& c) {
            // Only the rename fails, so the new text is written out in full before each attempt
            // breaks off. The number of recorded renames is thus the number of attempts.
            return c.op == fs::Op::Rename ? fs::Fault::Error(EBUSY) : fs::Fault::None();
        });
        EXPECT_FALSE(m_files.PutFile(12, m_source, "D1"));
        int renames = 0;
        for (const auto& call : faults.Calls())
            renames += call.op == fs::Op::Rename ? 1 : 0;
        EXPECT_EQ(renames, 10);
    }
    EXPECT_EQ(qvtest::ReadText(target), "new contents");
    // The folder is listed rather than one name tested, because a leftover temporary could have
    // any name.
    std::vector<std::string> names;
    ASSERT_EQ(fs::System().ListFolder((m_files.GetProjectFolder() + "/Exhibits").c_str(), names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"D1.pex"});

    // A copy that fails a few times and then goes through.
    {
        // The count lives outside the lambda and is captured by reference, so it runs on across
        // attempts. It drops only on renames, as && skips it for other operations: 3, 2 and 1
        // fail, 0 lets the fourth rename through, well within the ten attempts.
        int failures = 3;
        fs::FaultyFileSystem faults([&](const fs::Call& c) {
            return c.op == fs::Op::Rename && failures-- > 0 ? fs::Fault::Error(EBUSY) : fs::Fault::None();
        });
        EXPECT_TRUE(m_files.PutFile(12, m_source, "D1"));
    }
    EXPECT_EQ(qvtest::ReadText(target), "newer contents");
    // A source that cannot be opened must not leave an empty document behind under the new id.
    EXPECT_FALSE(m_files.PutFile(12, m_dir.Path() + "/missing", "D2"));
    EXPECT_FALSE(qvtest::Exists(m_files.GetExhibitPath("D2")));
}

// Each step of the copy failing in turn: PutFile answers false after its
// attempts, the file in place is the old one whole and nothing is left
// beside it.
TEST_F(ContentFilesTest, PutFileFailingAnyStepOfTheCopyKeepsTheOldFile) {
    const std::string target = m_files.GetExhibitPath("D1");
    ASSERT_TRUE(m_files.PutFile(12, m_source, "D1"));
    // The size matters for the short writes at the end: 262144 bytes at no more than 1000 a write
    // need at least 263 writes, so a copy that ignored the count written would lose most of the
    // text.
    std::string big(256 * 1024, 'x');
    qvtest::WriteText(m_source, big);
    // The path part aims the fault at one side of the copy. Open and Read fail on the source;
    // Create, Write, Flush and Close fail on whatever file the copy makes in the Exhibits folder,
    // matched by folder because its temporary name is not known here.
    const struct {
        fs::Op op;
        int error;
        const char* pathPart;
    } cases[] = {
        {fs::Op::Open, EACCES, "source.pex"}, {fs::Op::Read, EIO, "source.pex"},   {fs::Op::Create, ENOSPC, "Exhibits"},
        {fs::Op::Write, ENOSPC, "Exhibits"},  {fs::Op::Flush, EIO, "Exhibits"},    {fs::Op::Close, EIO, "Exhibits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fs::OpName(c.op));
        {
            fs::FaultyFileSystem faults([&](const fs::Call& call) {
                return call.op == c.op && call.path.find(c.pathPart) != std::string::npos ? fs::Fault::Error(c.error)
                                                                                         : fs::Fault::None();
            });
            EXPECT_FALSE(m_files.PutFile(12, m_source, "D1"));
            // A fault on an operation that never runs proves nothing, so the recorded calls must
            // show that the step was reached.
            bool asked = false;
            for (const auto& call : faults.Calls())
                asked = asked || call.op == c.op;
            EXPECT_TRUE(asked) << "the copy never took this step";
        }
        EXPECT_EQ(qvtest::ReadText(target), "new contents");
        std::vector<std::string> names;
        ASSERT_EQ(fs::System().ListFolder((m_files.GetProjectFolder() + "/Exhibits").c_str(), names), 0);
        EXPECT_EQ(names, std::vector<std::string>{"D1.pex"});
    }
    // A star annotation's folder that cannot be made: refused, nothing put.
    ASSERT_EQ(::system(("rm -rf '" + m_files.GetProjectFolder() + "/StarAnnotations'").c_str()), 0);
    {
        fs::FaultyFileSystem faults([](const fs::Call& call) {
            return call.op == fs::Op::MakeFolder ? fs::Fault::Error(EACCES) : fs::Fault::None();
        });
        // PutFile makes a missing star annotation folder itself, so refusing MakeFolder stops it
        // before there is anywhere to copy to.
        EXPECT_FALSE(m_files.PutFile(23, m_source, "S1"));
    }
    EXPECT_FALSE(qvtest::Exists(m_files.GetStarAnnotationPath("S1")));
    // Writes cut short all the way: the copy still lands whole.
    {
        fs::FaultyFileSystem faults([](const fs::Call& call) {
            return call.op == fs::Op::Write ? fs::Fault::Short(1000) : fs::Fault::None();
        });
        EXPECT_TRUE(m_files.PutFile(12, m_source, "D1"));
    }
    EXPECT_EQ(qvtest::ReadText(target), big);
}

TEST_F(ContentFilesTest, PutFileMakesTheStarAndOutlineFolders) {
    ASSERT_EQ(::system(("rm -rf '" + m_files.GetProjectFolder() + "/StarAnnotations' '" +
                        m_files.GetProjectFolder() + "/Outlines'").c_str()),
              0);
    // Types 23 and 30 are the ones whose folder PutFile creates on demand; the Research folder
    // below shows that this is not done for type 20.
    EXPECT_TRUE(m_files.PutFile(23, m_source, "S1"));
    EXPECT_TRUE(m_files.PutFile(30, m_source, "O1"));
    EXPECT_EQ(qvtest::ReadText(m_files.GetStarAnnotationPath("S1")), "new contents");
    EXPECT_EQ(qvtest::ReadText(m_files.GetOutlinePath("O1")), "new contents");
    // Other kinds' folders are the content tree's: a missing one fails.
    ASSERT_EQ(::system(("rm -rf '" + m_files.GetProjectFolder() + "/Research'").c_str()), 0);
    EXPECT_FALSE(m_files.PutFile(20, m_source, "R1"));
}

TEST_F(ContentFilesTest, DeleteContentFile) {
    // The answer for a missing file depends on the type: a transcript that is not there counts as
    // deleted, a document does not. Callers cannot read false as "still on disk".
    EXPECT_TRUE(m_files.DeleteContentFile(0, "T1"));   // a missing transcript
    EXPECT_FALSE(m_files.DeleteContentFile(12, "D1"));  // a missing document
    ASSERT_TRUE(m_files.PutFile(12, m_source, "D1"));
    // The star annotation carries the same id as its document but lives in another folder.
    // Deleting the document below must take this file with it, or the marks would outlive what
    // they belong to.
    ASSERT_TRUE(m_files.PutFile(23, m_source, "D1"));
    EXPECT_TRUE(m_files.ContentFileExists(23, "D1"));
    EXPECT_TRUE(m_files.DeleteContentFile(12, "D1"));
    EXPECT_FALSE(qvtest::Exists(m_files.GetExhibitPath("D1")));
    EXPECT_FALSE(qvtest::Exists(m_files.GetStarAnnotationPath("D1")));
}

TEST(BinderContentFiles, CreateContentFoldersLaysOutTheTree) {
    qvtest::TempDir dir("qvcontent-");
    const std::string definitions = dir.Path() + "/XML";
    ASSERT_EQ(::mkdir(definitions.c_str(), 0700), 0);
    qvtest::WriteText(definitions + "/ocr2002_11_07.dtd", "<!ELEMENT ocr ANY>");
    qvtest::WriteText(definitions + "/bndr2001_02_12.dtd", "<!ELEMENT bndr ANY>");
    // The folder is a static setting shared by the whole process. It has to be set before the tree
    // is made, since that is when the definitions are copied, and it is cleared afterwards so that
    // later tests do not inherit a folder that is gone.
    CBinderContentFiles::SetDefinitionFolder(definitions);
    // Neither "deep" nor "er" exists yet, so the missing parents have to be made too.
    const std::string project = dir.Path() + "/deep/er/case.xyz";
    EXPECT_TRUE(CBinderContentFiles::CreateContentFolders(project));
    CBinderContentFiles::SetDefinitionFolder({});
    const std::string root = dir.Path() + "/deep/er/case.dir/";
    for (const char* name : {"Exhibits", "OCR", "Results", "Transcripts", "Research", "Pleadings", "Outlines",
                             "users.tbl", "StarAnnotations", "Video"})
        EXPECT_TRUE(qvtest::IsFolder(root + name)) << name;
    // Each definition goes to the folder of the files it describes: the ocr one to OCR, the bndr
    // one to Video.
    EXPECT_EQ(qvtest::ReadText(root + "OCR/ocr2002_11_07.dtd"), "<!ELEMENT ocr ANY>");
    EXPECT_EQ(qvtest::ReadText(root + "Video/bndr2001_02_12.dtd"), "<!ELEMENT bndr ANY>");
    // Again over an existing tree: still true, nothing lost.
    qvtest::WriteText(root + "Exhibits/D1.pex", "kept");
    EXPECT_TRUE(CBinderContentFiles::CreateContentFolders(project));
    EXPECT_EQ(qvtest::ReadText(root + "Exhibits/D1.pex"), "kept");
}

// ---- the case file -----------------------------------------------------------

class LocalCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_project = m_dir.Path() + "/Smith.xyz";
        m_mdf = m_dir.Path() + "/Smith.mdf";
        // Tests work on a copy because they write to the case, and the template is shared between
        // them.
        ASSERT_EQ(fs::ReplaceWithCopy(QV_CASE_TEMPLATE, m_mdf, {}), 0);
    }
    // The source is static and would otherwise carry one test's preferred folder into the next.
    void TearDown() override { CLocalBinderDB::SetPreferredCaseFolderSource({}); }

    qvtest::TempDir m_dir{"qvlocalcase-"};
    std::string m_project;
    std::string m_mdf;
};

TEST_F(LocalCaseTest, AttachOpensTheProjectsCaseFile) {
    CLocalBinderDB db({m_project, true});
    EXPECT_EQ(db.GetProjectFolder(), m_dir.Path() + "/Smith.dir");
    EXPECT_EQ(db.GetProjectIdManager().GetPath(), m_project);
    ASSERT_TRUE(db.Connect("", "", m_mdf, kLocalCaseServer, true, m_project));
    EXPECT_EQ(db.GetConnected(), 1);
    EXPECT_TRUE(db.IsAttached());
    ado::Variant version;
    ASSERT_TRUE(db.ExecuteScalar("SELECT Version FROM CaseInfo", version));
    EXPECT_EQ(version.AsLong(), 17);
    // A plain write goes through here, unlike on the Jet case further down, where the same method
    // answers false.
    EXPECT_TRUE(db.RunStatement("UPDATE CaseInfo SET MinorVersion = 6"));
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(db.GetConnected(), 0);

    // The local marker in any letter case opens the file too.
    CLocalBinderDB marker({m_project, true});
    EXPECT_TRUE(marker.Connect("", "", m_mdf, ".\\harlQuovella", false, m_project));
    // IsAttached follows the attach argument, not the kind of server: the same local file is open
    // here, but attach was false.
    EXPECT_FALSE(marker.IsAttached());
    EXPECT_TRUE(marker.Close());

    // No case file: no connection, and none is made.
    CLocalBinderDB missing({m_dir.Path() + "/Jones.xyz", true});
    EXPECT_FALSE(missing.Connect("", "", "", kLocalCaseServer, true, m_dir.Path() + "/Jones.xyz"));
    EXPECT_EQ(missing.GetConnected(), 0);
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/Jones.mdf"));
}

TEST_F(LocalCaseTest, AccessRefusedOutsideThePreferredFolderThrows) {
    // The refusal is injected for this one path and for Open alone; other files open as usual.
    // File permissions would not do for this, as they do not stop a process running as root.
    fs::FaultyFileSystem faults([&](const fs::Call& c) {
        return c.op == fs::Op::Open && c.path == m_mdf ? fs::Fault::Error(EACCES) : fs::Fault::None();
    });
    // No preferred folder: the refusal is the answer.
    EXPECT_FALSE(CLocalBinderDB::AttachLocalMDF("", kLocalCaseServer, "", "", m_mdf));
    // Inside the preferred folder (letter case aside): the answer, no exception.
    std::string folder = m_dir.Path();
    // The folder now differs from the real path in letter case only. The cast to unsigned char is
    // needed because toupper is undefined for negative char values.
    for (char& c : folder)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The lambda refers to the local string, which stays alive until the source is replaced below.
    CLocalBinderDB::SetPreferredCaseFolderSource([&] { return folder; });
    EXPECT_FALSE(CLocalBinderDB::AttachLocalMDF("", kLocalCaseServer, "", "", m_mdf));
    // Elsewhere: the user is told where to move the case.
    CLocalBinderDB::SetPreferredCaseFolderSource([] { return std::string("/srv/cases"); });
    CLocalBinderDB db({m_project, true});
    try {
        db.Connect("", "", m_mdf, kLocalCaseServer, true, m_project);
        // Reached only when Connect returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorDatabase);
        // The source gave "/srv/cases" with no slash at the end; the message adds one.
        EXPECT_EQ(e->GetDetails(), "Try moving the case to the preferred case folder /srv/cases/.");
    }
    // The exception must not leave a half-open connection behind.
    EXPECT_EQ(db.GetConnected(), 0);
}

TEST(LocalJetCase, WritesAreRefusedNotLost) {
    qvtest::TempDir dir("qvjetcase-");
    const std::string path = dir.Path() + "/old.mdb";
    ASSERT_EQ(fs::ReplaceWithCopy(QV_JET_TEST_DATA "/nwind.mdb", path, {}), 0);
    // The bytes are taken before the first connection and compared after Close, so a change made
    // while opening or closing would show as well as one made by the DELETE.
    const std::string before = qvtest::ReadText(path);
    CLocalBinderDB db({dir.Path() + "/old.xyz", true});
    IJetDBConnParams params;
    params.SetParam("Data Source", path);
    ASSERT_TRUE(db.Connect(&params));
    EXPECT_TRUE(db.IsReadOnlyJetCase());
    ado::Variant count;
    ASSERT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM Customers", count));
    // With an empty table the counts before and after would match even if the DELETE had run.
    EXPECT_GT(count.AsLong(), 0);
    EXPECT_FALSE(db.RunStatement("DELETE FROM Customers"));
    ado::Variant after;
    ASSERT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM Customers", after));
    EXPECT_EQ(after.AsLong(), count.AsLong());
    EXPECT_TRUE(db.Close());
    // The read-only state belongs to the open connection and ends with it.
    EXPECT_FALSE(db.IsReadOnlyJetCase());
    EXPECT_EQ(qvtest::ReadText(path), before);
}

// A session manager that opens nothing itself and, in its realtime form,
// has one running realtime file.
class FakeSessions : public CTXSessionMgr, public IRunningRealtimeFiles {
public:
    // Answering null makes GetTxFile go on to the realtime files; the recorded path shows what it
    // asked for first.
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey&) override {
        opened.push_back(path);
        return nullptr;
    }
    CTXFile* GetRunningRealtimeFile(const std::string& path) override {
        realtime.push_back(path);
        // The file returned is a member of this object, so the pointer is good only as long as the
        // fake lives.
        return path == running ? &file : nullptr;
    }
    std::vector<std::string> opened;
    std::vector<std::string> realtime;
    std::string running;
    CTXFile file;
};

TEST(LocalCaseTranscripts, TheRunningRealtimeFileStandsInForAMissingTranscript) {
    CLocalBinderDB db({"/cases/Smith.xyz", true});
    FakeSessions sessions;
    sessions.running = "/cases/Smith.dir/Transcripts/T1.rtx";
    // The ".ptx" is tried first through OpenSession. When that gives null, the same id is looked
    // up as a running ".rtx", which matches the path set above.
    EXPECT_EQ(db.GetTxFile("T1", 0, &sessions), &sessions.file);
    EXPECT_EQ(sessions.opened, std::vector<std::string>{"/cases/Smith.dir/Transcripts/T1.ptx"});
    EXPECT_EQ(db.GetTxFile("T2", 0, &sessions), nullptr);
    EXPECT_EQ(sessions.realtime.back(), "/cases/Smith.dir/Transcripts/T2.rtx");
    // No manager, or an id that is no file name: nothing is opened.
    EXPECT_EQ(db.GetTxFile("T1", 0, nullptr), nullptr);
    // Cleared so that the check after the next call sees that call alone.
    sessions.opened.clear();
    EXPECT_EQ(db.GetTxFile("../T1", 0, &sessions), nullptr);
    EXPECT_TRUE(sessions.opened.empty());
    // The plain manager has no realtime form.
    CTXSessionMgr plain;
    // GetTxFile takes the manager by its base type and has to find out whether it also offers
    // running realtime files; without them the answer is null.
    EXPECT_EQ(db.GetTxFile("T1", 0, &plain), nullptr);
}

TEST(LocalCaseExcerpts, AnExcerptIsRefusedAsNotAvailable) {
    CLocalBinderDB db({"/cases/Smith.xyz", true});
    CONTEXT_EXCERPT_PARAMS request;
    request.nContentId = 1;
    // A refused request must clear the text, or a caller could take the leftover for an excerpt.
    request.strText = "stale";
    qvtest::LogWatch log;
    EXPECT_FALSE(db.GetContentExcerpt(request));
    EXPECT_EQ(request.strText, "");
    EXPECT_NE(log.Text().find("Content excerpts are not available in this version."), std::string::npos) << log.Text();
}

TEST(LocalCaseStars, EnsureStarAnnotationFileWritesOnlyWhenMissing) {
    qvtest::TempDir dir("qvstars-");
    // A folder of its own for temporaries, so that the listing at the end can show that none was
    // left behind.
    qvtest::TempDir temp("qvstarstmp-");
    const char* oldTmp = std::getenv("TMPDIR");
    // The value is copied at once because setenv may invalidate the pointer getenv returned. After
    // that the pointer serves only to tell whether the variable was set.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string project = dir.Path() + "/Smith.xyz";
    CBinderContentFiles::CreateContentFolders(project);
    CLocalBinderDB db({project, true});
    CStarAnnotationList list;
    // The ampersand must be escaped in the file, otherwise xmllint would report it as malformed.
    list.push_back(std::make_unique<CStarAnnotation>(10, 20, 1, 2, "copywithreference:Smith & Co"));
    ASSERT_TRUE(db.EnsureStarAnnotationFile("D1", list));
    const std::string path = db.GetStarAnnotationPath("D1");
    // With --noout xmllint prints nothing for a well-formed file, so empty output is the passing
    // result.
    const auto lint = qvtest::RunToolText({"xmllint", "--noout", path});
    ASSERT_TRUE(lint);
    EXPECT_EQ(*lint, "");
    const std::string written = qvtest::ReadText(path);
    EXPECT_NE(written.find("StartPos=\"10\""), std::string::npos) << written;

    // An existing file is kept as it is.
    CStarAnnotationList other;
    // The list is empty this time, so a rewrite would lose the annotation; the unchanged text
    // shows that the list was not used.
    EXPECT_TRUE(db.EnsureStarAnnotationFile("D1", other));
    EXPECT_EQ(qvtest::ReadText(path), written);
    // An id that is no file name writes nothing.
    EXPECT_FALSE(db.EnsureStarAnnotationFile("../D2", list));
    std::vector<std::string> names;
    ASSERT_EQ(fs::System().ListFolder(temp.Path().c_str(), names), 0);
    EXPECT_TRUE(names.empty());
    // A variable that was unset is removed again rather than set to an empty value, which is a
    // different state.
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
