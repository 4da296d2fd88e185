#include "caselib/realtime/mediasync.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/txpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kFixture = "data/mediasync.xml";

class MediaSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture is well-formed XML as an outside parser sees it.
        if (qvtest::ToolOrSkip("xmllint")) {
            ASSERT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "--nonet", kFixture}).has_value());
        }
        ASSERT_TRUE(m_doc.LoadFile(kFixture, &m_media));
    }
    CMediaSyncTxFile m_doc;
    SMediaFileList m_media;
};

}  // namespace

TEST_F(MediaSyncTest, HeadAndLineIndex)
{
    EXPECT_TRUE(m_doc.IsLoaded());
    EXPECT_EQ(m_doc.GetTitle(), "Deposition of A. Smith");
    EXPECT_EQ(m_doc.GetGuid(), "{0A1B2C3D-0000-4000-8000-000000000001}");
    EXPECT_EQ(m_doc.GetPageElementCount(), 2);
    ASSERT_EQ(m_doc.GetCount(), 5);

    const CMediaSyncLineEntry first = m_doc.GetEntry(0);
    EXPECT_EQ(first.pageNumber, 12);
    EXPECT_EQ(first.lineNumber, 1);
    EXPECT_EQ(first.text, "  Good morning.\n");  // indent, span joined and trimmed
    EXPECT_TRUE(first.hasOffset);
    EXPECT_EQ(first.offset, 1000);
    EXPECT_TRUE(first.scoreValid);
    EXPECT_FLOAT_EQ(first.score, 0.95f);

    const CMediaSyncLineEntry second = m_doc.GetEntry(1);
    EXPECT_EQ(second.lineNumber, 1);  // no Number: the previous line's
    EXPECT_EQ(second.text, "\n");
    EXPECT_FALSE(second.hasOffset);

    const CMediaSyncLineEntry third = m_doc.GetEntry(2);
    EXPECT_EQ(third.lineNumber, 3);
    EXPECT_FLOAT_EQ(third.score, 1.5f);  // 150: kept, but not valid
    EXPECT_FALSE(third.scoreValid);
    EXPECT_TRUE(third.structureLine);  // "LINE002" matches without regard to case

    EXPECT_TRUE(m_doc.GetEntry(3).structureLine);  // the nested examination
    EXPECT_FALSE(m_doc.GetEntry(3).hasOffset);     // an empty Off
    EXPECT_FALSE(m_doc.GetEntry(4).structureLine);  // "heading" is not a heading
    EXPECT_EQ(m_doc.GetEntry(4).text.size(), 256u);  // a huge indent is bounded
    EXPECT_EQ(m_doc.GetEntry(4).pageIndex, 1);
    EXPECT_EQ(m_doc.GetEntry(4).lineIndex, 1);

    EXPECT_EQ(m_doc.GetEntry(9).text, "");
    EXPECT_EQ(m_doc.GetOffset(2), 3000);
    EXPECT_EQ(m_doc.GetOffset(-1), 0);
}

TEST_F(MediaSyncTest, MediaFiles)
{
    ASSERT_EQ(m_media.size(), 2u);
    const SMediaFile& tape = *m_media[0];
    EXPECT_EQ(tape.path, "D:\\media\\tape1.mpg");
    EXPECT_EQ(tape.fileName, "tape1.mpg");
    EXPECT_EQ(tape.mediaLabel, "Tape 1");
    EXPECT_TRUE(tape.state);
    EXPECT_EQ(tape.id, "vs000");
    EXPECT_EQ(tape.syncStartTime, 250);
    EXPECT_EQ(tape.hasSyncStartTime, 1);
    EXPECT_EQ(tape.duration, 3600000u);
    EXPECT_EQ(tape.startPoint, CTranscriptPoint(0, 0, 0).GetPacked());
    // "...-End" becomes "...-0"; no element has that ID, so the last
    // offset's ID is read: "1205" is page 12, line 5.
    EXPECT_EQ(tape.endPoint, CTranscriptPoint(12, 5, 0).GetPacked());

    const SMediaFile& copy = *m_media[1];
    EXPECT_EQ(copy.path, "E:\\copies\\tape2.mpg");
    EXPECT_EQ(copy.fileName, "tape2.mpg");
    EXPECT_FALSE(copy.state);  // no Offsets child
    EXPECT_EQ(copy.startPoint, 65792u);
    EXPECT_EQ(copy.endPoint, 131328u);
    EXPECT_EQ(copy.hasSyncStartTime, 0);
}

// With any false, lines without an offset are passed over for the last
// earlier line that has one.
TEST_F(MediaSyncTest, FindLine)
{
    struct Row {
        int32_t page, line;
        bool any;
        int32_t expected;
    } rows[] = {
        {0, 0, false, 0}, {0, 2, false, 2}, {0, 1, false, 0}, {1, 1, false, 2},
        {1, 0, true, 3},  {1, 1, true, 4},  {7, 0, false, 0},  // all before it: 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.page) + "/" + std::to_string(r.line) + (r.any ? " any" : ""));
        EXPECT_EQ(m_doc.FindLine(r.page, r.line, r.any), r.expected);
    }
}

TEST(MediaSyncLoadTest, MissingFileAndDocumentWithoutVideo)
{
    qvtest::TempDir dir("qvmsync-");
    CMediaSyncTxFile doc;
    SMediaFileList media;
    EXPECT_FALSE(doc.LoadFile(dir.Path() + "/none.xml", &media));
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(doc.FindLine(0, 0, true), 0);

    const std::string path = dir.Path() + "/plain.xml";
    qvtest::WriteText(path, "<BinderTranscriptInfo><Transcript><Head><Title>T</Title></Head></Transcript>"
                            "</BinderTranscriptInfo>");
    media.push_back(std::make_unique<SMediaFile>());
    ASSERT_TRUE(doc.LoadFile(path, std::string("Given"), &media));
    EXPECT_EQ(doc.GetTitle(), "Given");
    EXPECT_TRUE(media.empty());
    EXPECT_EQ(doc.GetCount(), 0);
    EXPECT_EQ(doc.FindLine(0, 0, true), 0);
}
