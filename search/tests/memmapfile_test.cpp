#include "search/memmapfile.h"

#include "platform/fs/faultfs.h"
#include "util/pathfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/sanitizers.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class MemoryMapFileTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }

    qvtest::TempDir dir{"mmf-"};
    std::vector<unsigned> waits;
    ScopedMapRetryWait noSleep{[this](unsigned s) { waits.push_back(s); }};
};

// Create writes the bytes and the view reaches the file; a reopen reads them.
TEST_F(MemoryMapFileTest, CreatedViewIsTheFile)
{
    CMemoryMapFile file;
    ASSERT_TRUE(file.Create(Path("a.idx"), 10, true, false));
    ASSERT_EQ(file.GetSize(), 10u);
    ASSERT_NE(file.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 10), std::string(10, '\0'));
    std::memcpy(file.GetData(), "0123456789", 10);
    file.Close();
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_STREQ(file.GetFileNamePtr(), Path("a.idx").c_str());  // kept after closing
    EXPECT_EQ(qvtest::ReadText(Path("a.idx")), "0123456789");

    ASSERT_TRUE(file.ReopenReadOnly());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 10), "0123456789");

    // Without zero fill the length is set and the system supplies zeros.
    CMemoryMapFile sparse;
    ASSERT_TRUE(sparse.Create(Path("b.idx"), 4096 * 3 + 1, false, false));
    EXPECT_EQ(sparse.GetSize(), 4096u * 3 + 1);
    EXPECT_EQ(sparse.GetData()[4096 * 3], 0);
    EXPECT_EQ(sparse.GetStatus(), kMapStatusOk);

    // Create replaces what a file held.
    ASSERT_TRUE(file.Create(Path("a.idx"), 4, true, false));
    file.Close();
    EXPECT_EQ(qvtest::ReadText(Path("a.idx")), std::string(4, '\0'));
}

// ReadAt gives the view's bytes, read from the file: fewer at the view's
// end, none past it; a failed read and an attached object copy the view.
TEST_F(MemoryMapFileTest, ReadAtGivesTheViewsBytes)
{
    qvtest::WriteText(Path("r.idx"), "0123456789");
    CMemoryMapFile file;
    ASSERT_TRUE(file.OpenReadOnly(Path("r.idx")));
    const struct {
        uint64_t offset;
        uint32_t count;
        std::string bytes;
    } cases[] = {
        {0, 10, "0123456789"}, {3, 4, "3456"}, {8, 5, "89"}, {10, 1, ""}, {uint64_t(1) << 40, 1, ""}, {2, 0, ""},
    };
    for (const auto& c : cases) {
        char out[16] = {};
        const uint32_t got = file.ReadAt(c.offset, out, c.count);
        EXPECT_EQ(std::string(out, got), c.bytes) << c.offset << " " << c.count;
    }
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Read, 1, EIO);
        char out[4] = {};
        ASSERT_EQ(file.ReadAt(6, out, 4), 4u);
        EXPECT_EQ(std::string(out, 4), "6789");
    }
    CMemoryMapFile attached;
    attached.Attach(file);
    char out[3] = {};
    ASSERT_EQ(attached.ReadAt(1, out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "123");
    CMemoryMapFile closed;
    EXPECT_EQ(closed.ReadAt(0, out, 3), 0u);

    // Opened without a view: the length, and the bytes read from the file.
    CMemoryMapFile unmapped;
    ASSERT_TRUE(unmapped.OpenUnmapped(Path("r.idx")));
    EXPECT_EQ(unmapped.GetData(), nullptr);
    EXPECT_EQ(unmapped.GetSize(), 10u);
    ASSERT_EQ(unmapped.ReadAt(7, out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "789");
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Read, 1, EIO);
        EXPECT_EQ(unmapped.ReadAt(0, out, 3), 0u);  // no view to fall back to
    }
    unmapped.Close();
    EXPECT_EQ(unmapped.GetSize(), 0u);

    // A native path, opened as written: mapped or not; a missing one says so.
    CMemoryMapFile native;
    ASSERT_TRUE(native.OpenNative(Path("r.idx"), true));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(native.GetData()), native.GetSize()), "0123456789");
    ASSERT_TRUE(native.OpenNative(Path("r.idx"), false));
    EXPECT_EQ(native.GetData(), nullptr);
    EXPECT_EQ(native.GetSize(), 10u);
    EXPECT_FALSE(native.OpenNative(Path("R.IDX"), true));
    EXPECT_EQ(errno, ENOENT);
    qvtest::WriteText(Path("empty.idx"), "");
    EXPECT_FALSE(native.OpenNative(Path("empty.idx"), true));
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(native.GetStatus(), kMapStatusOk);
    EXPECT_EQ(unmapped.ReadAt(0, out, 3), 0u);
    EXPECT_FALSE(unmapped.OpenUnmapped(Path("missing.idx")));
}

// Zero fill: 8-byte blocks, then single bytes, one write each.
TEST_F(MemoryMapFileTest, ZeroFillWritesBlocksThenSingleBytes)
{
    FaultyFileSystem fs;
    CMemoryMapFile file;
    ASSERT_TRUE(file.Create(Path("z"), 10, true, false));
    std::vector<size_t> writes;
    for (const Call& c : fs.Calls())
        if (c.op == Op::Write)
            writes.push_back(c.count);
    EXPECT_THAT(writes, ElementsAre(8u, 1u, 1u));

    // Size 0 makes the file but has no view: false with nothing recorded.
    CMemoryMapFile empty;
    EXPECT_FALSE(empty.Create(Path("zero"), 0, true, false));
    EXPECT_EQ(empty.GetStatus(), kMapStatusOk);
    EXPECT_TRUE(qvtest::Exists(Path("zero")));
}

// A full disk during Create fails with the error recorded, and the status
// keeps it after later successes; memory errors read as out of memory.
TEST_F(MemoryMapFileTest, FailedWritesAreRecordedAndKept)
{
    struct Row {
        int error;
        bool zeroFill;
        uint32_t code;
        int32_t status;
    };
    const Row rows[] = {
        {ENOSPC, true, 112, kMapStatusFileError},
        {ENOMEM, true, 8, kMapStatusOutOfMemory},
        {EIO, true, 29, kMapStatusFileError},
        {ENOSPC, false, 112, kMapStatusFileError},  // the length change
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.error) + (row.zeroFill ? " fill" : " length"));
        CMemoryMapFile file;
        {
            // The third zero block, or the length change to 64 (not the
            // truncation of the open).
            FaultyFileSystem fs([&](const Call& c) {
                const bool hit = row.zeroFill ? c.op == Op::Write && c.position >= 16
                                              : c.op == Op::SetLength && c.position == 64;
                return hit ? Fault::Error(row.error) : Fault::None();
            });
            EXPECT_FALSE(file.Create(Path("full"), 64, row.zeroFill, false));
        }
        EXPECT_EQ(file.GetLastErrorCode(), row.code);
        EXPECT_EQ(file.GetStatus(), row.status);
        ASSERT_TRUE(file.Create(Path("fine"), 8, true, false));
        EXPECT_EQ(file.GetStatus(), row.status);
    }

    // A write that stops short without an error is a full disk too.
    CMemoryMapFile file;
    FaultyFileSystem shortWrites([](const Call& c) { return c.op == Op::Write ? Fault::Short(3) : Fault::None(); });
    EXPECT_FALSE(file.Create(Path("short"), 16, true, false));
    EXPECT_EQ(file.GetLastErrorCode(), 112u);
}

TEST(MapFileErrorFromErrno, NeverAliasesTheMemoryCodes)
{
    EXPECT_EQ(MapFileErrorFromErrno(ENOMEM), 8u);
    EXPECT_EQ(MapFileErrorFromErrno(ENOSPC), 112u);
    EXPECT_EQ(MapFileErrorFromErrno(EACCES), 5u);
    // EFAULT is 14 and ENOEXEC 8: taken as they are they would read as
    // out of memory.
    EXPECT_NE(MapFileErrorFromErrno(EFAULT), 14u);
    EXPECT_NE(MapFileErrorFromErrno(ENOEXEC), 8u);
}

// An empty file opens as "no table": false with status 0. A missing one
// fails without a status either (the open's error is not recorded).
TEST_F(MemoryMapFileTest, EmptyAndMissingFilesFailWithoutStatus)
{
    qvtest::WriteText(Path("empty"), "");
    CMemoryMapFile file;
    EXPECT_FALSE(file.OpenReadOnly(Path("empty")));
    EXPECT_EQ(file.GetStatus(), kMapStatusOk);
    EXPECT_FALSE(file.OpenReadWrite(Path("empty")));
    EXPECT_EQ(file.GetStatus(), kMapStatusOk);
    EXPECT_FALSE(file.OpenReadOnly(Path("missing")));
    EXPECT_EQ(file.GetStatus(), kMapStatusOk);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_THAT(waits, IsEmpty());  // any error but a held lock is tried once
}

// A file of 4 GiB is not opened, and its handle is let go at once (an
// exclusive open right after it needs no retry).
TEST_F(MemoryMapFileTest, FileOfFourGiBIsNeverOpened)
{
    const std::string path = Path("huge");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, off_t(1) << 32) == 0;
    ::close(fd);
    if (!sized)
        GTEST_SKIP() << "the temporary folder takes no sparse 4 GiB file";
    CMemoryMapFile file;
    EXPECT_FALSE(file.OpenReadOnly(path));
    EXPECT_EQ(file.GetStatus(), kMapStatusFileError);  // recorded: never an empty table
    CMemoryMapFile writer;
    EXPECT_FALSE(writer.OpenReadWrite(path));
    EXPECT_EQ(writer.GetStatus(), kMapStatusFileError);
    EXPECT_EQ(file.GetData(), nullptr);
    CMemoryMapFile other;
    EXPECT_TRUE(other.OpenResize(path, 16));
    EXPECT_THAT(waits, IsEmpty());
}

// A view the address space can't hold: the mapping fails with ENOMEM and
// the open reports out of memory (2), never an empty table. Run in a child
// whose address space is capped, so the test process keeps its own.
TEST_F(MemoryMapFileTest, MappingWithoutMemoryReportsOutOfMemory)
{
    if (QV_HAS_ASAN)
        GTEST_SKIP() << "the sanitizer reserves more address space than the cap";
    const std::string path = Path("large");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, off_t(3) << 30) == 0;
    ::close(fd);
    if (!sized)
        GTEST_SKIP() << "the temporary folder takes no sparse 3 GiB file";
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit cap{rlim_t(1) << 30, rlim_t(1) << 30};
        if (::setrlimit(RLIMIT_AS, &cap) != 0)
            ::_exit(2);
        CMemoryMapFile file;
        const bool opened = file.OpenReadOnly(path);
        ::_exit(!opened && file.GetStatus() == kMapStatusOutOfMemory && file.GetLastErrorCode() == 8 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Mapping and locking go through the file layer: a failed mapping is
// recorded by its kind, a lock refused as held is retried, a failed flush
// of a written view is recorded at the close.
TEST_F(MemoryMapFileTest, MappingAndLocksGoThroughTheFileLayer)
{
    qvtest::WriteText(Path("rows"), "12345678");
    for (const auto& [error, status] : {std::pair{ENOMEM, kMapStatusOutOfMemory}, std::pair{EACCES, kMapStatusFileError}}) {
        FaultyFileSystem fs([e = error](const Call& c) { return c.op == Op::Map ? Fault::Error(e) : Fault::None(); });
        CMemoryMapFile file;
        EXPECT_FALSE(file.OpenReadOnly(Path("rows")));
        EXPECT_EQ(file.GetStatus(), status);
    }
    {
        FaultyFileSystem fs([](const Call& c) { return c.op == Op::Lock ? Fault::Error(EWOULDBLOCK) : Fault::None(); });
        CMemoryMapFile file;
        EXPECT_FALSE(file.OpenReadWrite(Path("rows")));
        EXPECT_THAT(waits, ElementsAre(1u, 5u, 30u));
    }
    CMemoryMapFile file;
    ASSERT_TRUE(file.OpenReadWrite(Path("rows")));
    {
        FaultyFileSystem fs([](const Call& c) {
            return c.op == Op::Map && c.path.empty() && c.position == MS_ASYNC ? Fault::Error(EIO) : Fault::None();
        });
        file.Close();
    }
    EXPECT_EQ(file.GetStatus(), kMapStatusFileError);
}

// A held lock is waited out 1, 5 and 30 seconds, then the open fails; a
// lock let go during the waits lets the open through. Readers share.
TEST_F(MemoryMapFileTest, HeldFilesAreRetriedOnTheSchedule)
{
    const std::string path = Path("held");
    qvtest::WriteText(path, "keep me!");
    auto holder = std::make_unique<CMemoryMapFile>();
    ASSERT_TRUE(holder->OpenReadOnly(path));

    CMemoryMapFile reader;
    EXPECT_TRUE(reader.OpenReadOnly(path));
    EXPECT_THAT(waits, IsEmpty());
    reader.Close();

    CMemoryMapFile writer;
    EXPECT_FALSE(writer.OpenReadWrite(path));
    EXPECT_THAT(waits, ElementsAre(1u, 5u, 30u));
    // Create waits as well, and does not cut the file another reads.
    waits.clear();
    EXPECT_FALSE(writer.Create(path, 4, true, false));
    EXPECT_THAT(waits, ElementsAre(1u, 5u, 30u));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(holder->GetData()), 8), "keep me!");
    waits.clear();
    EXPECT_FALSE(writer.OpenAppend(path, false));
    EXPECT_THAT(waits, ElementsAre(1u, 5u, 30u, 1u, 5u, 30u));  // existing, then created
    EXPECT_EQ(qvtest::ReadText(path), "keep me!");

    waits.clear();
    ScopedMapRetryWait release([&](unsigned s) {
        waits.push_back(s);
        if (s == 5)
            holder.reset();
    });
    EXPECT_TRUE(writer.OpenReadWrite(path));
    EXPECT_THAT(waits, ElementsAre(1u, 5u));
}

TEST_F(MemoryMapFileTest, ResizeGrowsWithZerosAndCuts)
{
    qvtest::WriteText(Path("r"), "abcdefgh");
    CMemoryMapFile file;
    ASSERT_TRUE(file.OpenResize(Path("r"), 12));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 12), std::string("abcdefgh\0\0\0\0", 12));
    ASSERT_TRUE(file.OpenResize(Path("r"), 3));
    file.Close();
    EXPECT_EQ(qvtest::ReadText(Path("r")), "abc");
}

// Appending: a missing file is made, nothing is mapped until a reopen, and
// a delete-on-close file survives the reopen and goes at the final close.
TEST_F(MemoryMapFileTest, AppendedBytesShowAfterReopenAndTemporariesGo)
{
    const std::string path = Path("rows.tmp");
    {
        CMemoryMapFile file;
        ASSERT_TRUE(file.OpenAppend(path, true));
        EXPECT_EQ(file.GetSize(), 0u);
        EXPECT_EQ(file.GetData(), nullptr);
        EXPECT_EQ(file.Append("abc", 3), 3u);
        EXPECT_EQ(file.Append("de", 2), 2u);
        ASSERT_TRUE(file.ReopenReadOnly());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), file.GetSize()), "abcde");
        EXPECT_TRUE(qvtest::Exists(path));

        // Appending again to the temporary it holds keeps what it has.
        ASSERT_TRUE(file.OpenAppend(path, true));
        EXPECT_EQ(file.Append("f", 1), 1u);
        ASSERT_TRUE(file.ReopenReadWrite());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), file.GetSize()), "abcdef");
        file.Close();
        EXPECT_FALSE(qvtest::Exists(path));
    }
    // An existing file is appended to at its end; a failed write answers
    // the bytes written.
    qvtest::WriteText(path, "12");
    CMemoryMapFile file;
    ASSERT_TRUE(file.OpenAppend(path, false));
    {
        FaultyFileSystem fs([](const Call& c) { return c.op == Op::Write ? Fault::Error(ENOSPC) : Fault::None(); });
        EXPECT_EQ(file.Append("345", 3), 0u);
    }
    EXPECT_EQ(file.Append("3", 1), 1u);
    file.Close();
    EXPECT_EQ(qvtest::ReadText(path), "123");
    CMemoryMapFile closed;
    EXPECT_EQ(closed.Append("x", 1), 0u);
}

TEST_F(MemoryMapFileTest, AttachedViewLetsGoWithoutClosingTheOther)
{
    CMemoryMapFile owner;
    ASSERT_TRUE(owner.Create(Path("o"), 4, true, true));
    std::memcpy(owner.GetData(), "wxyz", 4);
    CMemoryMapFile view;
    view.Attach(owner);
    EXPECT_EQ(view.GetData(), owner.GetData());
    EXPECT_EQ(view.GetSize(), 4u);
    view.Close();
    EXPECT_EQ(view.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(owner.GetData()), 4), "wxyz");
    EXPECT_TRUE(qvtest::Exists(Path("o")));
    owner.Close();
    EXPECT_FALSE(qvtest::Exists(Path("o")));
}

// Without a recorded name GetFileName makes a new temporary each time and
// records none. Temporaries lie in a folder of the process's own (0700)
// inside the temporary folder, one for each temporary folder.
TEST_F(MemoryMapFileTest, TemporaryNamesAreFreshAndUnrecorded)
{
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    CMemoryMapFile file;
    const std::string first = file.GetFileName();
    const std::string second = file.GetFileName();
    EXPECT_NE(first, second);
    EXPECT_STREQ(file.GetFileNamePtr(), "");
    const std::vector<std::string> folders = qvtest::FolderNames(dir.Path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string own = dir.Path() + "/" + folders[0];
    struct stat status {};
    ASSERT_EQ(::stat(own.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(first.rfind(own + "/~MF", 0), 0u) << first;
    const std::vector<std::string> names = qvtest::FolderNames(own);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("~MF", 0), 0u) << name;
    // A private folder removed meanwhile is made again.
    for (const std::string& name : names)
        ::unlink((own + "/" + name).c_str());
    ::rmdir(own.c_str());
    const std::string third = file.GetFileName();
    EXPECT_FALSE(third.empty());
    EXPECT_TRUE(pathfs::PathExists(StoredPath(third)));
    file.SetFileName(Path("named"));
    EXPECT_EQ(file.GetFileName(), Path("named"));
}

}  // namespace
