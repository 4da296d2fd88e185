// Each CAT system's parser over streams of its own, fed from a text file
// into a real realtime transcript file; the lines are what a reader of the
// transcript sees.
#include "caselib/realtime/catsystem.h"
#include "caselib/realtime/connectprofile.h"

#include "caselib/realtime/tests/catlines.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using cattest::Lines;
using cattest::TranscriptLines;

class CatParserTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_streamPath = m_dir.Path() + "/stream.bin";
        qvtest::WriteText(m_streamPath, "");
        qvtest::WriteText(m_dir.Path() + "/session.txt", "");
        m_file = std::make_unique<CTranscriptFileQVRT>(1);
        m_file->SetFileName(m_dir.Path() + "/session.txt");
        m_profile.m_filePath = m_streamPath;
    }
    void TearDown() override
    {
        if (m_feed)
            m_feed->Close();
    }

    void OpenFeed(int32_t id)
    {
        m_feed.reset(MakeLocalCatSystem(id));
        ASSERT_NE(m_feed, nullptr) << id;
        m_profile.m_catSystemId = id;
        ASSERT_TRUE(m_feed->Open(&m_profile, m_file.get()));
        EXPECT_EQ(m_feed->GetId(), id);
    }
    // Appends bytes to the stream and lets the feed read all of it.
    void Feed(const std::string& bytes)
    {
        std::ofstream out(m_streamPath, std::ios::binary | std::ios::app);
        out << bytes;
        out.close();
        int reads = 0;
        while (m_feed->ProcessInput())
            ASSERT_LT(++reads, 10000);
    }
    Lines Run(int32_t id, const std::string& bytes)
    {
        OpenFeed(id);
        Feed(bytes);
        return TranscriptLines(*m_file);
    }

    qvtest::TempDir m_dir{"qvcatparse-"};
    std::string m_streamPath;
    std::unique_ptr<CTranscriptFileQVRT> m_file;
    LFileProfile m_profile;
    std::unique_ptr<LCatSystem> m_feed;
};

struct StreamCase {
    const char* name;
    int32_t id;
    std::string bytes;
    Lines lines;
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

std::vector<StreamCase> Cases()
{
    using std::string;
    return {
        {"ascii line", 5, "AB\r", {"AB"}},
        {"ascii two blanks", 5, "\r\r", {"", ""}},
        {"ascii backspaces take back the line", 5, "XY\rA\b\bZ\r", {"XZ"}},
        {"ascii ignores 250 and 255", 5, "A\xfa" "B\xff\r", {"AB"}},
        {"global is ascii", 10, "AB\rC\r", {"AB", "C"}},
        {"ascii keeps 127 characters", 5, Repeat('x', 130) + "\r", {Repeat('x', 127)}},
        {"ascii backspace in line", 5, "ABC\b\bD\r", {"AD"}},
        {"ascii wrap without a space", 6, Repeat('a', 75) + "\r", {Repeat('a', 70), Repeat('a', 5)}},
        {"ascii wrap at the last space", 6, Repeat('a', 68) + " bcdefgh\r", {Repeat('a', 68), "bcdefgh"}},
        {"rapidtext wraps", 14, Repeat('r', 71) + "\r", {Repeat('r', 70), "r"}},
        {"aristocat wraps, no backspace", 4, "A\bB\r" + Repeat('q', 72) + "\r", {"AB", Repeat('q', 70), "qq"}},
        {"cic bolt page field", 8, "AB\x0c" "0001CD\xfa", {"AB", "CD"}},
        {"cic bolt blank and 250 never text", 8, "\xfa" "A\xfa", {"", "A"}},
        {"omnicat zero is a space in a line", 11, string("A\x00" "B\xfa", 4), {"A B"}},
        {"omnicat zero between lines is dropped", 11, string("\x00" "C\xfa", 3), {"C"}},
        {"omnicat form feeds not counted", 11, "\x0c" "12\x0c" "34X\xfa", {"X"}},
        {"palantype high bytes are text", 12, "A\xfa\xff\r", {"A\xfa\xff"}},
        {"palantype page field", 12, "L\x0c" "1\x0c" "234M\r", {"L", "M"}},
        {"advocat prefix and header", 3,
         "0123456789Hello\n\x0c" "h1\nh2\nh3\n          World\n\n",
         {"Hello", "World", ""}},
        {"advocat ignores control bytes", 3, "0123456789A\xfb" "B\n", {"AB"}},
        {"vidizizo backspace over line end", 7, "AB\xfa\x08" "C", {"ABC"}},
        {"vidizizo two line ends", 7, "AB\xfa\xfa", {"AB", ""}},
        {"vidizizo text after a blank line", 7, "AB\xfa\xfa" "C\xfa", {"AB", "", "C"}},
        {"vidizizo page number", 7, "\x0c" "0001AB\xfb" "CD\xfb", {"AB", "CD"}},
        {"vidizizo backspace in line", 7, "ABC\x08\x08" "D\xfa", {"AD"}},
        {"vidizizo time code", 7, "A\x0f" "12345678B\xfa", {"AB"}},
        {"eclipse is vidizizo", 9, "X\xfa\xfa", {"X", ""}},
        {"turbocat is vidizizo", 18, "Q\xfb", {"Q"}},
        {"procat field stops at a second 18", 13, "A\x12x\x12" "B\r", {"AB"}},
        {"procat field of three", 13, "A\x12xyzB\r", {"AB"}},
        {"procat 22 field", 13, "A\x16wxyzB\r", {"AB"}},
        {"procat 20 ends the line", 13, "A\x14xyB\r", {"A", "B"}},
        {"procat spaces", 13, "A\x1f" "B\tC\r", {"A B C"}},
        {"scat ends and spaces", 15, "A\tB\x0e" "C\xff" "D\r\xc8\r", {"A B", "C D", "\xc8"}},
        {"stenocat", 16, "A\xff" "B\x08" "C\r", {"A C"}},
        {"tomcat page field of five", 17, "AB\x0c" "12345CD\n", {"AB", "CD"}},
        {"xec", 19, "AB\n\nCD\n\xfa\n", {"AB", "", "CD", "\xfa"}},
    };
}

}  // namespace

TEST_F(CatParserTest, StreamTable)
{
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_feed.reset();
        SetUp();
        EXPECT_EQ(Run(c.id, c.bytes), c.lines);
    }
}

// A field or line split over two reads is parsed as in one.
TEST_F(CatParserTest, SequencesSplitOverReads)
{
    OpenFeed(8);
    Feed("AB\x0c" "00");
    Feed("01CD");
    Feed("\xfa");
    EXPECT_EQ(TranscriptLines(*m_file), (Lines{"AB", "CD"}));

    TearDown();
    m_feed.reset();
    SetUp();
    OpenFeed(7);
    Feed("AB\xfa");
    Feed("\x08");
    Feed("C\xfa");
    EXPECT_EQ(TranscriptLines(*m_file), (Lines{"ABC"}));
}

// The line reaches the transcript as it grows, once per read.
TEST_F(CatParserTest, PartialLineIsVisibleAfterEachRead)
{
    OpenFeed(5);
    Feed("Hel");
    EXPECT_EQ(TranscriptLines(*m_file), (Lines{"Hel"}));
    Feed("lo");
    EXPECT_EQ(TranscriptLines(*m_file), (Lines{"Hello"}));
    Feed("\rW");
    EXPECT_EQ(TranscriptLines(*m_file), (Lines{"Hello", "W"}));
}

// A backlog left by a late tick drains: a tick reads on while its reads come
// back full, so 1,100 waiting bytes arrive in one tick, and 1,300 (more than a
// tick's four reads) in two.
TEST_F(CatParserTest, ATickReadsOnWhileItsReadsComeBackFull)
{
    for (const int lines : {55, 65}) {
        SCOPED_TRACE(lines);
        TearDown();
        m_feed.reset();
        SetUp();
        OpenFeed(5);
        std::string stream;
        Lines expected;
        for (int i = 0; i < lines; ++i) {
            std::string line = "Line " + std::to_string(100 + i) + " of twenty"; // 19 bytes and a CR
            line.resize(19, '.');
            stream += line + "\r";
            expected.push_back(line);
        }
        std::ofstream(m_streamPath, std::ios::binary) << stream;
        int ticks = 0;
        while (m_feed->ProcessInput())
            ASSERT_LT(++ticks, 100);
        EXPECT_EQ(ticks, lines == 55 ? 1 : 2);
        Lines got = TranscriptLines(*m_file);
        while (!got.empty() && got.back().empty())
            got.pop_back();
        EXPECT_EQ(got, expected);
    }
}

// Hostile bytes: every parser survives them, and the sink's line count stays
// that of the lines a reader sees.
TEST_F(CatParserTest, HostileStreamsKeepTheTranscriptConsistent)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string streams[] = {
        all + all,
        std::string(40, '\b') + "A" + std::string(40, '\b'),
        std::string(5, '\x0c') + std::string(300, 'z') + std::string(3, '\b'),
        std::string("\xfa\xfa\xfa\x08\x08\x08\x08\x0c\x0c", 9) + std::string(200, ' '),
        // taken back across a page break
        std::string(26, '\r') + std::string(26, '\n') + std::string(3, '\b') + "x\r\n",
    };
    for (int32_t id = 1; id <= 19; ++id) {
        if (id == 2)
            continue;
        for (const std::string& s : streams) {
            SCOPED_TRACE(id);
            TearDown();
            m_feed.reset();
            SetUp();
            const Lines lines = Run(id, s);
            EXPECT_EQ(m_file->GetLineCount(), static_cast<int32_t>(lines.size()));
            for (const std::string& l : lines)
                EXPECT_LE(l.size(), 127u);
        }
    }
}

// Lines taken back over a page break leave the lines before it.
TEST_F(CatParserTest, TakeBackAcrossAPageBreak)
{
    OpenFeed(5);
    std::string lines;
    for (int i = 1; i <= 26; ++i)
        lines += "L" + std::to_string(i) + "\r";
    Feed(lines);
    EXPECT_EQ(m_file->GetPageCount(), 2);
    // The empty line after line 26 is begun and taken back, then lines 26
    // and 25 (to their last character) follow.
    Feed("\b\b\b\b\b");
    Lines expected;
    for (int i = 1; i <= 24; ++i)
        expected.push_back("L" + std::to_string(i));
    expected.push_back("L25");
    EXPECT_EQ(TranscriptLines(*m_file), expected);
    EXPECT_EQ(m_file->GetLineCount(), 25);
    Feed("X\r");  // the cursor stood on the last character
    expected.back() = "L2X";
    EXPECT_EQ(TranscriptLines(*m_file), expected);
    Feed("Next\r");
    expected.push_back("Next");
    EXPECT_EQ(TranscriptLines(*m_file), expected);
    EXPECT_EQ(m_file->GetLineCount(), 26);
}

TEST_F(CatParserTest, VidiZizoRingDropsTheOldestByte)
{
    VidiZizoCatSystemClass feed;
    for (int i = 0; i < 2005; ++i)
        feed.Push(static_cast<uint8_t>(i % 200));
    EXPECT_EQ(feed.RingCount(), 2000);
    EXPECT_EQ(feed.Last(), 2004 % 200);
    feed.Pop();
    EXPECT_EQ(feed.Last(), 2003 % 200);
    for (int i = 0; i < 2100; ++i)
        feed.Pop();
    EXPECT_EQ(feed.RingCount(), 0);
    EXPECT_EQ(feed.Last(), 0);
}

TEST_F(CatParserTest, UnknownIdsMakeNoFeed)
{
    for (int32_t id : {0, 2, 20, -1})
        EXPECT_EQ(MakeLocalCatSystem(id), nullptr);
}

namespace {

// A stream that fills the realtime file's last page: the feed says once
// that lines are no longer recorded, and the first line is still line 1.
TEST_F(CatParserTest, AFullTranscriptIsSaidOnceAndKeepsItsFirstLine)
{
    std::vector<std::string> messages;
    const CatFeedHost saved = GetCatFeedHost();
    CatFeedHost host = saved;
    host.showMessage = [&](const std::string& text, CatIcon) { messages.push_back(text); };
    SetCatFeedHost(host);
    m_file->SetLinesPerPage(1);
    std::string stream;
    for (int i = 1; i <= kRealtimeMaxPages + 3; ++i)
        stream += "L" + std::to_string(i) + "\r";
    // Edits of a refused line change nothing; a blank line refused and
    // backspaced over goes back to editing the last line kept.
    stream += "\b\bX\r\r\b\b\b!\r";
    OpenFeed(5);
    std::ofstream(m_streamPath, std::ios::binary) << stream;
    for (int reads = 0; m_feed->ProcessInput(); ++reads)
        ASSERT_LT(reads, 1000000);
    SetCatFeedHost(saved);

    EXPECT_TRUE(m_file->IsFull());
    EXPECT_EQ(m_file->GetLineCount(), kRealtimeMaxPages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not recorded"), std::string::npos) << messages[0];
    char text[32];
    uint32_t start = 0;
    ASSERT_TRUE(m_file->GetRowText(0, 1, text, sizeof text, 0, start));
    EXPECT_STREQ(text, "L1");
    ASSERT_TRUE(m_file->GetRowText(kRealtimeMaxPages - 1, 1, text, sizeof text, 0, start));
    EXPECT_EQ(std::string(text), "L6553!");
    EXPECT_EQ(m_file->GetLineCount(), kRealtimeMaxPages);
}

}  // namespace
