#include "platform/fs/fs.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::FileReplacement;
using platform::fs::Op;
using platform::fs::ReplaceFileContents;

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int Replace(const std::string& path, const std::string& text)
{
    return ReplaceFileContents(path, text.data(), text.size());
}

class FsTest : public ::testing::Test {
protected:
    qvtest::TempDir m_dir;
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
};

// A new file gets what open(2) would give it: 0666 less the umask.
TEST_F(FsTest, NewFileTakesTheUmaskMode)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(Replace(Path("new.txt"), "fresh"), 0);
    EXPECT_EQ(qvtest::ReadText(Path("new.txt")), "fresh");
    EXPECT_EQ(ModeOf(Path("new.txt")), 0666 & ~mask);
    EXPECT_EQ(platform::fs::NewFileMode(), 0666 & ~mask);
}

TEST_F(FsTest, ExistingFileKeepsItsModeAndLosesItsOldContents)
{
    qvtest::WriteText(Path("a.txt"), "a much longer old content");
    ASSERT_EQ(::chmod(Path("a.txt").c_str(), 0640), 0);
    ASSERT_EQ(Replace(Path("a.txt"), "new"), 0);
    EXPECT_EQ(qvtest::ReadText(Path("a.txt")), "new");
    EXPECT_EQ(ModeOf(Path("a.txt")), 0640u);
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 1u);
}

// A link in another folder, relative, through a second link: the file at
// the end is replaced and both links stay links.
TEST_F(FsTest, LinksStayLinks)
{
    qvtest::TempDir other;
    qvtest::WriteText(other.Path() + "/real.txt", "old");
    ASSERT_EQ(::chmod((other.Path() + "/real.txt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real.txt", (other.Path() + "/hop").c_str()), 0);
    ASSERT_EQ(::symlink((other.Path() + "/hop").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(Replace(Path("link"), "through the links"), 0);
    EXPECT_TRUE(IsLink(Path("link")));
    EXPECT_TRUE(IsLink(other.Path() + "/hop"));
    EXPECT_EQ(qvtest::ReadText(other.Path() + "/real.txt"), "through the links");
    EXPECT_EQ(ModeOf(other.Path() + "/real.txt"), 0600u);
}

TEST_F(FsTest, RefusesWhatIsNoWritableFile)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    EXPECT_EQ(Replace(Path("folder"), "x"), EISDIR);
    qvtest::WriteText(Path("ro.txt"), "keep");
    ASSERT_EQ(::chmod(Path("ro.txt").c_str(), 0444), 0);
    EXPECT_EQ(Replace(Path("ro.txt"), "x"), EACCES);
    EXPECT_EQ(qvtest::ReadText(Path("ro.txt")), "keep");
    // A copy onto it may replace it, as the folder allows.
    FileReplacement::Options force;
    force.overwriteReadOnly = true;
    EXPECT_EQ(ReplaceFileContents(Path("ro.txt"), "y", 1, force), 0);
    EXPECT_EQ(qvtest::ReadText(Path("ro.txt")), "y");
    EXPECT_EQ(ModeOf(Path("ro.txt")), 0444u);
    EXPECT_EQ(Replace(Path("missing/x.txt"), "x"), ENOENT);
}

// Every step of a replacement, failed in turn: the original stays whole,
// the failure is answered, no temporary is left behind.
TEST_F(FsTest, AFailureAtAnyStepKeepsTheOriginal)
{
    const std::string target = Path("doc.txt");
    qvtest::WriteText(target, "original");
    std::vector<Call> steps;
    {
        FaultyFileSystem count;
        ASSERT_EQ(Replace(target, "replacement"), 0);
        steps = count.Calls();
    }
    int tried = 0;
    for (const Op op : {Op::Create, Op::Write, Op::Flush, Op::Close, Op::Rename, Op::SetStatus}) {
        for (int n = 1;; ++n) {
            int total = 0;
            for (const Call& c : steps)
                total += c.op == op && c.path.find(m_dir.Path()) == 0;
            if (n > total)
                break;
            SCOPED_TRACE(std::string(platform::fs::OpName(op)) + " #" + std::to_string(n));
            qvtest::WriteText(target, "original");
            int answered = 0;
            {
                FaultyFileSystem fs;
                fs.FailNth(op, n, ENOSPC, m_dir.Path());
                answered = Replace(target, "replacement");
            }
            ++tried;
            // Flushing the folder after the rename, and handing the owner
            // on (only a privileged writer can), are best effort.
            if (answered == 0) {
                EXPECT_TRUE(op != Op::Create && op != Op::Write && op != Op::Rename);
                EXPECT_EQ(qvtest::ReadText(target), "replacement");
                continue;
            }
            EXPECT_EQ(answered, ENOSPC);
            EXPECT_EQ(qvtest::ReadText(target), "original");
            EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), std::vector<std::string>{"doc.txt"});
        }
    }
    EXPECT_GE(tried, 6);
}

TEST_F(FsTest, ShortWritesAreResumedAndTheFolderIsFlushed)
{
    const std::string text(100000, 'q');
    FaultyFileSystem fs([](const Call& c) { return c.op == Op::Write ? Fault::Short(4096) : Fault::None(); });
    ASSERT_EQ(Replace(Path("big"), text), 0);
    EXPECT_EQ(qvtest::ReadText(Path("big")), text);
    // The folder is flushed after the rename, so the new name is durable.
    const std::vector<Call> calls = fs.Calls();
    size_t rename = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].op == Op::Rename)
            rename = i;
    ASSERT_LT(rename, calls.size());
    bool flushed = false;
    for (size_t i = rename; i < calls.size(); ++i)
        flushed |= calls[i].op == Op::Flush && calls[i].path == m_dir.Path();
    EXPECT_TRUE(flushed);
}

// A scratch file in a working folder is put in place whole but flushed
// nowhere: neither the file nor its folder.
TEST_F(FsTest, ScratchFilesAreNotFlushed)
{
    FaultyFileSystem fs([](const Call&) { return Fault::None(); });
    FileReplacement r;
    FileReplacement::Options options;
    options.scratch = true;
    ASSERT_EQ(r.Begin(Path("member"), options), 0);
    ASSERT_EQ(platform::fs::WriteAll(r.Descriptor(), "data", 4), 0);
    ASSERT_EQ(r.Commit(), 0);
    EXPECT_EQ(qvtest::ReadText(Path("member")), "data");
    for (const Call& c : fs.Calls())
        EXPECT_NE(c.op, Op::Flush) << c.path;
}

// A new file of a private folder, in place: one exclusive open at the
// target (no temporary, rename or mode change), the mode open(2) gives;
// any name already there, a dangling link too, is refused; an abandoned
// one goes. Only with scratch and exclusive.
TEST_F(FsTest, InPlaceScratchFilesTakeOneOpen)
{
    FileReplacement::Options options;
    options.scratch = true;
    options.exclusive = true;
    options.inPlace = true;
    {
        FaultyFileSystem fs([](const Call&) { return Fault::None(); });
        FileReplacement r;
        ASSERT_EQ(r.Begin(Path("member"), options), 0);
        EXPECT_EQ(r.TempPath(), Path("member"));
        ASSERT_EQ(platform::fs::WriteAll(r.Descriptor(), "data", 4), 0);
        ASSERT_EQ(r.Commit(), 0);
        std::vector<Op> ops;
        for (const Call& c : fs.Calls())
            ops.push_back(c.op);
        EXPECT_EQ(ops, (std::vector<Op>{Op::Create, Op::Write, Op::Close}));
    }
    EXPECT_EQ(qvtest::ReadText(Path("member")), "data");
    EXPECT_EQ(ModeOf(Path("member")), platform::fs::NewFileMode());

    FileReplacement again;
    EXPECT_EQ(again.Begin(Path("member"), options), EEXIST);
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("link").c_str()), 0);
    EXPECT_EQ(again.Begin(Path("link"), options), EEXIST);
    EXPECT_FALSE(qvtest::Exists(Path("nowhere")));
    {
        FileReplacement dropped;
        ASSERT_EQ(dropped.Begin(Path("dropped"), options), 0);
        ASSERT_EQ(platform::fs::WriteAll(dropped.Descriptor(), "part", 4), 0);
    }
    EXPECT_FALSE(qvtest::Exists(Path("dropped")));
    options.exclusive = false;
    EXPECT_EQ(again.Begin(Path("other"), options), EINVAL);
    EXPECT_FALSE(qvtest::Exists(Path("other")));
}

TEST_F(FsTest, ACommitNeverMadeLeavesNothing)
{
    qvtest::WriteText(Path("keep"), "kept");
    {
        FileReplacement r;
        ASSERT_EQ(r.Begin(Path("keep")), 0);
        ASSERT_EQ(platform::fs::WriteAll(r.Descriptor(), "lost", 4), 0);
    }
    EXPECT_EQ(qvtest::ReadText(Path("keep")), "kept");
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 1u);
}

// Across file systems a move is a whole copy, then the source goes; the
// copy keeps the source's mode and times.
TEST_F(FsTest, MoveAcrossFileSystemsCopiesWhole)
{
    qvtest::WriteText(Path("from"), "moving");
    ASSERT_EQ(::chmod(Path("from").c_str(), 0604), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("from").c_str(), times, 0), 0);
    qvtest::WriteText(Path("to"), "old");
    {
        FaultyFileSystem fs([&](const Call& c) {
            return c.op == Op::Rename && c.path == Path("from") ? Fault::Error(EXDEV) : Fault::None();
        });
        ASSERT_EQ(platform::fs::MoveFile(Path("from"), Path("to")), 0);
    }
    EXPECT_FALSE(qvtest::Exists(Path("from")));
    EXPECT_EQ(qvtest::ReadText(Path("to")), "moving");
    EXPECT_EQ(ModeOf(Path("to")), 0604u);
    struct stat st {};
    ::stat(Path("to").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // A failed copy keeps both files.
    qvtest::WriteText(Path("from"), "again");
    {
        FaultyFileSystem fs([&](const Call& c) {
            if (c.op == Op::Rename && c.path == Path("from"))
                return Fault::Error(EXDEV);
            return c.op == Op::Write ? Fault::Error(ENOSPC) : Fault::None();
        });
        EXPECT_EQ(platform::fs::MoveFile(Path("from"), Path("to")), ENOSPC);
    }
    EXPECT_EQ(qvtest::ReadText(Path("from")), "again");
    EXPECT_EQ(qvtest::ReadText(Path("to")), "moving");
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 2u);
}

// Two folders trade names in one step; a name that is missing fails the
// exchange and a fault of the seam leaves both as they were.
TEST_F(FsTest, ExchangeSwapsTwoNamesAtOnce)
{
    ASSERT_EQ(::mkdir(Path("a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("b").c_str(), 0700), 0);
    qvtest::WriteText(Path("a/one"), "1");
    qvtest::WriteText(Path("b/two"), "2");
    ASSERT_EQ(platform::fs::Current().Exchange(Path("a").c_str(), Path("b").c_str()), 0);
    EXPECT_TRUE(qvtest::Exists(Path("a/two")));
    EXPECT_TRUE(qvtest::Exists(Path("b/one")));

    errno = 0;
    EXPECT_EQ(platform::fs::Current().Exchange(Path("a").c_str(), Path("none").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    {
        FaultyFileSystem fs([](const Call& c) { return c.op == Op::Exchange ? Fault::Error(EIO) : Fault::None(); });
        EXPECT_EQ(platform::fs::Current().Exchange(Path("a").c_str(), Path("b").c_str()), -1);
        EXPECT_EQ(errno, EIO);
        ASSERT_EQ(fs.Calls().size(), 1u);
        EXPECT_EQ(fs.Calls()[0].path, Path("a"));
        EXPECT_EQ(fs.Calls()[0].target, Path("b"));
    }
    EXPECT_TRUE(qvtest::Exists(Path("a/two")));
    EXPECT_TRUE(qvtest::Exists(Path("b/one")));
}

// A name's stat through its open folder is the path's; the seam sees it by
// the joined path and can fail it.
TEST_F(FsTest, StatInAnOpenFolderIsThePathsStat)
{
    ASSERT_EQ(::mkdir(Path("f").c_str(), 0700), 0);
    qvtest::WriteText(Path("f/one"), "12345");
    platform::fs::FileSystem& files = platform::fs::Current();
    const int folder = files.Open(Path("f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    ASSERT_GE(folder, 0);
    struct stat byPath {}, inFolder {};
    ASSERT_EQ(files.Stat(Path("f/one").c_str(), &byPath), 0);
    ASSERT_EQ(files.StatAt(folder, "one", &inFolder), 0);
    EXPECT_EQ(inFolder.st_ino, byPath.st_ino);
    EXPECT_EQ(inFolder.st_size, 5);
    errno = 0;
    EXPECT_EQ(files.StatAt(folder, "none", &inFolder), -1);
    EXPECT_EQ(errno, ENOENT);
    (void)files.Close(folder);
    {
        FaultyFileSystem fs([](const Call& c) { return c.op == Op::Stat ? Fault::Error(EIO) : Fault::None(); });
        const int opened = platform::fs::Current().Open(Path("f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        ASSERT_GE(opened, 0);
        EXPECT_EQ(platform::fs::Current().StatAt(opened, "one", &inFolder), -1);
        EXPECT_EQ(errno, EIO);
        ASSERT_FALSE(fs.Calls().empty());
        EXPECT_EQ(fs.Calls().back().path, Path("f/one"));
        (void)platform::fs::Current().Close(opened);
    }
}

// A finished temporary put in place of a file: the file keeps its own mode
// and a link to it stays a link, where a copy would take the temporary's
// 0600 and replace the link; a new file gets the mode of a new file.
TEST_F(FsTest, ContentsFromAFileKeepTheTargetsModeAndLink)
{
    qvtest::WriteText(Path("temp"), "finished");
    ASSERT_EQ(::chmod(Path("temp").c_str(), 0600), 0);
    qvtest::WriteText(Path("package"), "old");
    ASSERT_EQ(::chmod(Path("package").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(Path("package").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(platform::fs::ReplaceContentsWithFile(Path("temp"), Path("link"), {}), 0);
    EXPECT_TRUE(IsLink(Path("link")));
    EXPECT_EQ(qvtest::ReadText(Path("package")), "finished");
    EXPECT_EQ(ModeOf(Path("package")), 0640u);

    ASSERT_EQ(platform::fs::ReplaceContentsWithFile(Path("temp"), Path("new"), {}), 0);
    EXPECT_EQ(qvtest::ReadText(Path("new")), "finished");
    EXPECT_EQ(ModeOf(Path("new")), platform::fs::NewFileMode());
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 4u);
}

}  // namespace

namespace {

using platform::fs::FileReplacementSet;

// Writes name -> text into the set, each file ended before the next.
int Stage(FileReplacementSet& set, const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, text] : files) {
        if (int e = set.Begin(folder + "/" + name))
            return e;
        if (int e = platform::fs::WriteAll(set.Descriptor(), text.data(), text.size()))
            return e;
        if (int e = set.End())
            return e;
    }
    return 0;
}

// A set changes no target before Commit, then puts them all in place: an
// existing file keeps its mode, a link stays a link, a later file for the
// same target wins. Few files are flushed one by one, many with one flush
// of the file system; each folder is flushed once.
TEST_F(FsTest, ASetPutsItsFilesInPlaceOnlyAtCommit)
{
    for (const size_t count : {size_t(3), FileReplacementSet::kFlushEachUpTo + 12}) {
        SCOPED_TRACE(count);
        const std::string dir = Path("set" + std::to_string(count));
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        qvtest::WriteText(dir + "/old", "old");
        ASSERT_EQ(::chmod((dir + "/old").c_str(), 0640), 0);
        qvtest::WriteText(dir + "/real", "real");
        ASSERT_EQ(::symlink("real", (dir + "/link").c_str()), 0);
        std::vector<std::pair<std::string, std::string>> files = {{"old", "new"}, {"link", "through"}, {"old", "newer"}};
        for (size_t i = files.size(); i < count; ++i)
            files.push_back({"f" + std::to_string(i), std::to_string(i)});

        FaultyFileSystem fs([](const Call&) { return Fault::None(); });
        FileReplacementSet set;
        ASSERT_EQ(Stage(set, dir, files), 0);
        EXPECT_EQ(set.Count(), count);
        EXPECT_EQ(qvtest::ReadText(dir + "/old"), "old");
        EXPECT_EQ(qvtest::ReadText(dir + "/real"), "real");
        EXPECT_EQ(qvtest::FolderNames(dir).size(), 3 + count);  // the three, and a temporary each
        fs.ClearCalls();
        ASSERT_EQ(set.Commit(), 0);
        EXPECT_EQ(set.Count(), 0u);

        EXPECT_EQ(qvtest::ReadText(dir + "/old"), "newer");
        EXPECT_EQ(ModeOf(dir + "/old"), 0640u);
        EXPECT_TRUE(IsLink(dir + "/link"));
        EXPECT_EQ(qvtest::ReadText(dir + "/real"), "through");
        for (size_t i = 3; i < count; ++i)
            EXPECT_EQ(qvtest::ReadText(dir + "/f" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(qvtest::FolderNames(dir).size(), 3 + (count - 3));

        int fileFlushes = 0;
        int folderFlushes = 0;
        for (const Call& c : fs.Calls()) {
            if (c.op != Op::Flush)
                continue;
            (c.path == dir ? folderFlushes : fileFlushes)++;
        }
        EXPECT_EQ(fileFlushes, count <= FileReplacementSet::kFlushEachUpTo ? int(count) : 1);
        EXPECT_EQ(folderFlushes, 1);
    }
}

// A failed step before the renames changes no target and leaves no
// temporary; a failed rename leaves the files renamed before it and removes
// the rest. A set dropped without Commit changes nothing.
TEST_F(FsTest, ASetThatFailsLeavesTheTargetsAsTheyWere)
{
    const std::vector<std::pair<std::string, std::string>> files = {{"a", "A2"}, {"b", "B2"}, {"c", "C2"}};
    const auto reset = [&] {
        for (const char* name : {"a", "b", "c"})
            qvtest::WriteText(Path(name), std::string(1, char(name[0] - 32)) + "1");
    };
    for (const Op op : {Op::Create, Op::Write, Op::Close, Op::Flush}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        reset();
        int answered = 0;
        {
            FaultyFileSystem fs;
            fs.FailNth(op, 2, ENOSPC, m_dir.Path());
            FileReplacementSet set;
            answered = Stage(set, m_dir.Path(), files);
            if (answered == 0)
                answered = set.Commit();
        }
        EXPECT_EQ(answered, ENOSPC);
        EXPECT_EQ(qvtest::ReadText(Path("a")), "A1");
        EXPECT_EQ(qvtest::ReadText(Path("b")), "B1");
        EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
    }
    {
        reset();
        FaultyFileSystem fs;
        fs.FailNth(Op::Rename, 2, EIO, m_dir.Path());
        FileReplacementSet set;
        ASSERT_EQ(Stage(set, m_dir.Path(), files), 0);
        EXPECT_EQ(set.Commit(), EIO);
        EXPECT_EQ(qvtest::ReadText(Path("a")), "A2");
        EXPECT_EQ(qvtest::ReadText(Path("b")), "B1");
        EXPECT_EQ(qvtest::ReadText(Path("c")), "C1");
        EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
    }
    {
        reset();
        FileReplacementSet set;
        ASSERT_EQ(Stage(set, m_dir.Path(), files), 0);
    }
    EXPECT_EQ(qvtest::ReadText(Path("a")), "A1");
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
    FileReplacement::Options scratch;
    scratch.scratch = true;
    FileReplacementSet set;
    EXPECT_EQ(set.Begin(Path("x"), scratch), EINVAL);
}

}  // namespace
