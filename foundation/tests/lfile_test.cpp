#include "foundation/lfile.h"

#include "foundation/lexception.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace QVFC;
namespace fs = std::filesystem;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    std::string PathOf(const char* name) const { return m_dir + "/" + name; }

    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t EntryCount() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    const qvtest::TempDir m_folder{"lfile_test."};
    const std::string m_dir = m_folder.Path();
};

// Sets a file's modification time to an exact second and nanosecond.
void SetModified(const std::string& path, time_t seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

using LPathTest = TempFolder;

// A missing or empty path finds nothing and reports zero and the empty date;
// a file reports its size and 32-bit modification time; a folder exists but
// is no regular file.
TEST_F(LPathTest, ReportsWhatTheLookUpFound)
{
    LPath empty;
    EXPECT_FALSE(empty.Exists());

    LPath missing(LString(PathOf("none")));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_TRUE(missing.GetModifiedDate().IsEmpty());
    EXPECT_FALSE(missing.GetStamp().valid);

    const std::string file = PathOf("a.txt");
    Put(file, "12345");
    SetModified(file, 1000000000, 5);
    LPath path(LString(file.c_str()));
    ASSERT_TRUE(path.Exists());
    EXPECT_TRUE(path.IsRegularFile());
    EXPECT_EQ(path.GetSize(), 5u);
    EXPECT_EQ(path.GetModifiedDate().GetTime(), 1000000000);

    // SetPath forgets the last look-up.
    path.SetPath(LString(m_dir));
    EXPECT_EQ(path.GetSize(), 0u);
    ASSERT_TRUE(path.Exists());
    EXPECT_FALSE(path.IsRegularFile());
}

// A size past 4 GiB must not pass for a small file after cutting to 32 bits.
TEST_F(LPathTest, SizeAbove4GiBIsClamped)
{
    const std::string file = PathOf("big");
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const int rc = ::ftruncate(fd, (off_t(1) << 32) + 10);  // sparse
    ::close(fd);
    if (rc != 0)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    LPath path{LString(file)};
    ASSERT_TRUE(path.Exists());
    EXPECT_EQ(path.GetSize(), 0xFFFFFFFFu);
}

// The open file's size; past 4 GiB it must not read as its low 32 bits.
TEST_F(LPathTest, OpenFileSize)
{
    LFile closed;
    EXPECT_EQ(closed.GetSize(), 0u);
    const std::string file = PathOf("sized");
    Put(file, "0123456789");
    LFile small(file.c_str(), 0);
    ASSERT_TRUE(small.IsOpen());
    EXPECT_EQ(small.GetSize(), 10u);
    small.Close();
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const int rc = ::ftruncate(fd, (off_t(1) << 32) + 10);  // sparse
    ::close(fd);
    if (rc != 0)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    LFile big(file.c_str(), 0);
    ASSERT_TRUE(big.IsOpen());
    EXPECT_EQ(big.GetSize(), 0xFFFFFFFFu);
}

// Two versions of the same size within the same second differ in the stamp.
TEST_F(LPathTest, StampSeesChangesWithinOneSecond)
{
    const std::string file = PathOf("s");
    Put(file, "aaaa");
    SetModified(file, 1500000000, 100);
    LPath path{LString(file)};
    ASSERT_TRUE(path.Exists());
    const LFileStamp first = path.GetStamp();
    Put(file, "bbbb");
    SetModified(file, 1500000000, 200);
    ASSERT_TRUE(path.Exists());
    EXPECT_EQ(path.GetModifiedDate().GetTime(), 1500000000);
    EXPECT_FALSE(path.GetStamp() == first);
}

using LFileTest = TempFolder;

// The mode table: what each mode does with a missing and an existing file.
TEST_F(LFileTest, OpenModes)
{
    struct Row {
        int mode;
        bool opensMissing;
        bool keepsContent;
    } rows[] = {
        {0, false, true},
        {7, false, true},  // any other value reads like 0
        {1, true, true},
        {2, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        const std::string missing = PathOf("missing");
        fs::remove(missing);
        LFile a(missing.c_str(), r.mode);
        EXPECT_EQ(a.IsOpen(), r.opensMissing);
        EXPECT_EQ(fs::exists(missing), r.opensMissing);

        const std::string existing = PathOf("existing");
        Put(existing, "content");
        LFile b(existing.c_str(), r.mode);
        ASSERT_TRUE(b.IsOpen());
        b.Close();
        EXPECT_FALSE(b.IsOpen());
        EXPECT_EQ(Get(existing), r.keepsContent ? "content" : "");
    }
}

TEST_F(LFileTest, FolderIsNoFile)
{
    LFile f(m_dir.c_str(), 0);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(errno, EISDIR);
}

// Reads, the end-of-file flag, and seeks by an unsigned 32-bit distance.
TEST_F(LFileTest, ReadAndSeek)
{
    const std::string file = PathOf("r");
    Put(file, "0123456789");
    LFile f(file.c_str(), 0);
    ASSERT_TRUE(f.IsOpen());
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(f.Read(buffer, 0), 0);
    EXPECT_FALSE(f.IsEndOfFile());  // nothing asked, nothing at end
    EXPECT_EQ(f.Read(buffer, 16), 6);
    EXPECT_FALSE(f.IsEndOfFile());
    EXPECT_EQ(f.Read(buffer, 16), 0);
    EXPECT_TRUE(f.IsEndOfFile());

    EXPECT_EQ(f.Seek(2, 0), 2);
    EXPECT_FALSE(f.IsEndOfFile());
    EXPECT_EQ(f.Seek(3, 1), 5);
    EXPECT_EQ(f.Seek(0, 2), 10);
    // The distance is unsigned: 0xFFFFFFFF is 4 GiB - 1 forward, not -1.
    EXPECT_EQ(f.Seek(0xFFFFFFFFu, 0), 0xFFFFFFFFll);
    EXPECT_EQ(f.Seek(0, 99), -1);  // passed on, refused by the system
    EXPECT_FALSE(f.Flush());        // read only: nothing to flush
    LFile writable(file.c_str(), 1);
    EXPECT_TRUE(writable.Flush());

    LFile closed;
    EXPECT_EQ(closed.Seek(0, 0), -1);
    EXPECT_EQ(closed.Read(buffer, 1), -1);
    EXPECT_FALSE(closed.Flush());
}

using ReplaceFileTest = TempFolder;

// A failure at any step leaves the old file byte for byte, leaves no new file
// behind and says why.
TEST_F(ReplaceFileTest, FailureMidwayKeepsTheOriginal)
{
    using platform::fs::Call;
    using platform::fs::Fault;
    using platform::fs::Op;
    struct Row {
        Op op;
        int error;
        const char* text;
    } rows[] = {
        {Op::Create, EACCES, "Unable to open '%s' for writing!"},
        {Op::Write, ENOSPC, "Unable to write '%s': No space left on device"},
        {Op::Flush, EIO, "Unable to write '%s': Input/output error"},
        {Op::Close, EIO, "Unable to write '%s': Input/output error"},
        {Op::Rename, EXDEV, "Unable to write '%s': Invalid cross-device link"},
    };
    const std::string file = PathOf("keep.ini");
    const std::string original(5000, 'o');
    for (const auto& r : rows) {
        SCOPED_TRACE(platform::fs::OpName(r.op));
        Put(file, original);
        size_t written = 0;
        // Writes stop after 1000 bytes, the other steps fail outright.
        platform::fs::FaultyFileSystem failing([&](const Call& c) {
            if (c.op != r.op)
                return Fault::None();
            if (c.op != Op::Write)
                return Fault::Error(r.error);
            if (written >= 1000)
                return Fault::Error(r.error);
            const size_t n = std::min<size_t>(c.count, 1000 - written);
            written += n;
            return Fault::Short(n);
        });
        try {
            ReplaceFile(LString(file), std::string(6000, 'n'));
            ADD_FAILURE() << "no exception";
        } catch (const LFileException& e) {
            EXPECT_EQ(e.GetText(), LString::MakeFormatted(r.text, file.c_str()));
        }
        EXPECT_EQ(Get(file), original);
        EXPECT_EQ(EntryCount(), 1u);
    }
}

// A new file gets 0666 less the umask, an existing one keeps its bits;
// through a link the linked file is replaced and the link stays.
TEST_F(ReplaceFileTest, ModesAndLinks)
{
    const std::string fresh = PathOf("fresh");
    ReplaceFile(LString(fresh), "x");
    EXPECT_EQ(Get(fresh), "x");
    struct stat st;
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, platform::fs::NewFileMode());

    const std::string kept = PathOf("kept");
    Put(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    const LFileStamp stamp = ReplaceFile(LString(kept), "new");
    EXPECT_EQ(Get(kept), "new");
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    LPath path{LString(kept)};
    ASSERT_TRUE(path.Exists());
    EXPECT_TRUE(path.GetStamp() == stamp);

    const std::string link = PathOf("link");
    ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0);
    ReplaceFile(LString(link), "via link");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(kept), "via link");
    EXPECT_EQ(EntryCount(), 3u);
}

TEST_F(ReplaceFileTest, FolderIsRefused)
{
    EXPECT_THROW(ReplaceFile(LString(m_dir), "x"), LFileException);
    EXPECT_THROW(ReplaceFile(LString(), "x"), LFileException);
}
