// Source kinds from names and first bytes, and the package members' text
// tests. Transcripts come from the byte-level fixture (not our writer).
#include "import/importwizard/core/sourcekind.h"

#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <string>

namespace {

// GoogleTest makes a new fixture object for each test, so each test starts with its own folder in
// dir and files of one test cannot change the result of another.
class SourceKindTest : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is handed back. A second call with the same name replaces the file, which
    // the tables rely on: a.bin and t.xml are written again row after row. Binary mode keeps zero
    // bytes and line ends as given.
    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Builds a transcript of one page with the fixture's own builder, so a fault shared by reader
    // and writer cannot hide. A failed write is recorded with EXPECT, since ASSERT cannot be used
    // in a function that returns a value; the path is returned all the same.
    std::string PutTranscript(const std::string& name, bool envelope)
    {
        ptxfixture::Spec spec;
        spec.pages.push_back(ptxfixture::QaPage(1, 25, false));
        if (envelope)
            spec.envelope = ptxfixture::MinimalPeProgram();
        const std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
        return path;
    }
    qvtest::TempDir dir;
};

TEST_F(SourceKindTest, KindsByNameAndContent)
{
    // Plain printable text. Under .vid, .hsx and .doc it still gives -1, so there the name
    // decides; under .log or with no extension the same bytes give 5.
    const std::string text = "Page 1\r\n 1  Q. Where were you?\r\n";
    const struct {
        const char* name;
        // A std::string and not a char pointer, because some rows hold a zero byte, at which a C
        // string would end.
        std::string bytes;
        int32_t kind;
    } cases[] = {
        {"a.qef", "PK", 0},
        {"Bundle.XML", "<x/>", 2},
        {"a.ptf", "begin=Head", 4},
        {"a.trn", "x", 7},
        {"a.pts", "x", 8},
        {"a.txt", "\x01\x02", 5},   // by name, whatever the bytes
        {"a.asc", "", 5},
        {"a.prn", "x", 5},
        {"a.v01", "x", 5},
        {"a.vid", text, -1},        // a video file is no transcript
        {"a.exh", "x", 12},
        {"a.ptz", "x", 3},
        {"a.pcf", "x", 14},
        {"a.mdb", "x", 15},
        {"a.hsx", text, -1},
        {"a.doc", text, -1},
        {"a.log", "", -1},          // empty: not text
        {"a.log", text, 5},
        {"noext", text + "\f\t", 5},
        {"a.bin", text + std::string(1, '\0'), -1},
        {"a.bin", std::string(4096, 'x') + std::string(1, '\0'), 5},  // only 4096 bytes looked at
        {"a.bin", "caf\xe9\x80", 5},
        {"a.ptx", "not a transcript at all", -1},
        {"a.exe", "MZ not an envelope", -1},   // not 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the row of 4096 letters the zero byte stands at offset 4096, the first one past the
        // part looked at, so the file still counts as text; the short row with a zero byte at its
        // end does not.
        EXPECT_EQ(DetectSourceKind(Put(c.name, c.bytes)), c.kind);
    }
}

// For .xml the name alone gives no kind: the first element or the DOCTYPE after the declaration
// does. The declaration is 21 bytes long, so with 500 blanks after it the element starts at offset
// 521, past the limit, and the kind is -1.
TEST_F(SourceKindTest, XmlRootDecides)
{
    const struct {
        std::string bytes;
        int32_t kind;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<Transcript Version=\"2\">", 9},
        {"<?xml version=\"1.0\"?><Transcripts>", 9},
        {"<?xml version=\"1.0\"?><Transcript>", 9},
        {"<?xml version=\"1.0\"?><Doc xmlns=\"http://www.legalxml.org/Transcript\">", 10},
        {"<?xml version=\"1.0\"?><!DOCTYPE Devido SYSTEM \"d.dtd\">", 6},
        {"<?xml version=\"1.0\"?><Other/>", -1},
        // The program's own transcript and transcript-information documents
        // lead with their declaration: not a source kind (the latter is a
        // transcript's video synchronisation).
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">\n<Transcript>", -1},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\">", -1},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><Transcript>", -1},
        {"<?xml version=\"1.0\"", -1},            // no '>'
        {"<?xml version=\"1.0\"?>  ", -1},        // no element
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DetectSourceKind(Put("t.xml", c.bytes)), c.kind);
    }
    // The element must start within the first 511 bytes.
    EXPECT_EQ(DetectSourceKind(Put("t.xml", "<?xml version=\"1.0\"?>" + std::string(500, ' ') + "<Transcript>")), -1);
    EXPECT_EQ(DetectSourceKind(dir.Path() + "/missing.xml"), -1);
}

// For .ptx and .exe the extension only chooses the check; the content has to pass it. The same
// built transcript is therefore tried bare, in an envelope, and with one byte spoiled.
TEST_F(SourceKindTest, TranscriptsNeedTheirChecksum)
{
    EXPECT_EQ(DetectSourceKind(PutTranscript("t.ptx", false)), 1);
    EXPECT_EQ(DetectSourceKind(PutTranscript("t.exe", true)), 1);
    // Upper-case extension, same rule.
    EXPECT_EQ(DetectSourceKind(PutTranscript("T.PTX", false)), 1);
    // One byte changed: the stored checksum no longer matches.
    const std::string path = PutTranscript("bad.ptx", false);
    {
        // Opened for reading and writing together, since writing alone would empty the file. The
        // byte is overwritten in place, so the length stays the same, and the block closes the
        // stream before the file is looked at. The test relies on the byte at offset 20 not being
        // 0x55 already.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20);
        f.put('\x55');
    }
    EXPECT_EQ(DetectSourceKind(path), -1);
}

TEST_F(SourceKindTest, FoldersAndUnreadableFiles)
{
    EXPECT_EQ(DetectSourceKind(dir.Path()), -1);
    ::mkdir((dir.Path() + "/folder.txt").c_str(), 0700);
    // By its name this would be kind 5; a folder has to be turned away before the extension
    // counts.
    EXPECT_EQ(DetectSourceKind(dir.Path() + "/folder.txt"), -1);
    EXPECT_EQ(DetectSourceKind(""), -1);
    EXPECT_FALSE(IsPrintableText(dir.Path() + "/none"));
    // A pipe is never read (it would wait for a writer).
    ASSERT_EQ(::mkfifo((dir.Path() + "/pipe.txt").c_str(), 0600), 0);
    // Two pipes, because .txt is settled by name and a name without extension by content, and
    // neither way may open a pipe. ASSERT matters here: if no pipe were made, the missing file
    // would give the same results and the test would pass without testing anything. A wrong open
    // would show as a hanging test.
    ASSERT_EQ(::mkfifo((dir.Path() + "/pipe").c_str(), 0600), 0);
    EXPECT_EQ(DetectSourceKind(dir.Path() + "/pipe.txt"), -1);
    EXPECT_EQ(DetectSourceKind(dir.Path() + "/pipe"), -1);
    EXPECT_FALSE(IsPrintableText(dir.Path() + "/pipe"));
    EXPECT_FALSE(IsPtfText(dir.Path() + "/pipe"));
}

// The server path is recognised by its form, so no server is needed. The other two rely on the
// temporary folder being on a local disk.
TEST_F(SourceKindTest, NetworkMounts)
{
    EXPECT_TRUE(IsOnNetworkMount("\\\\server\\share\\depo.ptx"));
    EXPECT_FALSE(IsOnNetworkMount(dir.Path() + "/depo.ptx"));
    EXPECT_FALSE(IsOnNetworkMount(dir.Path() + "/missing/depo.ptx"));
}

// A mount table read as /proc/self/mountinfo: the mount on top of the
// longest mount point that holds the folder decides.
TEST(NetworkMountTable, TheMountThatHoldsTheFolderDecides)
{
    // The fifth field is the mount point and the file system type follows the lone dash. The
    // fields before the dash vary in number (none, shared:1, or shared:7 master:2), so the type
    // cannot be found by counting. A blank in a mount point is written as \040.
    const std::string table =
        "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 25 0:40 / /mnt/share rw,relatime shared:30 - cifs //srv/share rw,vers=3.0\n"
        "41 25 0:41 / /mnt/share\\040two rw - nfs4 srv:/x rw\n"
        "42 40 0:42 / /mnt/share/local rw - tmpfs tmpfs rw\n"
        "43 25 0:43 / /home/u/remote rw,nosuid shared:7 master:2 - fuse.sshfs u@h:/ rw\n"
        "44 25 0:44 / /mnt/over rw - nfs srv:/y rw\n"
        "45 25 0:45 / /mnt/over rw - ext4 /dev/sdb1 rw\n"
        "46 25 0:46 / /mnt/broken rw cifs\n"
        "47 25 0:47 / /mnt/fuse rw - fuse.portal portal rw\n";
    // /mnt/share/local/x lies under the cifs mount too, but the longer tmpfs mount point wins.
    // /mnt/sharex shares letters with /mnt/share and not a folder, so the root's ext4 answers.
    // /mnt/over is listed twice and the later ext4 entry covers the nfs one. The line for
    // /mnt/broken has no dash and is passed over, which again leaves the root.
    const struct {
        const char* folder;
        bool network;
    } rows[] = {
        {"/", false},
        {"/home/u", false},
        {"/mnt/share", true},
        {"/mnt/share/a/b", true},
        {"/mnt/sharex", false},
        {"/mnt/share two/x", true},
        {"/mnt/share/local/x", false},
        {"/home/u/remote/depo", true},
        {"/mnt/over", false},
        {"/mnt/broken", false},
        {"/mnt/fuse", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsNetworkMountIn(table, row.folder), row.network) << row.folder;
    EXPECT_FALSE(IsNetworkMountIn("", "/mnt/share"));
    EXPECT_FALSE(IsNetworkMountIn("garbage\n- nfs\n", "/mnt/share"));

    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "ceph", "9p", "fuse.sshfs", "fuseblk.sshfs"})
        EXPECT_TRUE(IsNetworkFileSystemType(type)) << type;
    // The comparison minds case, and fuse alone or with an unlisted subtype counts as local.
    for (const char* type : {"ext4", "tmpfs", "fuse", "fuse.portal", "overlay", "NFS", ""})
        EXPECT_FALSE(IsNetworkFileSystemType(type)) << type;
}

// The reader is called without arguments, so the test hands it the table through this global.
// Clearing it between two calls changes the answer, which shows that the table is read anew for
// each question.
std::string g_table;
std::string FixtureTable()
{
    return g_table;
}

// IsOnNetworkMount asks the mount table of the file's folder, resolved, or
// of the nearest folder above it that exists.
TEST_F(SourceKindTest, NetworkMountsByTheMountTable)
{
    // The table has to name the resolved folder, because that is what the lookup compares with;
    // the temporary folder itself may be reached through a link. realpath allocates the result, so
    // it is freed here.
    char* real = ::realpath(dir.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder(real);
    std::free(real);
    ::mkdir((dir.Path() + "/share").c_str(), 0700);
    ASSERT_EQ(::symlink((dir.Path() + "/share").c_str(), (dir.Path() + "/link").c_str()), 0);
    g_table = "25 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 25 0:40 / " + folder + "/share rw - cifs //srv/s rw\n";
    // The reader is replaced for the whole process and put back at the end. The checks in between
    // use EXPECT, since a failing ASSERT would leave the test before the old reader is restored.
    const MountTableReader before = SetMountTableReader(&FixtureTable);
    EXPECT_TRUE(IsOnNetworkMount(dir.Path() + "/share/depo.ptx"));
    EXPECT_TRUE(IsOnNetworkMount(dir.Path() + "/share/missing/depo.ptx"));
    EXPECT_TRUE(IsOnNetworkMount(dir.Path() + "/link/depo.ptx"));
    EXPECT_FALSE(IsOnNetworkMount(dir.Path() + "/depo.ptx"));
    // /shared does not exist, so its parent is asked, which lies on the root's ext4; the likeness
    // to /share must not matter.
    EXPECT_FALSE(IsOnNetworkMount(dir.Path() + "/shared/depo.ptx"));
    // No table: statfs alone, which finds the test's folder local.
    g_table.clear();
    EXPECT_FALSE(IsOnNetworkMount(dir.Path() + "/share/depo.ptx"));
    SetMountTableReader(before);
}

TEST(SourceKindBytes, PtfAndTrnLines)
{
    // Both lines must match in full: either line end will do, as will the end of the text, but
    // type=ptfx is refused.
    EXPECT_TRUE(IsPtfBytes("begin=Head\r\ntype=ptf\r\nmore"));
    EXPECT_TRUE(IsPtfBytes("begin=Head\ntype=ptf"));
    EXPECT_FALSE(IsPtfBytes("begin=Head\r\ntype=ptfx\r\n"));
    EXPECT_FALSE(IsPtfBytes("begin=Head "));
    EXPECT_FALSE(IsPtfBytes(""));
    EXPECT_TRUE(IsTrnBytes("<TRN>x\r\n"));
    EXPECT_TRUE(IsTrnBytes("header\r\n<TRN> second"));
    EXPECT_FALSE(IsTrnBytes("a\r\nb\r\n<TRN>"));  // only the first two lines
    EXPECT_FALSE(IsTrnBytes(" <TRN>"));
    EXPECT_FALSE(IsPrintableBytes(""));
    // Bytes from 0x7f up count as printable, as do tab, form feed and line ends; other control
    // bytes such as 0x1b do not, and neither does empty input.
    EXPECT_TRUE(IsPrintableBytes("\t\r\n\f \x7f\xff"));
    EXPECT_FALSE(IsPrintableBytes("\x1b"));
}

// The same tests on files, all under one name, so that only the content can make the difference. A
// missing file gives false.
TEST_F(SourceKindTest, MemberFiles)
{
    EXPECT_TRUE(IsPtfText(Put("transcript.txt", "begin=Head\r\ntype=ptf\r\n")));
    EXPECT_FALSE(IsPtfText(Put("transcript.txt", "begin=Head\r\n")));
    EXPECT_TRUE(IsTrnText(Put("transcript.txt", "x\r\n<TRN>\r\n")));
    EXPECT_TRUE(FirstLineHasXmlMark(Put("transcript.txt", "abc <%xml ver\r\n")));
    EXPECT_FALSE(FirstLineHasXmlMark(Put("transcript.txt", "abc\r\n<%xml\r\n")));
    EXPECT_FALSE(IsPtfText(dir.Path() + "/none"));
}

}  // namespace
