// The exchange-package reader against the unzip program: members and bytes
// of packages made by three zip writers, hostile members, the header's
// shapes, the bounds and failing writes.
#include "import/converters/converters.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace {

namespace fsys = std::filesystem;

// The count matches the four files SetUp makes. Tests that pack other members use the same header,
// so the announced count is not required to match the archive.
const std::string kHeader = "Quovella Evidence Exchange\r\n<NumberOfFiles>4</NumberOfFiles>\r\n";

// A linear congruential generator: the same seed gives the same bytes on every run, and unsigned
// overflow wraps by definition. Each byte comes from bits 16 to 23, because the lowest bits of
// such a generator repeat after very few steps.
std::string Bytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// relative path -> bytes of every regular file below root (links not
// followed), lpf.zip left out.
std::map<std::string, std::string> Files(const std::string& root)
{
    // A root that does not exist gives an empty map; the directory iterator would throw on it.
    std::map<std::string, std::string> out;
    if (!fsys::exists(root))
        return out;
    for (auto it = fsys::recursive_directory_iterator(root); it != fsys::recursive_directory_iterator(); ++it) {
        // The link test is needed as well as the other one, because is_regular_file follows links
        // and is true for a link to a regular file.
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        // Keys relative to the root let the reader's folder be compared with unzip's. Only lpf.zip
        // directly below the root is dropped: the reader leaves it beside the members, and unzip
        // does not make it.
        const std::string rel = fsys::relative(it->path(), root).string();
        if (rel != "lpf.zip")
            out[rel] = qvtest::ReadText(it->path().string());
    }
    return out;
}

// Files passes over links, so a link left in a folder would go unnoticed without this separate
// walk. The iterator does not descend into linked folders by default, so the link itself is what
// is seen.
bool HasLinks(const std::string& root)
{
    for (auto it = fsys::recursive_directory_iterator(root); it != fsys::recursive_directory_iterator(); ++it)
        if (it->is_symlink())
            return true;
    return false;
}

class LPFileTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so every test of this fixture can count on
    // unzip and python3.
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("unzip") || !qvtest::ToolAvailable("python3"))
            GTEST_SKIP() << "unzip or python3 not installed";
        // The tree has a text with CR LF, a binary file larger than 65535 bytes, an empty file and
        // a file two folders down.
        content = dir.Path() + "/content";
        fsys::create_directories(content + "/sub/deeper");
        qvtest::WriteText(content + "/transcript.txt", "  1  Q. Hello?\r\n");
        qvtest::WriteText(content + "/sub/b.bin", Bytes(70000, 1));
        qvtest::WriteText(content + "/empty.txt", "");
        qvtest::WriteText(content + "/sub/deeper/c.xml", "<a/>");
    }
    // header + the zip at zipPath, as a package.
    std::string Package(const std::string& zipPath, const std::string& header = kHeader)
    {
        // Package and Folder share the counter, so no name comes up twice in a test and each call
        // gives a fresh path.
        const std::string package = dir.Path() + "/p" + std::to_string(++counter) + ".qef";
        // The byte 0x1a ends the header and the archive follows it unchanged. A package is
        // therefore header.size() + 1 + archive size bytes long, which the progress test relies
        // on.
        qvtest::WriteText(package, header + '\x1a' + qvtest::ReadText(zipPath));
        return package;
    }
    std::string Folder()
    {
        const std::string f = dir.Path() + "/out" + std::to_string(++counter);
        fsys::create_directories(f);
        return f;
    }
    // What unzip leaves in a new folder.
    std::map<std::string, std::string> UnzipReference(const std::string& package)
    {
        // unzip can return a nonzero status for the bytes before the archive or for odd members.
        // The command ends in true for that reason, and what counts is the files left in the
        // folder.
        const std::string ref = Folder();
        (void)qvtest::RunTool({"sh", "-c", "unzip -o -qq \"$0\" -d \"$1\"; true", package, ref});
        return Files(ref);
    }
    // The script finds args from sys.argv[1] on, as -c takes sys.argv[0]. A failing script marks
    // the test as failed but does not stop it; the result is then an empty string.
    std::string Python(const std::string& script, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"python3", "-c", script};
        argv.insert(argv.end(), args.begin(), args.end());
        auto out = qvtest::RunToolText(argv, std::nullopt, qvtest::ToolStderr::Inherit);
        EXPECT_TRUE(out.has_value()) << script;
        return out.value_or("");
    }

    qvtest::TempDir dir{"lpf-"};
    std::string content;
    int counter = 0;
};

}  // namespace

// Info-ZIP zip with data descriptors, bsdtar and Python's zipfile: the
// members and their bytes are those unzip gives, and lpf.zip is the
// archive part.
TEST_F(LPFileTest, PackagesOfThreeWritersUnpackAsUnzipDoes)
{
    const std::string zipPath = dir.Path() + "/a.zip";
    // With sh -c the first argument after the script is $0 and the next is $1, so the paths reach
    // the shell as arguments and are not pasted into the script. Changing to the content folder
    // first keeps the stored names relative.
    const std::vector<std::pair<const char*, std::vector<std::string>>> writers = {
        {"zip", {"sh", "-c", "cd \"$0\" && zip -q -r -fd \"$1\" .", content, zipPath}},
        {"bsdtar", {"sh", "-c", "cd \"$0\" && bsdtar --format zip -cf \"$1\" .", content, zipPath}},
        {"python3",
         {"python3", "-c",
          "import os,sys,zipfile\n"
          "z=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
          "for r,ds,fs in os.walk(sys.argv[1]):\n"
          "  for f in fs:\n"
          "    p=os.path.join(r,f); z.write(p,os.path.relpath(p,sys.argv[1]))\n"
          "z.close()\n",
          content, zipPath}},
    };
    for (const auto& [name, command] : writers) {
        SCOPED_TRACE(name);
        // A writer that is not installed costs only its own round; the loop goes on with the
        // others.
        if (!qvtest::ToolOrSkip(name))
            continue;
        // zip adds to an archive that already exists, so a file left by an earlier round would mix
        // two writers' members.
        fsys::remove(zipPath);
        ASSERT_TRUE(qvtest::RunTool(command).has_value());
        const std::string package = Package(zipPath);
        const std::string folder = Folder();
        CLPFile reader;
        int32_t count = 0;
        // The folder is given with one trailing slash here, with two in HeaderShapes and with none
        // in other tests; the members must land in the same places.
        ASSERT_TRUE(reader.Extract(package, folder + "/", count)) << XErrGetCode();
        EXPECT_EQ(reader.GetAnnouncedCount(), 4);
        const auto listed = qvtest::RunToolText({"sh", "-c", "unzip -Z1 \"$0\" 2>/dev/null; true", package});
        ASSERT_TRUE(listed.has_value());
        // Directory entries count as the members unzip lists ("./" names
        // nothing).
        int entries = 0;
        std::string binName;
        std::istringstream names(*listed);
        for (std::string n; std::getline(names, n);) {
            // The Python writer stores files only, which gives 4. A writer that also stores sub/
            // and sub/deeper/ gives 6.
            entries += n != "./";
            // Some writers put "./" before the name, so only its end is compared, and the stored
            // spelling is kept because unzip -p needs it below.
            if (n.ends_with("sub/b.bin"))
                binName = n;
        }
        EXPECT_EQ(count, entries);
        const auto ours = Files(folder);
        // The maps are compared inside EXPECT_TRUE so that a mismatch does not print 70000 binary
        // bytes.
        EXPECT_TRUE(ours == UnzipReference(package));
        EXPECT_EQ(ours.size(), 4u);
        EXPECT_EQ(qvtest::ReadText(folder + "/lpf.zip"), qvtest::ReadText(zipPath));
        const auto piped = qvtest::RunTool({"sh", "-c", "unzip -p \"$0\" \"$1\" 2>/dev/null; true", package, binName});
        ASSERT_TRUE(piped.has_value());
        EXPECT_TRUE(ours.at("sub/b.bin") == std::string(piped->begin(), piped->end()));
    }
}

// Names that climb out, absolute names, a link made by zip -y and a member
// whose directory size lies: what we make is where unzip puts it, and
// nothing else exists outside the folder or as a link.
TEST_F(LPFileTest, HostileMembersLandWhereUnzipPutsThemOrNowhere)
{
    const std::string zipPath = dir.Path() + "/h.zip";
    // After the archive is written, the loop finds liar.txt in its local header and in the central
    // directory and sets the uncompressed size to 10 in both, while the data still inflate to 5000
    // bytes. The name length is at offset 26 or 28 and the name at 30 or 46, depending on the
    // header. The member plink carries a Unix link mode in the upper 16 bits of its attributes,
    // with the link's target as its data.
    Python("import sys,zipfile,struct\n"
           "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
           "z.writestr('../evil.txt','E1')\n"
           "z.writestr('/abs/evil2.txt','E2')\n"
           "z.writestr('a/../../evil3.txt','E3')\n"
           "z.writestr('ok/good.txt','G'*1000)\n"
           "z.writestr('liar.txt','L'*5000)\n"
           "i=zipfile.ZipInfo('plink'); i.create_system=3; i.external_attr=0o120777<<16\n"
           "z.writestr(i,'/etc/passwd')\n"
           "z.close()\n"
           "b=bytearray(open(sys.argv[1],'rb').read())\n"
           "for sig,off in ((b'PK\\x03\\x04',22),(b'PK\\x01\\x02',24)):\n"
           "  p=0\n"
           "  while True:\n"
           "    p=b.find(sig,p)\n"
           "    if p<0: break\n"
           "    n=struct.unpack('<H',b[p+(26 if sig==b'PK\\x03\\x04' else 28):][:2])[0]\n"
           "    nm=b[p+(30 if sig==b'PK\\x03\\x04' else 46):][:n]\n"
           "    if nm==b'liar.txt': b[p+off:p+off+4]=struct.pack('<I',10)\n"
           "    p+=4\n"
           "open(sys.argv[1],'wb').write(b)\n",
           {zipPath});
    // A link as zip -y stores it.
    fsys::create_symlink("/etc/hostname", content + "/zlink");
    const std::string linkZip = dir.Path() + "/l.zip";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q -y \"$1\" zlink transcript.txt", content, linkZip}));

    for (const std::string& z : {zipPath, linkZip}) {
        SCOPED_TRACE(z);
        const std::string package = Package(z);
        const std::string folder = Folder();
        CLPFile reader;
        int32_t count = 0;
        // Members that are left out do not fail the run; Extract still returns true.
        ASSERT_TRUE(reader.Extract(package, folder, count));
        const auto ours = Files(folder);
        const auto reference = UnzipReference(package);
        // The check goes one way: what the reader makes must match unzip's file, but unzip may
        // make more. Files drops links from the reference, so a link that unzip makes and the
        // reader writes out as a plain file fails here.
        for (const auto& [name, bytes] : ours) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(reference.count(name)) << "unzip puts nothing there";
            EXPECT_EQ(bytes, reference.at(name));
        }
        EXPECT_FALSE(HasLinks(folder));
        EXPECT_FALSE(ours.count("liar.txt"));
        // Folders made on the way are not members.
        EXPECT_EQ(count, static_cast<int32_t>(ours.size()));
    }
    // The output folders lie directly below dir, so "../evil.txt" and "a/../../evil3.txt" taken
    // literally would both end up here.
    EXPECT_FALSE(fsys::exists(dir.Path() + "/evil.txt"));
    EXPECT_FALSE(fsys::exists(dir.Path() + "/evil3.txt"));
}

// Header shapes: no member count, a header past 8192 bytes, only a header.
TEST_F(LPFileTest, HeaderShapes)
{
    const std::string zipPath = dir.Path() + "/a.zip";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q -r \"$1\" transcript.txt", content, zipPath}));
    {
        // The tag starts at offset 9000, past the 8192 bytes searched for it, so the 7 is not
        // seen. The 0x1a at offset 9032 must still be found, or the member could not be unpacked.
        const std::string long_header = std::string(9000, 'h') + "<NumberOfFiles>7</NumberOfFiles>";
        CLPFile reader;
        int32_t count = 0;
        const std::string folder = Folder();
        ASSERT_TRUE(reader.Extract(Package(zipPath, long_header), folder + "//", count));
        EXPECT_EQ(reader.GetAnnouncedCount(), 0);  // past the searched part
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(qvtest::Exists(folder + "/transcript.txt"));
    }
    {
        const std::string package = dir.Path() + "/only.qef";
        qvtest::WriteText(package, "header only\x1a");
        CLPFile reader;
        // Starting from 7 shows that Extract itself sets the count to 0.
        int32_t count = 7;
        const std::string folder = Folder();
        EXPECT_TRUE(reader.Extract(package, folder, count));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(qvtest::ReadText(folder + "/lpf.zip"), "");
    }
    {
        const std::string package = dir.Path() + "/noend.qef";
        qvtest::WriteText(package, "no end of header");
        CLPFile reader;
        int32_t count = 0;
        EXPECT_FALSE(reader.Extract(package, Folder(), count));
        EXPECT_FALSE(reader.Extract(dir.Path() + "/missing.qef", Folder(), count));
    }
}

// A member whose write fails is removed, and the run fails; a bound on
// the total stops the run before it passes.
TEST_F(LPFileTest, FailingWritesAndTheTotalBound)
{
    const std::string zipPath = dir.Path() + "/a.zip";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q -r \"$1\" .", content, zipPath}));
    const std::string package = Package(zipPath);
    {
        const std::string folder = Folder();
        CLPFile reader;
        int32_t count = 0;
        {
            // The inner block destroys the faults before the folder is examined. Only writes to a
            // path with b.bin in it fail, so the copy to lpf.zip goes through and the failure
            // comes from the member.
            platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& c) {
                return c.op == platform::fs::Op::Write && c.path.find("b.bin") != std::string::npos
                           ? platform::fs::Fault::Error(ENOSPC)
                           : platform::fs::Fault::None();
            });
            EXPECT_FALSE(reader.Extract(package, folder, count));
        }
        EXPECT_FALSE(qvtest::Exists(folder + "/sub/b.bin"));
        // A failed run reports 0 members, even if some were unpacked before the failure.
        EXPECT_EQ(count, 0);
    }
    {
        const std::string folder = Folder();
        CLPFile reader;
        // The other three files come to 16 + 0 + 4 = 20 bytes, so b.bin with its 70000 is the one
        // that passes the bound, wherever it stands in the archive.
        reader.SetTotalLimit(1000);
        int32_t count = 0;
        EXPECT_FALSE(reader.Extract(package, folder, count));
        EXPECT_FALSE(qvtest::Exists(folder + "/sub/b.bin"));
    }
    {
        // lpf.zip that cannot be written: nothing is unpacked.
        const std::string folder = Folder();
        CLPFile reader;
        int32_t count = 0;
        platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC) : platform::fs::Fault::None();
        });
        EXPECT_FALSE(reader.Extract(package, folder, count));
        EXPECT_TRUE(Files(folder).empty());
    }
}

// The free space under the folder bounds the run as the total does: the
// members that fit are unpacked, the one past it is not made and the run
// fails; unknown free space bounds nothing.
TEST_F(LPFileTest, FreeSpaceBoundsTheRun)
{
    const std::string zipPath = dir.Path() + "/three.zip";
    // Three members of 1000 bytes each once unpacked, stored in the order a, b, c. That order
    // decides which of them still fit.
    Python("import sys, zipfile\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    for n in 'abc': z.writestr(n + '.txt', n * 1000)\n",
           {zipPath});
    const std::string package = Package(zipPath);
    struct Case {
        uint64_t freeBytes;
        bool ok;
        std::vector<std::string> present;
    };
    // UINT64_MAX stands for unknown free space. The bound is inclusive: 3000 takes all three
    // members, while with 2999 only 999 bytes remain after a and b, so c is refused. With 999 not
    // even a fits.
    const Case cases[] = {
        {UINT64_MAX, true, {"a.txt", "b.txt", "c.txt"}},
        {2999, false, {"a.txt", "b.txt"}},
        {3000, true, {"a.txt", "b.txt", "c.txt"}},
        {999, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        const std::string folder = Folder();
        std::vector<std::string> asked;
        CLPFile reader;
        // The answer stays the same however much has been written, so the cases depend on the
        // members' sizes alone.
        reader.SetFreeSpaceQuery([&](const std::string& f) {
            asked.push_back(f);
            return c.freeBytes;
        });
        // The error code outlasts a call, so without this the code of an earlier case could
        // satisfy the check below.
        XErrClear();
        int32_t count = 0;
        EXPECT_EQ(reader.Extract(package, folder, count), c.ok);
        EXPECT_FALSE(asked.empty());
        std::vector<std::string> present;
        for (const auto& [name, bytes] : Files(folder))
            if (name != "lpf.zip")
                present.push_back(name);
        EXPECT_EQ(present, c.present);
        if (!c.ok) {
            EXPECT_EQ(XErrGetCode(), "XERR_FILEDISKFULL");
            EXPECT_FALSE(qvtest::Exists(folder + "/c.txt"));
        }
    }
}

// A member whose data fail their CRC is removed and not counted; the
// others are unpacked.
TEST_F(LPFileTest, DamagedMemberIsLeftOut)
{
    const std::string zipPath = dir.Path() + "/d.zip";
    // The members are stored uncompressed so that the text can be found in the archive. Changing
    // its first letter to a capital leaves the recorded CRC as it was, so data and CRC no longer
    // agree.
    Python("import sys,zipfile\n"
           "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED)\n"
           "z.writestr('good.txt','good data')\n"
           "z.writestr('bad.txt','bad data here')\n"
           "z.close()\n"
           "b=bytearray(open(sys.argv[1],'rb').read())\n"
           "p=b.find(b'bad data here'); b[p]=ord('B')\n"
           "open(sys.argv[1],'wb').write(b)\n",
           {zipPath});
    const std::string folder = Folder();
    CLPFile reader;
    int32_t count = 0;
    // Unlike a failed write, a damaged member does not fail the run.
    ASSERT_TRUE(reader.Extract(Package(zipPath), folder, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Files(folder), (std::map<std::string, std::string>{{"good.txt", "good data"}}));
}

// The package password is a setting (ingrel.ini [Exchange] Password, empty
// by default): an encrypted member unpacks with it and is left out without
// it.
TEST_F(LPFileTest, PasswordComesFromTheSettings)
{
    const std::string zipPath = dir.Path() + "/enc.zip";
    ASSERT_TRUE(qvtest::RunTool(
        {"sh", "-c", "cd \"$0\" && zip -q -P abcdefgh \"$1\" transcript.txt", content, zipPath}));
    const std::string package = Package(zipPath);
    qvtest::TempDir config("lpfcfg-");
    // The settings are looked up below a new, empty folder, so a password set by the user who runs
    // the tests cannot make the first half unpack the member.
    qvtest::ScopedEnv env("XDG_CONFIG_HOME", config.Path().c_str());
    {
        CLPFile reader;
        int32_t count = 0;
        const std::string folder = Folder();
        // Without the password the run still succeeds; only the count and the absent file show
        // that the member was left out.
        ASSERT_TRUE(reader.Extract(package, folder, count));
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(qvtest::Exists(folder + "/transcript.txt"));
    }
    fsys::create_directories(config.Path() + "/quovella");
    qvtest::WriteText(config.Path() + "/quovella/ingrel.ini", "[exchange]\npassword=abcdefgh\n");
    {
        // A new reader is made after the settings file is written, so the test does not show
        // whether an existing reader would notice the change.
        CLPFile reader;
        int32_t count = 0;
        const std::string folder = Folder();
        ASSERT_TRUE(reader.Extract(package, folder, count));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(qvtest::ReadText(folder + "/transcript.txt"), "  1  Q. Hello?\r\n");
    }
}

namespace {

// Keeps every call the extraction makes on its progress window, in order.
class RecordingProgress : public IExtractProgress {
public:
    void Begin(void* owner, const std::string& caption, int32_t range, const std::string& message,
               const std::string& detail) override
    {
        // Owners are kept apart from the texts because an address differs from run to run and
        // could not stand in the expected strings.
        owners.push_back(owner);
        calls.push_back("begin " + caption + "|" + std::to_string(range) + "|" + message + "|" + detail);
        open = true;
    }
    void SetPosition(int32_t position) override { calls.push_back("pos " + std::to_string(position)); }
    void SetDetail(const std::string& detail) override { calls.push_back("detail " + detail); }
    void End() override
    {
        calls.push_back("end");
        open = false;
    }

    std::vector<std::string> calls;
    std::vector<void*> owners;
    // Starts as false, so a run that fails before it opens a window counts as closed.
    bool open = false;
};

}  // namespace

// The progress window's captions, messages, details, positions and ranges
// for a package that announces its three members and for one that does
// not; it is owned by the reader's owner and closed at the end.
TEST_F(LPFileTest, ProgressFollowsTheExtraction)
{
    // With -j the folders are dropped, so c.xml is stored without its path. The members stand in
    // the order of the arguments, and the expected details follow it.
    const std::string zipPath = dir.Path() + "/three.zip";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q -j \"$1\" transcript.txt empty.txt sub/deeper/c.xml",
                                 content, zipPath}));
    const std::string zipBytes = qvtest::ReadText(zipPath);
    for (const auto& [header, announced] :
         std::vector<std::pair<std::string, int>>{{"QEF\r\n<NumberOfFiles>3</NumberOfFiles>\r\n", 3}, {"QEF\r\n", 0}}) {
        SCOPED_TRACE(announced);
        const std::string package = Package(zipPath, header);
        const int64_t size = static_cast<int64_t>(header.size() + 1 + zipBytes.size());
        int owner = 0;
        CLPFile reader(&owner);
        RecordingProgress progress;
        reader.SetProgress(&progress);
        int32_t count = 0;
        ASSERT_TRUE(reader.Extract(package, Folder(), count)) << XErrGetCode();
        EXPECT_EQ(count, 3);
        // The first position is the archive's share of the package in whole percent: a 5-byte
        // header and a 494-byte archive make 500 bytes, and 49400 / 500 gives 98. The second
        // window's range is the announced count, or 50 when none is announced, and each position
        // comes before its file's detail. The second begin follows the first with no end between
        // them.
        const std::vector<std::string> want = {
            "begin Extracting Qef...|100|  Extracting zip file...|",
            "pos " + std::to_string(static_cast<int64_t>(zipBytes.size()) * 100 / size),
            "detail   Reading file...",
            announced != 0 ? "detail Uncompressing 3 files..." : "detail Uncompressing files...",
            "pos 50",
            "begin Extracting Qef...|" + std::string(announced != 0 ? "3" : "50") + "|  Unzipping files...|",
            "pos 1",
            "detail   Uncompressing file 'transcript.txt'...",
            "pos 2",
            "detail   Uncompressing file 'empty.txt'...",
            "pos 3",
            "detail   Uncompressing file 'c.xml'...",
            "end",
        };
        EXPECT_EQ(progress.calls, want);
        // Two entries, because Begin is called twice in a run, each time with the reader's owner.
        EXPECT_EQ(progress.owners, (std::vector<void*>{&owner, &owner}));
    }
}

// A missing package, a header without its end, a folder where lpf.zip
// cannot be made and a copy that fails midway: no window is left open.
TEST_F(LPFileTest, ProgressClosesOnEveryFailure)
{
    const std::string zipPath = dir.Path() + "/one.zip";
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "cd \"$0\" && zip -q -j \"$1\" transcript.txt", content, zipPath}));
    const std::string good = Package(zipPath);
    const std::string noEnd = dir.Path() + "/noend.qef";
    qvtest::WriteText(noEnd, "no end of header");
    struct Row {
        const char* name;
        std::string package;
        std::string folder;
        bool failWrites;
    };
    // The folder "not-there" is never created, while the other rows get a folder of their own from
    // Folder().
    const std::vector<Row> rows = {
        {"missing package", dir.Path() + "/missing.qef", Folder(), false},
        {"no header end", noEnd, Folder(), false},
        {"folder missing", good, dir.Path() + "/not-there", false},
        {"copy fails", good, Folder(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLPFile reader;
        RecordingProgress progress;
        reader.SetProgress(&progress);
        int32_t count = 0;
        // Faults are set up only for the row that asks for them, and they are destroyed at the end
        // of its round.
        std::optional<platform::fs::FaultyFileSystem> faults;
        if (row.failWrites)
            faults.emplace([](const platform::fs::Call& c) {
                return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                       : platform::fs::Fault::None();
            });
        EXPECT_FALSE(reader.Extract(row.package, row.folder, count));
        EXPECT_FALSE(progress.open);
        // A run that fails before opening a window makes no calls, and back() on an empty vector
        // would be undefined.
        if (!progress.calls.empty()) {
            EXPECT_EQ(progress.calls.back(), "end");
        }
    }
}
