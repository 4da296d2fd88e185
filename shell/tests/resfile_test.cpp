/*
 * Checks that built-in resources can be looked up and that extracting one to disk is all or
 * nothing. The extraction tests use resource 42 as the one that exists and 43 as the one that does
 * not, each in a fresh temporary folder. They judge the outcome by what is left on disk: the
 * bytes, the survival of an older file and the number of entries.
 */
#include "widgets/resfile.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using qvtest::Exists;
using qvtest::ReadText;

// Skips names that start with a dot, which drops the . and .. entries and hidden files alike. A
// folder that cannot be opened counts as 0.
size_t CountFiles(const std::string& folder)
{
    size_t n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

TEST(ProgramResources, PicturesAndNoiseWordsAreThere)
{
    QPixmap consent = LoadBitmapResource(kIdbSignatureConsent);
    EXPECT_EQ(consent.size(), QSize(400, 299));
    EXPECT_EQ(LoadBitmapResource(kIdbSeal).size(), QSize(125, 125));
    EXPECT_FALSE(LoadBitmapResource("IDB_EXPLORERTABSELECTED").isNull());
    EXPECT_FALSE(LoadBitmapResource(kIdbTabStrip).isNull());
    EXPECT_TRUE(LoadCursorResource(kIdcSignature).has_value());
    EXPECT_TRUE(LoadCursorResource(kIdcMargin).has_value());
    EXPECT_FALSE(LoadCursorResource(1).has_value());
    EXPECT_TRUE(LoadBitmapResource(1).isNull());

    std::optional<std::string> words = LoadProgramResource(kResTypeBinInc, 8155);
    ASSERT_TRUE(words.has_value());
    EXPECT_NE(words->find("\nthe\n"), std::string::npos);
    EXPECT_FALSE(LoadProgramResource(kResTypeBinInc, 8156).has_value());
}

TEST(ResFile, ExtractWritesEveryByte)
{
    qvtest::TempDir dir;
    std::string path = dir.Path() + "/out.bin";
    CResFile file(42);
    ASSERT_TRUE(file.Extract(path));
    // The length is given because the third byte is a zero, where a string built from the bare
    // literal would stop: 5 bytes, a space and 8 letters make 14.
    std::string expected("QV\0\x01\xFF resource", 14);
    EXPECT_EQ(ReadText(path), expected);
    EXPECT_FALSE(CResFile(43).Extract(dir.Path() + "/missing.bin"));
    EXPECT_FALSE(Exists(dir.Path() + "/missing.bin"));
}

TEST(ResFile, FailedWriteKeepsTheOldFile)
{
    qvtest::TempDir dir;
    std::string path = dir.Path() + "/out.bin";
    std::ofstream(path) << "earlier";
    {
        platform::fs::FaultyFileSystem faults(
            [](const platform::fs::Call& call) {
                return call.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                          : platform::fs::Fault::None();
            });
        EXPECT_FALSE(CResFile(42).Extract(path));
    }
    EXPECT_EQ(ReadText(path), "earlier");
    // One entry means that the failed write left no partial file beside the old one.
    EXPECT_EQ(CountFiles(dir.Path()), 1u);
}

TEST(ResFile, TemporaryExtractIsRemovedWithTheObject)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    std::string path;
    {
        CResFile file(42);
        path = file.ExtractToTemp();
        ASSERT_FALSE(path.empty());
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(path.rfind(dir.Path() + "/ppt", 0), 0u) << path;
        EXPECT_EQ(ReadText(path).size(), 14u);
        EXPECT_EQ(file.GetExtractedPath(), path);
    }
    EXPECT_FALSE(Exists(path));

    CResFile missing(43);
    EXPECT_EQ(missing.ExtractToTemp(), "");
    EXPECT_EQ(CountFiles(dir.Path()), 0u);
}

}  // namespace
