#include "platform/profile/profile.h"
#include "platform/fs/faultfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace platform::profile;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvprofile.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/settings.ini";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
    }

    void Put(const std::string& bytes) const
    {
        std::ofstream out(file_, std::ios::binary);
        out << bytes;
    }
    std::string Contents() const
    {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    size_t FilesInDir() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    std::string Read(const char* section, const char* key, const char* defaultValue = "", uint32_t size = 256,
                     uint32_t* count = nullptr) const
    {
        char buffer[256];
        const uint32_t n = GetPrivateProfileString(section, key, defaultValue, buffer, size, file_.c_str());
        if (count != nullptr)
            *count = n;
        return std::string(buffer, section == nullptr || key == nullptr ? n + 1 : n);
    }

    std::string dir_;
    std::string file_;
};


}  // namespace

// Values are trimmed and lose one pair of matching quotes; a missing entry or
// file gives the default without its trailing blanks.
TEST_F(ProfileTest, ReadsValuesByTheWindowsRules)
{
    Put("[Exhibits]\r\n  Script0Name =  \"Viewer One\"  \r\nSingle='x'\r\nMixed=\"x'\r\nPlain= a b \r\n");
    struct Row {
        const char* key;
        const char* defaultValue;
        std::string expected;
    };
    const Row rows[] = {
        {"script0name", "", "Viewer One"}, {"Single", "", "x"},         {"Mixed", "", "\"x'"},
        {"Plain", "", "a b"},              {"Missing", "dflt  ", "dflt"}, {"Missing", nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(Read("EXHIBITS", row.key, row.defaultValue), row.expected);
    }
    const std::string elsewhere = dir_ + "/none.ini";
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("A", "B", "fallback", buffer, sizeof buffer, elsewhere.c_str()), 8u);
    EXPECT_STREQ(buffer, "fallback");
    EXPECT_EQ(ProfileLastError(), ERROR_FILE_NOT_FOUND);
}

// Null section or key lists names; a buffer too small cuts the text to
// size - 1 or the list to size - 2, and says so.
TEST_F(ProfileTest, ListsAndCuts)
{
    Put("[First]\nalpha=1\nbeta=2\n[Second]\n");
    uint32_t count = 0;
    EXPECT_EQ(Read(nullptr, nullptr, "", 256, &count), std::string("First\0Second\0\0", 14));
    EXPECT_EQ(count, 13u);
    EXPECT_EQ(Read("first", nullptr, "", 256, &count), std::string("alpha\0beta\0\0", 12));
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(Read("Second", nullptr, "", 256, &count), std::string("\0", 1));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Read("Nowhere", nullptr, "ignored", 256, &count), std::string("\0", 1));

    EXPECT_EQ(Read(nullptr, nullptr, "", 9, &count), std::string("First\0S\0", 8));  // and one more zero
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(ProfileLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(Read("First", "alpha", "", 1, &count), "");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Read("Second", "x", "default", 4, &count), "def");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ProfileLastError(), ERROR_MORE_DATA);
}

// Numbers: leading digits, a sign, the default for a missing or empty entry.
TEST_F(ProfileTest, ReadsNumbers)
{
    Put("[N]\nplain=42\nmessy=  7abc\nminus=-12\nword=abc\nempty=\nquoted=\"5\"\nhuge=4294967297\n");
    struct Row {
        const char* key;
        uint32_t expected;
    };
    const Row rows[] = {
        {"plain", 42},  {"messy", 7},  {"minus", static_cast<uint32_t>(-12)},
        {"word", 0},    {"empty", 99}, {"quoted", 5},
        {"huge", 1},  // wraps at 32 bits
        {"missing", 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(GetPrivateProfileInt("n", row.key, 99, file_.c_str()), row.expected);
    }
}

// Writes create the file, the section and the key, replace in place and keep
// the rest of the file; null value and null key delete.
TEST_F(ProfileTest, WritesInPlace)
{
    ASSERT_TRUE(WritePrivateProfileString("AutoHL", "AutoHyperlink0MinSize", "3", file_.c_str()));
    EXPECT_EQ(Contents(), "[AutoHL]\r\nAutoHyperlink0MinSize=3\r\n");

    Put("; keep me\n[AutoHL]\nautohyperlink0minsize = 3 ; old\n\n[Exhibits]\nDefaultApp=-1\n");
    chmod(file_.c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileString("autohl", "AutoHyperlink0MinSize", "4", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("AutoHL", "AutoHyperlink0MaxSize", "9", file_.c_str()));
    EXPECT_EQ(Contents(),
              "; keep me\r\n[AutoHL]\r\nautohyperlink0minsize=4\r\nAutoHyperlink0MaxSize=9\r\n\r\n"
              "[Exhibits]\r\nDefaultApp=-1\r\n");
    struct stat info;
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the file keeps its mode

    ASSERT_TRUE(WritePrivateProfileString("AutoHL", "AutoHyperlink0MinSize", nullptr, file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("EXHIBITS", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(Contents(), "; keep me\r\n[AutoHL]\r\nAutoHyperlink0MaxSize=9\r\n\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Exhibits", "DefaultApp", 7, file_.c_str()), 7u);

    // Deleting what is not there touches nothing and makes no file.
    const std::string none = dir_ + "/none.ini";
    EXPECT_TRUE(WritePrivateProfileString("A", "B", nullptr, none.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, none.c_str()));
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(FilesInDir(), 1u);
}

// Names and values that would make lines of their own are refused, so no
// caller's text can add sections or entries to the file.
TEST_F(ProfileTest, RefusesTextThatWouldChangeOtherLines)
{
    Put("[S]\nk=v\n");
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"S", "k", "v\r\n[Injected]\r\nx=1"},
        {"S\n[T]", "k", "v"},
        {"S", "a=b", "v"},
        {"S", "; c", "v"},
        {"S", "[T]", "v"},
        {nullptr, "k", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(WritePrivateProfileString(row.section, row.key, row.value, file_.c_str()));
        EXPECT_EQ(ProfileLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Contents(), "[S]\nk=v\n");
}

// Several changes, in several sections, land in one replacement of the file
// and in order; changes that change nothing leave the file alone.
TEST_F(ProfileTest, WritesSeveralEntriesAtOnce)
{
    Put("[A]\nx=1\ny=2\n[B]\nz=3\n");
    const ProfileWrite writes[] = {
        {"A", "x", "10"}, {"A", "y", nullptr}, {"C", "w", "4"}, {"B", nullptr, nullptr}, {"A", "x", "11"},
    };
    ASSERT_TRUE(WritePrivateProfileEntries(file_.c_str(), writes, std::size(writes)));
    EXPECT_EQ(ProfileLastError(), ERROR_SUCCESS);
    EXPECT_EQ(Contents(), "[A]\r\nx=11\r\n[C]\r\nw=4\r\n");
    EXPECT_EQ(FilesInDir(), 1u);

    const std::string none = dir_ + "/none.ini";
    const ProfileWrite deletions[] = {{"A", "x", nullptr}, {"B", nullptr, nullptr}};
    EXPECT_TRUE(WritePrivateProfileEntries(none.c_str(), deletions, std::size(deletions)));
    EXPECT_TRUE(WritePrivateProfileEntries(none.c_str(), nullptr, 0));
    EXPECT_FALSE(std::filesystem::exists(none));
}

// One change that would be refused anywhere in the list fails the call
// before the file is touched: none of the others is written either. A file
// that cannot be read is not replaced.
TEST_F(ProfileTest, SeveralEntriesAreAllOrNothing)
{
    const std::string original = "[A]\nx=1\n";
    Put(original);
    const ProfileWrite writes[] = {{"A", "x", "2"}, {"A", "y", "two\nlines"}, {"A", "z", "3"}};
    EXPECT_FALSE(WritePrivateProfileEntries(file_.c_str(), writes, std::size(writes)));
    EXPECT_EQ(ProfileLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Contents(), original);
    const ProfileWrite noSection[] = {{"A", "x", "2"}, {nullptr, "x", "3"}};
    EXPECT_FALSE(WritePrivateProfileEntries(file_.c_str(), noSection, std::size(noSection)));
    EXPECT_EQ(Contents(), original);

    const std::string folder = dir_ + "/folder.ini";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const ProfileWrite good[] = {{"A", "x", "2"}};
    EXPECT_FALSE(WritePrivateProfileEntries(folder.c_str(), good, std::size(good)));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(WritePrivateProfileEntries(nullptr, good, std::size(good)));
}

// A write that fails midway (a short write then an error, a failed flush, a
// failed rename) reports the failure, leaves the original file byte for byte
// and no new file beside it.
TEST_F(ProfileTest, FailedWriteLeavesTheOriginal)
{
    const std::string original = "[S]\nk=old\n; comment\n" + std::string(200, ';') + "\n";
    Put(original);
    using platform::fs::Fault;
    using platform::fs::Op;
    struct Row {
        Op op;
        int errnoValue;
        int32_t error;
    };
    const Row rows[] = {
        {Op::Write, EIO, ERROR_WRITE_FAULT},
        {Op::Flush, EIO, ERROR_WRITE_FAULT},
        {Op::Rename, ENOSPC, ERROR_DISK_FULL},
        {Op::Create, EACCES, ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::fs::OpName(row.op));
        {
            // Writes go 10 bytes at a time before they fail: a short write first.
            size_t left = 10;
            platform::fs::FaultyFileSystem layer([&](const platform::fs::Call& c) {
                if (c.op != row.op)
                    return Fault::None();
                if (c.op == Op::Write && left > 0) {
                    const size_t n = std::min(left, c.count);
                    left -= n;
                    return Fault::Short(n);
                }
                return Fault::Error(row.errnoValue);
            });
            EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", file_.c_str()));
            EXPECT_EQ(ProfileLastError(), row.error);
        }
        EXPECT_EQ(Contents(), original);
        EXPECT_EQ(FilesInDir(), 1u);
    }
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", file_.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 1, file_.c_str()), 0u);
    char buffer[8];
    GetPrivateProfileString("S", "k", "", buffer, sizeof buffer, file_.c_str());
    EXPECT_STREQ(buffer, "new");
}

// A file that exists but cannot be read whole (too large, not a file) is
// never replaced by a new one, and reads give the defaults.
TEST_F(ProfileTest, UnreadableFileIsNotReplaced)
{
    Put("[S]\nk=1\n" + std::string(kMaxFileBytes, ';'));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", file_.c_str()));
    EXPECT_EQ(ProfileLastError(), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(std::filesystem::file_size(file_), kMaxFileBytes + 8);
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, file_.c_str()), 5u);

    const std::string folder = dir_ + "/folder.ini";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", folder.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::string noDir = dir_ + "/missing/x.ini";
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", noDir.c_str()));
    EXPECT_EQ(ProfileLastError(), ERROR_PATH_NOT_FOUND);
}

// A path that is a symbolic link is written through to its target; the link
// stays a link.
TEST_F(ProfileTest, WritesThroughSymbolicLinks)
{
    Put("[S]\nk=1\n");
    const std::string link = dir_ + "/link.ini";
    ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(), "[S]\r\nk=2\r\n");
}
