// The small helpers that several folders once wrote each for themselves,
// one per meaning: each row says what one of them answers for one input.
#include "base/lextension.h"
#include "base/lfiletest.h"
#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/storedpath.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// A seam that knows one made-up path as a regular file and one as a folder,
// so that a look-up that goes round the seam cannot see them.
class SeamWithInventedEntries : public platform::fs::FileSystem {
public:
    int Stat(const char* path, struct stat* status) override
    {
        if (std::strcmp(path, "/nowhere/seam-file") == 0 || std::strcmp(path, "/nowhere/seam-folder") == 0) {
            std::memset(status, 0, sizeof *status);
            status->st_mode = std::strcmp(path, "/nowhere/seam-file") == 0 ? S_IFREG | 0644 : S_IFDIR | 0755;
            return 0;
        }
        return FileSystem::Stat(path, status);
    }
};

struct ExistenceRow {
    const char* what;
    std::string path;
    bool rawEntry, rawFile, seamEntry, seamFile;
};

TEST(HelperMeanings, ExistenceByRawStatAndThroughTheSeam)
{
    qvtest::TempDir dir("qvmeanings-");
    const std::string file = dir.Path() + "/a.txt";
    std::ofstream(file) << "x";
    const std::string link = dir.Path() + "/dangling";
    ASSERT_EQ(::symlink((dir.Path() + "/gone").c_str(), link.c_str()), 0);

    SeamWithInventedEntries seam;
    platform::fs::ScopedFileSystem installed(seam);
    const ExistenceRow rows[] = {
        {"regular file", file, true, true, true, true},
        {"folder", dir.Path(), true, false, true, false},
        {"missing", dir.Path() + "/none", false, false, false, false},
        {"dangling link", link, false, false, false, false},
        {"empty path", "", false, false, false, false},
        {"file only the seam has", "/nowhere/seam-file", false, false, true, true},
        {"folder only the seam has", "/nowhere/seam-folder", false, false, true, false},
    };
    for (const ExistenceRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(QVFC::PathExists(row.path), row.rawEntry);
        EXPECT_EQ(QVFC::FileExists(row.path), row.rawFile);
        EXPECT_EQ(pathfs::PathExistsThroughSeam(StoredPath(row.path)), row.seamEntry);
        EXPECT_EQ(pathfs::FileExistsThroughSeam(StoredPath(row.path)), row.seamFile);
    }
}

struct ExtensionRow {
    const char* path;
    const char* withDot;        // either separator
    const char* nativeWithDot;  // '/' only
    const char* lowerNoDot;
};

TEST(HelperMeanings, ExtensionWithDotOrLowerWithout)
{
    const ExtensionRow rows[] = {
        {"Scan.TIF", ".TIF", ".TIF", "tif"},
        {"/data/v.1/README", "", "", ""},
        {"C:\\Scans\\Scan.TIF", ".TIF", ".TIF", "tif"},
        {"C:\\v.1\\README", "", ".1\\README", ""},
        {"a.tar.gz", ".gz", ".gz", "gz"},
        {"trailing.", ".", ".", ""},
        {".hidden", ".hidden", ".hidden", "hidden"},
        {"", "", "", ""},
        {"/dir.d/", "", "", ""},
    };
    for (const ExtensionRow& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(QVFC::ExtensionWithDot(row.path), row.withDot);
        EXPECT_EQ(QVFC::ExtensionWithDot(row.path, "/"), row.nativeWithDot);
        EXPECT_EQ(QVFC::LowerExtensionWithoutDot(row.path), row.lowerNoDot);
    }
    // No separators: the last dot of the whole text, as a listing name has.
    EXPECT_EQ(QVFC::ExtensionWithDot("v.1/README", ""), ".1/README");
}

struct NoCaseRow {
    const char* what;
    std::string a, b;
    bool ascii, ansi;
};

TEST(HelperMeanings, EqualNoCaseAsciiOrWindows1252)
{
    const NoCaseRow rows[] = {
        {"ASCII letters", "Font", "fONT", true, true},
        {"different text", "Font", "Fonts", false, false},
        {"empty", "", "", true, true},
        {"same length, one letter apart", "abc", "abd", false, false},
        {"1252 e acute / E acute", "caf\xe9", "CAF\xc9", false, true},
        {"1252 S caron pair", "\x8a", "\x9a", false, true},
        {"sharp s has no upper form", "\xdf", "SS", false, false},
        {"not letters: '@' and '`'", "@", "`", false, false},
        {"embedded nul", std::string("a\0b", 3), std::string("A\0B", 3), true, true},
    };
    for (const NoCaseRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(QVFC::AsciiEqualNoCase(row.a, row.b), row.ascii);
        EXPECT_EQ(codepage::AnsiEqualNoCase(row.a, row.b), row.ansi);
    }
}

}  // namespace
