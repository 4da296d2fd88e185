// Stored and native paths as types: neither passes for the other nor for a
// plain string, the file layer takes either (converting a stored one), and
// the stored text is kept as written.
#include "util/pathfs.h"
#include "util/nativepath.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <type_traits>

namespace {

// No way from one form to the other but the conversion, and none from text.
static_assert(!std::is_convertible_v<StoredPath, NativePath>);
static_assert(!std::is_convertible_v<NativePath, StoredPath>);
static_assert(!std::is_constructible_v<StoredPath, NativePath>);
static_assert(std::is_constructible_v<NativePath, StoredPath>);  // explicit only
static_assert(!std::is_convertible_v<std::string, StoredPath>);
static_assert(!std::is_convertible_v<std::string, NativePath>);
static_assert(!std::is_constructible_v<NativePath, std::string>);
static_assert(!std::is_constructible_v<NativePath, const char*>);
static_assert(!std::is_convertible_v<StoredPath, std::string>);
static_assert(!std::is_convertible_v<NativePath, std::string>);

// The file layer takes a typed path, never a string.
static_assert(std::is_convertible_v<StoredPath, pathfs::FilePath>);
static_assert(std::is_convertible_v<NativePath, pathfs::FilePath>);
static_assert(!std::is_constructible_v<pathfs::FilePath, std::string>);
static_assert(!std::is_constructible_v<pathfs::FilePath, const char*>);

template <class P>
concept StatTakes = requires(P p, struct stat* st) { pathfs::Stat(p, st); };
template <class P>
concept ExistsTakes = requires(P p) { pathfs::FileExists(p); };
template <class P>
concept CopyTakes = requires(P p, const pathfs::Options& o) { pathfs::ReplaceWithCopy(p, p, o); };
template <class P>
concept ContentsTake = requires(P p) { pathfs::ReplaceFileContents(p, "", 0); };
template <class P>
concept BeginTakes = requires(platform::fs::FileReplacement& r, P p) { pathfs::Begin(r, p); };
// The seam's own calls take native text: a stored path has none to give.
template <class P>
concept SeamTakes = requires(P p, struct stat* st) { platform::fs::Current().Stat(p.c_str(), st); };

static_assert(StatTakes<StoredPath> && StatTakes<NativePath>);
static_assert(!StatTakes<std::string> && !StatTakes<const char*>);
static_assert(ExistsTakes<StoredPath> && !ExistsTakes<std::string>);
static_assert(CopyTakes<StoredPath> && !CopyTakes<std::string>);
static_assert(ContentsTake<NativePath> && !ContentsTake<std::string>);
static_assert(BeginTakes<StoredPath> && !BeginTakes<std::string>);
static_assert(SeamTakes<NativePath> && !SeamTakes<StoredPath>);

TEST(StoredPathTest, TextIsKeptAsWritten) {
    const std::string text = "..\\Cases\\CAF\xC9 Report.PTX";
    EXPECT_EQ(StoredPath(text).text(), text);
    EXPECT_EQ(NativePath::FromNative("/x/A\\b").native(), "/x/A\\b");  // a native path is not converted again
    EXPECT_TRUE(StoredPath().empty());
    EXPECT_TRUE(NativePath(StoredPath()).empty());
}

// A stored path reaches the file found without case, through the seam.
TEST(StoredPathTest, FileLayerConvertsStoredPaths) {
    qvtest::TempDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/Cases").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/Cases/Report.PTX") << "old";
    const StoredPath stored(dir.Path() + "\\CASES\\report.ptx");

    struct stat st {};
    EXPECT_EQ(pathfs::Stat(stored, &st), 0);
    EXPECT_TRUE(pathfs::FileExists(stored));
    EXPECT_TRUE(pathfs::FolderExists(StoredPath(dir.Path() + "\\cases")));
    EXPECT_FALSE(pathfs::FolderExists(stored));
    EXPECT_FALSE(pathfs::PathExists(StoredPath(dir.Path() + "\\cases\\none.ptx")));

    // Written in place of the existing file, not beside it under the stored case.
    ASSERT_EQ(pathfs::ReplaceFileContents(stored, "new", 3), 0);
    EXPECT_EQ(qvtest::RunToolText({"cat", dir.Path() + "/Cases/Report.PTX"}).value_or(""), "new");
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Cases"}).value_or(""), "Report.PTX\n");

    const StoredPath copy(dir.Path() + "\\cases\\Copy.ptx");
    ASSERT_EQ(pathfs::ReplaceWithCopy(stored, copy, {}), 0);
    ASSERT_EQ(pathfs::MoveFile(copy, StoredPath(dir.Path() + "\\CASES\\Moved.ptx")), 0);
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Cases"}).value_or(""), "Moved.ptx\nReport.PTX\n");
    EXPECT_EQ(pathfs::Remove(StoredPath(dir.Path() + "\\cases\\MOVED.PTX")), 0);
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Cases"}).value_or(""), "Report.PTX\n");

    // Folders renamed and swapped by their stored names, a trailing
    // separator and all, as the index folders are written.
    ASSERT_EQ(mkdir((dir.Path() + "/Staged").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/Staged/New.txt") << "new";
    ASSERT_EQ(pathfs::Exchange(StoredPath(dir.Path() + "\\staged\\"), StoredPath(dir.Path() + "\\CASES\\")), 0);
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Cases"}).value_or(""), "New.txt\n");
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Staged"}).value_or(""), "Report.PTX\n");
    ASSERT_EQ(pathfs::Rename(StoredPath(dir.Path() + "\\STAGED\\"), StoredPath(dir.Path() + "\\Old\\")), 0);
    EXPECT_EQ(qvtest::RunToolText({"ls", dir.Path() + "/Old"}).value_or(""), "Report.PTX\n");
}

// The typed calls are the seam's: a step made to fail there fails them, and
// the file is as it was.
TEST(StoredPathTest, FileLayerGoesThroughTheSeam) {
    qvtest::TempDir dir;
    std::ofstream(dir.Path() + "/Keep.txt") << "kept";
    const StoredPath stored(dir.Path() + "\\keep.TXT");
    {
        platform::fs::FaultScope faults([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Remove || op == platform::fs::Op::Write ? EIO : 0;
        });
        EXPECT_EQ(pathfs::Remove(stored), -1);
        EXPECT_NE(pathfs::ReplaceFileContents(stored, "lost", 4), 0);
    }
    EXPECT_EQ(qvtest::RunToolText({"cat", dir.Path() + "/Keep.txt"}).value_or(""), "kept");
}

}  // namespace
