#include "foundation/linifile.h"

#include "foundation/lexception.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Another process's edit: new content within the same second as the last
    // one, at a fixed time, so only a stamp finer than seconds can see it.
    void EditWithinTheSecond(const std::string& bytes)
    {
        Put(m_file, bytes);
        const struct timespec t[2] = {{1600000000, m_nanoseconds}, {1600000000, m_nanoseconds}};
        m_nanoseconds += 1000;
        ASSERT_EQ(::utimensat(AT_FDCWD, m_file.c_str(), t, 0), 0);
    }

    // Reachable whatever TMPDIR says: the unprivileged runs must get to it.
    const qvtest::SharedTempDir m_folder{"linifile_test."};
    const std::string m_dir = m_folder.Path();
    const std::string m_file = m_dir + "/settings.ini";
    long m_nanoseconds = 1000;
};

const char kDb[] = "[DB]\n  Host = server1 \nPort=3051\n";

}  // namespace

// The look-up cases of the format, each through a text and through a file.
TEST_F(IniFileTest, LookUps)
{
    const std::string text = std::string(kDb) +
                             "; note\n# note\nSemi = a;b\nKey\nBad = abc\nEq = x=y # z\n"
                             "[ DB ]\nHost = blank\n"
                             "[A]\nk=1\n[A]\nk=2\nother=3\n";
    const std::string early = "orphan = 1\n" + text;
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        LIniFile ini;
        if (fromFile) {
            Put(m_file, early);
            ini.Open(m_file.c_str(), false);
        } else {
            ini.ParseText(early.data(), early.size());
        }
        EXPECT_EQ(ini.GetString("DB", "Host", "x"), "server1");
        EXPECT_EQ(ini.GetInt("DB", "Port", 3050), 3051);
        EXPECT_EQ(ini.GetString("db", "HOST", "x"), "server1");
        EXPECT_EQ(ini.GetString("DB", "Semi", "x"), "a;b");
        EXPECT_EQ(ini.GetString("DB", "Eq", "x"), "x=y # z");
        // A key alone is an empty value: empty text, but GetInt's default.
        EXPECT_EQ(ini.GetString("DB", "Key", "x"), "");
        EXPECT_EQ(ini.GetInt("DB", "Key", 7), 7);
        EXPECT_EQ(ini.GetInt("DB", "Bad", 7), 0);
        EXPECT_EQ(ini.GetString("DB", "note", "none"), "none");
        EXPECT_EQ(ini.GetString("DB", "orphan", "none"), "none");
        EXPECT_EQ(ini.GetString("DB ", "Host", "x"), "blank");
        EXPECT_EQ(ini.GetString("A", "k", "x"), "1");
        EXPECT_EQ(ini.GetString("A", "other", "x"), "x");  // only the first [A]
        EXPECT_EQ(ini.GetString(nullptr, "k", "d"), "d");
        EXPECT_EQ(ini.GetString("A", nullptr, "d"), "d");
        EXPECT_EQ(ini.GetString("Nope", "k", nullptr), "");
        EXPECT_EQ(ini.FindSection(nullptr), nullptr);
        ASSERT_EQ(ini.GetSectionCount(), 4u);
        EXPECT_EQ(ini.GetSection(1)->GetName(), "DB ");
    }
}

TEST_F(IniFileTest, GetIntReadsLikeAtoi)
{
    const struct {
        const char* value;
        int32_t expected;
    } rows[] = {
        {"42", 42}, {"-12x", -12}, {"+5", 5}, {"abc", 0}, {"0x10", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        const std::string text = std::string("[S]\nv = ") + r.value + "\n";
        LIniFile ini;
        ini.ParseText(text.data(), text.size());
        EXPECT_EQ(ini.GetInt("S", "v", 99), r.expected);
    }
}

// Keys differing in case are one entry in its first form, and the last value
// wins; section and entry order survive regeneration, duplicates included.
TEST_F(IniFileTest, WritesTheGeneratedLayout)
{
    Put(m_file, "# lost\n[DB]\nhost = a\nHOST = b\nPort\n[A]\nz=1\n[A]\ny=2\n");
    LIniFile ini(m_file.c_str(), false);
    EXPECT_TRUE(ini.IsModified());  // entries read count as changed
    const int32_t before = LDate().GetTime();
    ini.Write();
    const int32_t after = LDate().GetTime();
    EXPECT_FALSE(ini.IsModified());

    const std::string written = Get(m_file);
    const std::string header =
        "# Quovella INI File Generator, v1.0\r\n"
        "#\r\n"
        "# This file may be edited by hand and must use the normal INI file\r\n"
        "# structure, whereby a section is started by using a string surrounded\r\n"
        "# by the '[' & ']' characters, and the section entries are 'name = value'\r\n"
        "# pairs.\r\n"
        "#\r\n"
        "# Comments are recognised by either the '#' or ';' at the beginning\r\n"
        "# of a line.\r\n"
        "#\r\n"
        "# NOTE: If the INI file is automatically regenerated,\r\n"
        "#       all comments are LOST!\r\n"
        "#\r\n"
        "# Filename: " + m_file + "\r\n"
        "# Generated: ";
    const std::string body = "\r\n"
                             "\r\n[DB]\r\nhost = b\r\nPort\r\n"
                             "\r\n[A]\r\nz = 1\r\n"
                             "\r\n[A]\r\ny = 2\r\n";
    ASSERT_EQ(written.compare(0, header.size(), header), 0) << written;
    ASSERT_GT(written.size(), header.size() + body.size());
    EXPECT_EQ(written.substr(written.size() - body.size()), body);
    const std::string generated = written.substr(header.size(), written.size() - header.size() - body.size());
    bool matches = false;
    for (int32_t t = before; t <= after; ++t)
        matches = matches || generated == LDate(t).FormatLong();
    EXPECT_TRUE(matches) << generated;
}

// LF and CR LF files read the same; a line longer than any buffer is taken
// whole and reading carries on to the end, also without a final line end.
TEST_F(IniFileTest, LineEndsAndLongLines)
{
    const std::string longValue(5000, 'v');
    const std::string lf = "[S]\na = 1\nlong = " + longValue + "\n[T]\nb = 2";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& bytes : {lf, crlf, std::string("[S]\ra = 1\r[T]\rb=2")}) {
        Put(m_file, bytes);
        LIniFile ini(m_file.c_str(), false);
        EXPECT_EQ(ini.GetString("S", "a", "x"), "1");
        EXPECT_EQ(ini.GetString("T", "b", "x"), "2");
    }
    Put(m_file, lf);
    LIniFile ini(m_file.c_str(), false);
    EXPECT_EQ(ini.GetString("S", "long", "x"), longValue);
    // And what we write, we read back.
    ini.Write();
    LIniFile again(m_file.c_str(), false);
    EXPECT_EQ(again.GetString("S", "long", "x"), longValue);
}

// A zero byte ends a line's content, not the text.
TEST_F(IniFileTest, ZeroByteEndsTheLine)
{
    const std::string text("[A]\nk = v\0[B]\nx = 1\n", 20);
    LIniFile ini;
    ini.ParseText(text.data(), text.size());
    EXPECT_EQ(ini.GetString("A", "k", "d"), "v");
    EXPECT_EQ(ini.GetString("A", "x", "d"), "1");
    EXPECT_EQ(ini.GetSectionCount(), 1u);
}

// Text-only objects never touch a file, even with a path and write-back.
TEST_F(IniFileTest, TextOnlyNeverWrites)
{
    LIniFile ini;
    ini.ParseText(nullptr, 0);
    EXPECT_TRUE(ini.IsTextOnly());
    ini.Open(m_file.c_str(), true);
    EXPECT_FALSE(fs::exists(m_file));
    ini.ParseText(kDb, sizeof kDb - 1);
    EXPECT_TRUE(ini.FindSection("DB")->SetValue("Host", "h"));
    ini.Write();
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(IniFileTest, MissingFileIsCreatedEmpty)
{
    LIniFile ini(m_file.c_str(), false);
    EXPECT_TRUE(fs::exists(m_file));
    EXPECT_EQ(fs::file_size(m_file), 0u);
    EXPECT_FALSE(ini.GetFileDate().IsEmpty());
    EXPECT_EQ(ini.GetString("DB", "Host", "localhost"), "localhost");
    EXPECT_EQ(ini.GetInt("DB", "Port", 3050), 3050);

    // Where it cannot be created, look-ups give their defaults.
    LIniFile nowhere((m_dir + "/no/such/folder.ini").c_str(), false);
    EXPECT_EQ(nowhere.GetString("DB", "Host", "localhost"), "localhost");
}

// Another process's edit is seen at the next look-up, even two edits within
// one second that keep the size.
TEST_F(IniFileTest, SeesChangesWithinOneSecond)
{
    EditWithinTheSecond("[DB]\nHost = one\n");
    LIniFile ini(m_file.c_str(), false);
    EXPECT_EQ(ini.GetString("DB", "Host", "x"), "one");
    EditWithinTheSecond("[DB]\nHost = two\n");
    EXPECT_EQ(ini.GetString("DB", "Host", "x"), "two");
    EXPECT_EQ(ini.GetFileDate().GetTime(), 1600000000);

    ini.Clear();
    EXPECT_EQ(ini.GetSectionCount(), 0u);
    EXPECT_TRUE(ini.GetFileDate().IsEmpty());
    EXPECT_EQ(ini.GetString("DB", "Host", "x"), "two");  // read again
}

// Regression: a re-read after an outside edit dropped the values set in
// memory. They are laid over the new content, kept where their section
// vanished, and written with it; section pointers survive the re-read.
TEST_F(IniFileTest, UnsavedValuesSurviveAnOutsideEdit)
{
    EditWithinTheSecond("[DB]\nHost = theirs\nPort = 1\n[Gone]\ng = 1\n[Plain]\np = 1\n");
    LIniFile ini(m_file.c_str(), false);
    LIniSection* db = ini.FindSection("DB");
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db->SetValue("host", "mine"));
    ASSERT_TRUE(ini.FindSection("Gone")->SetValue("g", "2"));

    EditWithinTheSecond("[Plain]\np = 2\n[DB]\nHost = theirs\nPort = 4000\n");
    EXPECT_EQ(ini.GetString("DB", "Host", "x"), "mine");
    EXPECT_EQ(ini.GetInt("DB", "Port", 0), 4000);
    EXPECT_EQ(ini.GetString("Plain", "p", "x"), "2");
    EXPECT_EQ(ini.GetString("Gone", "g", "x"), "2");
    EXPECT_EQ(ini.FindSection("DB"), db);  // the same object
    EXPECT_EQ(db->GetValue("Port"), "4000");

    EditWithinTheSecond("[DB]\nHost = theirs\nPort = 5000\n");
    ini.Write();  // re-reads, merges, writes
    LIniFile check(m_file.c_str(), false);
    EXPECT_EQ(check.GetString("DB", "Host", "x"), "mine");
    EXPECT_EQ(check.GetInt("DB", "Port", 0), 5000);
    EXPECT_EQ(check.GetString("Gone", "g", "x"), "2");
    EXPECT_EQ(check.GetString("Plain", "p", "x"), "x");

    // Once written, the values are no longer ours to lay over an edit.
    EditWithinTheSecond("[DB]\nHost = later\n");
    EXPECT_EQ(ini.GetString("DB", "Host", "x"), "later");
    EXPECT_EQ(ini.FindSection("Gone"), nullptr);
}

TEST_F(IniFileTest, SetValue)
{
    Put(m_file, kDb);
    LIniFile ini(m_file.c_str(), true);
    LIniSection* db = ini.FindSection("DB");
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->SetValue(nullptr, "x"));
    // With write-back each change is on disk at once.
    EXPECT_TRUE(db->SetValue("User", nullptr));
    EXPECT_NE(Get(m_file).find("\r\nUser\r\n"), std::string::npos);
    // A line end in a value cannot smuggle in further entries or sections.
    EXPECT_TRUE(db->SetValue("Host", "h\r\n[Evil]\r\nx = 1"));
    EXPECT_EQ(db->GetValue("Host"), "h");
    LIniFile check(m_file.c_str(), false);
    EXPECT_EQ(check.GetString("DB", "Host", "x"), "h");
    EXPECT_EQ(check.FindSection("Evil"), nullptr);
    EXPECT_EQ(check.GetString("DB", "User", "x"), "");
}

// A write that fails midway leaves the old file intact, is reported, and
// keeps the change for the next attempt.
TEST_F(IniFileTest, FailedWriteKeepsTheOriginal)
{
    Put(m_file, kDb);
    LIniFile ini(m_file.c_str(), false);
    ini.FindSection("DB")->SetValue("Host", "new");
    {
        // The first 100 bytes go through, then the disk is full.
        using platform::fs::Fault;
        size_t left = 100;
        platform::fs::FaultyFileSystem full([&](const platform::fs::Call& c) {
            if (c.op != platform::fs::Op::Write)
                return Fault::None();
            if (left == 0)
                return Fault::Error(ENOSPC);
            const size_t n = std::min(left, c.count);
            left -= n;
            return Fault::Short(n);
        });
        try {
            ini.Write();
            FAIL() << "no exception";
        } catch (const LFileException& e) {
            EXPECT_EQ(e.GetText(), "Unable to write '" + m_file + "': No space left on device");
        }
    }
    EXPECT_EQ(Get(m_file), kDb);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    EXPECT_TRUE(ini.IsModified());

    ini.Write();
    LIniFile check(m_file.c_str(), false);
    EXPECT_EQ(check.GetString("DB", "Host", "x"), "new");
}

// A path that is a folder exists but cannot be read as a file.
TEST_F(IniFileTest, FolderCannotBeOpened)
{
    LIniFile ini;
    try {
        ini.Open(m_dir.c_str(), false);
        FAIL() << "no exception";
    } catch (const LFileException& e) {
        EXPECT_EQ(e.GetText(), "Unable to open '" + m_dir + "' for reading!");
    }
}

// An unreadable file throws and leaves the earlier content in place. Run
// without privileges, or the permission check proves nothing.
TEST_F(IniFileTest, UnreadableFileKeepsEarlierContent)
{
    Put(m_file, kDb);
    LIniFile ini(m_file.c_str(), false);
    ASSERT_EQ(::chmod(m_file.c_str(), 0600), 0);
    EditWithinTheSecond("[DB]\nHost = other\n");
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(m_file.c_str(), 0), 0);
    }
    const LString expected = "Unable to open '" + m_file + "' for reading!";
    const int rc = qvtest::RunAsNobody([&]() {
        try {
            ini.GetString("DB", "Host", "x");
            return 1;
        } catch (const LFileException& e) {
            if (e.GetText() != expected)
                return 2;
        }
        return ini.GetSection(0)->GetValue("Host") == "server1" ? 0 : 3;
    });
    if (rc < 0)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(rc, 0);
}

// A read-only file in a folder anyone may write to: renaming over it would
// work, but a file we may not write must stay as it is.
TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced)
{
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    Put(m_file, kDb);
    ASSERT_EQ(::chmod(m_file.c_str(), 0444), 0);
    const LString expected = "Unable to open '" + m_file + "' for writing!";
    const int rc = qvtest::RunAsNobody([&]() {
        LIniFile ini(m_file.c_str(), false);
        ini.FindSection("DB")->SetValue("Host", "new");
        try {
            ini.Write();
            return 1;
        } catch (const LFileException& e) {
            return e.GetText() == expected ? 0 : 2;
        }
    });
    if (rc < 0)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Get(m_file), kDb);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}
