// The crossing from stored paths to native ones: separators, drives,
// shares, Windows-1252 names and the case-insensitive name resolution.
#include "util/nativepath.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

TEST(NativePathTest, TextForms) {
    struct Row {
        const char* stored;
        const char* native;
    };
    // Paths under a folder that does not exist keep their spelling.
    const Row rows[] = {
        {"", ""},
        {"C:\\NoSuchRoot\\Data\\f.TXT", "/NoSuchRoot/Data/f.TXT"},
        {"c:NoSuch\\f", "NoSuch/f"},
        {"\\\\srv\\share\\NoSuch", "/srv/share/NoSuch"},
        {"NoSuch\\\\a\\", "NoSuch/a/"},
        {"/NoSuchRoot/x", "/NoSuchRoot/x"},
        {"C:\\", "/"},
        {".\\NoSuch\\..\\x", "./NoSuch/../x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(NativePath(StoredPath(row.stored)).native(), row.native);
    }
}

TEST(NativePathTest, ResolvesCaseComponentByComponent) {
    qvtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(mkdir((dir.Path() + "/Cases").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/Cases/Report.PTX") << "x";
    std::string stored = dir.Path() + "\\CASES\\report.ptx";
    EXPECT_EQ(NativePath(StoredPath(stored)).native(), dir.Path() + "/Cases/Report.PTX");
    // The exact name wins; a missing tail is kept as written.
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/cases/New\\Sub")).native(), dir.Path() + "/Cases/New/Sub");
}

TEST(NativePathTest, ExactNameIsPreferred) {
    qvtest::TempDir dir;
    std::ofstream(dir.Path() + "/a.txt") << "1";
    std::ofstream(dir.Path() + "/A.txt") << "2";
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/A.txt")).native(), dir.Path() + "/A.txt");
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/a.TXT")).native(), dir.Path() + "/A.txt");  // first in byte order
}

// A name from data below a folder converted once resolves as it would below
// the stored folder: name by name without case, the missing tail kept as
// written. A Windows-1252 name is converted on its own, so the folder's
// UTF-8 name stays as it is; a listing's name is joined as it is.
TEST(NativePathTest, NamesBelowAConvertedFolderResolveWithoutCase) {
    qvtest::TempDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/Cases").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/Cases/Sub").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/Cases/Sub/Report.PTX") << "x";
    const NativePath cases(StoredPath(dir.Path() + "\\cases"));
    ASSERT_EQ(cases.native(), dir.Path() + "/Cases");
    struct Row {
        const char* relative;
        const char* native;
    };
    const Row rows[] = {
        {"SUB\\report.ptx", "/Cases/Sub/Report.PTX"},
        {"Sub/Report.PTX", "/Cases/Sub/Report.PTX"},
        {"\\sub\\", "/Cases/Sub/"},
        {"sub\\New\\x.ptx", "/Cases/Sub/New/x.ptx"},
        {"none\\SUB", "/Cases/none/SUB"},
        {"..\\cases", "/Cases/../Cases"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.relative);
        EXPECT_EQ(cases.Below(row.relative).native(), dir.Path() + row.native);
        EXPECT_EQ(cases.Below(row.relative).native(),
                  NativePath(StoredPath(dir.Path() + "\\CASES\\" + row.relative)).native());
    }
    EXPECT_EQ(cases.Below("").native(), cases.native());

    ASSERT_EQ(mkdir((dir.Path() + "/Caf\xC3\xA9").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/Caf\xC3\xA9/\xC3\x89t\xC3\xA9.txt") << "x";
    const NativePath cafe = NativePath::FromNative(dir.Path() + "/Caf\xC3\xA9");
    EXPECT_EQ(cafe.Below("\xC9T\xC9.TXT").native(), dir.Path() + "/Caf\xC3\xA9/\xC3\x89t\xC3\xA9.txt");

    EXPECT_EQ(cases.Child("sub\\x").native(), dir.Path() + "/Cases/sub\\x");
    EXPECT_EQ(NativePath::FromNative("/").Child("tmp").native(), "/tmp");
    EXPECT_EQ(NativePath::FromNative("").Child("x").native(), "x");
}

// A kept listing answers as NativePath would, as long as its owner tells
// it what it makes and removes: "A.txt" made, then "a.txt" finds it;
// several matches give the exact name or else the first in byte order; a
// removed name is gone; backslashes and Windows-1252 names are converted.
TEST(NativePathTest, ListingCacheResolvesAsNativePathDoes) {
    qvtest::TempDir dir;
    std::ofstream(dir.Path() + "/B.txt") << "1";
    std::ofstream(dir.Path() + "/Caf\xC3\xA9.txt") << "1";
    NativePathListingCache cache(NativePath::FromNative(dir.Path() + "/"), false);
    EXPECT_EQ(cache.Folder(), dir.Path());
    bool known = true;
    EXPECT_EQ(cache.Resolve("a.txt", &known), dir.Path() + "/a.txt");
    EXPECT_FALSE(known);
    EXPECT_EQ(cache.Resolve("b.TXT", &known), dir.Path() + "/B.txt");
    EXPECT_TRUE(known);
    EXPECT_EQ(cache.Resolve("CAF\xC9.TXT"), NativePath(StoredPath(dir.Path() + "/CAF\xC9.TXT")).native());

    std::ofstream(dir.Path() + "/A.txt") << "2";
    cache.NoteAdded(dir.Path() + "/A.txt");
    EXPECT_EQ(cache.Resolve("a.txt"), dir.Path() + "/A.txt");
    std::ofstream(dir.Path() + "/b.txt") << "3";
    cache.NoteAdded(dir.Path() + "/b.txt");
    EXPECT_EQ(cache.Resolve("b.TXT"), dir.Path() + "/B.txt");  // first in byte order
    EXPECT_EQ(cache.Resolve("b.txt"), dir.Path() + "/b.txt");  // the exact name first

    ASSERT_EQ(::mkdir((dir.Path() + "/Sub").c_str(), 0700), 0);
    cache.NoteAdded(dir.Path() + "/Sub", true);
    EXPECT_EQ(cache.Resolve("SUB\\x", &known), dir.Path() + "/Sub/x");
    EXPECT_FALSE(known);
    EXPECT_EQ(cache.Resolve("./SUB//"), dir.Path() + "/Sub/");
    EXPECT_EQ(cache.Resolve("../b.txt", &known), dir.Path() + "/../b.txt");
    EXPECT_FALSE(known);

    ASSERT_EQ(::unlink((dir.Path() + "/A.txt").c_str()), 0);
    cache.NoteRemoved(dir.Path() + "/A.txt");
    EXPECT_EQ(cache.Resolve("a.TXT"), dir.Path() + "/a.TXT");
}

// Each folder is read once, when first needed, and a folder the owner made
// is never read: a file made behind the cache's back is not seen until
// Forget.
TEST(NativePathTest, ListingCacheReadsEachFolderOnce) {
    qvtest::TempDir dir;
    ASSERT_EQ(::mkdir((dir.Path() + "/made").c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/made/X.txt") << "1";
    NativePathListingCache fresh(NativePath::FromNative(dir.Path() + "/made"), true);
    EXPECT_EQ(fresh.Resolve("x.txt"), dir.Path() + "/made/x.txt");  // known empty: not read

    NativePathListingCache cache(NativePath::FromNative(dir.Path()), false);
    EXPECT_EQ(cache.Resolve("c.txt"), dir.Path() + "/c.txt");
    std::ofstream(dir.Path() + "/C.txt") << "1";
    EXPECT_EQ(cache.Resolve("c.txt"), dir.Path() + "/c.txt");  // kept listing
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/c.txt")).native(), dir.Path() + "/C.txt");
    cache.Forget();
    EXPECT_EQ(cache.Resolve("c.txt"), dir.Path() + "/C.txt");
    cache.NoteAdded("/elsewhere/x.txt");  // outside the listings: nothing
}

TEST(NativePathTest, Windows1252NamesBecomeUtf8) {
    qvtest::TempDir dir;
    std::ofstream(dir.Path() + "/Caf\xC3\xA9.txt") << "1";
    // "CAFÉ.TXT" in Windows-1252: É is 0xC9, upper case of é (0xE9).
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/CAF\xC9.TXT")).native(), dir.Path() + "/Caf\xC3\xA9.txt");
    EXPECT_EQ(NativePath(StoredPath(dir.Path() + "/caf\xE9.txt")).native(), dir.Path() + "/Caf\xC3\xA9.txt");
}

TEST(NativePathTest, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8("abc"));
    EXPECT_TRUE(IsValidUtf8("Caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("Caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));  // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
}

}  // namespace

// ".." is a parent only as a whole component, under either separator; a
// name with dots in it (the "x." whose content file is "x..ptx") is a name.
TEST(NativePathTest, ParentComponentIsAWholeComponentOnly) {
    struct Row {
        const char* path;
        bool parent;
    };
    const Row rows[] = {
        {"", false},         {".", false},         {"x.", false},       {"x..ptx", false},
        {"a..b", false},     {"...", false},       {"..a", false},      {"a..", false},
        {"a/b", false},      {"a\\...\\b", false}, {"..", true},        {"../x", true},
        {"x/..", true},      {"a/../b", true},     {"a\\..\\b", true},  {"..\\x", true},
        {"a\\b/..", true},   {"/..", true},        {"a//..//b", true},  {"C:\\..\\x", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(HasParentComponent(row.path), row.parent);
    }
}
